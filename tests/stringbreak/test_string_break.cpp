// Line breaking over a font that only measures, with a fixed-width fake:
// 10 pixels a character, 20 for a wide one. Built natively and, under wine,
// as the later and the earlier (WELKARA) edition.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ob_string_break.h"
#include "util.h"

namespace {

// Measures like a fixed-width font and remembers the longest prefix asked.
struct FixedWidthFont {
    int longestAsked = 0;
    OBMeasureText Measure() {
        return [this](const char* text, int bytes) {
            if (bytes > longestAsked) longestAsked = bytes;
            int width = 0;
            for (int i = 0; i < bytes;) {
                width += Utf8IsWideChar(text + i) ? 20 : 10;
                i += Utf8GetWordLength(text + i);
            }
            return width;
        };
    }
};

struct Line {
    int width = -1;
    int length = -1;
    const char* next = reinterpret_cast<const char*>(1);  // never a real answer
};

Line Break(const char* text, int bytes, int maxWidth, FixedWidthFont& font) {
    Line line;
    OBGetStringBreak(text, bytes, maxWidth, font.Measure(), &line.width, &line.length, &line.next);
    return line;
}

// Where the next line starts, as an offset; -1 for the end of the text.
int Offset(const char* text, const Line& line) { return line.next ? (int)(line.next - text) : -1; }

}  // namespace

TEST(StringBreak, BreaksAtSpacesPunctuationWideCharactersAndLineFeeds) {
    const struct {
        const char* what;
        const char* text;
        int maxWidth;
        int width, length, next;
    } cases[] = {
        // Room for all but the last character: the first word and its space.
        {"word and space", "one two", 60, 40, 4, 4},
        {"everything fits", "one two", 1000, 70, 7, -1},
        // Spaces at the break are taken into the line without width.
        {"several spaces", "ab   cd", 45, 30, 5, 5},
        {"after punctuation", "ab,cd", 45, 30, 3, 3},
        // A wide character stays with the punctuation after it; two wide
        // characters may be parted.
        {"wide before punctuation",
         "\xE4\xB8\xAD\xE4\xB8\xAD\xE3\x80\x82", 45, 20, 1, 3},
        {"two wide", "\xE4\xB8\xAD\xE4\xB8\xAD", 30, 20, 1, 3},
        {"line feed", "ab\ncd", 1000, 30, 3, 3},
        {"ideographic space", "ab\xE3\x80\x80""cd", 45, 30, 3, 5},
        // A form without a UTF-16 value ends the text.
        {"four-byte form", "ab\xF0\x9F\x98\x80z", 1000, 20, 2, -1},
    };
    for (const auto& c : cases) {
        FixedWidthFont font;
        Line line = Break(c.text, -1, c.maxWidth, font);
        EXPECT_EQ(c.width, line.width) << c.what;
        EXPECT_EQ(c.length, line.length) << c.what;
        EXPECT_EQ(c.next, Offset(c.text, line)) << c.what;
    }
}

#ifndef WELKARA
TEST(StringBreak, LinesOfAWholeTextLoseNothing) {
    const char* text = "one two  three,four\nfive";
    FixedWidthFont font;
    std::string drawn;
    int lines = 0;
    for (const char* at = text; at && lines < 20; ++lines) {
        Line line = Break(at, -1, 55, font);
        // *length characters: all one byte here.
        drawn.append(at, (size_t)line.length);
        at = line.next;
    }
    EXPECT_EQ(text, drawn);
    // "one ", "two  ", "three" (a word too long), ",", "four\n", "five".
    EXPECT_EQ(6, lines);
}
#endif

TEST(StringBreak, ByteCountEndsTheTextAlsoInsideACharacter) {
    // Cut inside the second character: neither it nor the byte after the
    // count is read.
    const char text[] = "a\xE4\xB8\xAD" "bc";
    FixedWidthFont font;
    Line line = Break(text, 2, 1000, font);
    EXPECT_LE(font.longestAsked, 2);
    EXPECT_EQ(1, line.length);
    EXPECT_EQ(10, line.width);
    EXPECT_EQ(nullptr, line.next);

    // A count before the NUL with everything fitting still gives a line.
    line = Break("abcdef", 3, 1000, font);
    EXPECT_EQ(3, line.length);
    EXPECT_EQ(30, line.width);
    EXPECT_EQ(nullptr, line.next);

    // A character cut by its own NUL.
    line = Break("a\xE4", -1, 1000, font);
    EXPECT_EQ(1, line.length);
    EXPECT_EQ(nullptr, line.next);
}

TEST(StringBreak, EmptyText) {
    FixedWidthFont font;
    Line line = Break("", -1, 100, font);
    EXPECT_EQ(0, line.length);
    EXPECT_EQ(0, line.width);
    EXPECT_EQ(nullptr, line.next);
}

#ifndef WELKARA
TEST(StringBreak, AFirstCharacterWiderThanTheLineIsALineOfItsOwn) {
    FixedWidthFont font;
    const char* text = "abc";
    Line line = Break(text, -1, 5, font);
    EXPECT_EQ(1, line.length);
    EXPECT_EQ(10, line.width);
    EXPECT_EQ(1, Offset(text, line));
}

TEST(StringBreak, AWordLongerThanTheLineBreaksAfterTheLastCharacterThatFits) {
    const char* text = "abcdefgh";
    FixedWidthFont font;
    Line line = Break(text, -1, 35, font);
    EXPECT_EQ(30, line.width);
    EXPECT_EQ(3, line.length);
    EXPECT_EQ(3, Offset(text, line));
}
#else
TEST(StringBreak, AWordLongerThanTheLineGivesAnEmptyLastLine) {
    FixedWidthFont font;
    for (int maxWidth : {35, 5}) {
        Line line = Break("abcdefgh", -1, maxWidth, font);
        EXPECT_EQ(0, line.width) << maxWidth;
        EXPECT_EQ(0, line.length) << maxWidth;
        EXPECT_EQ(nullptr, line.next) << maxWidth;
    }
    // After a space the earlier build breaks as the later one.
    const char* text = "ab cdefgh";
    Line line = Break(text, -1, 55, font);
    EXPECT_EQ(3, line.length);
    EXPECT_EQ(3, Offset(text, line));
}
#endif
