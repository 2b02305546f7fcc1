// Helpers of the graphic tests: PNG files written from pixels (png_support.h),
// private temporary folders and pixel read-back from DirectFB surfaces.
#pragma once

#include <directfb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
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

using test_support::TempDir;

using test_support::Near;
using test_support::PixelAt;

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace graphic_test
