// Theme file values of any bytes: every scan stays inside its fields.
#include <cstddef>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "TavletTheme/tavlet_theme_values.h"

int SCREEN_WIDTH = 1024;
int SCREEN_HEIGHT = 600;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    int fields[4] = {1, 2, 3, 4};
    int stored = ThemeScanInts(text.c_str(), fields, 3);
    if (stored < 0 || stored > 3 || fields[3] != 4) __builtin_trap();
    int rgba[4] = {0, 0, 0, 0};
    stored = ThemeScanColour(text.c_str(), rgba);
    if (stored < 0 || stored > 4) __builtin_trap();
    for (int c : rgba)
        if (c < 0 || c > 255) __builtin_trap();
    // The flag and interval reader agrees with strtol held to the int range.
    long long expected = std::strtoll(text.c_str(), nullptr, 10);
    expected = expected > INT_MAX ? INT_MAX : expected < INT_MIN ? INT_MIN : expected;
    if (ThemeLeadingInt(text.c_str()) != (int)expected) __builtin_trap();
    size_t total = 0;
    for (const std::string& name : ThemeSplitImageList(text.c_str(), 9)) total += name.size() + 1;
    if (total > text.size() + 1) __builtin_trap();
    return 0;
}
