// Helpers of the graphic tests: PNG files written from pixels (png_support.h),
// private temporary folders and pixel read-back from DirectFB surfaces.
#pragma once

#include <directfb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dfb_surface.h"
#include "png_support.h"
#include "temp_dir_support.h"

namespace graphic_test {

using test_support::EncodePng;
using test_support::SolidPng;

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The whole file; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 24-bit BMP of one colour (0xRRGGBB), rows bottom-up as the format keeps them.
inline std::string SolidBmp(int width, int height, uint32_t rgb) {
    const uint32_t row = ((uint32_t)width * 3 + 3) & ~3u;
    const uint32_t data = row * (uint32_t)height;
    std::string bmp = "BM";
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; i++) bmp += (char)(value >> (8 * i));
    };
    put(54 + data, 4), put(0, 4), put(54, 4);                         // file header
    put(40, 4), put(width, 4), put(height, 4), put(1, 2), put(24, 2);  // info header
    put(0, 4), put(data, 4), put(0, 4), put(0, 4), put(0, 4), put(0, 4);
    std::string line((size_t)row, '\0');
    for (int x = 0; x < width; x++) {
        line[(size_t)x * 3] = (char)rgb;
        line[(size_t)x * 3 + 1] = (char)(rgb >> 8);
        line[(size_t)x * 3 + 2] = (char)(rgb >> 16);
    }
    for (int y = 0; y < height; y++) bmp += line;
    return bmp;
}

using test_support::TempDir;

using test_support::Near;
using test_support::PixelAt;

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace graphic_test
