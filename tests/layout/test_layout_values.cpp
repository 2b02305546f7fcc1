// The value forms of layout attributes, as tables of texts and what they read.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>

#include "OBGuids.h"
#include "layout_test_support.h"
#include "tavlet_layout_format.h"
#include "temp_dir_support.h"

using layout_test::CLanguage;
using layout_test::ParseElement;

// One table serves both readers: LayoutFlag has to be true exactly where the integer is not 0. "
// -7px" therefore counts as set, while "0x1F" stops at the x, reads 0 and counts as unset. Numbers
// too large for an int end at INT_MAX or INT_MIN.
TEST(LayoutValues, IntegersAndFlagsReadTheLeadingDecimalNumber) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"12", 12},       {"  -7px", -7},         {"+3", 3},           {"abc", 0},           {"", 0},
        {"1 2", 1},       {"00", 0},              {"0x1F", 0},         {"\t\n42", 42},        {"- 4", 0},
        {"99999999999", INT_MAX},                 {"-99999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value, LayoutInteger(c.text)) << c.text;
        EXPECT_EQ(c.value != 0, LayoutFlag(c.text)) << c.text;
    }
    EXPECT_EQ(0, LayoutInteger(nullptr));
}

TEST(LayoutValues, FloatsReadAsFormattedInput) {
    const struct {
        const char* text;
        float value;
    } cases[] = {{"0.5", 0.5f}, {"  -2.25e1", -22.5f}, {"3", 3.0f}, {"1.5x", 1.5f}, {"abc", 0.0f}, {"", 0.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(c.value, LayoutFloat(c.text)) << c.text;
}

// Reading ends at the first place that does not fit. "3,,5,6" gives 3 and then zeros, because no
// number follows the first comma. A blank after a comma is skipped, but one before it stops the
// reading, so "1 ,2" gives only 1.
TEST(LayoutValues, NumberListsGiveZeroForNumbersNotGiven) {
    const struct {
        const char* text;
        int numbers[4];
    } cases[] = {
        {"1,2,3,4", {1, 2, 3, 4}}, {"3,4", {3, 4, 0, 0}}, {"7", {7, 0, 0, 0}},     {"3,,5,6", {3, 0, 0, 0}},
        {"1, 2", {1, 2, 0, 0}},    {"1 ,2", {1, 0, 0, 0}}, {"x,2", {0, 0, 0, 0}}, {"-1,-2,-3,-4,5", {-1, -2, -3, -4}},
    };
    for (const auto& c : cases) {
        // The 9s make a number that the call left untouched show up, since the places not given
        // must be written as 0.
        int four[4] = {9, 9, 9, 9};
        LayoutNumbers(c.text, four, 4);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(c.numbers[i], four[i]) << c.text << " number " << i;
        // The same text read into two places must give the first two numbers and stay within the
        // smaller array.
        int pair[2] = {9, 9};
        LayoutNumbers(c.text, pair, 2);
        EXPECT_EQ(c.numbers[0], pair[0]) << c.text;
        EXPECT_EQ(c.numbers[1], pair[1]) << c.text;
    }
}

// Each pair is read as up to two hexadecimal digits. "#ff8" gives 255 and then 8 from the single
// digit, and "#1G0000" gives 1 and stops at the G. Pairs not reached are 255, digits after the
// fourth pair are ignored, and a text without the # gives 255 throughout.
TEST(LayoutValues, ColoursGiveFullPairsWhereTheTextStops) {
    const struct {
        const char* text;
        BYTE rgba[4];
    } cases[] = {
        {"#FF0000", {255, 0, 0, 255}},     {"#FF000080", {255, 0, 0, 128}}, {"#102030405060", {16, 32, 48, 64}},
        {"#12", {0x12, 255, 255, 255}},    {"#ff8", {255, 8, 255, 255}},    {"#1G0000", {1, 255, 255, 255}},
        {"red", {255, 255, 255, 255}},     {"", {255, 255, 255, 255}},      {"FF0000", {255, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        BYTE rgba[4] = {1, 2, 3, 4};
        LayoutColour(c.text, rgba);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(c.rgba[i], rgba[i]) << c.text << " pair " << i;
    }
}

// With a capital X the text is read as decimal and stops after the 0. "-1" becomes the largest
// DWORD. The nine digits of "0xFFFFFFFFF" also end as 0xFFFFFFFF, a result that both clamping and
// dropping the high bits would give.
TEST(LayoutValues, IdentifiersAreHexadecimalOnlyAfterALowerCaseX) {
    const struct {
        const char* text;
        DWORD id;
    } cases[] = {
        {"0x1F", 31},  {"0X1F", 0},       {"31", 31},    {"0x", 0}, {"0xg", 0}, {"0xFFFFFFFFF", 0xFFFFFFFFu},
        {"0x10000", 0x10000}, {"-1", 0xFFFFFFFFu}, {"abc", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.id, LayoutIdentifier(c.text)) << c.text;
}

TEST(LayoutValues, GuidsReadTheRegistryFormWithOrWithoutBraces) {
    for (const char* text : {"{6F7077B1-5446-4D56-A61F-18D48CA619F1}", "6F7077B1-5446-4D56-A61F-18D48CA619F1",
                             "{6f7077b1-5446-4d56-a61f-18d48ca619f1}"}) {
        GUID id = {};
        ASSERT_TRUE(LayoutGuid(text, &id)) << text;
        EXPECT_TRUE(id == Domain_TavletCore) << text;
    }
    // A shorter form reads as far as it goes, the rest stays 0.
    GUID partial = Domain_Theme;
    ASSERT_TRUE(LayoutGuid("6F7077B1-5446", &partial));
    EXPECT_EQ(0x6F7077B1u, (unsigned)partial.Data1);
    EXPECT_EQ(0x5446, partial.Data2);
    EXPECT_EQ(0, partial.Data3);
    // Anything after a complete GUID, even one blank, makes the text invalid, and a refused text
    // must leave the caller's GUID as it was.
    for (const char* text : {"nonsense", "{6F7077B1-5446-4D56-A61F-18D48CA619F1} ", "6F7077B1-5446-4D56-A61F-18D48CA619F1XX"}) {
        GUID id = Domain_Theme;
        EXPECT_FALSE(LayoutGuid(text, &id)) << text;
        EXPECT_TRUE(id == Domain_Theme) << text;
    }
}

// A percentage is taken of the reference width or height, and the origin adds its fraction of that
// size to the corner: -100 + 0.5 * 1024 = 412 and -50 + 0.5 * 600 = 250. Fractions of a pixel are
// dropped, so 33% of 10 is 3. Unlike in LayoutNumbers, an empty place does not end the reading:
// "1,2,,5" still gets its height of 5.
TEST(LayoutValues, PositionsAgainstTheReferenceArea) {
    const struct {
        const char* pos;
        const char* origin;
        int refW, refH;
        int x, y, w, h;
    } cases[] = {
        {"10,20", nullptr, 1024, 600, 10, 20, 0, 0},
        {"10", nullptr, 1024, 600, 10, 0, 0, 0},
        // 400 x 300 less client borders of 10 on every side.
        {"0,0,50%,100%", nullptr, 380, 280, 0, 0, 190, 280},
        {"0,0,50%,50%", nullptr, 1024, 600, 0, 0, 512, 300},
        {"-100,-50,200,100", "0.5,0.5", 1024, 600, 412, 250, 200, 100},
        {"10,10,20,20", "0.5", 1000, 500, 510, 10, 20, 20},
        {"10,10,20,20", "x,0.5", 1000, 500, 10, 10, 20, 20},
        {"1,2,,5", nullptr, 1024, 600, 1, 2, 0, 5},
        {"0,0,-30%,33%", nullptr, 1000, 10, 0, 0, -300, 3},
        {"0,0,2147483647%,1", nullptr, 1024, 600, 0, 0, INT_MAX, 1},
        {"5,5", "nan,inf", 1024, 600, 0, INT_MAX, 0, 0},
        {"a,b,c,d", nullptr, 1024, 600, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Starting from -1 shows that values missing from the text are written as 0.
        int x = -1, y = -1, w = -1, h = -1;
        ASSERT_EQ(S_OK, LayoutPosition(c.pos, c.origin, c.refW, c.refH, &x, &y, &w, &h)) << c.pos;
        EXPECT_EQ(c.x, x) << c.pos << " origin " << (c.origin ? c.origin : "none");
        EXPECT_EQ(c.y, y) << c.pos;
        EXPECT_EQ(c.w, w) << c.pos;
        EXPECT_EQ(c.h, h) << c.pos;
    }
    int x = -1, y = -1, w = -1, h = -1;
    EXPECT_EQ(E_FAIL, LayoutPosition(nullptr, "0.5,0.5", 1024, 600, &x, &y, &w, &h));
    // All four still hold -1 if the failed call does not clear them, which would make the sum -4.
    EXPECT_EQ(0, x + y + w + h);
    // A caller that wants only the corner may pass null for the width and height.
    EXPECT_EQ(S_OK, LayoutPosition("1,2,3,4", nullptr, 1024, 600, &x, &y, nullptr, nullptr));
    EXPECT_EQ(1, x);
    EXPECT_EQ(2, y);
}

// A single number without a comma serves for both sides, each against its own reference: "30%"
// gives 300 of 1000 and 150 of 500. Once there is a comma the sides are separate, so ",7" has
// width 0.
TEST(LayoutValues, SizesGiveBothFromOneNumber) {
    const struct {
        const char* text;
        int w, h;
    } cases[] = {{"30%", 300, 150}, {"64", 64, 64}, {"10,20", 10, 20}, {"50%,20", 500, 20}, {"10,50%", 10, 250},
                 {"", 0, 0},        {",7", 0, 7}};
    for (const auto& c : cases) {
        int w = -1, h = -1;
        LayoutSize(c.text, 1000, 500, &w, &h);
        EXPECT_EQ(c.w, w) << c.text;
        EXPECT_EQ(c.h, h) << c.text;
    }
    int w = 5, h = 6;
    // A null text leaves both values alone, whereas an empty text sets them to 0.
    LayoutSize(nullptr, 1000, 500, &w, &h);
    EXPECT_EQ(5, w);
    EXPECT_EQ(6, h);
}

TEST(LayoutValues, PathsResolveAgainstTheDocumentTheyCameFrom) {
    test_support::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string layout = dir / "main.uix";
    {
        // Each stream is a temporary that closes at the end of its statement, so both files are
        // complete before the parser reads the layout.
        std::ofstream(layout) << "<PopUp pos=\"0,0\" src=\"a.png\"/>";
        std::ofstream(dir / "a.png") << "picture";
    }
    CComPtr<IXmlParser> parser(new CXmlParserImpl());
    CComPtr<IXmlElement> fromFile;
    ASSERT_EQ(S_OK, parser->Read(layout.c_str(), &fromFile));
    std::string out;
    EXPECT_EQ(dir / "a.png", LayoutPath(fromFile, "a.png", out));
    // A name with no file beside the layout comes back as written.
    EXPECT_STREQ("missing.png", LayoutPath(fromFile, "missing.png", out));
    EXPECT_STREQ("http://host/b.png", LayoutPath(fromFile, "http://host/b.png", out));

    // A layout read from text has no location: its paths stay as written.
    CComPtr<IXmlElement> fromText = ParseElement("<PopUp pos=\"0,0\"/>");
    ASSERT_TRUE(fromText);
    EXPECT_STREQ("a.png", LayoutPath(fromText, "a.png", out));

    // A downloaded layout resolves against its address.
    ASSERT_EQ(S_OK, fromText->SetBasePath("http://host/ui/main.uix", FALSE));
    EXPECT_EQ("http://host/ui/img/a.png", std::string(LayoutPath(fromText, "img/a.png", out)));
    // A leading slash starts from the root of the host, so the ui folder drops out.
    EXPECT_EQ("http://host/img/a.png", std::string(LayoutPath(fromText, "/img/a.png", out)));
}

TEST(LayoutValues, StringIdsTranslateAndOtherTextsStay) {
    CComPtr<CLanguage> language(new CLanguage("IDS_HELLO", "Hallo"));
    EXPECT_EQ("Hallo", LayoutText(language, "IDS_HELLO"));
    EXPECT_EQ("Plain words", LayoutText(language, "Plain words"));
    EXPECT_EQ("IDS_HELLO", LayoutText(nullptr, "IDS_HELLO"));
    EXPECT_EQ("", LayoutText(language, nullptr));
    // A font id no table holds sets no font.
    EXPECT_EQ(nullptr, LayoutFont(language, "Title"));
    // The count shows that the language was asked once, so the null above is its answer and not an
    // early return.
    EXPECT_EQ(1, language->fontAsks);
    EXPECT_EQ(nullptr, LayoutFont(nullptr, "Title"));
}
