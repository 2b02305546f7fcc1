// The codec adapter over FFmpeg and the software decoder with its thread,
// fed by a stream of our own and played into the ALSA capture device.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "engine_callback.h"
#include "ffmpeg_audio.h"
#include "media_test_support.h"
#include "OBMediaFactories.h"
#include "wait_until.h"

namespace {

using namespace std::chrono_literals;

// Stream properties as a navigator would answer them.
class CFakeProperties : public IOBStreamProperties {
public:
    CFakeProperties(ULONG rate, ULONG channels, ULONG bytesPerSample)
        : m_rate(rate), m_channels(channels), m_bytes(bytesPerSample) {}
    // A refused interface leaves the out pointer as it was; a granted one goes through
    // OBAnswerInterface with this object as the answer.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IOBStreamProperties) return OBAnswerInterface<IOBStreamProperties>(this, out);
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_nRef; }
    // The count starts at 1 and Release never deletes, so the object can live on the stack or
    // inside CFakeStream while others take and drop references.
    ULONG STDMETHODCALLTYPE Release() override { return --m_nRef; }
    HRESULT Get(EStreamDwordProperty id, ULONG* value) override {
        switch (id) {
        case ESDP_SamplingFrequency: *value = m_rate; return S_OK;
        case ESDP_Channels: *value = m_channels; return S_OK;
        case ESDP_BytesPerSample: *value = m_bytes; return S_OK;
        // Derived from the three given values, so it can't disagree with them: 48000 Hz, 2
        // channels and 2 bytes give 192000 bytes per second.
        case ESDP_AvgBytesPerSecond: *value = m_rate * m_channels * m_bytes; return S_OK;
        // An id without an answer here leaves *value unwritten, so the caller must look at the
        // result first.
        default: return E_NOT_SET;
        }
    }
    HRESULT Get(EStreamBufferProperty, BYTE*, ULONG*) override { return E_NOT_SET; }
    std::atomic<LONG> m_nRef{1};

private:
    ULONG m_rate, m_channels, m_bytes;
};

// An elementary stream of raw bytes that also takes the decoder's end-of-stream
// notice, as a navigator does.
class CFakeStream : public IOBStreamOutput, public COBEngineCallbackDefaults {
public:
    // With endless set, the data is ignored and the stream has no end; callers then pass an empty
    // vector.
    CFakeStream(ULONG rate, ULONG channels, ULONG bytesPerSample, std::vector<BYTE> data, bool endless = false)
        : m_props(rate, channels, bytesPerSample), m_data(std::move(data)), m_endless(endless) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IOBStreamOutput) return OBAnswerInterface<IOBStreamOutput>(this, out);
        if (iid == IID_IOBPresentationEngineCallback) return OBAnswerInterface<IOBPresentationEngineCallback>(this, out);
        // The properties are a member with a reference count of its own. References taken through
        // this face therefore don't show in the stream's m_nRef, and the member lives as long as
        // the stream.
        if (iid == IID_IOBStreamProperties) return m_props.QueryInterface(iid, out);
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_nRef; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_nRef; }
    HRESULT Set(REFGUID, ULONG, void*, ULONG, void*, ULONG) override { return E_NOTIMPL; }
    HRESULT Get(REFGUID, ULONG, void*, ULONG, void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT QuerySupported(REFGUID, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT InvokeMethod(REFGUID, ULONG, void*, ULONG, void*, ULONG, void*, ULONG, ULONG*) override {
        return E_NOTIMPL;
    }
    // On entry *length is the room in the buffer, on return the bytes delivered. The end is
    // reported together with the last bytes, not by a further empty read: of 4096 bytes, a read of
    // 3000 gives 3000 and no end, and the next gives 1096 with the end set. An empty stream
    // reports its end on the first read with a length of 0.
    HRESULT Read(BYTE* buffer, ULONG* length, int* endOfStream, EStreamReadOption) override {
        ++m_reads;
        // Fills the whole request with zeros and leaves *length and *endOfStream alone, so a
        // reader that clears the flag beforehand never sees an end.
        if (m_endless) {
            std::memset(buffer, 0, *length);
            return S_OK;
        }
        size_t left = m_data.size() - m_pos;
        if (*length > left) *length = (ULONG)left;
        std::memcpy(buffer, m_data.data() + m_pos, *length);
        m_pos += *length;
        *endOfStream = m_pos == m_data.size();
        return S_OK;
    }
    HRESULT Peek(BYTE**, ULONG) override { return E_NOTIMPL; }

    HRESULT Notify(IOBPresentationEngine*, EPENotify kind, ULONG, ULONG) override {
        // Other kinds of notice are accepted but not counted, so m_notices tells exactly how often
        // the end of the stream was announced.
        if (kind == EPENotify_EndOfStream) ++m_notices;
        return S_OK;
    }
    HRESULT ReadSectors(IOBPresentationEngine*, uint64_t, ULONG*, BYTE*, SEC_INFO*, void*, bool) override {
        return E_NOTIMPL;
    }
    LONG GetCurSpeed() override { return 1000; }

    // Counters are atomic because the decoder's thread changes them while the test's thread polls
    // them.
    std::atomic<int> m_notices{0};
    std::atomic<int> m_reads{0};
    std::atomic<LONG> m_nRef{1};

private:
    CFakeProperties m_props;
    std::vector<BYTE> m_data;
    // Read position in m_data; it never passes the end, because Read cuts the request to what is
    // left.
    size_t m_pos = 0;
    bool m_endless;
};

// Copies the samples in the byte order of the machine, two bytes for each, which is the form the
// decoder gets its 16-bit PCM in.
std::vector<BYTE> Samples16(const std::vector<int16_t>& samples) {
    std::vector<BYTE> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

// A ramp that never repeats within a test: sample i of channel c.
std::vector<int16_t> Ramp(size_t frames, int channels) {
    std::vector<int16_t> s(frames * channels);
    // The index runs over the interleaved samples, so left and right of one frame differ by 37:
    // the first frame is -30000, -29963. Values stay between -30000 and 29999 and fit 16 bits, and
    // swapped channels or a lost sample show up in a comparison.
    for (size_t i = 0; i < s.size(); ++i) s[i] = (int16_t)((i * 37) % 60000 - 30000);
    return s;
}

// ---- Codec adapter -------------------------------------------------------------------

struct Adapter {
    CFFMPEGAudio codec;
    HRESULT Open(ULONG type, ULONG rate, ULONG channels, ULONG bytesPerSample) {
        // The properties end with this function, so the codec must take what it needs during Open
        // and not keep the pointer.
        CFakeProperties props(rate, channels, bytesPerSample);
        return codec.Open(type, &props);
    }
    // The capacity is in bytes. Decode gets it in length and replaces it with the number of bytes
    // written, from which the sample count follows. A failed call is recorded by EXPECT_EQ but
    // doesn't end the test, and the samples are still returned.
    std::vector<int16_t> Decode(const std::vector<BYTE>& input, ULONG capacity = 1 << 20) {
        std::vector<BYTE> out(capacity);
        ULONG length = capacity;
        EXPECT_EQ(S_OK, codec.Decode(const_cast<BYTE*>(input.data()), (ULONG)input.size(), out.data(), &length));
        std::vector<int16_t> samples(length / 2);
        std::memcpy(samples.data(), out.data(), length);
        return samples;
    }
};

TEST(MediaCodecAdapter, EightAndTwentyFourBitSamplesBecomeSixteenBits) {
    Adapter eight;
    ASSERT_EQ(S_OK, eight.Open(EOBDecoderType_Pcm, 48000, 1, 1));
    // 8-bit samples are unsigned with their middle at 0x80: 0xFF becomes (255 - 128) * 256 = 32512
    // and 0x00 becomes -128 * 256 = -32768. Each value stands twice because mono input comes out
    // as stereo.
    EXPECT_EQ((std::vector<int16_t>{0, 0, 32512, 32512, -32768, -32768}), eight.Decode({0x80, 0xFF, 0x00}));

    Adapter deep;
    ASSERT_EQ(S_OK, deep.Open(EOBDecoderType_Pcm, 48000, 2, 3));
    // 24-bit samples are little-endian and lose their lowest byte: 56 34 12 becomes 0x1234, and 00
    // CB ED becomes 0xEDCB, which is -0x1235 as a signed 16-bit value.
    EXPECT_EQ((std::vector<int16_t>{0x1234, -0x1235}), deep.Decode({0x56, 0x34, 0x12, 0x00, 0xCB, 0xED}));
}

TEST(MediaCodecAdapter, MonoIsCopiedToBothChannels) {
    Adapter mono;
    ASSERT_EQ(S_OK, mono.Open(EOBDecoderType_Pcm, 48000, 1, 2));
    std::vector<int16_t> in = Ramp(1000, 1);
    std::vector<int16_t> out = mono.Decode(Samples16(in));
    ASSERT_EQ(2 * in.size(), out.size());
    for (size_t i = 0; i < in.size(); ++i) {
        ASSERT_EQ(in[i], out[2 * i]) << i;
        ASSERT_EQ(in[i], out[2 * i + 1]) << i;
    }
}

TEST(MediaCodecAdapter, ResamplesToTheOutputRate) {
    struct Case {
        ULONG rate;
        double factor;
    } cases[] = {{22050, 2.0}, {11025, 4.0}, {32000, 1.5}, {8000, 6.0}, {44100, 1.0}, {48000, 1.0}};
    // The factor is output rate over source rate: 22050 and 11025 go to 44100, 32000 and 8000 go
    // to 48000, and the last two rates stay as they are.
    for (const Case& c : cases) {
        Adapter a;
        ASSERT_EQ(S_OK, a.Open(EOBDecoderType_Pcm, c.rate, 1, 2));
        size_t frames = 0;
        const int chunks = 20, chunkFrames = 576;
        // One adapter takes all chunks in turn, so the delay of the resampler counts once and not
        // per chunk. Dividing by 2 turns stereo samples into frames: at 22050 Hz, 20 * 576 = 11520
        // input frames should give 23040, give or take 64.
        for (int i = 0; i < chunks; ++i) frames += a.Decode(Samples16(Ramp(chunkFrames, 1))).size() / 2;
        // The resampler holds back a few frames of filter delay.
        EXPECT_NEAR(c.factor * chunks * chunkFrames, (double)frames, 32.0 * c.factor) << c.rate;
    }
}

TEST(MediaCodecAdapter, NeverWritesPastTheOutputBuffer) {
    struct Case {
        ULONG rate, channels;
    } cases[] = {{48000, 2}, {48000, 1}, {22050, 1}, {32000, 2}};
    for (const Case& c : cases) {
        Adapter a;
        ASSERT_EQ(S_OK, a.Open(EOBDecoderType_Pcm, c.rate, c.channels, 2));
        std::vector<BYTE> input = Samples16(Ramp(1024, (int)c.channels));
        // 402 bytes hold 100 stereo 16-bit frames of 4 bytes and 2 bytes more. Those 2 must stay
        // unused, which the check for a multiple of 4 proves.
        const ULONG capacity = 402;  // not even a whole frame at the end
        // The 64 bytes behind the capacity are a guard zone: a write past the end changes the 0xA5
        // pattern. The codec is told of the capacity alone.
        std::vector<BYTE> out(capacity + 64, 0xA5);
        ULONG length = capacity;
        ASSERT_EQ(S_OK, a.codec.Decode(input.data(), (ULONG)input.size(), out.data(), &length));
        EXPECT_LE(length, capacity);
        EXPECT_EQ(0u, length % 4);
        for (size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(0xA5, out[i]) << c.rate << " " << c.channels;
        // What did not fit comes with the next call: nothing is lost.
        size_t total = length / 4 + a.Decode(input).size() / 2;
        // Both calls were given the same 1024 frames, and the sum is in output frames: 22050 Hz
        // gives 2 * 1024 * 44100 / 22050 = 4096. The tolerance covers what the resampler still
        // holds.
        double expected = 2.0 * 1024 * CFFMPEGAudio::OutputRate(c.rate) / c.rate;
        EXPECT_NEAR(expected, (double)total, 64.0) << c.rate;
    }
}

TEST(MediaCodecAdapter, RefusesWhatItCannotDecode) {
    struct Case {
        ULONG type, rate, channels, bytes;
    } cases[] = {
        {EOBDecoderType_Pcm, 0, 2, 2},      // no rate
        {EOBDecoderType_Pcm, 44100, 0, 2},  // no channels
        {EOBDecoderType_Pcm, 44100, 3, 2},  // more than two channels
        {5, 44100, 2, 2},                    // no such decoder type
        {EOBDecoderType_Wma, 44100, 2, 2},  // WMA without its wave format record
    };
    for (const Case& c : cases) {
        // A fresh adapter for each case, so that no earlier state can make Open or Decode succeed.
        Adapter a;
        EXPECT_EQ(E_FAIL, a.Open(c.type, c.rate, c.channels, c.bytes)) << c.type << " " << c.rate << " " << c.channels;
        std::vector<BYTE> out(100);
        ULONG length = 100;
        BYTE in[4] = {};
        // Decode after a failed Open must fail too and set length to 0; a caller that goes by the
        // length alone then plays nothing of the untouched buffer.
        EXPECT_EQ(E_FAIL, a.codec.Decode(in, 4, out.data(), &length));
        EXPECT_EQ(0u, length);
    }
}

TEST(MediaCodecAdapter, GarbageForTheMp3DecoderYieldsNoSound) {
    Adapter a;
    ASSERT_EQ(S_OK, a.Open(EOBDecoderType_Mp3, 44100, 2, 2));
    // An MPEG frame starts with eleven set bits. No run of 0x5A bytes has them, so the decoder
    // can't find a frame.
    std::vector<BYTE> garbage(2000, 0x5A);
    std::vector<BYTE> out(192000);
    ULONG length = (ULONG)out.size();
    // The result isn't checked, since what matters is that no bytes are reported as sound.
    a.codec.Decode(garbage.data(), (ULONG)garbage.size(), out.data(), &length);
    EXPECT_EQ(0u, length);
}

// ---- Software decoder -------------------------------------------------------------------

class MediaDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The capture device writes what is played into this file. The false leaves out the pacing
        // that PauseHoldsTheClockAndContinueResumes asks for, so tests need not wait in real time.
        m_capture = m_dir.File("played.raw");
        UseCaptureDevice(m_capture, false);
    }
    // The caller owns the returned reference and must call Release. A failed creation is recorded
    // but doesn't stop the test.
    IOBDecoder* Create(DWORD type) {
        IOBDecoder* decoder = nullptr;
        EXPECT_EQ(S_OK, m_env.CreateComponent(OBRoleID_Decoder, type, nullptr, IID_IOBDecoder,
                                              reinterpret_cast<void**>(&decoder)));
        return decoder;
    }
    static bool WaitUntil(const std::function<bool()>& done) { return test_support::WaitUntil(done); }

    // Members are destroyed in reverse order, so the folder outlives the environment declared
    // after it.
    TempFolder m_dir;
    std::string m_capture;
    CTestEnvironment m_env;
};

TEST_F(MediaDecoderTest, FacesAndMediaTimeOutsidePlay) {
    IOBDecoder* decoder = Create(EOBDecoderType_Pcm);
    ASSERT_NE(nullptr, decoder);
    void* face = nullptr;
    EXPECT_EQ(E_NOINTERFACE, decoder->QueryInterface(IID_IOBStreamProperties, &face));
    // A refusal must leave or make the pointer null, so that a caller can't use a stale face.
    EXPECT_EQ(nullptr, face);
    EXPECT_EQ(E_PROP_SET_UNSUPPORTED, decoder->QuerySupported(IID_IOBDecoder, 0, nullptr));

    COBTime time;
    // The clock can be asked between Play and Stop; before the first and after the second it
    // answers E_FAIL.
    EXPECT_EQ(E_FAIL, decoder->GetMediaTime(&time, 0));
    ASSERT_EQ(S_OK, decoder->Open(&m_env, 0));
    EXPECT_TRUE(m_env.IsRegistered(Domain_MainPathDecoder));
    CFakeStream stream(48000, 2, 2, std::vector<BYTE>(4096, 0));
    ASSERT_EQ(S_OK, decoder->Play(&stream));
    EXPECT_EQ(S_OK, decoder->GetMediaTime(&time, 0));
    EXPECT_EQ(S_OK, decoder->Stop());
    EXPECT_EQ(E_FAIL, decoder->GetMediaTime(&time, 0));
    EXPECT_EQ(S_OK, decoder->Close());
    EXPECT_FALSE(m_env.IsRegistered(Domain_MainPathDecoder));
    // The stream lives on the stack, so the decoder must have dropped its references by the end of
    // Close. The count is back at the initial 1.
    EXPECT_EQ(1, stream.m_nRef.load());
    decoder->Release();
}

TEST_F(MediaDecoderTest, PlaysEveryByteAndTellsItsOwnNavigatorOnce) {
    IOBDecoder* decoder = Create(EOBDecoderType_Pcm);
    ASSERT_EQ(S_OK, decoder->Open(&m_env, 0));
    // Another navigator holds the registry's domain; it must not hear of this stream's end.
    CFakeStream other(48000, 2, 2, {});
    // The stream inherits two interfaces, so the cast names the one to register.
    ASSERT_EQ(S_OK, m_env.Register(Domain_Navigator, static_cast<IOBStreamOutput*>(&other)));

    // Not a whole number of device periods, so the end of the track is a part period.
    std::vector<int16_t> pcm = Ramp(48000 + 1234, 2);
    CFakeStream stream(48000, 2, 2, Samples16(pcm));
    ASSERT_EQ(S_OK, decoder->Play(&stream));
    ASSERT_TRUE(WaitUntil([&] { return stream.m_notices > 0; }));
    // The wait above ends at the first notice; this pause gives a wrong second one time to arrive
    // before the counts are checked.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(1, stream.m_notices.load());
    EXPECT_EQ(0, other.m_notices.load());

    COBTime time;
    ASSERT_EQ(S_OK, decoder->GetMediaTime(&time, 0));
    // 49234 frames / 48 frames per millisecond = 1025.7 ms.
    EXPECT_NEAR(1025.0, (double)time.Get(1000), 2.0);  // (48000 + 1234) frames at 48 kHz
    decoder->Stop();
    decoder->Close();
    decoder->Release();
    // The environment belongs to the fixture and outlives the local stream, so the entry must go
    // before the stream does.
    m_env.Unregister(Domain_Navigator);
    EXPECT_EQ(pcm, ReadPcm(m_capture));
}

TEST_F(MediaDecoderTest, OutputRateFollowsTheSourceRate) {
    struct Case {
        ULONG rate;
        ULONG output;
    } cases[] = {{44100, 44100}, {22050, 44100}, {11025, 44100}, {48000, 48000},
                 {32000, 48000}, {16000, 48000}, {8000, 48000}};
    for (const Case& c : cases) {
        // The recording of the previous case must go, because the number of frames in the file is
        // what is checked.
        std::remove(m_capture.c_str());
        IOBDecoder* decoder = Create(EOBDecoderType_Pcm);
        ASSERT_EQ(S_OK, decoder->Open(&m_env, 0));
        CFakeStream stream(c.rate, 1, 2, Samples16(Ramp(c.rate / 2, 1)));  // half a second
        ASSERT_EQ(S_OK, decoder->Play(&stream));
        ASSERT_TRUE(WaitUntil([&] { return stream.m_notices > 0; })) << c.rate;
        decoder->Stop();
        decoder->Close();
        decoder->Release();
        // Mono input is played as stereo, so two recorded samples make a frame. For 22050 Hz,
        // 11025 source frames should become 22050 at 44100 Hz, within 1 percent (441 frames).
        double frames = (double)ReadPcm(m_capture).size() / 2;
        EXPECT_NEAR(c.output / 2.0, frames, c.output * 0.01) << c.rate;
    }
}

TEST_F(MediaDecoderTest, VolumeAndMuteActOnTheOutputOrAreNotSupported) {
    std::vector<int16_t> pcm(48000 * 2, 20000);
    struct Case {
        float volume;
        int mute;
        // Half volume turns 20000 into 10000; mute wins over full volume.
        int16_t expected;
    } cases[] = {{0.5f, 0, 10000}, {1.0f, 1, 0}, {0.0f, 0, 0}};
    for (const Case& c : cases) {
        std::remove(m_capture.c_str());
        IOBDecoder* decoder = Create(EOBDecoderType_Pcm);
        ASSERT_EQ(S_OK, decoder->Open(&m_env, 0));
        IOBOutputControl* output = nullptr;
        ASSERT_EQ(S_OK, decoder->QueryInterface(IID_IOBOutputControl, reinterpret_cast<void**>(&output)));
        // Volume and mute are set before Play and must hold for the playback that follows.
        EXPECT_EQ(S_OK, output->SetVolume(c.volume));
        EXPECT_EQ(S_OK, output->Mute(c.mute));
        CFakeStream stream(48000, 2, 2, Samples16(pcm));
        ASSERT_EQ(S_OK, decoder->Play(&stream));
        ASSERT_TRUE(WaitUntil([&] { return stream.m_notices > 0; }));
        decoder->Stop();
        decoder->Close();
        output->Release();
        decoder->Release();
        std::vector<int16_t> played = ReadPcm(m_capture);
        // Silence is still played: a muted or zero-volume run records as many samples as it was
        // given, with the value 0. The first check looks inside the track, the last one at its
        // very end.
        ASSERT_EQ(pcm.size(), played.size());
        EXPECT_EQ(c.expected, played[1000]);
        EXPECT_EQ(c.expected, played[played.size() - 1]);
    }
}

// An environment that has no audio output to give.
class CNoRenderEnvironment : public CTestEnvironment {
public:
    HRESULT CreateComponent(REFGUID role, DWORD type, IUnknown* outer, REFIID iid, void** out) override {
        // Just the render role fails; other components come from the base class as usual.
        if (role == OBRoleID_Render) return E_FAIL;
        return CTestEnvironment::CreateComponent(role, type, outer, iid, out);
    }
};

TEST_F(MediaDecoderTest, WithoutAnAudioOutputPlaybackRunsSilently) {
    CNoRenderEnvironment env;
    IOBDecoder* decoder = nullptr;
    // Made directly by the factory instead of the fixture's Create, so the decoder meets env,
    // which refuses the renderer, when it is opened.
    ASSERT_EQ(S_OK, CreateSoftwareAudioDecoder(EOBDecoderType_Pcm, IID_IOBDecoder, reinterpret_cast<void**>(&decoder)));
    ASSERT_EQ(S_OK, decoder->Open(&env, 0));
    IOBOutputControl* output = nullptr;
    ASSERT_EQ(S_OK, decoder->QueryInterface(IID_IOBOutputControl, reinterpret_cast<void**>(&output)));
    EXPECT_EQ(E_NOTIMPL, output->SetVolume(0.5f));
    EXPECT_EQ(E_NOTIMPL, output->Mute(1));
    CFakeStream stream(48000, 2, 2, std::vector<BYTE>(40000, 1));
    ASSERT_EQ(S_OK, decoder->Play(&stream));
    // The stream must still be read to its end and the notice sent, although nothing takes the
    // sound.
    ASSERT_TRUE(WaitUntil([&] { return stream.m_notices > 0; }));
    COBTime time;
    ASSERT_EQ(S_OK, decoder->GetMediaTime(&time, 0));
    // Without an output the clock stays at 0 at normal speed, but asking for it still succeeds.
    EXPECT_EQ(0, time.Get(1000));
    decoder->Stop();
    decoder->Close();
    output->Release();
    decoder->Release();
}

// At these speeds the clock goes by steps: a step takes readsPerStep reads from the stream and
// adds msPerStep. For forward MP3 a step is one frame of 1152 samples, 26.12 ms at 44100 Hz, and
// takes two reads at speed 2000 and four at 4000. Backward, one read goes with 500 ms.
TEST_F(MediaDecoderTest, FastAndBackwardSpeedsMoveTheClockWithoutSound) {
    struct Case {
        int speed;
        DWORD type;
        int readsPerStep;
        double msPerStep;
    } cases[] = {
        {2000, EOBDecoderType_Mp3, 2, 1152.0 * 1000 / 44100},
        {4000, EOBDecoderType_Mp3, 4, 1152.0 * 1000 / 44100},
        {-2000, EOBDecoderType_Mp3, 1, 500.0},
        {2000, EOBDecoderType_Wma, 1, 500.0},
    };
    for (const Case& c : cases) {
        std::remove(m_capture.c_str());
        IOBDecoder* decoder = Create(c.type);
        ASSERT_EQ(S_OK, decoder->Open(&m_env, 0));
        IOBDecPlaybackControl* control = nullptr;
        ASSERT_EQ(S_OK, decoder->QueryInterface(IID_IOBDecPlaybackControl, reinterpret_cast<void**>(&control)));
        control->SetSpeed(c.speed);
        // An endless stream keeps the reads coming until Pause; with a finite one the end could
        // come first and upset the count.
        CFakeStream stream(44100, 2, 2, {}, true);
        if (c.type == EOBDecoderType_Wma) {
            // The WMA decoder needs a wave format record; without one Play fails.
            EXPECT_EQ(E_FAIL, decoder->Play(&stream));
            control->Release();
            decoder->Close();
            decoder->Release();
            continue;
        }
        ASSERT_EQ(S_OK, decoder->Play(&stream));
        // A loaded machine may take long over the first step.
        ASSERT_TRUE(WaitUntil([&] { return stream.m_reads >= c.readsPerStep; })) << c.speed;
        decoder->Pause();
        // The step under way (at most one) still finishes: its reads go with its time.
        std::this_thread::sleep_for(700ms);
        // Taken after the decoder has settled, so the reads and the clock belong to the same
        // number of steps.
        int reads = stream.m_reads;
        COBTime time;
        ASSERT_EQ(S_OK, decoder->GetMediaTime(&time, 0));
        int steps = reads / c.readsPerStep;
        EXPECT_EQ(0, reads % c.readsPerStep) << c.speed;
        EXPECT_GE(steps, 1);
        // Steps are multiplied before the fraction is cut: 6 reads at speed 2000 are 3 steps,
        // 78.37 ms, so the clock shows 78. The clock counts upwards in the backward case as well.
        EXPECT_EQ((int64_t)(steps * c.msPerStep), time.Get(1000)) << c.speed;
        decoder->Stop();
        decoder->Close();
        control->Release();
        decoder->Release();
        EXPECT_TRUE(ReadPcm(m_capture).empty()) << c.speed;
    }
}

TEST_F(MediaDecoderTest, PauseHoldsTheClockAndContinueResumes) {
    IOBDecoder* decoder = Create(EOBDecoderType_Pcm);
    ASSERT_EQ(S_OK, decoder->Open(&m_env, 0));
    UseCaptureDevice(m_capture, true);  // at the nominal rate
    // Three seconds of silence at 192000 bytes per second. Together with the pacing this leaves
    // sound to play after Pause and Continue; unpaced, the track could be over before Pause.
    CFakeStream stream(48000, 2, 2, std::vector<BYTE>(48000 * 4 * 3, 0));
    ASSERT_EQ(S_OK, decoder->Play(&stream));
    COBTime paused, later;
    ASSERT_TRUE(WaitUntil([&] {
        decoder->GetMediaTime(&paused, 0);
        return paused.Get(1000) > 0;
    }));
    ASSERT_EQ(S_OK, decoder->Pause());
    // Read again, because the clock may have moved between the last poll and Pause.
    ASSERT_EQ(S_OK, decoder->GetMediaTime(&paused, 0));
    EXPECT_GT(paused.Get(1000), 0);
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(S_OK, decoder->GetMediaTime(&later, 0));
    EXPECT_EQ(paused.Get(1000), later.Get(1000));
    ASSERT_EQ(S_OK, decoder->Continue());
    // Polls instead of sleeping for a fixed time, as the clock may need a moment to move on after
    // Continue.
    ASSERT_TRUE(WaitUntil([&] {
        decoder->GetMediaTime(&later, 0);
        return later.Get(1000) > paused.Get(1000);
    }));
    decoder->Stop();
    decoder->Close();
    decoder->Release();
}

}  // namespace
