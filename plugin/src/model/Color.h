// A colour of the gallery: red, green, blue and alpha as plain integers.
#pragma once

#include <ostream>

namespace orbilan {
namespace gallery {

class Color {
public:
    // Opaque black.
    Color();
    // 0xRRGGBB, opaque.
    explicit Color(int rgb);
    // Kept as given, without clamping.
    Color(int red, int green, int blue, int alpha);

    // Red, green and blue added or subtracted and clamped to 0-255; the
    // result is opaque.
    Color operator+(const Color& other) const;
    Color operator-(const Color& other) const;
    // Red, green and blue scaled, truncated toward zero and clamped to
    // 0-255; alpha stays.
    Color operator*(float factor) const;

    bool operator==(const Color& other) const;
    bool operator!=(const Color& other) const;

    int red;
    int green;
    int blue;
    int alpha;
};

// "Color [r = 1, g = 2, b = 3, a = 255]"
std::ostream& operator<<(std::ostream& out, const Color& color);

}  // namespace gallery
}  // namespace orbilan
