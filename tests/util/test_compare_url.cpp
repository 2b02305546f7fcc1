// Natural string order and URL escaping.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "util.h"
#ifdef _WIN32
#include "OBWindows.h"
#endif

namespace {

struct OrderCase {
    const char* a;
    const char* b;
    int result;
};

TEST(Strcmpex, NaturalOrder) {
    const OrderCase cases[] = {
        {"file2", "file10", -1},
        {"a07", "a7", -1},            // equal value: more digits first
        {"a7b", "a07c", -1},          // a later difference wins over the digit count
        {"a7", "a07", 1},
        {"B", "a", -1},               // signed bytes: case matters
        {"abc", "abc", 0},
        {"", "", 0},
        {"", "a", -1},
        {"a", "", 1},
        {"ab", "abc", -1},
        {"12", "12a", -1},
        {"_x", "ax", -1},             // punctuation before letters
        {"a", "-", 1},
        {"-", "5", -1},               // and before digits
        {"9", "a", -1},               // digits before letters
        {"z", "\xC3\xA9", -1},        // ASCII before higher bytes
        {"\xC3\xA9", "z", 1},
        {"\xC3\xA9", "\xC3\xA8", 1},
        {"x1000000000000000", "x999999999999999", 1},
        // Runs longer than 16 digits are read 16 at a time.
        {"n12345678901234567", "n12345678901234568", -1},
        {"v1.10", "v1.9", 1},
    };
    for (const OrderCase& c : cases) {
        EXPECT_EQ(strcmpex(c.a, c.b), c.result) << c.a << " vs " << c.b;
        EXPECT_EQ(strcmpex(c.b, c.a), -c.result) << c.b << " vs " << c.a;
    }
}

TEST(Strcmpex, SortsFileNames) {
    std::vector<std::string> names = {"img10.jpg", "Img3.jpg", "img2.jpg", "img010.jpg", "img1.jpg", "img2.png"};
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return strcmpex(a.c_str(), b.c_str()) < 0; });
    const std::vector<std::string> expect = {"Img3.jpg", "img1.jpg", "img2.jpg", "img2.png", "img010.jpg", "img10.jpg"};
    EXPECT_EQ(names, expect);
}

struct EscapeCase {
    const char* tocode;
    const char* src;
    const char* escaped;
};

// Every iconv has GB18030; a Windows without its code page (54936, as
// wine) leaves such text UTF-8.
bool HasGb18030() {
#ifdef _WIN32
    return IsValidCodePage(54936);
#else
    return true;
#endif
}

TEST(UrlEscape, EscapesAllButLettersAndDigits) {
    const EscapeCase cases[] = {
        {"UTF-8", "a b/c", "a%20b%2Fc"},
        {"UTF-8", "AZaz09", "AZaz09"},
        {"UTF-8", "-_.~?&=", "%2D%5F%2E%7E%3F%26%3D"},
        {"UTF-8", "\xC3\xA9", "%C3%A9"},
        {"UTF-8", "", ""},
        {"ISO-8859-1", "caf\xC3\xA9", "caf%E9"},
        // Not representable: the text stays UTF-8.
        {"ISO-8859-1", "\xE2\x82\xAC", "%E2%82%AC"},
        {"NO-SUCH-CHARSET", "\xC3\xA9", "%C3%A9"},
        // Invalid UTF-8 cannot be converted either.
        {"ISO-8859-1", "a\xFF", "a%FF"},
        // The converted text ends at its first zero byte.
        {"UTF-16LE", "AB", "A"},
        {"GB18030", "\xE4\xB8\xAD", HasGb18030() ? "%D6%D0" : "%E4%B8%AD"},
    };
    for (const EscapeCase& c : cases) {
        std::string out = "left over";
        UrlEscape(c.tocode, c.src, &out);
        EXPECT_EQ(out, c.escaped) << c.tocode << " " << c.src;
    }
}

}  // namespace
