/*
 * Reads DirectFB surfaces pixel by pixel and creates surfaces filled with one colour. The readers
 * lock a surface for reading, step from row to row by the pitch in bytes, and take each pixel as a
 * 32-bit word, so they suit formats of that size, such as the ARGB made here. Near compares two
 * such words without a surface.
 */
#include "dfb_surface.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace test_support {

// The point must lie within the surface, as it is not checked. A failed lock gives 0xDEADBEEF,
// which a real pixel could also hold.
uint32_t PixelAt(IDirectFBSurface* surface, int x, int y) {
    void* data = nullptr;
    int pitch = 0;
    if (surface->Lock(surface, DSLF_READ, &data, &pitch) != DFB_OK) return 0xDEADBEEF;
    uint32_t value = *reinterpret_cast<uint32_t*>(static_cast<char*>(data) + (size_t)y * pitch + (size_t)x * 4);
    surface->Unlock(surface);
    return value;
}

bool Near(uint32_t expected, uint32_t actual, int tolerance) {
    // Bytes are compared one by one: 0x0100 and 0x00FF differ by 1 as numbers, but by 1 and 255
    // here.
    for (int shift = 0; shift < 32; shift += 8) {
        int d = (int)((expected >> shift) & 0xFF) - (int)((actual >> shift) & 0xFF);
        if (d < -tolerance || d > tolerance) return false;
    }
    return true;
}

DFBRectangle PixelBox(IDirectFBSurface* surface, const std::function<bool(uint32_t)>& test) {
    int width = 0, height = 0;
    surface->GetSize(surface, &width, &height);
    void* data = nullptr;
    int pitch = 0;
    // The box starts inside out, so the first match sets all four edges; x2 stays -1 without one.
    int x1 = width, y1 = height, x2 = -1, y2 = -1;
    surface->Lock(surface, DSLF_READ, &data, &pitch);
    for (int y = 0; y < height; y++) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const char*>(data) + (size_t)y * pitch);
        for (int x = 0; x < width; x++) {
            if (!test(row[x])) continue;
            x1 = std::min(x1, x);
            y1 = std::min(y1, y);
            x2 = std::max(x2, x);
            y2 = std::max(y2, y);
        }
    }
    surface->Unlock(surface);
    if (x2 < 0) return {0, 0, 0, 0};
    // Both edges are inclusive: matches in columns 3 to 5 give width 3.
    return {x1, y1, x2 - x1 + 1, y2 - y1 + 1};
}

// Returns -1 if the sizes differ or a lock fails, so 0 means equal pixels.
int PixelsDiffering(IDirectFBSurface* a, IDirectFBSurface* b) {
    int width = 0, height = 0, otherWidth = 0, otherHeight = 0;
    a->GetSize(a, &width, &height);
    b->GetSize(b, &otherWidth, &otherHeight);
    if (width != otherWidth || height != otherHeight) return -1;
    void *dataA = nullptr, *dataB = nullptr;
    int pitchA = 0, pitchB = 0;
    if (a->Lock(a, DSLF_READ, &dataA, &pitchA) != DFB_OK) return -1;
    if (b->Lock(b, DSLF_READ, &dataB, &pitchB) != DFB_OK) {
        a->Unlock(a);
        return -1;
    }
    int differing = 0;
    for (int y = 0; y < height; y++) {
        const uint32_t* rowA = reinterpret_cast<const uint32_t*>(static_cast<const char*>(dataA) + (size_t)y * pitchA);
        const uint32_t* rowB = reinterpret_cast<const uint32_t*>(static_cast<const char*>(dataB) + (size_t)y * pitchB);
        for (int x = 0; x < width; x++) differing += rowA[x] != rowB[x];
    }
    b->Unlock(b);
    a->Unlock(a);
    return differing;
}

// On success the caller owns the surface and must release it.
DFBResult CreateSolidSurface(IDirectFB* dfb, int width, int height, uint32_t argb, IDirectFBSurface** out) {
    DFBSurfaceDescription desc;
    memset(&desc, 0, sizeof(desc));
    desc.flags = (DFBSurfaceDescriptionFlags)(DSDESC_CAPS | DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
    desc.caps = DSCAPS_PREMULTIPLIED;
    desc.width = width;
    desc.height = height;
    desc.pixelformat = DSPF_ARGB;
    *out = nullptr;
    DFBResult result = dfb->CreateSurface(dfb, &desc, out);
    if (result != DFB_OK) return result;
    IDirectFBSurface* s = *out;
    // Clear takes alpha last: 0x80FF0000 becomes 255, 0, 0, 128.
    s->Clear(s, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24);
    return DFB_OK;
}

}  // namespace test_support
