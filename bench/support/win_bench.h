// What the Windows benchmarks share: the performance counter in seconds,
// the median of a series and the memory bitmaps of their bare peers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gdi_plus.h"

inline double BenchNow() {
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return (double)count.QuadPart / (double)frequency.QuadPart;
}

// 0 for an empty series.
inline double BenchMedian(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// A memory device context with a zeroed 32-bit bitmap of width x height
// selected, its pixels in *bits.
inline HDC BenchBitmapContext(int width, int height, void** bits) {
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, OBCreateArgbBitmap(width, height, bits));
    return dc;
}

// Deletes the context of BenchBitmapContext and its bitmap.
inline void BenchDeleteBitmapContext(HDC dc) {
    DeleteObject(GetCurrentObject(dc, OBJ_BITMAP));
    DeleteDC(dc);
}

// Premultiplied pixels of picture i of a series, width x height: a colour of
// its own whose alpha falls from `alpha` to 0 across the picture.
inline void BenchFillFade(int i, int alpha, uint8_t* pixels, int pitch, int width, int height) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = pixels + y * pitch + x * 4;
            const int a = alpha * (width - x) / width;
            p[0] = (uint8_t)(a * (i * 40 % 256) / 255);
            p[1] = (uint8_t)(a * (i * 90 % 256) / 255);
            p[2] = (uint8_t)(a * (255 - i * 10) / 255);
            p[3] = (uint8_t)a;
        }
}
