// A check the picture readers make before gdk-pixbuf looks at a file.
#pragma once

#include <cstddef>
#include <string>

namespace orbilan {
namespace gallery {

// True for a bitmap whose info header claims more than the largest known
// one (124 bytes), or whose pixels are said to start past the end of the
// file: no decoder reads it, and gdk-pixbuf's bitmap loader would first
// reserve the claimed size (4 GiB for a 93-byte file), even when only asked
// for the picture's size.
bool hasOversizedBitmapHeader(const std::string& path);
// The same for a file of `fileSize` bytes (negative: unknown) whose first
// `length` bytes are at `head`.
bool hasOversizedBitmapHeader(const unsigned char* head, size_t length, long long fileSize);

}  // namespace gallery
}  // namespace orbilan
