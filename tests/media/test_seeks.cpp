// Time searches of the navigators: where the sound goes on after a search
// (found by correlation with ffmpeg's decoding of the whole file) and the
// time the navigator reports for it; the sound of a whole play compared
// sample by sample in count with ffmpeg's decoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "ffmpeg_audio.h"
#include "media_test_support.h"

namespace {

using namespace std::chrono_literals;

const int kWait = 20000;

// An ID3v2.4 tag of `size` bytes in all (header included), holding padding only.
std::vector<unsigned char> Id3Tag(uint32_t size) {
    uint32_t body = size - 10;
    std::vector<unsigned char> tag = {'I', 'D', '3', 4, 0, 0};
    for (int shift = 21; shift >= 0; shift -= 7) tag.push_back((body >> shift) & 0x7F);
    tag.resize(size, 0);
    return tag;
}

struct SeekCase {
    const char* name;
    const char* file;
    const char* encode;
    DWORD navigator;
    uint32_t tagBytes;  // an ID3v2 tag put in front of the file
};

std::ostream& operator<<(std::ostream& out, const SeekCase& c) { return out << c.name; }

const SeekCase kSeekCases[] = {
    {"vbr_mp3_big_tag", "vbr.mp3", "-c:a libmp3lame -q:a 4 -id3v2_version 0", EOBNavigatorType_Mp3, 500 * 1024},
    {"cbr_mp3", "cbr.mp3", "-c:a libmp3lame -b:a 128k", EOBNavigatorType_Mp3, 0},
    {"wav", "tone.wav", "-c:a pcm_s16le", EOBNavigatorType_Wav, 0},
    {"wma", "tone.wma", "-c:a wmav2 -b:a 128k", EOBNavigatorType_Wma, 0},
};

const int kSeekSeconds = 10;
const int kRate = 44100;

// Slow sweeps well inside what the lossy codecs keep exactly, so that a
// decoder started mid-way matches the decoding of the whole file.
std::string SeekTone() {
    return "-f lavfi -i \"aevalsrc=0.5*sin(2*PI*(150+20*t)*t)|0.4*sin(2*PI*(400+15*t)*t):s=44100:d=" +
           std::to_string(kSeekSeconds) + "\"";
}

// Where `captured` starts in `reference`, searched from `fromMs` on for up
// to `spanMs`; -1 when nothing matches well. A window a little into the
// captured sound is matched: a decoder that starts mid-way may give silence
// for its first frames (an MP3 frame's bits can lie in the frames before it).
double LandingMs(const std::vector<int16_t>& reference, const std::vector<int16_t>& captured, double fromMs,
                 double spanMs) {
    const long window = 4096;
    long skip = 0;
    while (skip < (long)captured.size() / 2 && std::abs(captured[2 * skip]) < 1000) ++skip;
    skip += 2048;
    long refFrames = (long)reference.size() / 2;
    if ((long)captured.size() / 2 < skip + window) return -1;
    long from = std::max(0L, (long)(fromMs * kRate / 1000));
    long to = std::min(refFrames - window - skip, from + (long)(spanMs * kRate / 1000));
    auto error = [&](long start, long step) {
        double sum = 0;
        for (long i = 0; i < window; i += step) {
            for (int ch = 0; ch < 2; ++ch) {
                double d = (double)reference[2 * (start + skip + i) + ch] - captured[2 * (skip + i) + ch];
                sum += d * d;
            }
        }
        return sum * step;
    };
    long best = -1;
    double bestError = 0;
    // Every lag, every eighth sample: a slow sweep looks alike a few
    // samples off, so no lag is left out.
    for (long start = from; start <= to; ++start) {
        double e = error(start, 8);
        if (best < 0 || e < bestError) best = start, bestError = e;
    }
    if (best < 0) return -1;
    long coarse = best;
    bestError = error(best, 1);
    for (long start = std::max(from, coarse - 2); start <= std::min(to, coarse + 2); ++start) {
        double e = error(start, 1);
        if (e < bestError) best = start, bestError = e;
    }
    double signal = 0;
    for (long i = 0; i < 2 * window; ++i) signal += (double)captured[2 * skip + i] * captured[2 * skip + i];
    // The same decoding, not a look-alike: far above the difference.
    double snr = bestError > 0 ? 10 * std::log10(signal / bestError) : 200;
    if (snr < 40) return -1;
    return best * 1000.0 / kRate;
}

class MediaSeekTest : public ::testing::TestWithParam<SeekCase> {
protected:
    void TearDown() override {
        CloseNavigator(m_env, m_nav, m_media);
    }

    CTestEnvironment m_env;
    CTestPlayer m_player;
    IOBAdvNavigator* m_nav = nullptr;
    IOBMediaControl* m_media = nullptr;
};

TEST_P(MediaSeekTest, SearchesLandWhereTheyReport) {
    const SeekCase& c = GetParam();
    TempFolder dir;
    std::string path = dir.File(c.file);
    std::string made = c.tagBytes ? dir.File("untagged.mp3") : path;
    ASSERT_TRUE(RunFfmpeg(SeekTone() + " " + c.encode + " '" + made + "'"));
    if (c.tagBytes) {
        std::vector<unsigned char> bytes = Id3Tag(c.tagBytes), audio = ReadBytes(made);
        bytes.insert(bytes.end(), audio.begin(), audio.end());
        WriteBytes(path, bytes);
    }
    std::vector<int16_t> reference = FfmpegDecode(path, kRate, 2);
    ASSERT_FALSE(reference.empty());

    ASSERT_EQ(S_OK, m_env.Register(Domain_Player, &m_player));
    UseCaptureDevice(dir.File("start.raw"), true);
    ASSERT_EQ(S_OK, OpenNavigator(m_env, c.navigator, path, &m_nav));
    ASSERT_EQ(S_OK, m_nav->QueryInterface(IID_IOBMediaControl, reinterpret_cast<void**>(&m_media)));
    SOBPlaybackStatus status = {};
    m_nav->GetPlaybackStatus(&status);
    EXPECT_NEAR(kSeekSeconds * 1000.0, (double)status.totalTime, 300.0);
    ULONG total = status.totalTime;
    ASSERT_EQ(S_OK, m_nav->Play());
    ASSERT_TRUE(m_player.WaitForTime(200, kWait));

    for (int percent : {10, 50, 90}) {
        ULONG target = total * percent / 100;
        // Each run of the output after a search goes to a file of its own.
        std::string capture = dir.File("seek" + std::to_string(percent) + ".raw");
        UseCaptureDevice(capture, true);
        const auto searching = std::chrono::steady_clock::now();
        ASSERT_EQ(S_OK, m_media->Time_Search(target, 0)) << percent;
        m_nav->GetPlaybackStatus(&status);
        // What played while a loaded machine held this thread up counts too.
        const double late =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - searching).count();
        ASSERT_EQ(EOBmode_Play, status.mode) << percent;
        LONG reported = (LONG)status.currentTime;
        // Half a second of sound, however slowly a loaded machine delivers it.
        std::vector<int16_t> captured;
        for (auto end = std::chrono::steady_clock::now() + 10s;
             captured.size() < 2u * kRate / 2 && std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(50ms))
            captured = ReadPcm(capture);
        ASSERT_GE(captured.size(), 2u * kRate / 2) << percent;
        // Held until the next search, however long the comparison takes.
        EXPECT_EQ(S_OK, m_nav->Pause(1));
        double landed = LandingMs(reference, captured, target - 1000.0, 2000.0);
        ASSERT_GE(landed, 0) << percent << "%: the sound matches nothing near the target";
        EXPECT_NEAR((double)target, landed, 100.0) << percent << "%";
        EXPECT_GE((double)reported, landed - 100.0) << percent << "%";
        EXPECT_LE((double)reported, landed + late + 100.0) << percent << "% (" << late << " ms to report)";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, MediaSeekTest, ::testing::ValuesIn(kSeekCases),
                         [](const ::testing::TestParamInfo<SeekCase>& info) { return std::string(info.param.name); });

}  // namespace
