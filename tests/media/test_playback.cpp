// Each kind of test media played through the component environment from
// start to end: the client's events, the PCM the output received compared
// with ffmpeg's decoding of the same file, and the length of what was heard.
#include <gtest/gtest.h>

#include <algorithm>

#include "ffmpeg_audio.h"
#include "media_test_support.h"

namespace {

struct MediaCase {
    const char* name;
    const char* encode;  // ffmpeg output options
    int rate;
    int channels;
    DWORD navigator;
    double minSnrDb;     // against ffmpeg's decoding, once aligned
};

std::ostream& operator<<(std::ostream& out, const MediaCase& c) { return out << c.name; }

const std::string kLongComment(3000, 'c');

// Two seconds each. MP3: CBR and VBR, with ID3v2 tags of several sizes or none.
const MediaCase kCases[] = {
    {"cbr_44100_stereo.mp3", "-c:a libmp3lame -b:a 128k", 44100, 2, EOBNavigatorType_Mp3, 30},
    {"vbr_22050_mono_big_tag.mp3", "-c:a libmp3lame -q:a 5 -metadata comment=@COMMENT@", 22050, 1,
     EOBNavigatorType_Mp3, 30},
    {"cbr_8000_mono_no_tag.mp3", "-c:a libmp3lame -b:a 32k -id3v2_version 0 -write_xing 0", 8000, 1,
     EOBNavigatorType_Mp3, 30},
    {"vbr_48000_stereo.mp3", "-c:a libmp3lame -q:a 2 -metadata title=Sweep -metadata artist=Test", 48000, 2,
     EOBNavigatorType_Mp3, 30},
    // 32 kHz plays at 48 kHz: the decoder's lead-in (an odd number of source
    // samples) puts the output half a sample off ffmpeg's, which costs SNR.
    {"cbr_32000_stereo.mp3", "-c:a libmp3lame -b:a 96k -id3v2_version 3", 32000, 2, EOBNavigatorType_Mp3, 20},
    {"u8_11025_mono.wav", "-c:a pcm_u8 -bitexact", 11025, 1, EOBNavigatorType_Wav, 60},
    {"s16_44100_stereo.wav", "-c:a pcm_s16le -bitexact", 44100, 2, EOBNavigatorType_Wav, 60},
    {"s24_48000_stereo.wav", "-c:a pcm_s24le -bitexact", 48000, 2, EOBNavigatorType_Wav, 60},
    {"wmav2_44100_stereo.wma", "-c:a wmav2 -b:a 128k", 44100, 2, EOBNavigatorType_Wma, 30},
    {"wmav2_22050_mono.wma", "-c:a wmav2 -b:a 48k", 22050, 1, EOBNavigatorType_Wma, 30},
};

const double kSeconds = 2.0;

std::string Encode(const MediaCase& c, const std::string& path) {
    std::string options = c.encode;
    size_t at = options.find("@COMMENT@");
    if (at != std::string::npos) options.replace(at, 9, kLongComment);
    return ToneInput(kSeconds, c.rate, c.channels) + " " + options + " '" + path + "'";
}

class MediaPlaybackTest : public ::testing::TestWithParam<MediaCase> {};

TEST_P(MediaPlaybackTest, PlaysToTheEndWithTheExpectedEventsAndSound) {
    const MediaCase& c = GetParam();
    TempFolder dir;
    std::string path = dir.File(c.name);
    ASSERT_TRUE(RunFfmpeg(Encode(c, path))) << c.name;
    std::string capture = dir.File("played.raw");
    UseCaptureDevice(capture, true);
    CTestEnvironment env;
    CTestPlayer player;
    SOBPlaybackStatus status = {};
    ASSERT_TRUE(PlayToEnd(env, player, c.navigator, path, &status));
    EXPECT_NEAR(kSeconds * 1000, (double)status.totalTime, 300.0);
    EXPECT_EQ(EOBmode_Stop, status.mode);

    // Events: the engine starts, play starts, time goes by, playback ends.
    std::vector<SPlayerEvent> events = player.Events();
    std::vector<std::pair<ULONG, LONG>> expected = {{PlayerEvent_StreamRate, c.rate}};
    // WMA tells the rate before positioning as well as at the start.
    if (c.navigator == EOBNavigatorType_Wma) expected.push_back({PlayerEvent_StreamRate, c.rate});
    if (c.navigator != EOBNavigatorType_Wav) expected.push_back({PlayerEvent_EngineStarted, 4096});
    expected.push_back({PlayerEvent_ModeChanged, EOBmode_Play});
    expected.push_back({PlayerEvent_PlayStarted, 1});
    expected.push_back({PlayerEvent_ModeChanged, EOBmode_Stop});
    expected.push_back({PlayerEvent_PlaybackEnded, 0});
    EXPECT_EQ(expected, WithoutTimes(events));

    std::vector<LONG> times;
    bool afterStart = false, afterStop = false;
    for (const SPlayerEvent& e : events) {
        if (e.code == PlayerEvent_PlayStarted) afterStart = true;
        if (e.code == PlayerEvent_ModeChanged && e.value1 == EOBmode_Stop) afterStop = true;
        if (e.code != PlayerEvent_Time) continue;
        EXPECT_TRUE(afterStart && !afterStop) << "time reported outside play";
        times.push_back(e.value1);
    }
    // Reports come every 100 ms while the worker gets the processor, which a
    // loaded machine does not promise: so, reports in order, through the whole
    // play (from its first half into its second), rather than a count.
    EXPECT_GE(times.size(), 3u);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    ASSERT_FALSE(times.empty());
    EXPECT_LT(times.front(), kSeconds * 500);
    EXPECT_GE(times.back(), kSeconds * 500);
    EXPECT_LE(times.back(), kSeconds * 1000 + 300);

    // The sound: ffmpeg's decoding at the output rate, and as long as the file.
    int outputRate = (int)CFFMPEGAudio::OutputRate(c.rate);
    std::vector<int16_t> reference = FfmpegDecode(path, outputRate, c.channels);
    std::vector<int16_t> played = ReadPcm(capture);
    ASSERT_FALSE(reference.empty());
    ASSERT_FALSE(played.empty());
    SPcmMatch match = ComparePcm(played, reference, outputRate / 5);
    EXPECT_GE(match.snrDb, c.minSnrDb) << "lag " << match.lag;
    if (c.navigator == EOBNavigatorType_Wav && outputRate == c.rate) {
        EXPECT_EQ(0, match.lag);
    }
    // Nothing is lost at the end and nothing added: the codec's last samples
    // are played, and the lead-in and padding an MP3 encoder notes in its
    // information frame are left out, as ffmpeg leaves them out. Without
    // that frame both play the lead-in. A resampled stream may differ by the
    // converter's rounding.
    long slack = outputRate == c.rate ? 0 : 2 * 2;
    EXPECT_NEAR((double)reference.size(), (double)played.size(), (double)slack);
    if (outputRate == c.rate && c.navigator == EOBNavigatorType_Mp3) {
        EXPECT_EQ(0, match.lag);
    }
    double referenceMs = reference.size() / 2 * 1000.0 / outputRate;
    double leadInMs = c.navigator == EOBNavigatorType_Mp3 ? 2.0 * 1152 * 1000 / c.rate : 0.0;
    EXPECT_NEAR(kSeconds * 1000, referenceMs, 100.0 + leadInMs);
}

INSTANTIATE_TEST_SUITE_P(Files, MediaPlaybackTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MediaCase>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// The "Info" frame that encoders put first in a CBR file gives the frame
// count, hence the duration in whole seconds, and is not played; its
// gapless information leaves out the encoder's and the decoder's lead-in
// (576 + 529 samples), so the sound lines up with ffmpeg's decoding.
TEST(MediaMp3InformationFrame, GivesTheDurationAndIsNotPlayed) {
    struct Case {
        const char* encode;
        int rate;
    } cases[] = {
        {"-c:a libmp3lame -b:a 128k", 44100},  // "Info"
        {"-c:a libmp3lame -q:a 2", 44100},     // "Xing"
        {"-c:a libmp3lame -b:a 64k", 32000},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        std::string path = dir.File("tone.mp3");
        ASSERT_TRUE(RunFfmpeg(ToneInput(2.5, c.rate, 2) + " " + c.encode + " '" + path + "'"));
        std::string capture = dir.File("played.raw");
        UseCaptureDevice(capture, false);
        CTestEnvironment env;
        CTestPlayer player;
        SOBPlaybackStatus status = {};
        ASSERT_TRUE(PlayToEnd(env, player, EOBNavigatorType_Mp3, path, &status)) << c.encode;
        EXPECT_EQ(2000u, status.totalTime) << c.encode;
        int outputRate = (int)CFFMPEGAudio::OutputRate(c.rate);
        SPcmMatch match = ComparePcm(ReadPcm(capture), FfmpegDecode(path, outputRate, 2), outputRate / 10);
        EXPECT_GE(match.snrDb, 20.0) << c.encode;  // 32 kHz is resampled (see above)
        EXPECT_NEAR(0.0, (double)match.lag * c.rate / outputRate, 3.0) << c.encode;
    }
}

TEST(MediaHttpPlayback, PlaysAnMp3FromALoopbackServer) {
    TempFolder dir;
    std::string path = dir.File("tone.mp3");
    ASSERT_TRUE(RunFfmpeg(ToneInput(kSeconds, 44100, 2) + " -c:a libmp3lame -b:a 128k '" + path + "'"));
    CLoopbackHttpServer server(dir.Path());
    ASSERT_NE(0, server.Port());
    std::string capture = dir.File("played.raw");
    UseCaptureDevice(capture, false);

    CTestEnvironment env;
    CTestPlayer player;
    ASSERT_TRUE(PlayToEnd(env, player, EOBNavigatorType_Mp3, server.Url("tone.mp3")));

    for (const SPlayerEvent& e : player.Events()) EXPECT_NE(PlayerEvent_ReadError, e.code);
    std::vector<int16_t> reference = FfmpegDecode(path, 44100, 2);
    std::vector<int16_t> played = ReadPcm(capture);
    SPcmMatch match = ComparePcm(played, reference, 44100 / 5);
    EXPECT_GE(match.snrDb, 30.0);
    EXPECT_NEAR(kSeconds * 1000, played.size() / 2 * 1000.0 / 44100, 150.0);
}

}  // namespace
