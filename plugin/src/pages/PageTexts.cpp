#include "pages/PageTexts.h"

#include <cmath>
#include <cstdio>

namespace orbilan {
namespace gallery {
namespace page {

std::string numberText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string pictureSizeText(double width, double height) {
    return numberText(width) + "x" + numberText(height);
}

std::string contentSizeText(double bytes) { return kilobytesText(bytes) + " KB"; }

std::string kilobytesText(double bytes) {
    // Truncated in floating point: a size from outside may not fit an integer.
    return numberText(std::trunc(bytes / 1024 * 100) / 100);
}

std::string durationText(double seconds) {
    // Durations come from outside; past the 32-bit range they are held at it.
    const unsigned int d =
        !(seconds > 0) ? 0u : seconds >= 4294967295.0 ? 4294967295u : (unsigned int)seconds;
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u", d / 60, d % 60);
    return text;
}

std::string populationText(unsigned long long population) {
    const std::string digits = std::to_string(population);
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

std::string dateText(time_t seconds) {
    const std::string day = dayText(seconds);
    return day.empty() ? day : day + " | ";
}

std::string dayText(time_t seconds) {
    struct tm local;
    if (!localtime_r(&seconds, &local)) return std::string();
    char text[64];
    if (std::strftime(text, sizeof text, "%Y-%m-%d", &local) == 0) return std::string();
    return text;
}

}  // namespace page
}  // namespace gallery
}  // namespace orbilan
