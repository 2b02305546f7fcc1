// Helpers of the graphic tests: PNG files written from pixels, private
// temporary folders and pixel read-back from DirectFB surfaces.
#pragma once

#include <directfb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "dfb_surface.h"
#include "temp_dir_support.h"

namespace graphic_test {

inline uint32_t Crc32(const std::string& data, uint32_t crc = 0xFFFFFFFFu) {
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

inline void PutBE32(std::string& out, uint32_t v) {
    out += (char)(v >> 24);
    out += (char)(v >> 16);
    out += (char)(v >> 8);
    out += (char)v;
}

inline void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutBE32(out, (uint32_t)data.size());
    std::string body = std::string(type, 4) + data;
    out += body;
    PutBE32(out, Crc32(body) ^ 0xFFFFFFFFu);
}

// An RGBA picture as PNG bytes (uncompressed deflate blocks). pixels holds
// width * height values 0xAARRGGBB, row by row.
inline std::string EncodePng(int width, int height, const std::vector<uint32_t>& pixels) {
    std::string raw;
    for (int y = 0; y < height; y++) {
        raw += '\0';  // no row filter
        for (int x = 0; x < width; x++) {
            uint32_t p = pixels[(size_t)y * width + x];
            raw += (char)(p >> 16);
            raw += (char)(p >> 8);
            raw += (char)p;
            raw += (char)(p >> 24);
        }
    }
    std::string z = "\x78\x01";
    for (size_t pos = 0; pos < raw.size() || pos == 0;) {
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        bool last = pos + n >= raw.size();
        z += (char)(last ? 1 : 0);
        z += (char)(n & 0xFF);
        z += (char)(n >> 8);
        z += (char)(~n & 0xFF);
        z += (char)((~n >> 8) & 0xFF);
        z += raw.substr(pos, n);
        pos += n;
        if (last) break;
    }
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBE32(z, (b << 16) | a);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    PutBE32(ihdr, (uint32_t)width);
    PutBE32(ihdr, (uint32_t)height);
    ihdr += "\x08\x06";          // 8 bits, RGBA
    ihdr += std::string(3, '\0');  // deflate, adaptive filters, no interlace
    PutChunk(png, "IHDR", ihdr);
    PutChunk(png, "IDAT", z);
    PutChunk(png, "IEND", "");
    return png;
}

inline std::string SolidPng(int width, int height, uint32_t argb) {
    return EncodePng(width, height, std::vector<uint32_t>((size_t)width * height, argb));
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

using test_support::TempDir;

using test_support::Near;
using test_support::PixelAt;

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace graphic_test
