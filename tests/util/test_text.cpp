// UTF conversions and stepping, DOS line ends, Base64 and quoted-printable.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "temp_dir.h"
#include "util.h"

namespace {

// Checks the text conversions by comparing exact bytes, return values and buffer limits. Many
// functions have two forms: one trusts the caller to give enough room, the other takes the output
// size. The first is run on buffers sized by the worst case, the second on buffers from Guarded,
// whose tail GuardIntact inspects after the call. Utf16Le and Str translate between byte buffers
// and the values the case tables hold. Filler such as 0xEE or '#' in the outputs means that a
// terminating zero must come from the function itself.
typedef std::vector<unsigned char> Bytes;

// Output buffers carry a guard area behind the size the function is given.
const unsigned char kGuard = 0xA5;
// Only a write that lands within these 16 bytes after the given size can be noticed.
const size_t kGuardSize = 16;

// The usable part is filled with the guard value too. With size 0 the buffer still has 16 bytes,
// so data() points at real storage.
Bytes Guarded(size_t size) { return Bytes(size + kGuardSize, kGuard); }

// The size must be the one passed to Guarded. A zero written one byte too far is caught, but a
// stray byte equal to the guard value is not.
bool GuardIntact(const Bytes& buffer, size_t size) {
    for (size_t i = size; i < buffer.size(); ++i) {
        if (buffer[i] != kGuard) return false;
    }
    return true;
}

// Writes the low byte first and ends with a zero unit: 0x20AC becomes AC 20 00 00.
Bytes Utf16Le(const std::vector<unsigned>& units) {
    Bytes b;
    for (unsigned u : units) {
        b.push_back((unsigned char)(u & 0xFF));
        b.push_back((unsigned char)(u >> 8));
    }
    b.push_back(0);
    b.push_back(0);
    return b;
}

// Stops at the first zero byte, so the buffer must be terminated and text after an inner zero is
// not seen.
std::string Str(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p)); }

// ---- UTF-16 to UTF-8 ----

struct Utf16Case {
    std::vector<unsigned> units;
    std::string utf8;
};

TEST(Utf16ToUtf8, EncodesEachUnitByItself) {
    const Utf16Case cases[] = {
        {{0x41}, "A"},
        {{0x7F}, "\x7F"},
        {{0x80}, "\xC2\x80"},
        {{0xE9}, "\xC3\xA9"},
        {{0x7FF}, "\xDF\xBF"},
        {{0x800}, "\xE0\xA0\x80"},
        {{0x20AC}, "\xE2\x82\xAC"},
        {{0xFFFF}, "\xEF\xBF\xBF"},
        // A surrogate pair stays two 3-byte sequences.
        {{0xD83D, 0xDE00}, "\xED\xA0\xBD\xED\xB8\x80"},
        {{0x61, 0xE9, 0x62}, "a\xC3\xA9" "b"},
        {{}, ""},
    };
    for (const Utf16Case& c : cases) {
        const Bytes in = Utf16Le(c.units);
        // A unit takes at most three bytes. The count includes the input's zero unit, so a single
        // character gets 2 * 3 + 1 = 7 bytes.
        Bytes out(in.size() / 2 * 3 + 1, 0xEE);
        Utf16ToUtf8(in.data(), out.data());
        EXPECT_EQ(Str(out.data()), c.utf8);
    }
}

TEST(Utf16ToUtf8, SkipsTheByteOrderMarkOfEachOrder) {
    const unsigned char le[] = {0xFF, 0xFE, 0x41, 0x00, 0x00, 0x00};
    const unsigned char be[] = {0xFE, 0xFF, 0x00, 0x41, 0x00, 0xE9, 0x00, 0x00};
    unsigned char out[16];
    Utf16ToUtf8(le, out);
    EXPECT_EQ(Str(out), "A");
    Utf16BeToUtf8(be, out);
    EXPECT_EQ(Str(out), "A\xC3\xA9");
    // The little-endian mark read as big-endian is the character U+FFFE.
    Utf16BeToUtf8(le, out);
    // The next bytes, 41 00, are read as 0x4100, which gives E4 84 80.
    EXPECT_EQ(Str(out), "\xEF\xBF\xBE\xE4\x84\x80");
}

TEST(Utf16ToUtf8, BoundedFormCutsBetweenCharactersAndStaysInside) {
    // The four characters take 1, 2, 3 and 1 bytes, so the full text has 7 and needs an output of
    // 8 with its zero.
    const Bytes in = Utf16Le({0x41, 0xE9, 0x20AC, 0x42});
    const std::string full = "A\xC3\xA9\xE2\x82\xAC" "B";
    // For every output size the result is the longest whole-character prefix.
    const size_t expect[] = {0, 0, 1, 1, 3, 3, 3, 6, 7, 7};
    for (size_t size = 0; size < sizeof expect / sizeof expect[0]; ++size) {
        Bytes out = Guarded(size);
        // The result counts bytes without the zero. At size 6 only five are free for text: A and
        // the two-byte character take 3, and the next needs 3 more, so the answer is 3.
        const size_t n = Utf16ToUtf8(in.data(), in.size(), out.data(), size);
        EXPECT_EQ(n, expect[size]) << "size " << size;
        // A size of 0 has no room even for the zero, so there is no text to compare.
        if (size > 0) {
            EXPECT_EQ(Str(out.data()), full.substr(0, n));
        }
        EXPECT_TRUE(GuardIntact(out, size)) << "size " << size;
    }
}

TEST(Utf16ToUtf8, BoundedFormReadsNoFurtherThanTheInput) {
    // No zero unit and an odd last byte: the conversion ends with the input.
    const unsigned char in[] = {0x61, 0x00, 0x62, 0x00, 0x63};
    unsigned char out[16];
    // Five bytes hold two whole units; the lone 0x63 is left out.
    EXPECT_EQ(Utf16ToUtf8(in, sizeof in, out, sizeof out), 2u);
    EXPECT_EQ(Str(out), "ab");
    const unsigned char be[] = {0x00, 0x61, 0x00};
    EXPECT_EQ(Utf16BeToUtf8(be, sizeof be, out, sizeof out), 1u);
    EXPECT_EQ(Str(out), "a");
}

// ---- UTF-8 to UTF-16 ----

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::vector<unsigned> units;
};

// Bytes that form no valid sequence come out one by one as units of their own value, so E2 82
// before x gives 0xE2, 0x82, 0x78. Complete sequences of four to six bytes produce nothing, and
// decoding goes on after them.
TEST(Utf8ToUtf16, DecodesAndRecoversFromInvalidInput) {
    const Utf8Case cases[] = {
        {"ascii", "Az", {0x41, 0x7A}},
        {"two bytes", "\xC3\xA9", {0xE9}},
        {"three bytes", "\xE2\x82\xAC", {0x20AC}},
        {"four bytes dropped", "\xF0\x9F\x98\x80" "B", {0x42}},
        {"five bytes dropped", "\xF8\x88\x80\x80\x80" "C", {0x43}},
        {"six bytes dropped", "\xFC\x84\x80\x80\x80\x80" "D", {0x44}},
        {"stray continuation", "\x80" "a", {0x80, 0x61}},
        {"lead before ascii", "\xC3" "A", {0xC3, 0x41}},
        {"three-byte lead cut", "\xE2\x82" "x", {0xE2, 0x82, 0x78}},
        {"four-byte lead cut", "\xF0\x9F" "A", {0xF0, 0x9F, 0x41}},
        {"lead at the end", "a\xC3", {0x61, 0xC3}},
        {"encoded surrogate", "\xED\xA0\xBD", {0xD83D}},
    };
    for (const Utf8Case& c : cases) {
        // Exactly sized input, so a read past its zero would be caught.
        std::vector<unsigned char> in(c.utf8.begin(), c.utf8.end());
        in.push_back(0);
        // Each input byte yields at most one unit of two bytes, and the zero added above makes
        // room for the final zero unit.
        Bytes out(in.size() * 2 + 2, 0xEE);
        Utf8ToUtf16(in.data(), out.data());
        const Bytes expect = Utf16Le(c.units);
        // The expected bytes end with a zero unit, so the terminator is compared as well.
        EXPECT_EQ(Bytes(out.begin(), out.begin() + expect.size()), expect) << c.name;
    }
}

TEST(Utf8ToUtf16, BoundedFormKeepsRoomForTheZeroUnit) {
    const unsigned char in[] = "a\xC3\xA9" "b";
    for (size_t size = 0; size <= 8; ++size) {
        Bytes out = Guarded(size);
        // The length leaves out the literal's own zero: four bytes that make three units.
        const size_t n = Utf8ToUtf16(in, sizeof in - 1, out.data(), size);
        // Two bytes are set aside for the zero unit and an odd byte stays unused: size 5 gives (5
        // - 2) / 2 = 1 unit, so n is 2. Sizes 0 and 1 give none.
        const size_t units = size < 2 ? 0 : (size - 2) / 2 < 3 ? (size - 2) / 2 : 3;
        EXPECT_EQ(n, units * 2) << "size " << size;
        if (size >= 2) {
            // The result is in bytes, so it is also the offset of the zero unit.
            EXPECT_EQ(out[n], 0);
            EXPECT_EQ(out[n + 1], 0);
        }
        EXPECT_TRUE(GuardIntact(out, size)) << "size " << size;
    }
    // A sequence cut by the end of the input is not completed from beyond it.
    const unsigned char cut[] = {0x61, 0xE2, 0x82, 0xAC};
    unsigned char out[16];
    // The three given bytes become three units of two bytes each, although 0xAC follows in memory.
    EXPECT_EQ(Utf8ToUtf16(cut, 3, out, sizeof out), 6u);
    EXPECT_EQ(Bytes(out, out + 6), Bytes({0x61, 0, 0xE2, 0, 0x82, 0}));
}

// ---- Stepping through UTF-8 ----

TEST(Utf8Stepping, WordLengthFromTheLeadByte) {
    const struct {
        unsigned char lead;
        int length;
    } cases[] = {{0x41, 1}, {0x7F, 1}, {0x80, 1}, {0xBF, 1}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3}, {0xEF, 3},
                 {0xF0, 4}, {0xF7, 4}, {0xF8, 5}, {0xFB, 5}, {0xFC, 6}, {0xFD, 6}, {0xFE, 1}, {0xFF, 1}};
    for (const auto& c : cases) {
        // Only the lead byte is there, so the length is what it announces and not what follows.
        // Continuation bytes, 0xFE and 0xFF count as 1, which keeps a walk moving.
        const char p[2] = {(char)c.lead, 0};
        EXPECT_EQ(Utf8GetWordLength(p), c.length) << std::hex << (int)c.lead;
    }
}

TEST(Utf8Stepping, NextAndPreviousIndexWalkWholeCharacters) {
    const char* text = "a\xC3\xA9\xE2\x82\xAC" "b";
    // Byte offsets of the four characters, then the end of the text.
    const int starts[] = {0, 1, 3, 6, 7};
    for (int k = 0; k + 1 < 5; ++k) {
        EXPECT_EQ(Utf8GetNextIndex(text, starts[k]), starts[k + 1]);
        EXPECT_EQ(Utf8GetPreviousIndex(text, starts[k + 1]), starts[k]);
    }
    EXPECT_EQ(Utf8GetPreviousIndex(text, 0), 0);
    // An index at or below 0 comes back unchanged.
    EXPECT_EQ(Utf8GetPreviousIndex(text, -2), -2);
    // From inside a sequence, back to its lead byte.
    EXPECT_EQ(Utf8GetPreviousIndex(text, 2), 1);
    // Only continuation bytes before: index 0.
    EXPECT_EQ(Utf8GetPreviousIndex("\x80\x80\x80", 3), 0);
}

TEST(Utf8Stepping, NextIndexStopsAtTheEndOfTheText) {
    // A 3-byte lead with one continuation byte left before the zero.
    const char text[] = {'a', (char)0xE2, (char)0x82, 0};
    // The lead announces three bytes, which would lead to index 4, past the zero at 3.
    EXPECT_EQ(Utf8GetNextIndex(text, 1), 3);
    // At the zero the index no longer moves, so a loop must test for the end itself.
    EXPECT_EQ(Utf8GetNextIndex(text, 3), 3);
}

// ---- DOS line ends ----

struct DosCase {
    std::string in;
    // 1 when the whole input was acceptable, 0 when a byte ended the copy early.
    int result;
    std::string out;
};

TEST(DosToUnix, TurnsLineEndsIntoLf) {
    const DosCase cases[] = {
        {"a\r\nb", 1, "a\nb"},
        {"a\rb", 1, "a\nb"},
        {"a\n\rb", 1, "a\nb"},
        {"\r", 1, "\n"},
        {"\r\r", 1, "\n\n"},
        {"\r\n\r\n", 1, "\n\n"},
        {"", 1, ""},
        // Multi-byte sequences go over whole, even with a CR inside.
        {"\xC3\xA9\r", 1, "\xC3\xA9\n"},
        {"\xE2\x82\r" "a", 1, "\xE2\x82\r" "a"},
        // Any other high byte ends the copy.
        {"ab\xF0\x9F\x98\x80" "cd", 0, "ab"},
        {"x\x80y", 0, "x"},
    };
    for (const DosCase& c : cases) {
        // The output is never longer than the input, so one more byte for the zero is enough.
        std::vector<char> out(c.in.size() + 1, '#');
        EXPECT_EQ(DosToUnix(c.in.data(), (int)c.in.size(), out.data()), c.result) << c.in;
        EXPECT_EQ(std::string(out.data()), c.out);
    }
}

TEST(DosToUnix, BoundedFormCutsBeforeASequenceAndStillChecksTheRest) {
    const std::string in = "ab\xC3\xA9" "cd";
    Bytes out = Guarded(4);
    // Three bytes are free for text, but ab and the two-byte sequence need four. The result is
    // still 1: it speaks of the input's validity and does not reveal the cut.
    EXPECT_EQ(DosToUnix(in.data(), (int)in.size(), (char*)out.data(), 4), 1);
    EXPECT_EQ(Str(out.data()), "ab");
    EXPECT_TRUE(GuardIntact(out, 4));
    // The invalid byte lies beyond what fits: still reported.
    const std::string bad = "abcdef\xFF";
    out = Guarded(3);
    // Here ab and the zero fill the output, yet the 0xFF at index 6 turns the result to 0.
    EXPECT_EQ(DosToUnix(bad.data(), (int)bad.size(), (char*)out.data(), 3), 0);
    EXPECT_EQ(Str(out.data()), "ab");
    EXPECT_TRUE(GuardIntact(out, 3));
}

// ---- Base64 ----

struct Base64Case {
    std::string plain;
    std::string encoded;
};

// The lengths cover zero, one and two bytes left over after groups of three. The last entry holds
// a zero byte, hence its explicit length, and brings out both / and +.
const Base64Case kBase64Cases[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {std::string("\x00\xFF\xFE", 3), "AP/+"},
};

TEST(Base64, EncodesTheStandardForm) {
    for (const Base64Case& c : kBase64Cases) {
        // Four characters for each started group of three, plus the zero: four bytes make two
        // groups, so 9 in all.
        std::vector<char> out(4 * ((c.plain.size() + 2) / 3) + 1, '#');
        EXPECT_EQ(Base64Encode((const unsigned char*)c.plain.data(), (int)c.plain.size(), out.data()),
                  (int)c.encoded.size());
        EXPECT_EQ(std::string(out.data()), c.encoded);
    }
}

TEST(Base64, DecodesTheStandardForm) {
    for (const Base64Case& c : kBase64Cases) {
        std::vector<char> out(c.encoded.size() / 4 * 3 + 1, '#');
        const int n = Base64Decode(c.encoded.data(), (int)c.encoded.size(), out.data());
        // Built from the returned length, since decoded data may contain zeros.
        EXPECT_EQ(std::string(out.data(), (size_t)n), c.plain) << c.encoded;
        EXPECT_EQ(out[(size_t)n], 0);
    }
}

TEST(Base64, EveryByteValueRoundTrips) {
    unsigned char plain[256];
    for (int i = 0; i < 256; ++i) plain[i] = (unsigned char)(255 - i);
    char encoded[4 * 86 + 1];
    // 256 is 85 groups of three and one byte over, so 86 groups of four characters, or 344.
    ASSERT_EQ(Base64Encode(plain, 256, encoded), 344);
    char decoded[3 * 86 + 1];
    ASSERT_EQ(Base64Decode(encoded, 344, decoded), 256);
    EXPECT_EQ(std::memcmp(plain, decoded, 256), 0);
}

TEST(Base64, SkipsLineEndsBetweenGroupsButNotBlanksInside) {
    const std::string wrapped = "Zm9v\r\nYmFy\n \t";
    char out[16];
    EXPECT_EQ(Base64Decode(wrapped.data(), (int)wrapped.size(), out), 6);
    EXPECT_EQ(std::string(out), "foobar");
    // "Zm 9" is read as one group (the blank counts as 0), "vYmF" as the next.
    const std::string broken = "Zm 9vYmFy";
    const int n = Base64Decode(broken.data(), (int)broken.size(), out);
    ASSERT_EQ(n, 6);
    EXPECT_EQ(out[0], 'f');
    // With m as 38 and the blank as 0, the second byte is (38 & 15) << 4 = 0x60.
    EXPECT_EQ((unsigned char)out[1], 0x60);
    EXPECT_NE(std::string(out, 6), "foobar");
}

TEST(Base64, BoundedFormsStayInside) {
    const unsigned char plain[] = "foobar";
    Bytes out = Guarded(8);
    // Whole groups of 4 only, and a zero.
    EXPECT_EQ(Base64Encode(plain, 6, (char*)out.data(), 8), 4);
    EXPECT_EQ(Str(out.data()), "Zm9v");
    EXPECT_TRUE(GuardIntact(out, 8));
    out = Guarded(5);
    // Unlike the encoder, the decoder may cut within a group: four bytes and the zero fill the
    // five.
    EXPECT_EQ(Base64Decode("Zm9vYmFy", 8, (char*)out.data(), 5), 4);
    EXPECT_EQ(Str(out.data()), "foob");
    EXPECT_TRUE(GuardIntact(out, 5));
    out = Guarded(0);
    EXPECT_EQ(Base64Decode("Zm9vYmFy", 8, (char*)out.data(), 0), 0);
    EXPECT_TRUE(GuardIntact(out, 0));
}

// Gives each test its own folder in m_dir for the decoded files.
class Base64File : public TempDirTest {
protected:
    // Reads in binary so that zeros and line ends survive. A file that cannot be opened gives an
    // empty string, so the tests check the call's result first.
    std::string Read(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
};

TEST_F(Base64File, WritesTheDecodedBytes) {
    const std::string path = m_dir + "/out.bin";
    ASSERT_EQ(Base64DecodeToFile("Zm9vYmE=", 8, path.c_str()), 1);
    EXPECT_EQ(Read(path), "fooba");
    // Truncates an existing file; an incomplete last group is left out.
    ASSERT_EQ(Base64DecodeToFile("AP/+Zg", 6, path.c_str()), 1);
    EXPECT_EQ(Read(path), std::string("\x00\xFF\xFE", 3));
}

TEST_F(Base64File, ReportsFilesThatCannotBeOpenedOrWritten) {
    EXPECT_EQ(Base64DecodeToFile("Zm9v", 4, (m_dir + "/missing/out.bin").c_str()), 0);
    // The device accepts the open but fails every write.
    if (access("/dev/full", W_OK) == 0) {
        // Where output is buffered, a failed write of six bytes may show only at the flush or
        // close, so the result has to cover that too.
        EXPECT_EQ(Base64DecodeToFile("Zm9vYmFy", 8, "/dev/full"), 0);
    }
}

// ---- Quoted-printable ----

struct QpCase {
    std::string in;
    std::string out;
};

// An escape needs two hex digits, in either case. An equals sign before a line end joins the lines
// and leaves nothing behind.
TEST(QuotedPrintable, DecodesEscapesAndSoftLineBreaks) {
    const QpCase cases[] = {
        {"a=3Db", "a=b"},
        {"=C3=a9", "\xC3\xA9"},
        {"plain text", "plain text"},
        {"ab=\r\ncd", "abcd"},
        {"ab=\ncd", "abcd"},
        {"=00x", std::string("\0x", 2)},
        // Malformed escapes are copied as they are, never read past the end.
        {"end=", "end="},
        {"end=4", "end=4"},
        {"=ZZ", "=ZZ"},
        {"=4G", "=4G"},
    };
    for (const QpCase& c : cases) {
        // Decoding does not lengthen the text, so the input size plus the zero is enough.
        std::vector<char> out(c.in.size() + 1, '#');
        const int n = DecodeQuotedPrintable(c.in.data(), (int)c.in.size(), out.data());
        EXPECT_EQ(std::string(out.data(), (size_t)n), c.out) << c.in;
        EXPECT_EQ(out[(size_t)n], 0);
    }
}

TEST(QuotedPrintable, BoundedFormStaysInside) {
    const std::string in = "=41=42=43=44";
    Bytes out = Guarded(3);
    // Twelve characters would decode to four bytes; size 3 leaves room for two and the zero.
    EXPECT_EQ(DecodeQuotedPrintable(in.data(), (int)in.size(), (char*)out.data(), 3), 2);
    EXPECT_EQ(Str(out.data()), "AB");
    EXPECT_TRUE(GuardIntact(out, 3));
}

}  // namespace
