// Pixels of the Windows programs' surfaces, read back in the tests.
#pragma once

#include <ostream>
#include <string>

#include "OBGraphic.h"

// Rectangles compare and print in the checks.
inline bool operator==(const SOBRect& a, const SOBRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
inline std::ostream& operator<<(std::ostream& out, const SOBRect& r) {
    return out << "{" << r.x << "," << r.y << "," << r.w << "," << r.h << "}";
}

namespace test_support {

// A premultiplied pixel.
struct Pixel {
    int r, g, b, a;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

inline std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

const Pixel kWhite = {255, 255, 255, 255};
const Pixel kNone = {0, 0, 0, 0};
const Pixel kRed = {255, 0, 0, 255};
const Pixel kGreen = {0, 255, 0, 255};
const Pixel kBlue = {0, 0, 255, 255};
const Pixel kYellow = {255, 255, 0, 255};
const Pixel kCyan = {0, 255, 255, 255};
const Pixel kMagenta = {255, 0, 255, 255};

// The pixel at (x, y) of locked rows, stored as B, G, R, A.
Pixel ReadPixel(const void* pixels, int pitch, int x, int y);
// The pixel at (x, y) of the surface.
Pixel PixelAt(IOBGraphicSurface* surface, int x, int y);
// The smallest rectangle holding every pixel that is not transparent black.
SOBRect DrawnRect(IOBGraphicSurface* surface);
// Writes the surface's pixels to a PNG file (UTF-8 name); GDI+ must be
// running. False when the file cannot be written.
bool SavePng(IOBGraphicSurface* surface, const std::string& path);

}  // namespace test_support
