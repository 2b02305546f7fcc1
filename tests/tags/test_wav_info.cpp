// The WAV reader on files made by ffmpeg and on layouts of ours.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tag_writers.h"
#include "temp_dir_support.h"
#include "wav_parser.h"

namespace {

class WavInfo : public ::testing::Test {
protected:
    // Valid flag and length of a file with these bytes.
    std::pair<bool, ULONG> Parse(const Bytes& bytes) {
        std::string path = m_folder / "t.wav";
        WriteAll(path, bytes);
        CWavParser parser(path.c_str());
        ULONG ms = 999;
        EXPECT_EQ(0, parser.GetTrackLength(&ms));
        return {parser.Valid(), ms};
    }
    test_support::TempDir m_folder{"/tmp/tamboro-wav-"};
};

TEST_F(WavInfo, LengthFromTheDataSize) {
    struct {
        unsigned rate, bits, channels;
        uint32_t dataSize;
        ULONG ms;
    } cases[] = {
        {44100, 16, 2, 1764000, 10000},  // 441,000 samples a channel
        {8000, 8, 1, 12345, 1543},       // 1543.125 cut
        {48000, 24, 2, 288000, 1000},    // 6 bytes a sample frame
        {22050, 12, 1, 22050, 1000},     // 12-bit samples count as one byte each
    };
    for (const auto& c : cases) {
        SWavFormat f;
        f.rate = c.rate;
        f.bits = c.bits;
        f.channels = c.channels;
        auto r = Parse(Wav(f, {}, c.dataSize));
        EXPECT_TRUE(r.first) << c.rate;
        EXPECT_EQ(c.ms, r.second) << c.rate;
    }
}

TEST_F(WavInfo, FilesMadeByFfmpegAgreeWithFfprobe) {
    struct {
        const char* args;
        ULONG ms;
    } cases[] = {
        {"-ar 44100 -ac 2 -c:a pcm_s16le", 2500},
        {"-ar 8000 -ac 1 -c:a pcm_u8", 2500},
        {"-ar 48000 -ac 2 -c:a pcm_s24le", 2500},  // written as WAVE_FORMAT_EXTENSIBLE
    };
    for (const auto& c : cases) {
        std::string path = m_folder / "ff.wav";
        ASSERT_TRUE(Ffmpeg("-f lavfi -i \"sine=f=500:d=2.5\" " + std::string(c.args) + " -fflags +bitexact '" + path + "'"));
        CWavParser parser(path.c_str());
        ULONG ms = 0;
        parser.GetTrackLength(&ms);
        EXPECT_TRUE(parser.Valid()) << c.args;
        EXPECT_EQ(c.ms, ms) << c.args;
    }
    Bytes extensible = ReadAll(m_folder / "ff.wav");
    ASSERT_GT(extensible.size(), 22u);
    EXPECT_EQ(0xFE, extensible[20]);
    EXPECT_EQ(0xFF, extensible[21]);
}

TEST_F(WavInfo, AcceptedAndRefusedLayouts) {
    SWavFormat pcm;
    SWavFormat extensible;
    extensible.formatTag = 0xFFFE;
    extensible.fmtSize = 40;
    SWavFormat floating = extensible;
    floating.pcmSubformat = false;
    SWavFormat adpcm;
    adpcm.formatTag = 2;
    SWavFormat longFmt;
    longFmt.fmtSize = 18;
    Bytes fact = Concat({Text("fact"), Le32(4), Le32(1000)});
    Bytes pad = Concat({Text("PAD "), Le32(100), Bytes(100, 0)});
    Bytes list = Concat({Text("LIST"), Le32(4), Text("INFO")});
    Bytes withFact = Wav(pcm, fact, 0), plain = Wav(pcm, {}, 4);
    struct {
        const char* what;
        Bytes file;
        bool valid;
    } cases[] = {
        {"extensible PCM", Wav(extensible, {}, 176400), true},
        {"extensible float", Wav(floating, {}, 176400), false},
        {"ADPCM", Wav(adpcm, {}, 176400), false},
        {"fmt of 18 bytes", Wav(longFmt, {}, 176400), true},
        {"fact before data", Wav(pcm, fact, 176400), true},
        {"PAD of 100", Wav(pcm, pad, 176400), true},
        {"list chunk", Wav(pcm, list, 176400), false},
        {"ends after fact", Bytes(withFact.begin(), withFact.end() - 8), false},
        {"not RIFF", Concat({Text("RIFX"), Bytes(plain.begin() + 4, plain.end())}), false},
        {"short", Bytes(plain.begin(), plain.begin() + 30), false},
    };
    for (const auto& c : cases) {
        auto r = Parse(c.file);
        EXPECT_EQ(c.valid, r.first) << c.what;
        EXPECT_EQ(c.valid ? 1000u : 0u, r.second) << c.what;
    }
}

// Sizes never move the walk backwards and zero fields never divide.
TEST_F(WavInfo, MalformedFormatsGiveNoLengthAndNoFault) {
    for (int field = 0; field < 3; ++field) {
        SWavFormat f;
        if (field == 0) f.channels = 0;
        if (field == 1) f.bits = 4;
        if (field == 2) f.rate = 0;
        auto r = Parse(Wav(f, {}, 176400));
        EXPECT_TRUE(r.first) << field;
        EXPECT_EQ(0u, r.second) << field;
    }
    SWavFormat shortFmt;
    shortFmt.fmtSize = 8;  // less than its own fields
    EXPECT_FALSE(Parse(Wav(shortFmt, {}, 176400)).first);
    // A huge PAD size jumps past the end instead of wrapping around.
    Bytes hugePad = Concat({Text("PAD "), Le32(0xFFFFFFF0u)});
    EXPECT_FALSE(Parse(Wav(SWavFormat(), hugePad, 176400)).first);
    // A data size with the top bit set is a size, not a negative count.
    auto r = Parse(Wav(SWavFormat(), {}, 0x80000000u));
    EXPECT_TRUE(r.first);
    EXPECT_EQ(12173943u, r.second);  // 2^31 / 4 / 44100 s
    // One sample a second over a full data size is more milliseconds than a length holds.
    SWavFormat slow;
    slow.channels = 1;
    slow.bits = 8;
    slow.rate = 1;
    r = Parse(Wav(slow, {}, 0xFFFFFFFFu));
    EXPECT_TRUE(r.first);
    EXPECT_EQ(0u, r.second);
    CWavParser missing((m_folder / "none.wav").c_str());
    EXPECT_FALSE(missing.Valid());
}

}  // namespace
