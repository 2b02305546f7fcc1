/*
 * Does colour arithmetic on integer components. Sums and differences are formed in 64 bits and
 * then clamped, while scaling works in double and truncates. Alpha takes no part in the
 * arithmetic: adding and subtracting set it to 255, and scaling copies it.
 */
#include "model/Color.h"

namespace orbilan {
namespace gallery {

namespace {

// Sums of unclamped components may leave the int range, so they are
// clamped as 64-bit values.
int clampComponent(long long value) {
    // For example, 200 + 100 = 300 becomes 255, and 50 - 80 = -30 becomes 0.
    if (value < 0) return 0;
    if (value > 255) return 255;
    return (int)value;
}

int scaleComponent(int value, float factor) {
    double product = (double)value * (double)factor;
    // Also catches NaN, which no conversion to int may see.
    if (!(product > 0.0)) return 0;
    // Tested before the cast, since converting a double beyond the int range is undefined. Below
    // the limit the fraction is dropped: 255 * 0.5 = 127.5 gives 127.
    if (product >= 255.0) return 255;
    return (int)product;
}

}  // namespace

Color::Color() : red(0), green(0), blue(0), alpha(255) {}

// The masks drop all bits above the lowest 24. 0x336699 gives red 51, green 102 and blue 153.
Color::Color(int rgb)
    : red((rgb >> 16) & 0xFF), green((rgb >> 8) & 0xFF), blue(rgb & 0xFF), alpha(255) {}

Color::Color(int r, int g, int b, int a) : red(r), green(g), blue(b), alpha(a) {}

// Widening the first operand makes the whole addition 64-bit; widening the sum afterwards would be
// too late.
Color Color::operator+(const Color& o) const {
    return Color(clampComponent((long long)red + o.red), clampComponent((long long)green + o.green),
                 clampComponent((long long)blue + o.blue), 255);
}

Color Color::operator-(const Color& o) const {
    return Color(clampComponent((long long)red - o.red), clampComponent((long long)green - o.green),
                 clampComponent((long long)blue - o.blue), 255);
}

Color Color::operator*(float factor) const {
    return Color(scaleComponent(red, factor), scaleComponent(green, factor),
                 scaleComponent(blue, factor), alpha);
}

bool Color::operator==(const Color& o) const {
    return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
}

bool Color::operator!=(const Color& o) const { return !(*this == o); }

std::ostream& operator<<(std::ostream& out, const Color& c) {
    return out << "Color [r = " << c.red << ", g = " << c.green << ", b = " << c.blue
               << ", a = " << c.alpha << "]";
}

}  // namespace gallery
}  // namespace orbilan
