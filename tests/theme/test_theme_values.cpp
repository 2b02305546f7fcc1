// The value syntaxes of the theme file.
#include <gtest/gtest.h>

#include <climits>

#include "TavletTheme/tavlet_theme_values.h"

// The screen size the program would choose; these tests set it themselves.
int SCREEN_WIDTH = 1024;
// Screen size as ordinary variables, because ThemeScaleTest changes both between calls. The scale
// functions are given only the design value, so the size must reach them through these two.
int SCREEN_HEIGHT = 600;

namespace {

// One scan: the text, the count the scan must return and the three fields afterwards. The starting
// values 7, 8 and 9 differ, so a field that was skipped, cleared or shifted shows up.
struct IntsCase {
    const char* text;
    int stored;
    int a, b, c;  // the fields after the scan, starting from 7, 8, 9
};

class ScanIntsTest : public ::testing::TestWithParam<IntsCase> {};

TEST_P(ScanIntsTest, FieldsThatDoNotMatchKeepTheirValue) {
    const IntsCase& c = GetParam();
    int fields[3] = {7, 8, 9};
    // The result counts the fields stored before the first mismatch, and nothing after that point
    // is read. "12,x,5" gives 1 and leaves 12, 8, 9: the 5 is valid but is not reached.
    EXPECT_EQ(ThemeScanInts(c.text, fields, 3), c.stored);
    EXPECT_EQ(fields[0], c.a);
    EXPECT_EQ(fields[1], c.b);
    EXPECT_EQ(fields[2], c.c);
}

// "31px,2,3" stores 31 and stops, since a comma must follow the number directly. Numbers too large
// for an int still count as stored and are clamped to INT_MAX or INT_MIN. A fourth number is
// ignored because only three fields are offered.
INSTANTIATE_TEST_SUITE_P(Triples, ScanIntsTest,
                         ::testing::Values(IntsCase{"20,10,20", 3, 20, 10, 20},
                                           IntsCase{"-5,+6,0", 3, -5, 6, 0},
                                           IntsCase{" 1, 2, 3", 3, 1, 2, 3},  // blanks before a number
                                           IntsCase{"1 ,2,3", 1, 1, 8, 9},    // but not before a comma
                                           IntsCase{"12,x,5", 1, 12, 8, 9},
                                           IntsCase{"4,5", 2, 4, 5, 9},
                                           IntsCase{"31px,2,3", 1, 31, 8, 9},
                                           IntsCase{"", 0, 7, 8, 9},
                                           IntsCase{"abc", 0, 7, 8, 9},
                                           IntsCase{"1,2,3,4", 3, 1, 2, 3},
                                           IntsCase{"99999999999,-99999999999", 2, INT_MAX, INT_MIN, 9}));

TEST(ScanIntsTest, NullTextStoresNothing) {
    int value = 5;
    EXPECT_EQ(ThemeScanInts(nullptr, &value, 1), 0);
    EXPECT_EQ(value, 5);
}

TEST(LeadingIntTest, ANumberAtTheStartOrZero) {
    struct {
        const char* text;
        int value;
    } cases[] = {{"1", 1}, {"  -12px", -12}, {"+7,8", 7}, {"yes", 0}, {"", 0}, {nullptr, 0},
                 {"99999999999", INT_MAX}};
    for (const auto& c : cases) EXPECT_EQ(ThemeLeadingInt(c.text), c.value) << (c.text ? c.text : "(null)");
}

// Two hex digits of either case make one channel, and the result counts the channels read. "#2040"
// sets red and green to 0x20 and 0x40, while blue and alpha keep 3 and 4.
TEST(ScanColourTest, ReadsRedGreenBlueAlphaAndKeepsMissingFields) {
    int rgba[4] = {1, 2, 3, 4};
    EXPECT_EQ(ThemeScanColour("#10a0FFc8", rgba), 4);
    EXPECT_EQ(rgba[0], 0x10);
    EXPECT_EQ(rgba[1], 0xA0);
    EXPECT_EQ(rgba[2], 0xFF);
    EXPECT_EQ(rgba[3], 0xC8);

    int partial[4] = {1, 2, 3, 4};
    EXPECT_EQ(ThemeScanColour("#2040", partial), 2);
    EXPECT_EQ(partial[0], 0x20);
    EXPECT_EQ(partial[1], 0x40);
    EXPECT_EQ(partial[2], 3);
    EXPECT_EQ(partial[3], 4);

    // One array goes through all three refused texts, so a red value written by any of them would
    // show in the last check.
    int none[4] = {1, 2, 3, 4};
    EXPECT_EQ(ThemeScanColour("102030FF", none), 0);  // no hash sign
    EXPECT_EQ(ThemeScanColour("#zz", none), 0);
    EXPECT_EQ(ThemeScanColour(nullptr, none), 0);
    EXPECT_EQ(none[0], 1);
}

// `max` caps the names returned. Names beyond it are dropped, not joined to the last one: eleven
// names with a cap of 9 end at "8".
struct ListCase {
    const char* text;
    size_t max;
    std::vector<std::string> names;
};

class SplitImageListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(SplitImageListTest, NamesStandExactlyBetweenTheCommas) {
    EXPECT_EQ(ThemeSplitImageList(GetParam().text, GetParam().max), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SplitImageListTest,
    ::testing::Values(ListCase{"a.png,b.png", 9, {"a.png", "b.png"}},
                      ListCase{"a,,c", 9, {"a", "", "c"}},           // an empty name takes its piece
                      ListCase{"a, b", 9, {"a", " b"}},              // the blank belongs to the name
                      ListCase{"a,b,", 9, {"a", "b"}},               // a trailing comma ends the list
                      ListCase{"0,1,2,3,4,5,6,7,8,9,10", 9, {"0", "1", "2", "3", "4", "5", "6", "7", "8"}},
                      ListCase{"top,mid,bottom,extra", 3, {"top", "mid", "bottom"}},
                      ListCase{",a", 9, {"", "a"}},
                      ListCase{"", 9, {}}));

// At 800x480 a width of 30 gives 30 * 800 / 1024 = 23.4, cut to 23, and a height of 30 gives 30 *
// 480 / 600 = 24. The axes scale separately, so mixing them up would fail here.
TEST(ThemeScaleTest, DesignUnitsTruncateTowardZeroPerAxis) {
    SCREEN_WIDTH = 800;
    SCREEN_HEIGHT = 480;
    EXPECT_EQ(ThemeScaleX(30), 23);
    EXPECT_EQ(ThemeScaleY(30), 24);
    EXPECT_EQ(ThemeScaleX(1024), 800);
    EXPECT_EQ(ThemeScaleY(-30), -24);
    // Back to 1024x600, where design units equal pixels. The variables outlive this test, so
    // leaving 800x480 in them would reach whatever runs later in the process.
    SCREEN_WIDTH = 1024;
    SCREEN_HEIGHT = 600;
    EXPECT_EQ(ThemeScaleX(30), 30);
    EXPECT_EQ(ThemeScaleY(31), 31);
}

}  // namespace
