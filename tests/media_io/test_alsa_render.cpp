// The ALSA output against the test devices of alsa-test.conf: a capturing
// device over "null", a device paced at the nominal rate, and control
// devices with and without S/PDIF controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "alsa_render.h"
#include "media_io_test_util.h"
#include "OBMediaFactories.h"

namespace {

// Drives the audio output through real ALSA calls against devices named in two environment
// variables, then judges it by what the device recorded: the captured sample file or the state
// file of the control device. The variables have to be set before Open, so the fixtures or the
// tests build a Devices object first. The usual order is Open, Write until the bytes are taken,
// DevWaitFlushData to push out the staged rest, Close, and then reading the file. Write's length
// goes in as the bytes offered and comes back as the bytes not taken, and the loops rely on that.
struct Devices {
    Devices(const std::string& pcm, const std::string& ctl) {
        setenv(CAlsaRender::kPcmVariable, pcm.c_str(), 1);
        setenv(CAlsaRender::kCtlVariable, ctl.c_str(), 1);
    }
    ~Devices() {
        unsetenv(CAlsaRender::kPcmVariable);
        unsetenv(CAlsaRender::kCtlVariable);
    }
};

// The check is an EXPECT because ASSERT returns without a value and so compiles only in void
// functions. After a failure the caller gets whatever pointer the factory left, which starts as
// null.
CComPtr<IOBAudioRender> NewRender() {
    CComPtr<IOBAudioRender> render;
    EXPECT_EQ(S_OK, CreateAudioRender(IID_IOBAudioRender, (void**)&render));
    return render;
}

// Offers all bytes, calling again with what was not taken.
void WriteAll(IOBAudioRender* render, std::vector<unsigned char> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ULONG length = (ULONG)(bytes.size() - done), delay = 0;
        ASSERT_EQ(S_OK, render->Write(bytes.data() + done, &length, &delay));
        // The length now holds what was left over, so the position is counted from the end. With
        // 10 bytes, 4 done and 6 offered, a leftover of 2 gives 10 - 2 = 8 done.
        done = bytes.size() - length;
    }
}

// What the control device recorded. The -1 values and the empty status mean that the entry did not
// occur in the file, which keeps "never written" apart from a written 0.
struct StatusFile {
    long spsa = -1, left = -1, right = -1;
    std::vector<int> status;
};

// Reads the file as blank-separated words and skips words it does not know, so the order of
// entries and the line breaks do not matter. A file that cannot be opened gives the untouched
// defaults.
StatusFile ReadState(const std::string& path) {
    StatusFile state;
    std::ifstream in(path);
    std::string word;
    while (in >> word) {
        if (word == "spsa") in >> state.spsa;
        else if (word == "switch") in >> state.left >> state.right;
        else if (word == "status") {
            // A status entry always adds 24 values. If the file ends early the word stays empty
            // and strtol turns it into 0, so a size of 24 proves that the entry exists, not that
            // it was complete.
            for (int i = 0; i < 24; ++i) {
                std::string hex;
                in >> hex;
                state.status.push_back((int)std::strtol(hex.c_str(), nullptr, 16));
            }
        }
    }
    return state;
}

// The member order matters: the capture path needs the directory, and the device string needs the
// path. Destruction runs the other way, so the variables are unset before the directory object
// goes.
class CaptureTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string capture = dir.File("out.raw");
    Devices devices{"tamboro_capture:FILE=" + capture, "tamboro_plain"};
};

TEST_F(CaptureTest, FormatFollowsBytesPerSample) {
    // Two channels throughout, so a frame is 4 bytes for the first case and 6 for the second.
    struct Case {
        ULONG bytesPerSample;
        snd_pcm_format_t format;
    } cases[] = {{2, SND_PCM_FORMAT_S16_LE}, {3, SND_PCM_FORMAT_S24_3LE}};
    for (const Case& c : cases) {
        CAlsaRender render;
        ASSERT_EQ(S_OK, render.Open(0, 2, c.bytesPerSample, 48000, 0, 0));
        EXPECT_EQ(c.format, render.Format());
        EXPECT_EQ(48000u, render.Rate());
        ULONG period = 0;
        ASSERT_EQ(S_OK, render.GetDevBufferSize(&period));
        // The device buffer size is one period in bytes, not the whole buffer: 6000 frames * 2
        // channels * 2 bytes = 24000, or 36000 with 3-byte samples.
        EXPECT_EQ(render.PeriodFrames() * 2 * c.bytesPerSample, period);
        // 125 ms periods in a 500 ms buffer.
        EXPECT_EQ(6000u, render.PeriodFrames());
        EXPECT_EQ(24000u, render.BufferFrames());
        render.Close();
    }
}

TEST_F(CaptureTest, SampleSizesWithoutAFormatAreRefused) {
    CAlsaRender render;
    // The same object is tried again after each refusal without a Close between, so a refused Open
    // must not count as opened.
    for (ULONG bytesPerSample : {0u, 1u, 4u})
        EXPECT_EQ(E_INVALIDARG, render.Open(0, 2, bytesPerSample, 48000, 0, 0)) << bytesPerSample;
    // The second argument is the channel count, and zero channels are refused with the same code
    // as a bad sample size.
    EXPECT_EQ(E_INVALIDARG, render.Open(0, 0, 2, 48000, 0, 0));
}

TEST_F(CaptureTest, OnlyWholePeriodsReachTheDevice) {
    CComPtr<IOBAudioRender> render = NewRender();
    ASSERT_EQ(S_OK, render->Open(0, 2, 2, 48000, 0, 0));
    ULONG period = 0;
    render->GetDevBufferSize(&period);
    // Three periods of data, though only two are to reach the device. The third ends up staged and
    // is dropped by the last Close.
    std::vector<unsigned char> bytes = Pattern(3 * period);

    ULONG length = period, delay = 0;
    ASSERT_EQ(S_OK, render->Write(bytes.data(), &length, &delay));
    EXPECT_EQ(0u, length);
    // Close discards staged bytes. A caller who wants them heard has to call DevWaitFlushData
    // first, as the flush test does.
    render->Close();  // nothing was played: the period is only staged
    EXPECT_TRUE(ReadWholeFile(capture).empty());

    ASSERT_EQ(S_OK, render->Open(0, 2, 2, 48000, 0, 0));
    length = period;
    ASSERT_EQ(S_OK, render->Write(bytes.data(), &length, &delay));
    // One byte beyond the staged period is enough to send that period to the device. The odd byte
    // then starts the next period in the staging buffer.
    length = 1;
    ASSERT_EQ(S_OK, render->Write(bytes.data() + period, &length, &delay));
    EXPECT_EQ(0u, length);
    // Offering more than the staging room leaves the rest with the caller.
    length = 2 * period;
    ASSERT_EQ(S_OK, render->Write(bytes.data() + period + 1, &length, &delay));
    // With 1 byte staged, 2 * period offered and 1 left over, 2 * period - 1 were taken. In total
    // 3 * period bytes went in, of which 2 * period were played and one period is staged.
    EXPECT_EQ(1u, length);
    render->Close();
    std::vector<unsigned char> played = ReadWholeFile(capture);
    ASSERT_EQ(2u * period, played.size());
    EXPECT_TRUE(std::equal(played.begin(), played.end(), bytes.begin()));
}

TEST_F(CaptureTest, FlushPlaysTheStagedTail) {
    CComPtr<IOBAudioRender> render = NewRender();
    ASSERT_EQ(S_OK, render->Open(0, 2, 2, 44100, 0, 0));
    ULONG period = 0;
    render->GetDevBufferSize(&period);
    // A sound shorter than one period, and one of a period and a half.
    for (size_t size : {(size_t)400, (size_t)period * 3 / 2 + 4}) {
        std::vector<unsigned char> bytes = Pattern(size);
        WriteAll(render, bytes);
        // The flush has to come before Close, since neither size ends on a period boundary and the
        // tail would otherwise be lost.
        ASSERT_EQ(S_OK, render->DevWaitFlushData());
        render->Close();
        EXPECT_EQ(bytes, ReadWholeFile(capture)) << size;
        // Opens again for the next size. The whole file is compared each time, so the test counts
        // on each Open starting the capture file afresh. The opening after the last size is closed
        // below the loop.
        ASSERT_EQ(S_OK, render->Open(0, 2, 2, 44100, 0, 0));
    }
    render->Close();
}

// The staged bytes wrap round the staging buffer when the pieces offered are
// not whole periods; the device still gets every byte once, in order.
TEST_F(CaptureTest, PiecesOfAnySizeReachTheDeviceInOrder) {
    CAlsaRender render;
    // This first opening only serves to learn the period, from which the piece sizes are derived.
    ASSERT_EQ(S_OK, render.Open(0, 2, 2, 44100, 0, 0));
    ULONG period = 0;
    render.GetDevBufferSize(&period);
    render.Close();
    for (size_t piece : {(size_t)4, (size_t)400, (size_t)period - 4, (size_t)period + 4, (size_t)period * 3 / 2}) {
        ASSERT_EQ(S_OK, render.Open(0, 2, 2, 44100, 0, 0));
        // The 124 extra bytes are 31 frames of 4 bytes, so the data does not end on a period
        // boundary and the final flush has a tail to play.
        std::vector<unsigned char> bytes = Pattern(5 * period + 124);
        size_t done = 0;
        while (done < bytes.size()) {
            // The last piece is cut to what remains. Each call offers at most one piece, unlike
            // WriteAll, which offers everything left and would not move the staging position in
            // these steps.
            const ULONG offered = (ULONG)std::min(piece, bytes.size() - done);
            ULONG length = offered, delay = 0;
            ASSERT_EQ(S_OK, render.Write(bytes.data() + done, &length, &delay)) << piece;
            // Advances by the bytes taken only, so a partly accepted piece is continued from its
            // first refused byte.
            done += offered - length;
        }
        ASSERT_EQ(S_OK, render.DevWaitFlushData());
        render.Close();
        EXPECT_EQ(bytes, ReadWholeFile(capture)) << piece;
    }
}

TEST_F(CaptureTest, VolumeAndMuteScaleTheSamples) {
    // Volume is a percentage: 25 turns -32768 into -8192, the lowest sample value keeping its
    // sign. Mute silences the output even at volume 100.
    struct Case {
        ULONG volume;
        int mute;
        int16_t in, out;
    } cases[] = {{100, 0, 20000, 20000}, {50, 0, 20000, 10000}, {50, 0, -20000, -10000},
                 {0, 0, 1234, 0},        {100, 1, 20000, 0},    {25, 0, -32768, -8192}};
    for (const Case& c : cases) {
        CAlsaRender render;
        ASSERT_EQ(S_OK, render.Open(0, 2, 2, 48000, 0, 0));
        ASSERT_EQ(S_OK, render.SetVolume(c.volume));
        ASSERT_EQ(S_OK, render.Mute(c.mute));
        std::vector<unsigned char> bytes(4000);
        for (size_t i = 0; i < bytes.size(); i += 2) {
            // Samples are stored low byte first: 20000 is 0x4E20 and becomes 0x20, 0x4E. The masks
            // also make negative values come out right, -20000 being 0xB1E0 and so 0xE0, 0xB1.
            bytes[i] = (unsigned char)(c.in & 0xFF);
            bytes[i + 1] = (unsigned char)((c.in >> 8) & 0xFF);
        }
        WriteAll(&render, bytes);
        // The 4000 bytes are far less than the 24000 of a period, so nothing is played before this
        // flush.
        render.DevWaitFlushData();
        render.Close();
        std::vector<unsigned char> played = ReadWholeFile(capture);
        ASSERT_EQ(bytes.size(), played.size());
        for (size_t i = 0; i < played.size(); i += 2)
            ASSERT_EQ(c.out, (int16_t)(played[i] | (played[i + 1] << 8))) << c.volume << " " << c.mute;
    }
    CAlsaRender render;
    // 100 is the top of the range. The value is checked even though this object was never opened.
    EXPECT_EQ(E_INVALIDARG, render.SetVolume(101));
}

TEST_F(CaptureTest, VolumeScalesPacked24BitSamples) {
    CAlsaRender render;
    ASSERT_EQ(S_OK, render.Open(0, 2, 3, 48000, 0, 0));
    render.SetVolume(50);
    std::vector<unsigned char> bytes;
    // Each round adds one stereo frame, low byte first: 0x800000 on the left, the lowest 24-bit
    // value, and 0x004000 on the right. Halved they are 0xC00000 and 0x002000, which shows that
    // the sign is carried through the third byte.
    for (int i = 0; i < 200; ++i) bytes.insert(bytes.end(), {0x00, 0x00, 0x80, 0x00, 0x40, 0x00});
    WriteAll(&render, bytes);
    render.DevWaitFlushData();
    render.Close();
    std::vector<unsigned char> played = ReadWholeFile(capture);
    ASSERT_EQ(bytes.size(), played.size());
    // -8388608 and 16384 halved.
    EXPECT_EQ((std::vector<unsigned char>{0x00, 0x00, 0xC0, 0x00, 0x20, 0x00}),
              std::vector<unsigned char>(played.begin(), played.begin() + 6));
}

TEST(AlsaRenderTest, WithoutADeviceEverythingFails) {
    // Clears the variable so that the card number decides which device is opened.
    unsetenv(CAlsaRender::kPcmVariable);
    CAlsaRender render;
    // No card here: card 0 is "hw:0", which cannot be opened; card 5 is
    // above the card count.
    EXPECT_EQ(E_FAIL, render.Open(5, 2, 2, 48000, 0, 0));
    ULONG length = 4, delay = 0;
    BYTE data[4] = {};
    EXPECT_EQ(E_FAIL, render.Write(data, &length, &delay));
    EXPECT_EQ(E_FAIL, render.DevWaitForFreeBlock());
    EXPECT_EQ(E_FAIL, render.DevWaitFlushData());
    // Close succeeds on an output that never opened, and again when repeated, so callers may close
    // without keeping track. The byte sources differ here and answer S_FALSE.
    EXPECT_EQ(S_OK, render.Close());
    EXPECT_EQ(S_OK, render.Close());
}

TEST(AlsaRenderTest, FactoriesOfTheRenderRole) {
    CComPtr<IUnknown> object;
    EXPECT_EQ(S_OK, CreateAudioRender(IID_IUnknown, (void**)&object));
    EXPECT_NE(nullptr, object.p);
    void* out = nullptr;
    EXPECT_EQ(E_NOINTERFACE, CreateAudioRender(IID_IOBIo, &out));
    EXPECT_EQ(nullptr, out);
    // The video and file factories refuse even IUnknown, so these two outputs cannot be created at
    // all, whatever interface is asked for.
    EXPECT_EQ(E_FAIL, CreateVideoRender(IID_IUnknown, &out));
    EXPECT_EQ(E_FAIL, CreateFileRender("/tmp/out.pcm", IID_IUnknown, &out));
    EXPECT_EQ(nullptr, out);
}

class PacedTest : public ::testing::Test {
protected:
    // Call it once per test, before Open. A second call would build the new Devices first and then
    // destroy the old one, whose destructor unsets both variables.
    void Use(const std::string& arguments) { devices.reset(new Devices("tamboro_paced:" + arguments, "tamboro_plain")); }
    // Opens 48 kHz 16-bit stereo and answers the period in bytes.
    ULONG Open(CAlsaRender& render) {
        EXPECT_EQ(S_OK, render.Open(0, 2, 2, 48000, 0, 0));
        // Stays 0 when the output did not open. The tests check for that before they size their
        // buffers with it.
        ULONG period = 0;
        render.GetDevBufferSize(&period);
        return period;
    }
    TempDir dir;
    std::unique_ptr<Devices> devices;
};

TEST_F(PacedTest, ShortBufferGetsShorterPeriods) {
    // 400 ms of 48 kHz 16-bit stereo.
    Use("BUFFER_MAX=76800");
    CAlsaRender render;
    ASSERT_EQ(S_OK, render.Open(0, 2, 2, 48000, 0, 0));
    // 76800 bytes / 4 bytes per frame = 19200 frames. The period may be at most a quarter of that,
    // 4800 frames or 100 ms, so at least four periods still fit into the smaller buffer.
    EXPECT_EQ(19200u, render.BufferFrames());
    EXPECT_LE(render.PeriodFrames(), 4800u);
    render.Close();
}

TEST_F(PacedTest, DrainWaitsUntilTheTrackIsHeard) {
    std::string capture = dir.File("paced.raw");
    Use("FILE=" + capture);
    CAlsaRender render;
    ULONG period = Open(render);
    ASSERT_GT(period, 0u);
    // 300 ms of sound: less than the buffer, so only the drain starts it.
    std::vector<unsigned char> bytes = Pattern(48000 * 4 * 3 / 10);
    // 48000 * 4 * 3 / 10 = 57600 bytes, or 14400 frames, against the 24000 frames of a 500 ms
    // buffer.
    WriteAll(&render, bytes);
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(S_OK, render.DevWaitFlushData());
    // Taken before Close so that only the flush is measured. The limit of 250 ms leaves some slack
    // below the 300 ms of sound.
    auto took = std::chrono::steady_clock::now() - start;
    render.Close();
    EXPECT_EQ(bytes, ReadWholeFile(capture));
    // Played at the nominal rate, not dropped.
    EXPECT_GE(took, std::chrono::milliseconds(250));
}

TEST_F(PacedTest, DelayCountsWhatTheDeviceStillHolds) {
    Use("");
    CAlsaRender render;
    ULONG period = Open(render);
    ASSERT_GT(period, 0u);
    // The 4 bytes beyond the period push it out to the device and stay staged themselves. The
    // delay expected below is exactly one period, so it is in bytes and leaves out what is staged.
    std::vector<unsigned char> bytes = Pattern(period + 4);
    ULONG length = (ULONG)bytes.size(), delay = 0;
    ASSERT_EQ(S_OK, render.Write(bytes.data(), &length, &delay));
    EXPECT_EQ(period, delay);  // one period written, not yet started
    ASSERT_EQ(S_OK, render.DevWaitForFreeBlock());
    render.Close();
}

TEST_F(PacedTest, UnderrunIsRecovered) {
    std::string capture = dir.File("paced.raw");
    Use("FILE=" + capture);
    CAlsaRender render;
    ULONG period = Open(render);
    ASSERT_GT(period, 0u);
    // Fill the device's buffer, which starts it, and one period more, which
    // stays staged: no write waits for room after the start, so a test
    // thread that runs late cannot make the underrun come early.
    const ULONG bufferBytes = (ULONG)(render.BufferFrames() * 4);
    std::vector<unsigned char> bytes = Pattern(bufferBytes + period);
    WriteAll(&render, bytes);
    // Writing nothing for longer than the buffer plays (500 ms) runs it dry.
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    HRESULT hr = S_OK;
    // The error need not come with the first write, so up to four periods are offered and the loop
    // stops at the first failure. If none fails, hr is still S_OK and the check after the loop
    // reports it.
    for (int i = 0; i < 4 && hr == S_OK; ++i) {
        ULONG length = period, delay = 0;
        hr = render.Write(bytes.data(), &length, &delay);
    }
    EXPECT_EQ(E_FAIL, hr);  // the underrun is reported once ...
    ULONG length = period, delay = 0;
    EXPECT_EQ(S_OK, render.Write(bytes.data(), &length, &delay));  // ... and playing goes on
    EXPECT_EQ(S_OK, render.DevWaitForFreeBlock());
    render.Close();
}

TEST_F(PacedTest, SuspendedDeviceIsPreparedAgain) {
    std::string capture = dir.File("paced.raw");
    Use("FILE=" + capture + ",SUSPEND_AFTER=1000");
    CAlsaRender render;
    ULONG period = Open(render);
    ASSERT_GT(period, 0u);
    std::vector<unsigned char> bytes = Pattern(2 * period);
    ULONG length = period, delay = 0;
    // This period is only staged, so the suspended device is not noticed until the next Write
    // tries to pass it on.
    ASSERT_EQ(S_OK, render.Write(bytes.data(), &length, &delay));
    length = period;
    EXPECT_EQ(E_FAIL, render.Write(bytes.data() + period, &length, &delay));
    // A Write of zero bytes offers nothing new but still moves staged data to the device.
    length = 0;
    EXPECT_EQ(S_OK, render.Write(bytes.data(), &length, &delay));  // staged period goes out now
    render.DevWaitFlushData();
    render.Close();
    // The second period was offered only in the call that failed. Finding both periods in the file
    // means that call kept its bytes despite the error, so a caller must not send them again.
    EXPECT_EQ(2u * period, ReadWholeFile(capture).size());
}

class SpdifTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string state = dir.File("state");
};

TEST_F(SpdifTest, OpenSwitchesOutputOnAndWritesChannelStatus) {
    Devices devices("tamboro_capture:FILE=" + dir.File("out.raw"), "tamboro_spdif:STATE=" + state);
    CAlsaRender render;
    ASSERT_EQ(S_OK, render.Open(0, 2, 2, 44100, 0, 0));
    // Open alone has written all this; no other call on the output came before.
    StatusFile s = ReadState(state);
    EXPECT_EQ(1, s.left);
    EXPECT_EQ(1, s.right);
    // The walk of the simple elements ends at "IEC958", which sorts before
    // the AC97 element, so that one keeps its value.
    EXPECT_EQ(3, s.spsa);
    // An ASSERT, so that a missing status entry ends the test here and the at(0) calls below do
    // not throw.
    ASSERT_EQ(24u, s.status.size());
    std::vector<int> expected(24, 0);
    expected[0] = 0x04;
    expected[1] = 0x82;
    expected[3] = 0x02;  // 48 kHz whatever the rate
    EXPECT_EQ(expected, s.status);

    struct Case {
        int copyProtect;
        int byte0;
    } cases[] = {{1, 0x00}, {0, 0x04}, {7, 0x00}};
    // Each call writes the status at once, as the state file is read again straight after it. Any
    // nonzero value counts as protected: 7 clears the 0x04 bit just as 1 does.
    for (const Case& c : cases) {
        EXPECT_EQ(S_OK, render.SetCopyProtection(c.copyProtect));
        EXPECT_EQ(c.byte0, ReadState(state).status.at(0)) << c.copyProtect;
    }
    EXPECT_EQ(S_OK, render.WriteChannelStatus(false));
    render.Close();
}

TEST_F(SpdifTest, OpenWithCopyFlagAssertsCopyright) {
    Devices devices("tamboro_capture:FILE=" + dir.File("out.raw"), "tamboro_spdif:STATE=" + state);
    CAlsaRender render;
    // The last two arguments are set here, and that alone clears the 0x04 bit of byte 0, without a
    // call of SetCopyProtection.
    ASSERT_EQ(S_OK, render.Open(0, 2, 2, 48000, 1, 1));
    EXPECT_EQ(0x00, ReadState(state).status.at(0));
    render.Close();
}

TEST_F(SpdifTest, CardWithoutSpdifControlsOpensNormally) {
    Devices devices("tamboro_capture:FILE=" + dir.File("out.raw"), "tamboro_plain");
    CAlsaRender render;
    ASSERT_EQ(S_OK, render.Open(0, 2, 2, 48000, 0, 0));
    // S_FALSE tells "no such control on this card" from a failure. SetCopyProtection hides that
    // difference and answers S_OK.
    EXPECT_EQ(S_FALSE, render.WriteChannelStatus(false));
    EXPECT_EQ(S_OK, render.SetCopyProtection(1));
    render.Close();
}

}  // namespace
