// The ID3 reader on MP3 files made by ffmpeg, with tags of ours around them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "id3loader.h"
#include "tag_writers.h"
#include "temp_dir_support.h"

namespace {

class Id3Loader : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = new test_support::TempDir("/tmp/tamboro-id3-");
        // 128 kbit/s at 44100 Hz: 417 or 418 bytes a frame. Ten seconds of
        // frames repeated make the 3.2 MB of audio the estimate needs.
        ASSERT_TRUE(MakeRawMp3(s_folder->File("cbr.raw"), 10, 44100, 2, 128));
        ASSERT_TRUE(FfmpegTo("-f lavfi -i \"sine=f=330:d=6\" -c:a libmp3lame -q:a 5 -id3v2_version 3 -metadata title=V",
                             s_folder->File("vbr.mp3")));
        Bytes ten = ReadAll(s_folder->File("cbr.raw"));
        ASSERT_FALSE(ten.empty());
        s_cbr = new Bytes;
        while (s_cbr->size() <= 3200000) s_cbr->insert(s_cbr->end(), ten.begin(), ten.end());
        ASSERT_GT(s_cbr->size(), 3200000u);
    }
    static void TearDownTestSuite() {
        delete s_cbr;
        delete s_folder;
    }

    std::string Write(const std::string& name, const Bytes& bytes) {
        std::string path = m_folder / name;
        WriteAll(path, bytes);
        return path;
    }
    static Bytes Audio(size_t size) { return Bytes(s_cbr->begin(), s_cbr->begin() + size); }
    static ULONG Length(CId3Loader& loader) {
        ULONG ms = 12345;
        EXPECT_EQ(0, loader.GetTrackLength(&ms));
        return ms;
    }
    static std::string FrameText(CId3Loader& loader, const char* id) {
        CId3Frame* frame = loader.OpenFrame(id);
        if (!frame) return "<none>";
        std::string text((size_t)frame->m_nTagSize, '\0');
        frame->Read(reinterpret_cast<unsigned char*>(&text[0]), (unsigned)text.size() + 10);
        frame->Close();
        return text;
    }

    static test_support::TempDir* s_folder;
    static Bytes* s_cbr;
    test_support::TempDir m_folder{"/tmp/tamboro-id3-case-"};
};

test_support::TempDir* Id3Loader::s_folder;
Bytes* Id3Loader::s_cbr;

TEST_F(Id3Loader, ConstantBitrateLengthIsAudioBytesOverBytesPerMillisecond) {
    Bytes tag = Id3Tag(Concat({Id3Text("TIT2", 0, Text("Song")), Id3Text("TPE1", 0, Text("Band"))}));
    std::string path = Write("cbr.mp3", Concat({tag, Audio(3200000)}));
    CId3Loader loader(path.c_str());
    EXPECT_TRUE(loader.Valid());
    EXPECT_TRUE(loader.ValidId3V2());
    EXPECT_FALSE(loader.ValidId3V1());
    EXPECT_EQ(200000u, Length(loader));  // 3,200,000 / (128 / 8)
    EXPECT_EQ(1, loader.Header().nVersion);
    EXPECT_EQ(3, loader.Header().nLayer);
    EXPECT_EQ(128, loader.Header().nBitRate);
    EXPECT_EQ(44100, loader.Header().nSamplingFreq);
    EXPECT_EQ(std::string("\0Song", 5), FrameText(loader, "TIT2"));
    EXPECT_EQ(std::string("\0Band", 5), FrameText(loader, "TPE1"));
    EXPECT_EQ("<none>", FrameText(loader, "TALB"));
}

TEST_F(Id3Loader, XingFrameCountGivesWholeSeconds) {
    Bytes file = ReadAll(s_folder->File("vbr.mp3"));
    CId3Loader original(s_folder->File("vbr.mp3").c_str());
    // 6 s of audio: the Xing count gives 6,000 ms (whole seconds, cut).
    EXPECT_EQ(6000u, Length(original));

    // The same file with a frame count of 10000: 10000 * 1152 / 44100 = 261 s.
    auto xing = std::search(file.begin(), file.end(), std::begin("Xing"), std::end("Xing") - 1);
    ASSERT_NE(file.end(), xing);
    size_t at = (size_t)(xing - file.begin()) + 4;
    ASSERT_TRUE(file[at + 3] & 1);  // the frame count is there
    Bytes count = Be32(10000);
    std::copy(count.begin(), count.end(), file.begin() + (long)at + 4);
    CId3Loader patched(Write("xing.mp3", file).c_str());
    EXPECT_EQ(261000u, Length(patched));

    // An "Info" header is not taken for one: the constant-bitrate estimate follows.
    std::copy_n("Info", 4, xing);
    CId3Loader info(Write("info.mp3", file).c_str());
    EXPECT_NE(261000u, Length(info));
    EXPECT_TRUE(info.Valid());
}

TEST_F(Id3Loader, TlenGivesTheLengthWithoutAudioSearch) {
    struct {
        int encoding;
        Bytes text;
    } cases[] = {
        {0, Text("215000")},
        {3, Text("215000ms")},
        {1, Concat({{0xFF, 0xFE}, Utf16Le("215000")})},
        {2, Concat({{0x00, '2'}, {0x00, '1'}, {0x00, '5'}, {0x00, '0'}, {0x00, '0'}, {0x00, '0'}})},
    };
    for (const auto& c : cases) {
        std::string path = Write("tlen.mp3", Concat({Id3Tag(Id3Text("TLEN", c.encoding, c.text)), Audio(100000)}));
        CId3Loader loader(path.c_str());
        EXPECT_EQ(215000u, Length(loader)) << c.encoding;
        EXPECT_EQ(0, loader.Header().nVersion) << "no frame search";
    }
    // A text without a number and a frame of 1 byte leave the audio to give the length.
    for (const Bytes& frame : {Id3Text("TLEN", 0, Text("abc")), Id3Frame("TLEN", {0})}) {
        CId3Loader loader(Write("tlen.mp3", Concat({Id3Tag(frame), Audio(160000)})).c_str());
        EXPECT_EQ(10000u, Length(loader));
    }
}

TEST_F(Id3Loader, Id3v1AloneAndItsFields) {
    SId3v1 v1{"Title", "Artist", "Album", "199 ", "Comment"};
    v1.commentByte28 = 0;
    v1.commentByte29 = 7;
    v1.genre = 17;
    std::string path = Write("v1.mp3", Concat({Audio(160000), Id3v1(v1)}));
    CId3Loader loader(path.c_str());
    EXPECT_TRUE(loader.Valid());
    EXPECT_TRUE(loader.ValidId3V1());
    EXPECT_FALSE(loader.ValidId3V2());
    EXPECT_EQ(10000u, Length(loader));  // the 128 tag bytes are not audio
    SOBId3V1TagInfo info;
    ASSERT_EQ(0, loader.GetId3V1TagInfo(&info));
    EXPECT_EQ(-1, loader.GetId3V1TagInfo(nullptr));
    EXPECT_EQ(0, std::memcmp(info.pszTitle, "Title\0\0", 7));
    EXPECT_EQ(0, std::memcmp(info.pszArtist, "Artist", 6));
    EXPECT_EQ(0, std::memcmp(info.pszAlbum, "Album", 5));
    EXPECT_EQ(199, info.nYear);
    EXPECT_EQ(7, info.cTrack);
    EXPECT_EQ(0, info.pszComment[28]);
    EXPECT_EQ(0, info.pszComment[29]);
    EXPECT_EQ(17, info.cGenre);

    v1.commentByte29 = 0;
    v1.year = "2004";
    CId3Loader plain(Write("v1b.mp3", Concat({Audio(16000), Id3v1(v1)})).c_str());
    plain.GetId3V1TagInfo(&info);
    EXPECT_EQ(0, info.cTrack);
    EXPECT_EQ(2004, info.nYear);
}

TEST_F(Id3Loader, FrameWalkStopsAtJunkAndAtFramesLargerThanTheTag) {
    // A valid frame, then a size past the tag: the first stays, the rest is skipped.
    Bytes oversized = Concat({Text("TALB"), Be32(5000), {0, 0}, Bytes(20, 'x')});
    Bytes tag = Id3Tag(Concat({Id3Text("TIT2", 0, Text("One")), oversized}));
    CId3Loader big(Write("big.mp3", Concat({tag, Audio(16000)})).c_str());
    ASSERT_EQ(1u, big.Entries().size());
    EXPECT_EQ("TIT2", big.Entries()[0].strTagName);
    EXPECT_EQ(10, big.Entries()[0].nTagStart);
    EXPECT_EQ(4, big.Entries()[0].nTagSize);
    EXPECT_EQ(1000u, Length(big));  // the audio search starts after the whole tag

    // An extended header (flag 0x40) is not skipped: its bytes are no frame ID.
    Bytes extended = Id3Tag(Concat({Be32(6), {0, 0, 0, 0, 0, 0}, Id3Text("TIT2", 0, Text("Hidden"))}), 0x40);
    CId3Loader ext(Write("ext.mp3", Concat({extended, Audio(16000)})).c_str());
    EXPECT_TRUE(ext.ValidId3V2());
    EXPECT_TRUE(ext.Entries().empty());
    EXPECT_EQ(1000u, Length(ext));

    // Padding after the frames, and a frame that would end 1 byte past the tag.
    Bytes padded = Id3Tag(Concat({Id3Text("TIT2", 0, Text("Pad")), Bytes(100, 0)}));
    CId3Loader pad(Write("pad.mp3", Concat({padded, Audio(16000)})).c_str());
    EXPECT_EQ(1u, pad.Entries().size());
    Bytes tight = Id3Tag(Concat({Text("TIT2"), Be32(3), {0, 0}, Text("ab")}));
    CId3Loader edge(Write("tight.mp3", Concat({tight, Audio(16000)})).c_str());
    EXPECT_TRUE(edge.Entries().empty());
}

TEST_F(Id3Loader, FrameBodiesReadBackWholeAndInParts) {
    // Small bodies are kept by the loader, larger ones read from the file:
    // both read alike, on either side of the bound.
    auto body = [](size_t size, char seed) {
        Bytes b(size);
        for (size_t i = 0; i < size; ++i) b[i] = (unsigned char)(seed + i % 251);
        return b;
    };
    auto frame = [](const char* id, const Bytes& b) { return Concat({Text(id), Be32((uint32_t)b.size()), {0, 0}, b}); };
    const struct {
        const char* id;
        Bytes bytes;
    } kFrames[] = {{"TIT2", body(1, 'a')}, {"PRIV", body(4096, 'b')}, {"GEOB", body(4097, 'c')}, {"APIC", body(70000, 'd')}};
    Bytes frames;
    for (const auto& f : kFrames) frames = Concat({frames, frame(f.id, f.bytes)});
    Bytes lyrics = Lyrics3({{"IND", "00"}, {"ETT", "Lyric title"}});
    std::string path = Write("bodies.mp3", Concat({Id3Tag(frames), Audio(16000), lyrics, Id3v1({"T", "A", "B", "2001", ""})}));
    CId3Loader loader(path.c_str());
    for (const auto& f : kFrames) {
        CId3Frame* opened = loader.OpenFrame(f.id);
        ASSERT_NE(nullptr, opened) << f.id;
        Bytes got(f.bytes.size() + 5, 0);
        opened->Read(got.data(), 1);
        opened->Read(got.data() + 1, (unsigned)got.size());  // asks past the end
        EXPECT_EQ(0, opened->m_nTagCount) << f.id;
        opened->Close();
        got.resize(f.bytes.size());
        EXPECT_EQ(f.bytes, got) << f.id;
    }
    EXPECT_EQ("Lyric title", FrameText(loader, "ETT"));
    // The texts need the file no more once it was read.
    std::remove(path.c_str());
    EXPECT_EQ(std::string("a"), FrameText(loader, "TIT2"));
}

TEST_F(Id3Loader, TagLargerThanTheFileLeavesOnlyTheFlags) {
    Bytes tag = Id3Tag(Bytes(100, 0));
    tag[6] = 0x7F;  // about 254 MB
    CId3Loader loader(Write("huge.mp3", Concat({tag, Audio(16000)})).c_str());
    EXPECT_TRUE(loader.Valid());
    EXPECT_TRUE(loader.ValidId3V2());
    EXPECT_TRUE(loader.Entries().empty());
    EXPECT_EQ(0u, Length(loader));
}

TEST_F(Id3Loader, DuplicateIdsAndLyricsFieldsInFileOrder) {
    Bytes tag = Id3Tag(Concat({Id3Text("TIT2", 0, Text("First")), Id3Text("TIT2", 0, Text("Second"))}));
    Bytes lyrics = Lyrics3({{"IND", "00"}, {"ETT", "Lyric title"}, {"EAR", "Lyric artist"}, {"TIT", "x"}});
    SId3v1 v1{"T", "A", "B", "2001", ""};
    std::string path = Write("lyr.mp3", Concat({tag, Audio(16000), lyrics, Id3v1(v1)}));
    CId3Loader loader(path.c_str());
    EXPECT_TRUE(loader.ValidLyrics3V2());
    EXPECT_EQ(std::string("\0First", 6), FrameText(loader, "TIT2"));
    EXPECT_EQ("Lyric title", FrameText(loader, "ETT"));
    EXPECT_EQ("Lyric artist", FrameText(loader, "EAR"));
    std::vector<std::string> ids;
    for (const auto& e : loader.Entries()) ids.push_back(e.strTagName);
    EXPECT_EQ((std::vector<std::string>{"TIT2", "TIT2", "IND", "ETT", "EAR", "TIT"}), ids);
    EXPECT_EQ(nullptr, loader.OpenFrame("TI"));
    EXPECT_EQ(nullptr, loader.OpenFrame("TIT2X"));
    EXPECT_EQ(1000u, Length(loader));  // neither tag counts as audio

    // A Lyrics3 block alone does not make the file valid.
    CId3Loader alone(Write("alone.bin", Concat({Bytes(300, 'z'), lyrics, Bytes(128, 'q')})).c_str());
    EXPECT_TRUE(alone.ValidLyrics3V2());
    EXPECT_FALSE(alone.Valid());
}

TEST_F(Id3Loader, MalformedLyricsSizesAreRefused) {
    Bytes good = Lyrics3({{"EAR", "Name"}});
    SId3v1 v1{"T", "A", "B", "", ""};
    auto withSize = [&](const std::string& size) {
        Bytes block = good;
        std::copy(size.begin(), size.end(), block.end() - 15);
        return Concat({Audio(16000), block, Id3v1(v1)});
    };
    for (const std::string& size : {std::string("-00020"), std::string("00002x"), std::string("999999"),
                                    std::string("000005"), std::string(" 00020")}) {
        CId3Loader loader(Write("bad.mp3", withSize(size)).c_str());
        EXPECT_FALSE(loader.ValidLyrics3V2()) << size;
        EXPECT_TRUE(loader.ValidId3V1());
    }
    // A field size past the block or with a non-digit ends the field walk.
    for (const std::string& fieldSize : {std::string("99999"), std::string("0004 "), std::string("+0004")}) {
        Bytes block = good;
        std::copy(fieldSize.begin(), fieldSize.end(), block.begin() + 11 + 3);
        CId3Loader loader(Write("badfield.mp3", Concat({Audio(16000), block, Id3v1(v1)})).c_str());
        EXPECT_TRUE(loader.ValidLyrics3V2()) << fieldSize;
        EXPECT_EQ(nullptr, loader.OpenFrame("EAR")) << fieldSize;
    }
}

TEST_F(Id3Loader, EveryListedEntryOpens) {
    // A Lyrics3 field whose ID is no ID (a zero byte, lower case, a high
    // byte) ends the field walk: such a field could be listed but not opened.
    SId3v1 v1{"T", "A", "B", "", ""};
    for (const std::string& id : {std::string("\0AR", 3), std::string("E\0R", 3), std::string("EA\0", 3),
                                  std::string("ear"), std::string("\xff" "AR")}) {
        Bytes block = Lyrics3({{"IND", "00"}, {id, "Artist"}, {"ETT", "Title"}});
        CId3Loader loader(Write("id.mp3", Concat({Audio(16000), block, Id3v1(v1)})).c_str());
        EXPECT_TRUE(loader.ValidLyrics3V2());
        std::vector<std::string> ids;
        for (const auto& e : loader.Entries()) {
            ids.push_back(e.strTagName);
            CId3Frame* frame = loader.OpenFrame(e.strTagName.c_str());
            EXPECT_NE(nullptr, frame) << testing::PrintToString(e.strTagName);
            if (frame) frame->Close();
        }
        EXPECT_EQ(std::vector<std::string>{"IND"}, ids) << testing::PrintToString(id);
    }

    // The fuzz target's finding: MPEG bytes, a Lyrics3 block whose second
    // field is named "\0AR", an ID3v1 tag.
    CId3Loader found(Write("found.mp3", ReadAll(ID3_SEEDS "/lyrics_field_id_with_zero.mp3")).c_str());
    ASSERT_TRUE(found.ValidLyrics3V2());
    ASSERT_FALSE(found.Entries().empty());
    for (const auto& e : found.Entries()) {
        CId3Frame* frame = found.OpenFrame(e.strTagName.c_str());
        EXPECT_NE(nullptr, frame) << testing::PrintToString(e.strTagName);
        if (frame) frame->Close();
    }
}

TEST_F(Id3Loader, FrameLengthsOfMpeg2Headers) {
    struct {
        unsigned char header[4];
        int framelen;
        int version, layer, bitrate, rate;
    } cases[] = {
        {{0xFF, 0xF5, 0x80, 0x00}, 417, 2, 2, 64, 22050},  // MPEG-2 Layer II, 64 kbit/s
        {{0xFF, 0xF5, 0x82, 0x00}, 418, 2, 2, 64, 22050},  // with padding
        {{0xFF, 0xF3, 0x80, 0x00}, 208, 2, 3, 64, 22050},  // MPEG-2 Layer III
        {{0xFF, 0xF3, 0x82, 0x00}, 209, 2, 3, 64, 22050},
        {{0xFF, 0xE3, 0x80, 0x00}, 417, 4, 3, 64, 11025},  // MPEG-2.5 Layer III
    };
    for (const auto& c : cases) {
        Bytes frames;
        for (int i = 0; i < 4; ++i) {
            Bytes frame((size_t)c.framelen, 0);
            std::copy(c.header, c.header + 4, frame.begin());
            frames = Concat({frames, frame});
        }
        CId3Loader loader(Write("m2.mp3", Concat({frames, Bytes(600, 0)})).c_str());
        EXPECT_TRUE(loader.Valid());
        EXPECT_EQ(c.framelen, loader.Header().nFramelen);
        EXPECT_EQ(c.version, loader.Header().nVersion);
        EXPECT_EQ(c.layer, loader.Header().nLayer);
        EXPECT_EQ(c.bitrate, loader.Header().nBitRate);
        EXPECT_EQ(c.rate, loader.Header().nSamplingFreq);
    }
}

TEST_F(Id3Loader, SearchFindsTheFirstFrameAfterJunkWhereverTheWindowsEnd) {
    // Junk of 0xFF bytes that start no header, a lone header whose next
    // frame is missing, then the audio: at offsets around the ends of the
    // search's windows (4 bytes, then 500 with the last 3 kept) and far on.
    const Bytes audio = Audio(16000);
    const Bytes lone(audio.begin(), audio.begin() + 4);
    for (size_t junk : {0, 1, 3, 4, 5, 100, 496, 497, 498, 499, 500, 501, 502, 997, 998, 999, 1000, 30011, 48000}) {
        Bytes before(junk, 0x12);
        for (size_t i = 0; i + 1 < junk; i += 7) before[i] = 0xFF;  // 0xFF 0x12: no header
        if (junk >= 100) std::copy(lone.begin(), lone.end(), before.begin() + 40);
        CId3Loader loader(Write("junk.mp3", Concat({before, audio})).c_str());
        EXPECT_TRUE(loader.Valid()) << junk << " bytes of junk";
        EXPECT_EQ(128, loader.Header().nBitRate) << junk << " bytes of junk";
        EXPECT_EQ(44100, loader.Header().nSamplingFreq) << junk << " bytes of junk";
    }
}

TEST_F(Id3Loader, WavAndAsfFilesAreNotSearchedForFrames) {
    // Samples or ASF packets can hold what reads as MPEG frames; a RIFF file
    // of MPEG audio is still searched.
    const Bytes audio = Audio(16000);
    SWavFormat pcm, extensible, mpeg;
    extensible.formatTag = 0xFFFE;
    mpeg.formatTag = 0x55;
    const Bytes asf = AsfHeaderObject({AsfFileProperties(10000000, 0)});
    struct {
        const char* name;
        Bytes file;
        bool searched;
    } cases[] = {
        {"PCM WAV", Concat({Wav(pcm, {}, 16000), audio}), false},
        {"extensible WAV", Concat({Wav(extensible, {}, 16000), audio}), false},
        {"ASF", Concat({asf, audio}), false},
        {"RIFF of MPEG audio", Concat({Wav(mpeg, {}, 16000), audio}), true},
        {"RIFF without WAVE", Concat({Text("RIFF"), Le32(16000), Text("AVI fmt "), Bytes(8, 1), audio}), true},
        {"part of an ASF GUID", Concat({Bytes(asf.begin(), asf.begin() + 15), audio}), true},
        {"no header", audio, true},
    };
    for (const auto& c : cases) {
        CId3Loader loader(Write("other.bin", c.file).c_str());
        EXPECT_EQ(c.searched, loader.Valid()) << c.name;
        EXPECT_EQ(c.searched ? 128 : 0, loader.Header().nBitRate) << c.name;
        // The estimate counts every byte of the file as audio.
        EXPECT_EQ(c.searched ? (ULONG)(c.file.size() / 16) : 0u, Length(loader)) << c.name;
    }
}

TEST_F(Id3Loader, SearchLimitsAndShortFiles) {
    // A lone header whose next frame would lie past the audio end: not found.
    Bytes lone = Audio(418);
    lone.resize(417 + 200);
    CId3Loader single(Write("lone.mp3", Concat({Bytes(600, 0), Bytes(lone.begin(), lone.begin() + 4), Bytes(100, 0)})).c_str());
    EXPECT_FALSE(single.Valid());
    EXPECT_EQ(0u, Length(single));

    // Junk beyond the 100 windows of the search.
    CId3Loader far(Write("far.mp3", Concat({Bytes(60000, 0), Audio(16000)})).c_str());
    EXPECT_FALSE(far.Valid());

    // Shorter than a tag; missing file.
    CId3Loader tiny(Write("tiny.mp3", Text("ID3\x03")).c_str());
    EXPECT_TRUE(tiny.ValidId3V2());
    EXPECT_FALSE(tiny.ValidId3V1());
    CId3Loader missing((m_folder / "missing.mp3").c_str());
    EXPECT_FALSE(missing.Valid());
    EXPECT_FALSE(missing.ValidId3V2());
    SOBId3V1TagInfo info;
    info.nYear = 5;
    missing.GetId3V1TagInfo(&info);
    EXPECT_EQ(0, info.nYear);
    EXPECT_EQ(0u, Length(missing));
}

}  // namespace
