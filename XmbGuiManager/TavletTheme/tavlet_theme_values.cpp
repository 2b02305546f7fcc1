/*
 * Turns the texts of theme values into integers, colours and name lists. The public functions walk
 * a pointer along the text through two small scanners, which move it only on success, so a scan
 * stops at the first bad field. What was read before that stays stored, and the returned count
 * tells callers how far it got.
 */
#include "TavletTheme/tavlet_theme_values.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace {

// One "%d" at *p: blanks, an optional sign, at least one digit.
bool ScanInt(const char*& p, int* value) {
    const char* s = p;
    while (std::isspace((unsigned char)*s)) s++;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    if (!std::isdigit((unsigned char)*s)) return false;
    long long n = 0;
    for (; std::isdigit((unsigned char)*s); s++) {
        // Growth stops once n is past the int range, so a long number cannot overflow, yet its
        // remaining digits are still consumed. 99999999999 stops at 9999999999 and is clamped to
        // INT_MAX below.
        if (n <= (long long)INT_MAX + 1) n = n * 10 + (*s - '0');
    }
    if (negative) n = -n;
    if (n > INT_MAX) n = INT_MAX;
    if (n < INT_MIN) n = INT_MIN;
    *value = (int)n;
    p = s;
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One "%2X" at *p: blanks, then one or two hex digits.
bool ScanHexByte(const char*& p, int* value) {
    const char* s = p;
    while (std::isspace((unsigned char)*s)) s++;
    int high = HexDigit(s[0]);
    if (high < 0) return false;
    // s[0] was a digit and not the terminator, so s[1] can be read. "F" alone gives 15, "1F" gives
    // 31.
    int low = HexDigit(s[1]);
    *value = low < 0 ? high : high * 16 + low;
    p = s + (low < 0 ? 1 : 2);
    return true;
}

}  // namespace

int ThemeScanInts(const char* text, int* out, int count) {
    if (!text) return 0;
    const char* p = text;
    int stored = 0;
    while (stored < count) {
        if (stored > 0) {
            // The comma has to follow the number directly: "1 ,2" stores only the 1.
            if (*p != ',') break;
            p++;
        }
        if (!ScanInt(p, &out[stored])) break;
        stored++;
    }
    return stored;
}

int ThemeLeadingInt(const char* text) {
    int value = 0;
    if (!text || !ScanInt(text, &value)) return 0;
    return value;
}

int ThemeScanColour(const char* text, int* rgba) {
    if (!text || *text != '#') return 0;
    const char* p = text + 1;
    // Fields take two digits where they can: "#10203" stores 16, 32 and 3, returns 3 and leaves
    // alpha as it was.
    int stored = 0;
    while (stored < 4 && ScanHexByte(p, &rgba[stored])) stored++;
    return stored;
}

std::vector<std::string> ThemeSplitImageList(const char* text, size_t maxNames) {
    std::vector<std::string> names;
    if (!text) return names;
    size_t length = std::strlen(text);
    size_t pos = 0;
    while (pos < length && names.size() < maxNames) {
        const char* comma = std::strchr(text + pos, ',');
        size_t end = comma ? (size_t)(comma - text) : length;
        names.emplace_back(text + pos, end - pos);
        // Steps over the comma. For "a,,b," pos runs 0, 2, 3, 5 and ends at the length, which
        // yields "a", "" and "b".
        pos = end + 1;
    }
    return names;
}
