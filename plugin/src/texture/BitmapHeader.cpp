/*
 * Reads the first 18 bytes and the length of a file, and lets the second overload judge them
 * without any further file access.
 */
#include "texture/BitmapHeader.h"

#include <cstdio>

namespace orbilan {
namespace gallery {

bool hasOversizedBitmapHeader(const std::string& path) {
    unsigned char head[18];
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    const size_t got = std::fread(head, 1, sizeof head, file);
    // A failed seek gives -1, which the other overload counts as oversized for a bitmap.
    const long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    std::fclose(file);
    return hasOversizedBitmapHeader(head, got, size);
}

bool hasOversizedBitmapHeader(const unsigned char* head, size_t length, long long fileSize) {
    if (length < 18 || head[0] != 'B' || head[1] != 'M') return false;
    auto le32 = [head](int at) {
        return (unsigned long)head[at] | (unsigned long)head[at + 1] << 8 | (unsigned long)head[at + 2] << 16 |
               (unsigned long)head[at + 3] << 24;
    };
    // With a 93-byte file, a header size of 40 and a pixel offset of 54 pass; an offset of 94 does
    // not.
    return le32(14) > 124 || fileSize < 0 || le32(10) > (unsigned long long)fileSize;
}

}  // namespace gallery
}  // namespace orbilan
