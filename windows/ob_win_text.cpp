/*
 * Converts between UTF-8 and UTF-16 in two passes, one to measure and one to fill; a failed
 * measurement gives an empty string.
 */
#include "ob_win_text.h"

#include "OBWindows.h"

std::wstring OBWiden(const char* utf8) {
    if (!utf8 || !*utf8) return std::wstring();
    // A length of -1 counts the terminator too: "ab" measures 3 units and ends as 2.
    int units = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (units <= 0) return std::wstring();
    std::wstring out((size_t)units, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &out[0], units);
    out.resize((size_t)units - 1);  // the terminating zero
    return out;
}

std::string OBNarrow(const wchar_t* utf16) {
    if (!utf16 || !*utf16) return std::string();
    int bytes = WideCharToMultiByte(CP_UTF8, 0, utf16, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::string();
    std::string out((size_t)bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16, -1, &out[0], bytes, nullptr, nullptr);
    out.resize((size_t)bytes - 1);
    return out;
}
