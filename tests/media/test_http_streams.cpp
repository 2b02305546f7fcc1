// The MP3 navigator on awkward HTTP servers of the loopback: one that stops
// sending without closing, one that drips the body, one that sends no
// length, a chunked body and a status line without reason phrase.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ffmpeg_audio.h"
#include "http_test_server.h"
#include "media_test_support.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const int kWait = 20000;

std::string AsText(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class MediaHttpStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = m_dir.File("tone.mp3");
        ASSERT_TRUE(RunFfmpeg(ToneInput(m_seconds, 44100, 2) + " -c:a libmp3lame -b:a 128k -write_xing 0 '" + m_path +
                              "'"));
        m_body = AsText(ReadBytes(m_path));
        m_capture = m_dir.File("played.raw");
        UseCaptureDevice(m_capture, true);
        ASSERT_EQ(S_OK, m_env.Register(Domain_Player, &m_player));
    }
    void TearDown() override {
        m_env.Unregister(Domain_Player);
        EXPECT_EQ(1, m_env.References());
    }
    // The sound played so far against ffmpeg's decoding of the whole file.
    void ExpectTheWholeSound() {
        std::vector<int16_t> reference = FfmpegDecode(m_path, 44100, 2);
        std::vector<int16_t> played = ReadPcm(m_capture);
        ASSERT_FALSE(played.empty());
        EXPECT_GE(ComparePcm(played, reference, 44100 / 5).snrDb, 30.0);
        EXPECT_EQ(reference.size(), played.size());
    }
    bool ReadErrors() {
        for (const SPlayerEvent& e : m_player.Events())
            if (e.code == PlayerEvent_ReadError) return true;
        return false;
    }

    double m_seconds = 2;
    TempFolder m_dir;
    std::string m_path, m_capture, m_body;
    CTestEnvironment m_env;
    CTestPlayer m_player;
};

// The server sends the header and the first second of sound, then nothing,
// holding the connection open: each of Pause, Stop and Close returns at once.
TEST_F(MediaHttpStreamTest, StalledDownloadStopsPromptly) {
    enum Call { PauseCall, StopCall, CloseCall };
    struct Case {
        const char* name;
        Call call;
    } cases[] = {{"Pause", PauseCall}, {"Stop", StopCall}, {"Close", CloseCall}};
    for (const Case& c : cases) {
        std::string header = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(m_body.size()) + "\r\n\r\n";
        ScriptedHttpServer server({{header + m_body.substr(0, 16000)}}, ScriptedHttpServer::HoldOpen);
        IOBAdvNavigator* navigator = nullptr;
        ASSERT_EQ(S_OK, OpenNavigator(m_env, EOBNavigatorType_Mp3, server.Url("tone.mp3"), &navigator)) << c.name;
        ASSERT_EQ(S_OK, navigator->Play());
        ASSERT_TRUE(m_player.WaitForTime(300, kWait)) << c.name;
        // Past what arrived: the decoder waits for the network.
        std::this_thread::sleep_for(1500ms);

        auto start = Clock::now();
        HRESULT hr = S_OK;
        if (c.call == PauseCall) hr = navigator->Pause(1);
        if (c.call == StopCall) hr = navigator->Stop(false);
        double callMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        start = Clock::now();
        EXPECT_EQ(S_OK, navigator->Close());
        double closeMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        navigator->Release();
        EXPECT_EQ(S_OK, hr) << c.name;
        EXPECT_LT(callMs, 1000.0) << c.name;
        EXPECT_LT(closeMs, 1000.0) << c.name << " then Close";
        // A read cut short by Close is no read error.
        if (c.call == CloseCall) {
            EXPECT_FALSE(ReadErrors());
        }
        m_player.Clear();
    }
}

TEST_F(MediaHttpStreamTest, ADrippingServerPlaysEverything) {
    std::vector<ScriptedHttpServer::Piece> pieces = {
        {"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(m_body.size()) + "\r\n\r\n"}};
    for (size_t at = 0; at < m_body.size(); at += 700) pieces.push_back({m_body.substr(at, 700), 15});
    ScriptedHttpServer server(pieces);
    IOBAdvNavigator* navigator = nullptr;
    ASSERT_EQ(S_OK, OpenNavigator(m_env, EOBNavigatorType_Mp3, server.Url("tone.mp3"), &navigator));
    ASSERT_EQ(S_OK, navigator->Play());
    EXPECT_TRUE(m_player.WaitForEvent(PlayerEvent_PlaybackEnded, kWait));
    navigator->Close();
    navigator->Release();
    EXPECT_FALSE(ReadErrors());
    ExpectTheWholeSound();
}

// Without a length the duration is unknown until the body has arrived, and
// searches past what is known are refused.
TEST_F(MediaHttpStreamTest, ABodyWithoutLengthHasNoDurationUntilItEnds) {
    size_t half = m_body.size() / 2;
    ScriptedHttpServer server({{"HTTP/1.0 200 OK\r\n\r\n" + m_body.substr(0, half)}, {m_body.substr(half), 1500}});
    IOBAdvNavigator* navigator = nullptr;
    ASSERT_EQ(S_OK, OpenNavigator(m_env, EOBNavigatorType_Mp3, server.Url("tone.mp3"), &navigator));
    IOBMediaControl* media = nullptr;
    ASSERT_EQ(S_OK, navigator->QueryInterface(IID_IOBMediaControl, reinterpret_cast<void**>(&media)));
    SOBPlaybackStatus status = {};
    navigator->GetPlaybackStatus(&status);
    EXPECT_EQ(0u, status.totalTime);
    ASSERT_EQ(S_OK, navigator->Play());
    EXPECT_EQ(E_FAIL, media->Time_Search(1000, 0));
    ASSERT_TRUE(m_player.WaitForEvent(PlayerEvent_PlaybackEnded, kWait));
    // The body has ended: its size gives the duration.
    navigator->GetPlaybackStatus(&status);
    EXPECT_EQ((ULONG)(m_body.size() / 16), status.totalTime);
    media->Release();
    navigator->Close();
    navigator->Release();
    ExpectTheWholeSound();
}

TEST_F(MediaHttpStreamTest, HeaderFormsThatPlayAndThoseRefused) {
    std::string chunked;
    for (size_t at = 0; at < m_body.size(); at += 4000) {
        std::string piece = m_body.substr(at, 4000);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        chunked += size + piece + "\r\n";
    }
    chunked += "0\r\n\r\n";
    struct Case {
        const char* name;
        std::string response;
        HRESULT open;
    } cases[] = {
        {"no reason phrase", "HTTP/1.0 200\r\nContent-Length: " + std::to_string(m_body.size()) + "\r\n\r\n" + m_body,
         S_OK},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked, E_FAIL},
    };
    for (const Case& c : cases) {
        std::remove(m_capture.c_str());
        m_player.Clear();
        ScriptedHttpServer server({{c.response}});
        IOBAdvNavigator* navigator = nullptr;
        ASSERT_EQ(c.open, OpenNavigator(m_env, EOBNavigatorType_Mp3, server.Url("tone.mp3"), &navigator)) << c.name;
        if (!navigator) continue;
        ASSERT_EQ(S_OK, navigator->Play());
        EXPECT_TRUE(m_player.WaitForEvent(PlayerEvent_PlaybackEnded, kWait)) << c.name;
        navigator->Close();
        navigator->Release();
        ExpectTheWholeSound();
    }
}

}  // namespace
