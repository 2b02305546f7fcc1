// Pictures made by the tests themselves with ImageMagick.
#pragma once

#include <string>

namespace gallery_test {

// A picture of one colour; the format follows the file's extension (JPEG,
// PNG, GIF, ICO, ...). False when convert failed.
bool makePicture(const std::string& path, int width, int height,
                 const std::string& colour = "steelblue");

// A picture of `frames` frames of a fractal pattern (the same each time):
// pixels that a decode at another scale or by another path would change.
bool makePatternPicture(const std::string& path, int width, int height, int frames = 1);

// A BMP whose header claims side x side pixels over 8 x 8 pixels of data;
// path must end in ".bmp". False when it could not be made.
bool makeOverclaimingBmp(const std::string& path, int side);
// Writes bytes as a file; false when it could not.
bool writeFile(const std::string& path, const std::string& bytes);

// The bytes of a file; empty when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace gallery_test
