// The text-layout helpers (one UTF-8 character to UTF-16, wide characters,
// punctuation) and MakeFullPath for layout references.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "temp_dir_support.h"
#include "util.h"

namespace {

// Checks how single characters are decoded and classified for text layout, and how a path is
// resolved against the file that refers to it. The character table runs each text through the
// decoder and both classifiers, so the three answers are held together. MakeFullPath returns a
// pointer either to the joined text in out or to the path it was given. The web cases compare only
// the text; the local cases also tell which of the two pointers came back.
TEST(LayoutText, CharactersDecodeAndClassify) {
    const struct {
        const char* text;
        // The expected UTF-16 unit, or 0 where one unit cannot be made. For example E4 B8 AD gives
        // 0x4000 + 0xE00 + 0x2D = 0x4E2D.
        int unit;
        bool wide;
        bool punctuation;
    } cases[] = {
        {"\xe4\xb8\xad", 0x4E2D, true, false},         // CJK
        {"a", 'a', false, false},
        {"!", '!', false, true},
        {" ", ' ', false, false},
        {"7", '7', false, false},
        {"\xe3\x80\x82", 0x3002, false, true},         // ideographic full stop
        {"\xf0\x9f\x98\x80", 0, false, false},         // four-byte form
        {"\xfc\x80\x80\x80\x80\x80", 0, false, false}, // six-byte form
        {"\xea\xb0\x80", 0xAC00, true, false},         // Hangul syllable, low bound
        {"\xed\x9e\xa3", 0xD7A3, true, false},         // and high bound
        {"\xed\x9e\xa4", 0xD7A4, false, false},        // just past it
        {"\xc3\x97", 0xD7, false, true},               // multiplication sign
        {"\xc3\xb7", 0xF7, false, true},
        {"\xc3\xa9", 0xE9, false, false},              // e acute
        {"\xc2\xa1", 0xA1, false, true},
        {"\xef\xbc\x81", 0xFF01, false, true},         // full-width "!"
        {"\xef\xbd\xa6", 0xFF66, true, false},         // half-width katakana wo
        {"\xef\xbd\xa5", 0xFF65, false, true},
        {"\xef\xb4\xbe", 0xFD3E, false, true},
        {"\x80", 0x80, false, true},                   // stray continuation byte
        {"\xe4\xb8", 0, false, false},                 // cut short by the end
        {"\xc3", 0, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8WordToUtf16(c.text), c.unit) << c.text;
        // The comparison with FALSE accepts any nonzero answer as true.
        EXPECT_EQ(Utf8IsWideChar(c.text) != FALSE, c.wide) << c.text;
        EXPECT_EQ(Utf8IsPunctuation(c.text) != FALSE, c.punctuation) << c.text;
    }
}

TEST(MakeFullPath, WebBase) {
    // A relative path replaces main.uix and keeps the ui folder, while a rooted one keeps only the
    // scheme and host.
    const char* base = "http://example.test/ui/main.uix";
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"img/a.png", "http://example.test/ui/img/a.png"},
        {"/img/a.png", "http://example.test/img/a.png"},
        {"http://other.test/x.png", "http://other.test/x.png"},
        {"D:\\x.png", "D:\\x.png"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_STREQ(MakeFullPath(base, c.path, out), c.expected) << c.path;
    }
    std::string out;
    // A base with no slash after the host still joins with a rooted path.
    EXPECT_STREQ(MakeFullPath("http://example.test", "/a.png", out), "http://example.test/a.png");
}

TEST(MakeFullPath, LocalBaseJoinsOnlyWhatExists) {
    test_support::TempDir dir;
    // This file is not created: only the folder part of the base matters for the join.
    std::string base = dir / "main.uix";
    std::string existing = dir / "here.png";
    FILE* file = std::fopen(existing.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    std::string out;
    // Comparing with a std::string compares the text, so this holds for the joined result.
    EXPECT_EQ(MakeFullPath(base.c_str(), "here.png", out), out);
    EXPECT_EQ(out, existing);
    const char* missing = "img\\a.png";
    // Both sides are char pointers here, so this compares addresses: for a file that does not
    // exist the caller gets its own pointer back.
    EXPECT_EQ(MakeFullPath(base.c_str(), missing, out), missing);
    const char* otherDrive = "D:\\x.png";
    EXPECT_EQ(MakeFullPath("C:\\ui\\main.uix", otherDrive, out), otherDrive);
    const char* rooted = "/img/a.png";
    EXPECT_EQ(MakeFullPath("C:\\ui\\main.uix", rooted, out), rooted);
    // "C:/" is no drive-letter path: joined, and kept only if that exists.
    const char* forward = "C:/x.png";
    EXPECT_EQ(MakeFullPath("C:\\ui\\main.uix", forward, out), forward);
    // The rejected join is still in out, so a caller must use the returned pointer and not out.
    EXPECT_EQ(out, "C:\\ui\\C:/x.png");
    const char* plain = "a.png";
    EXPECT_EQ(MakeFullPath("", plain, out), plain);
    EXPECT_EQ(MakeFullPath(nullptr, plain, out), plain);
    EXPECT_EQ(MakeFullPath("main.uix", plain, out), plain) << "a base without a folder";
}

}  // namespace
