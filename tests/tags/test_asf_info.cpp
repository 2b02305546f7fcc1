// The ASF reader on WMA files made by ffmpeg and on header layouts of ours.
#include <gtest/gtest.h>

#include "asf_parser.h"
#include "tag_writers.h"
#include "temp_dir_support.h"

namespace {

// Opens WMA headers, most of them built byte by byte and one made by ffmpeg, with CAsfParser and
// compares what it lists and reads back. Value goes through OpenFrame, Read and Close to check
// contents, while Entry looks at the recorded position and size without opening anything. Valid is
// checked apart from both, because a header that fails part way keeps what was recorded before the
// failure. Each call of Write replaces the one file in the test's folder, so a test is done with
// one parser before it writes for the next.
class AsfInfo : public ::testing::Test {
protected:
    std::string Write(const Bytes& bytes) {
        std::string path = m_folder / "t.wma";
        WriteAll(path, bytes);
        return path;
    }
    static Bytes Value(CAsfParser& parser, const char* name) {
        CAsfFrame* frame = parser.OpenFrame(name);
        if (!frame) return Text("<none>");
        // Read is asked for 4 bytes more than the frame holds: the unread count must stop at 0,
        // and the spare bytes are cut off before the value is compared.
        Bytes value(frame->m_nTagSize + 4, 0xEE);
        frame->Read(value.data(), (unsigned)value.size());
        EXPECT_EQ(0u, frame->m_nTagUnReadSize);
        frame->Close();
        value.resize(value.size() - 4);
        return value;
    }
    static const _tagSAsfTagInfo* Entry(CAsfParser& parser, const std::string& name) {
        for (const auto& e : parser.Entries())
            if (e.strTagName == name) return &e;
        return nullptr;
    }
    test_support::TempDir m_folder{"/tmp/tamboro-asf-"};
};

TEST_F(AsfInfo, FfmpegWmaValues) {
    std::string path = m_folder / "ff.wma";
    ASSERT_TRUE(Ffmpeg("-f lavfi -i \"sine=f=440:d=3\" -c:a wmav2 -b:a 64k -metadata title=Caption "
                       "-metadata artist=Player -metadata album=Record -metadata WM/Year=1999 '" + path + "'"));
    CAsfParser parser(path.c_str());
    ASSERT_TRUE(parser.Valid());
    EXPECT_EQ(AsfString("Caption"), Value(parser, "Title"));
    EXPECT_EQ(AsfString("Player"), Value(parser, "Author"));
    EXPECT_EQ(AsfString("1999"), Value(parser, "WM/Year"));
    Bytes duration = Value(parser, "Play Duration");
    ASSERT_EQ(8u, duration.size());
    uint64_t units = 0;
    for (int i = 7; i >= 0; --i) units = units << 8 | duration[i];
    Bytes preroll = Value(parser, "Preroll");
    ASSERT_EQ(8u, preroll.size());
    uint64_t prerollMs = preroll[0] | preroll[1] << 8;
    // Play Duration is in units of 100 ns and includes the preroll, which is in milliseconds. With
    // a preroll of 3,000 ms the 3 s tone would store 60,000,000 units: 6,000 - 3,000 = 3,000 ms.
    EXPECT_NEAR(3000.0, (double)(units / 10000 - prerollMs), 150.0);
    EXPECT_EQ(AsfString("Record"), Value(parser, "WM/AlbumTitle"));
}

TEST_F(AsfInfo, ContentDescriptionEntries) {
    Bytes title = AsfString("0123456789");  // 10 characters and the zero: 22 bytes
    Bytes file = AsfHeaderObject({AsfFileProperties(2000000000ull, 3000),
                                  AsfContentDescription(title, AsfString("Me"), {})});
    CAsfParser parser(Write(file).c_str());
    ASSERT_TRUE(parser.Valid());
    const _tagSAsfTagInfo* t = Entry(parser, "Title");
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(22u, t->nTagSize);
    // nTagStart counts from the start of the file, so the file's own bytes at that place must be
    // the title.
    EXPECT_EQ(title, Bytes(file.begin() + t->nTagStart, file.begin() + t->nTagStart + 22));
    const _tagSAsfTagInfo* c = Entry(parser, "Copyright");
    ASSERT_NE(nullptr, c);
    // An empty field is still listed, with start -1 and size 0, and opens as an empty value.
    EXPECT_EQ(-1, c->nTagStart);
    EXPECT_EQ(0u, c->nTagSize);
    EXPECT_EQ(Bytes(), Value(parser, "Copyright"));
    ASSERT_NE(nullptr, Entry(parser, "Rating"));
    EXPECT_EQ(Le64(2000000000ull), Value(parser, "Play Duration"));
    EXPECT_EQ(Le64(3000), Value(parser, "Preroll"));
    EXPECT_EQ(Text("<none>"), Value(parser, "title"));  // names compare exactly
}

TEST_F(AsfInfo, DescriptorsLibraryAndExtensions) {
    Bytes first = Text("first picture"), second = Text("second picture");
    Bytes file = AsfHeaderObject({
        AsfFileProperties(0, 0),
        AsfExtendedContent({{AsfString("WM/Picture"), first, 1},
                            {{'A', 0, 'B', 0}, Text("unterminated"), 0},
                            {AsfString("WM/Empty"), {}, 0}}),
        AsfHeaderExtension({AsfMetadataLibrary({{AsfString("WM/Picture"), second, 1},
                                                {AsfString("WM/Deep"), Text("lib"), 0}})}),
        AsfObject(kAsfHeaderExtension, Concat({Bytes(kAsfReserved1.bytes, kAsfReserved1.bytes + 16), Le16(6), Le32(0)})),
    });
    CAsfParser parser(Write(file).c_str());
    ASSERT_TRUE(parser.Valid());
    EXPECT_EQ(first, Value(parser, "WM/Picture"));  // the object that comes first
    // The stored name AB has no zero unit at its end; its last unit is dropped as if it were one,
    // which leaves A.
    EXPECT_EQ(Text("unterminated"), Value(parser, "A"));
    EXPECT_EQ(Bytes(), Value(parser, "WM/Empty"));
    EXPECT_EQ(Text("lib"), Value(parser, "WM/Deep"));
    // A repeated name opens its first entry only, but both stay in the list.
    int pictures = 0;
    for (const auto& e : parser.Entries()) pictures += e.strTagName == "WM/Picture";
    EXPECT_EQ(2, pictures);
}

TEST_F(AsfInfo, ExtensionsNestTwoDeep) {
    Bytes library = AsfMetadataLibrary({{AsfString("Level"), Text("x"), 0}});
    Bytes two = AsfHeaderExtension({AsfHeaderExtension({library})});
    CAsfParser parser(Write(AsfHeaderObject({two})).c_str());
    EXPECT_TRUE(parser.Valid());
    EXPECT_EQ(Text("x"), Value(parser, "Level"));
    // A third level is stepped over without being read.
    Bytes three = AsfHeaderExtension({AsfHeaderExtension({AsfHeaderExtension({library})})});
    CAsfParser deeper(Write(AsfHeaderObject({three})).c_str());
    EXPECT_TRUE(deeper.Valid());
    EXPECT_EQ(Text("<none>"), Value(deeper, "Level"));
}

TEST_F(AsfInfo, BrokenHeadersAreInvalid) {
    Bytes props = AsfFileProperties(1, 1);
    // An object head is a 16-byte GUID and an 8-byte size, so the size overwritten at offset 16
    // claims 8 bytes where the head alone takes 24.
    Bytes tinyObject = AsfObject(kAsfPadding, {});
    std::copy_n(Le64(8).begin(), 8, tinyObject.begin() + 16);  // smaller than its own head
    Bytes pastEnd = AsfObject(kAsfPadding, Bytes(10, 0));
    std::copy_n(Le64(1u << 20).begin(), 8, pastEnd.begin() + 16);
    Bytes badReserved = AsfHeaderObject({props});
    // 16 bytes of GUID, 8 of size and 4 of count come first, which puts the two reserved bytes at
    // 28 and 29.
    badReserved[29] = 1;
    Bytes padding = AsfObject(kAsfPadding, Bytes(4, 0));
    // The sizes and the object inside are well formed, so only the reserved GUID can be the reason
    // for refusal.
    Bytes badExtension =
        AsfObject(kAsfHeaderExtension, Concat({Bytes(16, 0), Le16(6), Le32((uint32_t)padding.size()), padding}));
    Bytes notHeader = AsfHeaderObject({props});
    notHeader[0] ^= 1;
    struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"more objects announced than present", AsfHeaderObject({props}, 3)},
        {"object below 24 bytes", AsfHeaderObject({props, tinyObject})},
        {"object past the file end", AsfHeaderObject({props, pastEnd})},
        {"second reserved byte", badReserved},
        {"extension reserved GUID", AsfHeaderObject({badExtension})},
        {"first object not the header", notHeader},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        CAsfParser parser(Write(c.file).c_str());
        EXPECT_FALSE(parser.Valid()) << c.what;
    }
    // What was recorded before the failure can still be read.
    CAsfParser partial(Write(AsfHeaderObject({props}, 3)).c_str());
    EXPECT_EQ(Le64(1), Value(partial, "Play Duration"));
}

}  // namespace
