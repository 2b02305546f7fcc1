// The numbers the information pages write, as they write them.
#pragma once

#include <ctime>
#include <string>

namespace orbilan {
namespace gallery {
namespace page {

// "1920x1080": each side with six significant digits, no trailing zeros.
std::string pictureSizeText(double width, double height);
// A number with six significant digits, no trailing zeros.
std::string numberText(double value);
// Kilobytes truncated to two decimals: 1536 bytes read "1.5 KB".
std::string contentSizeText(double bytes);
// The same number without the unit: "1.5".
std::string kilobytesText(double bytes);
// Minutes and seconds, no hours: 3725 seconds read "62:05".
std::string durationText(double seconds);
// Thousands separated by commas: "1,234,567".
std::string populationText(unsigned long long population);
// The local date and a bar, "2011-04-13 | "; empty for a time that has no
// date.
std::string dateText(time_t seconds);
// The local date alone, "2011-04-13"; empty as above.
std::string dayText(time_t seconds);

}  // namespace page
}  // namespace gallery
}  // namespace orbilan
