// Transport commands of the navigators while they play: pause, time search,
// fast forward, backward scan, returning to play; two navigators at once;
// status records; and files that must be refused at Open.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "OBGlobalService.h"
#include "media_test_support.h"
#include "wait_until.h"

namespace {

using namespace std::chrono_literals;

// Plays generated four-second tones through the navigators and checks what a client can see:
// answers, events, status records and the captured PCM. A parameterised fixture encodes one file
// per format, points the output at a capture file, registers the player and only then opens the
// navigator, so each test starts from a stopped navigator. Tests usually note how many events
// exist, give a command, and judge only the events after that mark. The remaining tests build
// their own environments for two navigators side by side, a volume setting, files refused at Open
// and files cut short. Reference counts are checked at several closings, so a leaked interface
// fails there even if the sound was right.
struct Kind {
    const char* name;
    const char* file;
    const char* encode;
    DWORD navigator;
    DWORD mediaType;
    DWORD coding;
};

// googletest prints the parameter through this operator in its messages; without it the struct
// would appear as raw bytes.
std::ostream& operator<<(std::ostream& out, const Kind& k) { return out << k.name; }

// The last two numbers are the values expected in the status records, mediaType from
// GetPlaybackStatus and coding from GetAudioStatus. The MP3 is written without an information
// frame, unlike the MP3 of the cut-file test.
const Kind kKinds[] = {
    {"mp3", "tone.mp3", "-c:a libmp3lame -b:a 128k -write_xing 0", EOBNavigatorType_Mp3, 14, 4},
    {"wav", "tone.wav", "-c:a pcm_s16le -bitexact", EOBNavigatorType_Wav, 22, 20},
    {"wma", "tone.wma", "-c:a wmav2 -b:a 128k", EOBNavigatorType_Wma, 16, 10},
};

// The tests depend on this length: searches go to 2000 and 2500 ms and several waits run to 1000
// ms, so a shorter tone would end before the commands under test.
const int kSeconds = 4;
const int kWait = 20000;

class MediaTransportTest : public ::testing::TestWithParam<Kind> {
protected:
    // The output is chosen and the player registered before the navigator opens. If an ASSERT
    // fails here, googletest skips the test body but still runs TearDown.
    void SetUp() override {
        const Kind& k = GetParam();
        m_path = m_dir.File(k.file);
        ASSERT_TRUE(RunFfmpeg(ToneInput(kSeconds, 44100, 2) + " " + k.encode + " '" + m_path + "'"));
        m_capture = m_dir.File("played.raw");
        UseCaptureDevice(m_capture, true);
        ASSERT_EQ(S_OK, m_env.Register(Domain_Player, &m_player));
        ASSERT_EQ(S_OK, OpenNavigator(m_env, k.navigator, m_path, &m_nav));
        ASSERT_EQ(S_OK, m_nav->QueryInterface(IID_IOBMediaControl, reinterpret_cast<void**>(&m_media)));
    }
    // After closing, one reference to the environment must remain, the fixture's own. A test that
    // forgets to release an interface it queried can therefore fail here rather than in its body.
    void TearDown() override {
        CloseNavigator(m_env, m_nav, m_media);
        EXPECT_EQ(1, m_env.References());
    }
    // Mode changes seen so far, as (mode, speed).
    std::vector<std::pair<LONG, LONG>> Modes() {
        std::vector<std::pair<LONG, LONG>> modes;
        // Reads the whole list since the last Clear, so tests that compare it with an exact
        // sequence either clear it first or list the initial Play as well.
        for (const SPlayerEvent& e : m_player.Events())
            if (e.code == PlayerEvent_ModeChanged) modes.emplace_back(e.value1, e.value2);
        return modes;
    }
    // Time reports after the first `from` events.
    SPlayerEvent FirstTimeAfter(size_t from) {
        std::vector<SPlayerEvent> events = m_player.Events();
        for (size_t i = from; i < events.size(); ++i)
            if (events[i].code == PlayerEvent_Time) return events[i];
        // An empty event means that no report was found; its time stamp means nothing then, so
        // callers first make sure that TimesAfter is not empty.
        return {};
    }
    // Cuts to whole milliseconds, and is negative if `to` lies before `from`.
    static LONG MsSince(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
        return (LONG)std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
    }
    // `from` is the size of the event list noted earlier, so the mark holds only as long as Clear
    // is not called in between.
    std::vector<LONG> TimesAfter(size_t from) {
        std::vector<SPlayerEvent> events = m_player.Events();
        std::vector<LONG> times;
        for (size_t i = from; i < events.size(); ++i)
            if (events[i].code == PlayerEvent_Time) times.push_back(events[i].value1);
        return times;
    }
    // Compares the mode only; the speed in value2 may be anything.
    bool WaitForMode(LONG mode) {
        return m_player.WaitFor(
            [mode](const SPlayerEvent& e) { return e.code == PlayerEvent_ModeChanged && e.value1 == mode; }, kWait);
    }

    TempFolder m_dir;
    std::string m_path, m_capture;
    // Members are destroyed in reverse order, so the player goes before the environment it was
    // registered with, and the folder with the capture file goes last.
    CTestEnvironment m_env;
    CTestPlayer m_player;
    // Both pointers start as null because TearDown hands them to CloseNavigator even when SetUp
    // stopped before filling them.
    IOBAdvNavigator* m_nav = nullptr;
    IOBMediaControl* m_media = nullptr;
};

TEST_P(MediaTransportTest, StoppedNavigatorRefusesScansAndPlaysOnce) {
    // While stopped, scans are refused, but a search and a pause are accepted without a trace: the
    // empty event list below covers all four calls and the opening too.
    EXPECT_EQ(E_FAIL, m_nav->ForwardScan(2000));
    EXPECT_EQ(E_FAIL, m_nav->BackwardScan(2000));
    EXPECT_EQ(S_OK, m_media->Time_Search(1000, 0));
    EXPECT_EQ(S_OK, m_nav->Pause(1));
    EXPECT_TRUE(m_player.Events().empty());

    ASSERT_EQ(S_OK, m_nav->Play());
    // Time reports are left out of both counts, since one arriving between the two readings would
    // make them differ although the second Play did nothing.
    size_t before = WithoutTimes(m_player.Events()).size();
    EXPECT_EQ(S_FALSE, m_nav->Play());
    EXPECT_EQ(before, WithoutTimes(m_player.Events()).size());

    SOBPlaybackStatus status = {};
    m_nav->GetPlaybackStatus(&status);
    EXPECT_EQ(GetParam().mediaType, status.mediaType);
    EXPECT_EQ(EOBmode_Play, status.mode);
    // Speeds are in thousandths of normal speed: 1000 is normal play, and the scans below ask for
    // 2000 (double) and 4000 (fourfold).
    EXPECT_EQ(1000, status.speed);
    EXPECT_EQ(1000, status.normalSpeed);
    EXPECT_NEAR(kSeconds * 1000.0, (double)status.totalTime, 300.0);

    IOBStreamControl* stream = nullptr;
    ASSERT_EQ(S_OK, m_nav->QueryInterface(IID_IOBStreamControl, reinterpret_cast<void**>(&stream)));
    CGPIaudiostatus audio;
    // Filling the record with a non-zero pattern shows which fields the call really writes: a
    // reserved byte left alone would still read 0xEE in the last check instead of 0.
    std::memset(&audio, 0xEE, sizeof audio);
    ASSERT_EQ(S_OK, stream->GetAudioStatus(&audio));
    stream->Release();
    EXPECT_EQ(1, audio.valid[0]);
    EXPECT_EQ(GetParam().coding, audio.coding);
    EXPECT_EQ(0x31u, audio.attribute);  // stereo, 44100 Hz
    EXPECT_EQ(0, audio.reserved140[11]);
}

TEST_P(MediaTransportTest, PauseHoldsTimeAndSoundUntilResumed) {
    ASSERT_EQ(S_OK, m_nav->Play());
    ASSERT_TRUE(m_player.WaitForTime(500, kWait));
    ASSERT_EQ(S_OK, m_nav->Pause(1));
    ASSERT_TRUE(WaitForMode(EOBmode_Pause));
    // Pausing again: MP3 and WMA pause the engine again and report the mode
    // again (WMA answers the engine's "already paused"); WAV does nothing.
    bool engineRule = GetParam().navigator != EOBNavigatorType_Wav;
    EXPECT_EQ(GetParam().navigator == EOBNavigatorType_Mp3 ? S_OK : S_FALSE, m_nav->Pause(1));
    // Lets reports and sound already under way at the pause arrive first, so that the mark and the
    // size of the capture describe the paused state.
    std::this_thread::sleep_for(300ms);
    size_t mark = m_player.Events().size();
    size_t heard = ReadBytes(m_capture).size();
    // Time reports go on while paused; three of them, however slow they come.
    ASSERT_TRUE(test_support::WaitUntil([&] { return TimesAfter(mark).size() >= 3; }));
    std::vector<LONG> paused = TimesAfter(mark);
    // New reports keep coming but must carry the same time; the capture file must not have grown
    // meanwhile either.
    EXPECT_EQ(paused.front(), paused.back());
    EXPECT_EQ(heard, ReadBytes(m_capture).size());

    ASSERT_EQ(S_OK, m_nav->Pause(0));
    ASSERT_TRUE(m_player.WaitForEvent(PlayerEvent_PlaybackEnded, kWait));
    std::vector<std::pair<LONG, LONG>> modes = Modes();
    std::vector<std::pair<LONG, LONG>> expected = {{EOBmode_Play, 1000}, {EOBmode_Pause, 1000}};
    // The repeated pause reports its mode a second time for MP3 and WMA, so their list has five
    // entries and that of WAV four.
    if (engineRule) expected.push_back({EOBmode_Pause, 1000});
    expected.push_back({EOBmode_Play, 1000});
    expected.push_back({EOBmode_Stop, 1000});
    EXPECT_EQ(expected, modes);
    // Nothing was lost or played twice.
    std::vector<int16_t> reference = FfmpegDecode(m_path, 44100, 2);
    std::vector<int16_t> played = ReadPcm(m_capture);
    SPcmMatch match = ComparePcm(played, reference, 44100 / 5);
    EXPECT_GE(match.snrDb, 30.0);
    // The allowance is 9216 samples, or 4608 per channel: four MP3 frames of 1152, about 104 ms at
    // 44100 Hz. A pause that dropped or repeated more than that fails.
    EXPECT_NEAR((double)reference.size(), (double)played.size(), 2.0 * 2 * 1152 * 2);
}

// MP3 and WMA: Pause goes to the engine and the mode follows the flag, so
// that resuming a paused scan plays at normal speed; WAV resumes the scan.
TEST_P(MediaTransportTest, PauseFollowsTheFormatsRule) {
    ASSERT_EQ(S_OK, m_nav->Play());
    // WMA ends a scan below 500 ms at once.
    ASSERT_TRUE(m_player.WaitForTime(1000, kWait));
    bool wav = GetParam().navigator == EOBNavigatorType_Wav, wma = GetParam().navigator == EOBNavigatorType_Wma;
    // Resuming what is not paused.
    m_player.Clear();
    // Three behaviours: MP3 answers S_OK and reports Play again, WMA answers S_FALSE but still
    // reports Play, and WAV answers S_FALSE and reports nothing.
    EXPECT_EQ(wav || wma ? S_FALSE : S_OK, m_nav->Pause(0));
    std::vector<std::pair<LONG, LONG>> modes = Modes();
    if (wav) EXPECT_TRUE(modes.empty());
    else EXPECT_EQ((std::vector<std::pair<LONG, LONG>>{{EOBmode_Play, 1000}}), modes);

    ASSERT_EQ(S_OK, m_nav->ForwardScan(2000));
    // The scan's own mode change is already recorded when ForwardScan returns, so clearing here
    // leaves just the pause and the resume to compare.
    m_player.Clear();
    EXPECT_EQ(S_OK, m_nav->Pause(1));
    EXPECT_EQ(S_OK, m_nav->Pause(0));
    LONG resumed = wav ? EOBmode_FastForward : EOBmode_Play;
    // The speed in the events stays at the scan's 2000 even where the mode goes back to Play. The
    // extra parentheses keep the preprocessor from splitting the macro's argument at the commas
    // inside the braces.
    EXPECT_EQ((std::vector<std::pair<LONG, LONG>>{{EOBmode_Pause, 2000}, {resumed, 2000}}), Modes());
    SOBPlaybackStatus status = {};
    m_nav->GetPlaybackStatus(&status);
    EXPECT_EQ(resumed, status.mode);
}

TEST_P(MediaTransportTest, TimeSearchMovesTheTimeAndTheSound) {
    ASSERT_EQ(S_OK, m_nav->Play());
    ASSERT_TRUE(m_player.WaitForTime(300, kWait));
    if (GetParam().navigator != EOBNavigatorType_Wma) {
        // A target of 1000 seconds lies far past the four-second tone. The refusal must leave
        // playback running, since the next search is expected to succeed on it.
        EXPECT_EQ(E_FAIL, m_media->Time_Search(1000000, 0));
    }
    // Taken after the refused search, so that only reports following the real one are judged.
    size_t mark = m_player.Events().size();
    // Read before the call, so the allowance below also covers the time the search itself takes.
    auto searched = std::chrono::steady_clock::now();
    ASSERT_EQ(S_OK, m_media->Time_Search(2500, 0));
    ASSERT_TRUE(m_player.WaitForEvent(PlayerEvent_PlaybackEnded, kWait));
    std::vector<LONG> times = TimesAfter(mark);
    ASSERT_FALSE(times.empty());
    // The time counts what went to the device, which runs ahead by its
    // buffer, and goes on with the sound until the first report is made:
    // on a busy machine that report may come late.
    EXPECT_GE(times.front(), 2000);
    // The limit grows with the delay of the first report: if it was made 150 ms after the search
    // began, up to 3850 is accepted. The lower limit of 2000 leaves room for WAV, which goes to
    // 2.0 s when asked for 2500.
    EXPECT_LE(times.front(), 3700 + MsSince(searched, FirstTimeAfter(mark).at));
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    // Entry 0 is the Play that started playback; a search during play reports Play once more as
    // entry 1, before the final Stop.
    EXPECT_EQ(EOBmode_Play, Modes().at(1).first);

    if (GetParam().navigator == EOBNavigatorType_Wav) {
        // WAV positions by whole seconds: the sound goes on from 2.0 s exactly.
        std::vector<int16_t> reference = FfmpegDecode(m_path, 44100, 2);
        std::vector<int16_t> played = ReadPcm(m_capture);
        // Skips two seconds of two channels, 2 * 44100 * 2 = 176400 samples, which leaves as many
        // again of a four-second tone. Comparing from the ends makes it unnecessary to know how
        // much was heard before the search.
        size_t tail = reference.size() - 2 * 44100 * 2;
        // Without this check, a short capture would put the start of the comparison before the
        // beginning of the buffer.
        ASSERT_GE(played.size(), tail);
        EXPECT_TRUE(std::equal(reference.end() - tail, reference.end(), played.end() - tail));
    }
}

TEST_P(MediaTransportTest, FastForwardRunsTheTimeFasterAndSilently) {
    ASSERT_EQ(S_OK, m_nav->Play());
    ASSERT_TRUE(m_player.WaitForTime(200, kWait));
    auto start = std::chrono::steady_clock::now();
    // A size in bytes: the scan may add less than 44100 * 4 = 176400 of them, one second of 16-bit
    // stereo, although more than three seconds of the track can remain.
    size_t heard = ReadBytes(m_capture).size();
    size_t mark = m_player.Events().size();
    ASSERT_EQ(S_OK, m_nav->ForwardScan(4000));
    EXPECT_EQ(std::make_pair((LONG)EOBmode_FastForward, (LONG)4000), Modes().back());
    ASSERT_TRUE(m_player.WaitForEvent(PlayerEvent_PlaybackEnded, kWait));
    double realMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::vector<LONG> times = TimesAfter(mark);
    ASSERT_GE(times.size(), 2u);
    // Four times the speed: the rest of the track in well under its length.
    EXPECT_LT(realMs, (kSeconds * 1000.0 - times.front()) * 0.75 + 1000);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    // The device got little more than what it had before the scan.
    EXPECT_LT(ReadBytes(m_capture).size(), heard + 44100 * 4);
}

TEST_P(MediaTransportTest, BackwardScanRunsTheTimeBackToTheStart) {
    ASSERT_EQ(S_OK, m_nav->Play());
    // Moves into the middle of the tone first, so that the scan has about two seconds to run back
    // through.
    ASSERT_EQ(S_OK, m_media->Time_Search(2000, 0));
    ASSERT_TRUE(m_player.WaitForTime(2000, kWait));
    size_t mark = m_player.Events().size();
    ASSERT_EQ(S_OK, m_nav->BackwardScan(2000));
    // The caller passes a positive speed; the event gives it as negative for the backward
    // direction.
    EXPECT_EQ(std::make_pair((LONG)EOBmode_Backward, (LONG)-2000), Modes().back());
    ASSERT_TRUE(m_player.WaitForEvent(PlayerEvent_PlaybackEnded, kWait));
    std::vector<LONG> times = TimesAfter(mark);
    ASSERT_GE(times.size(), 2u);
    // Ascending when read from the end means that the times never rise. Equal times would pass as
    // well, hence the separate check that the last lies below the first.
    EXPECT_TRUE(std::is_sorted(times.rbegin(), times.rend()));
    EXPECT_LT(times.back(), times.front());
    EXPECT_EQ(EOBmode_Stop, Modes().back().first);
}

// A scan whose start fails (here: the output device has gone) still ends the
// playback: the mode goes to the scan, then to Stop with PlaybackEnded.
TEST_P(MediaTransportTest, AScanThatCannotStartEndsThePlayback) {
    bool wma = GetParam().navigator == EOBNavigatorType_Wma;
    for (bool forward : {true, false}) {
        // Each round needs a working output again, because the previous one leaves the variable
        // naming a missing device. The second round also shows that the same navigator can play
        // after a failed scan.
        UseCaptureDevice(m_capture, true);
        ASSERT_EQ(S_OK, m_nav->Play());
        ASSERT_TRUE(m_player.WaitForTime(1000, kWait));
        m_player.Clear();
        // Changed only once sound is running, so that Play succeeds and it is the start of the
        // scan that meets the missing device.
        setenv("TAMBORO_ALSA_PCM", "no_such_device", 1);
        HRESULT hr = forward ? m_nav->ForwardScan(2000) : m_nav->BackwardScan(2000);
        // MP3 and WAV answer S_OK; WMA's forward scan answers the start's failure.
        EXPECT_EQ(wma && forward ? E_FAIL : S_OK, hr) << forward;
        EXPECT_TRUE(m_player.WaitForEvent(PlayerEvent_PlaybackEnded, 5000)) << forward;
        // Gives a second PlaybackEnded time to appear; the count below requires exactly one.
        std::this_thread::sleep_for(200ms);
        LONG scan = forward ? EOBmode_FastForward : EOBmode_Backward;
        // The Stop that follows still carries the scan's speed, 2000 or -2000, not 1000.
        std::vector<std::pair<LONG, LONG>> expected = {{scan, forward ? 2000 : -2000},
                                                       {EOBmode_Stop, forward ? 2000 : -2000}};
        EXPECT_EQ(expected, Modes()) << forward;
        std::vector<SPlayerEvent> events = m_player.Events();
        EXPECT_EQ(1, std::count_if(events.begin(), events.end(),
                                   [](const SPlayerEvent& e) { return e.code == PlayerEvent_PlaybackEnded; }));
    }
}

TEST_P(MediaTransportTest, PlayAfterAScanReturnsToNormalPlay) {
    ASSERT_EQ(S_OK, m_nav->Play());
    ASSERT_TRUE(m_player.WaitForTime(100, kWait));
    ASSERT_EQ(S_OK, m_nav->ForwardScan(2000));
    m_player.Clear();
    // During a scan Play answers S_OK and starts normal play, whereas during normal play it
    // answers S_FALSE and does nothing.
    ASSERT_EQ(S_OK, m_nav->Play());
    std::vector<std::pair<ULONG, LONG>> events = WithoutTimes(m_player.Events());
    // Guards the index size() - 2, which would wrap around for a shorter list. Only the last two
    // events are fixed; others may come before them.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(std::make_pair((ULONG)PlayerEvent_ModeChanged, (LONG)EOBmode_Play), events[events.size() - 2]);
    EXPECT_EQ(std::make_pair((ULONG)PlayerEvent_PlayStarted, (LONG)1), events.back());
    SOBPlaybackStatus status = {};
    m_nav->GetPlaybackStatus(&status);
    EXPECT_EQ(1000, status.speed);
}

// The name of each Kind becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Formats, MediaTransportTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

TEST(MediaTwoNavigators, EachClientHearsOnlyItsOwnNavigator) {
    TempFolder dir;
    std::string mp3 = dir.File("a.mp3"), wav = dir.File("b.wav");
    // The two files differ in sample rate, so a StreamRate event delivered to the wrong client
    // shows by its value.
    ASSERT_TRUE(RunFfmpeg(ToneInput(1, 44100, 2) + " -c:a libmp3lame -b:a 128k '" + mp3 + "'"));
    ASSERT_TRUE(RunFfmpeg(ToneInput(2, 22050, 1) + " -c:a pcm_s16le -bitexact '" + wav + "'"));
    CTestEnvironment env;
    CTestPlayer first("first"), second("second");
    IOBAdvNavigator *a = nullptr, *b = nullptr;
    ASSERT_EQ(S_OK, env.Register(Domain_Player, &first));
    ASSERT_EQ(S_OK, OpenNavigator(env, EOBNavigatorType_Mp3, mp3, &a));
    // The domain is handed over between the two openings. The first navigator must keep reporting
    // to the player it found when it was opened, even though it starts playing after the change.
    env.Unregister(Domain_Player);
    ASSERT_EQ(S_OK, env.Register(Domain_Player, &second));
    ASSERT_EQ(S_OK, OpenNavigator(env, EOBNavigatorType_Wav, wav, &b));
    // Only the first navigator holds the registry's domain.
    IUnknown* registered = env.Registered(Domain_Navigator);
    IUnknown* primary = nullptr;
    // COM gives one object the same pointer each time it is asked for IUnknown, while its other
    // interface pointers may differ; only this one can be compared for identity.
    a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&primary));
    EXPECT_EQ(primary, registered);
    primary->Release();

    UseCaptureDevice(dir.File("a.raw"), false);
    ASSERT_EQ(S_OK, a->Play());
    // The output setting is shared, so it is switched between the two Play calls to give each
    // navigator a capture file of its own.
    UseCaptureDevice(dir.File("b.raw"), false);
    ASSERT_EQ(S_OK, b->Play());
    ASSERT_TRUE(first.WaitForEvent(PlayerEvent_PlaybackEnded, kWait));
    ASSERT_TRUE(second.WaitForEvent(PlayerEvent_PlaybackEnded, kWait));
    // Leaves time for stray events to reach the wrong client before they are counted.
    std::this_thread::sleep_for(300ms);
    // A negative value stands for any value1, so events with one particular negative value cannot
    // be counted with this.
    auto count = [](CTestPlayer& p, ULONG code, LONG value) {
        std::vector<SPlayerEvent> events = p.Events();
        return std::count_if(events.begin(), events.end(),
                             [&](const SPlayerEvent& e) { return e.code == code && (value < 0 || e.value1 == value); });
    };
    EXPECT_EQ(1, count(first, PlayerEvent_PlaybackEnded, -1));
    EXPECT_EQ(1, count(second, PlayerEvent_PlaybackEnded, -1));
    EXPECT_EQ(1, count(first, PlayerEvent_StreamRate, 44100));
    EXPECT_EQ(1, count(second, PlayerEvent_StreamRate, 22050));
    EXPECT_EQ(0, count(first, PlayerEvent_StreamRate, 22050));

    // Closing the second leaves the first one's registration alone.
    b->Close();
    b->Release();
    // The registration belongs to the first navigator and must last until that one closes,
    // whatever the order in which the two were opened.
    EXPECT_NE(nullptr, env.Registered(Domain_Navigator));
    a->Close();
    a->Release();
    EXPECT_EQ(nullptr, env.Registered(Domain_Navigator));
    env.Unregister(Domain_Player);
    EXPECT_EQ(1, env.References());
}

// A settings service with a volume of one half.
class CHalfVolumeSettings : public IUnknown {
public:
    // A separate object within the service, reached through the outer QueryInterface. Neither
    // counts references: both live on the test's stack and must outlive whoever uses them.
    struct Settings : IOBAppSettings {
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
        ULONG STDMETHODCALLTYPE Release() override { return 1; }
        // Only the volume is changed; every other number and string falls back to the caller's
        // default, so nothing else can alter the sound.
        DWORD GetDWORD(const char* name, DWORD def) override { return std::string(name) == "Volume" ? 500 : def; }
        const char* GetString(const char*, const char* def) override { return def; }
        HRESULT GetData(const char*, unsigned char*, unsigned long*) override { return E_NOTIMPL; }
        HRESULT SetDWORD(const char*, DWORD) override { return E_NOTIMPL; }
        HRESULT SetString(const char*, const char*) override { return E_NOTIMPL; }
        HRESULT SetData(const char*, const unsigned char*, unsigned long) override { return E_NOTIMPL; }
    } settings;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IOBAppSettings) return OBAnswerInterface<IOBAppSettings>(&settings, out);
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

TEST(MediaSettings, TheVolumeSettingAppliesToTheSound) {
    TempFolder dir;
    std::string wav = dir.File("tone.wav");
    ASSERT_TRUE(RunFfmpeg(ToneInput(1, 48000, 2) + " -c:a pcm_s16le -bitexact '" + wav + "'"));
    UseCaptureDevice(dir.File("played.raw"), false);
    CTestEnvironment env;
    CHalfVolumeSettings settings;
    ASSERT_EQ(S_OK, env.Register(Domain_GlobalService, &settings));
    CTestPlayer player;
    ASSERT_TRUE(PlayToEnd(env, player, EOBNavigatorType_Wav, wav));
    // The service is a local declared after the environment and is destroyed before it, so it is
    // taken out of the registry while it still exists.
    env.Unregister(Domain_GlobalService);
    std::vector<int16_t> reference = FfmpegDecode(wav, 48000, 2);
    std::vector<int16_t> played = ReadPcm(dir.File("played.raw"));
    ASSERT_EQ(reference.size(), played.size());
    // The step of 97 is odd, so the checks alternate between left and right. Integer division
    // rounds toward zero, and the player must do the same: 1000 gives 500, and -3 gives -150 / 100
    // = -1, where a shift would give -2.
    for (size_t i = 0; i < played.size(); i += 97) ASSERT_EQ(reference[i] * 50 / 100, played[i]) << i;
}

TEST(MediaRefusedFiles, MalformedFilesAreRefusedAtOpen) {
    TempFolder dir;
    std::string wma1 = dir.File("v1.wma"), wav32 = dir.File("s32.wav"), wav6 = dir.File("six.wav");
    ASSERT_TRUE(RunFfmpeg(ToneInput(1, 44100, 2) + " -c:a wmav1 '" + wma1 + "'"));
    ASSERT_TRUE(RunFfmpeg(ToneInput(1, 44100, 2) + " -c:a pcm_s32le -bitexact '" + wav32 + "'"));
    ASSERT_TRUE(RunFfmpeg("-f lavfi -i \"sine=d=1\" -ac 6 -c:a pcm_s16le -bitexact '" + wav6 + "'"));
    // The data/ paths are relative, so the test has to run in the directory that holds that
    // folder. An MP3 that exists but holds no usable stream is told apart from a missing one; WAV
    // answers E_FAIL to both.
    struct Case {
        std::string path;
        DWORD navigator;
        HRESULT expected;
    } cases[] = {
        {"data/no_sync.mp3", EOBNavigatorType_Mp3, E_FORMAT_NOT_FOUND},
        {"data/lone_sync.mp3", EOBNavigatorType_Mp3, E_FORMAT_NOT_FOUND},
        {"data/oversized_id3.mp3", EOBNavigatorType_Mp3, E_FORMAT_NOT_FOUND},
        {"data/cut_header.mp3", EOBNavigatorType_Mp3, E_FORMAT_NOT_FOUND},
        {"data/pcm32.wav", EOBNavigatorType_Wav, E_FAIL},
        {"data/six_channels.wav", EOBNavigatorType_Wav, E_FAIL},
        {"data/no_channels.wav", EOBNavigatorType_Wav, E_FAIL},
        {"data/huge_pad.wav", EOBNavigatorType_Wav, E_FAIL},
        {"data/adpcm.wav", EOBNavigatorType_Wav, E_FAIL},
        {wav32, EOBNavigatorType_Wav, E_FAIL},
        {wav6, EOBNavigatorType_Wav, E_FAIL},
        {"data/video_first.wma", EOBNavigatorType_Wma, E_FORMAT_NOT_FOUND},
        {"data/zero_size_object.wma", EOBNavigatorType_Wma, E_FAIL},
        {"data/riff.wma", EOBNavigatorType_Wma, E_FAIL},
        {wma1, EOBNavigatorType_Wma, E_FORMAT_NOT_FOUND},
        {dir.File("missing.mp3"), EOBNavigatorType_Mp3, E_FAIL},
        {dir.File("missing.wav"), EOBNavigatorType_Wav, E_FAIL},
    };
    // One environment and one player serve all cases, so anything a refused file left behind would
    // still be there for the next ones and in the reference counts at the end.
    CTestEnvironment env;
    CTestPlayer player;
    ASSERT_EQ(S_OK, env.Register(Domain_Player, &player));
    for (const Case& c : cases) {
        IOBAdvNavigator* navigator = nullptr;
        EXPECT_EQ(c.expected, OpenNavigator(env, c.navigator, c.path, &navigator)) << c.path;
        // A refused opening gives no navigator back, so there is nothing for the caller to close
        // or release; the registry checks show that a partly finished opening was undone.
        EXPECT_EQ(nullptr, navigator);
        EXPECT_FALSE(env.IsRegistered(Domain_Navigator)) << c.path;
        EXPECT_FALSE(env.IsRegistered(Domain_MainPathDecoder)) << c.path;
    }
    env.Unregister(Domain_Player);
    EXPECT_EQ(1, env.References());
    EXPECT_EQ(1, player.References());
}

TEST(MediaRefusedFiles, ACutFilePlaysWhatItHoldsAndEnds) {
    TempFolder dir;
    struct Case {
        const char* file;
        const char* encode;
        DWORD navigator;
    } cases[] = {
        {"cut.mp3", "-c:a libmp3lame -b:a 128k", EOBNavigatorType_Mp3},
        {"cut.wav", "-c:a pcm_s16le -bitexact", EOBNavigatorType_Wav},
        {"cut.wma", "-c:a wmav2 -b:a 128k", EOBNavigatorType_Wma},
    };
    for (const Case& c : cases) {
        std::string path = dir.File(c.file);
        ASSERT_TRUE(RunFfmpeg(ToneInput(2, 44100, 2) + " " + c.encode + " '" + path + "'"));
        std::vector<unsigned char> bytes = ReadBytes(path);
        // Keeps the first two thirds, so the header still describes the full two seconds while the
        // data stops early, possibly in the middle of a sample or frame.
        bytes.resize(bytes.size() * 2 / 3);
        WriteBytes(path, bytes);
        UseCaptureDevice(dir.File(std::string(c.file) + ".raw"), false);
        CTestEnvironment env;
        CTestPlayer player;
        EXPECT_TRUE(PlayToEnd(env, player, c.navigator, path)) << c.file;
        // Any sound at all is enough here; how much of the remaining data is heard is not checked.
        // EXPECT rather than ASSERT lets the other formats run after a failure.
        EXPECT_FALSE(ReadPcm(dir.File(std::string(c.file) + ".raw")).empty()) << c.file;
    }
}

}  // namespace
