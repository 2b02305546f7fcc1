#include "texture/BitmapHeader.h"

#include <cstdio>

namespace orbilan {
namespace gallery {

bool hasOversizedBitmapHeader(const std::string& path) {
    unsigned char head[18];
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    if (got < sizeof head || head[0] != 'B' || head[1] != 'M') return false;
    const unsigned long headerSize = (unsigned long)head[14] | (unsigned long)head[15] << 8 |
                                     (unsigned long)head[16] << 16 | (unsigned long)head[17] << 24;
    return headerSize > 124;
}

}  // namespace gallery
}  // namespace orbilan
