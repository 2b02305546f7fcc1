// Reading back what was drawn into DirectFB surfaces (ARGB, 4 bytes a pixel).
#pragma once

#include <directfb.h>

#include <cstdint>
#include <functional>

namespace test_support {

// One pixel as 0xAARRGGBB; 0xDEADBEEF when the surface cannot be read.
uint32_t PixelAt(IDirectFBSurface* surface, int x, int y);

// Every channel within tolerance: scaled pictures may be off by a little.
bool Near(uint32_t expected, uint32_t actual, int tolerance = 2);

// Bounding box of the pixels that pass `test`; all zero when none does.
DFBRectangle PixelBox(IDirectFBSurface* surface, const std::function<bool(uint32_t)>& test);

// How many pixels of two surfaces of the same size differ; -1 when the
// sizes differ or either cannot be read.
int PixelsDiffering(IDirectFBSurface* a, IDirectFBSurface* b);

// A premultiplied ARGB surface cleared to one colour.
DFBResult CreateSolidSurface(IDirectFB* dfb, int width, int height, uint32_t argb, IDirectFBSurface** out);

}  // namespace test_support
