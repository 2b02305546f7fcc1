// A DirectFB image provider for a picture already decoded: DirectFB's next
// provider for that file renders the decoded pixels instead of decoding the
// file again, where they are what DirectFB's own provider makes of it.
#pragma once

#include <cstdint>
#include <future>
#include <vector>

// Lends the pixels (0xAARRGGBB, width x height, empty when the file is not
// one they stand for) of the picture file `path` to DirectFB's next image
// provider for that very path; one picture at a time.
void OBLendPicturePixels(const char* path, int width, int height, std::shared_future<std::vector<uint32_t>> pixels);

// Takes back pixels no provider has taken.
void OBTakeBackPicturePixels();
