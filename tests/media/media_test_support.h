// What the media tests share: a private folder, a component environment with
// a registry, a player client that records its events, test media made with
// ffmpeg, the ALSA capture devices and PCM comparison.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Navigator/OBMediaInterfaces.h"
#include "MenuManager/ob_domain_registry.h"
#include "temp_dir_support.h"

using TempFolder = test_support::TempDir;

// The component environment as a player's host would offer it: creation by
// role and type through the media factories, and a registry of domains.
class CTestEnvironment : public IOBMediaEnvironment {
public:
    CTestEnvironment() = default;
    virtual ~CTestEnvironment() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT CreateComponent(REFGUID role, DWORD type, IUnknown* outer, REFIID iid, void** out) override;
    HRESULT Register(REFGUID domain, IUnknown* object) override;
    HRESULT Unregister(REFGUID domain) override;
    HRESULT Lookup(REFGUID domain, REFIID iid, void** out) override;

    bool IsRegistered(REFGUID domain);
    IUnknown* Registered(REFGUID domain);  // no reference added
    LONG References() const { return m_nRef; }

private:
    LONG m_nRef = 1;  // owned by the test
    COBDomainRegistry m_registry;
};

struct SPlayerEvent {
    ULONG code;
    LONG value1;
    LONG value2;
    std::chrono::steady_clock::time_point at;  // when the player got it
};

// The player client: records every event and can wait for one.
class CTestPlayer : public IOBPlayerResponse {
public:
    explicit CTestPlayer(const char* name = "player") : m_name(name) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT OnPlayerEvent(ULONG event, ULONG reserved, LONG value1, LONG value2) override;

    std::vector<SPlayerEvent> Events();
    // Waits until `match` holds for some event recorded so far.
    bool WaitFor(const std::function<bool(const SPlayerEvent&)>& match, int timeoutMs);
    bool WaitForEvent(ULONG code, int timeoutMs) {
        return WaitFor([code](const SPlayerEvent& e) { return e.code == code; }, timeoutMs);
    }
    // Waits for a time event at or past `ms`.
    bool WaitForTime(LONG ms, int timeoutMs) {
        return WaitFor([ms](const SPlayerEvent& e) { return e.code == PlayerEvent_Time && e.value1 >= ms; }, timeoutMs);
    }
    void Clear();
    LONG References() const { return m_nRef; }

private:
    std::string m_name;
    LONG m_nRef = 1;  // owned by the test
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<SPlayerEvent> m_events;
};

// The events without the time reports, as (code, value1) pairs.
std::vector<std::pair<ULONG, LONG>> WithoutTimes(const std::vector<SPlayerEvent>& events);

// Runs ffmpeg quietly with the arguments; true when it succeeded.
bool RunFfmpeg(const std::string& args);
// A test tone: `seconds` long, `channels` channels at `rate` Hz, one sine per channel.
std::string ToneInput(double seconds, int rate, int channels);
// Decodes a file with ffmpeg to interleaved 16-bit stereo at `rate`, a mono
// source copied to both channels.
std::vector<int16_t> FfmpegDecode(const std::string& file, int rate, int sourceChannels);

std::vector<int16_t> ReadPcm(const std::string& path);
std::vector<unsigned char> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);

// How closely `played` follows `reference` once aligned: the lag (in stereo
// frames, played later than the reference) within `maxLag` that fits best and
// the signal-to-error ratio in dB over the overlap.
struct SPcmMatch {
    long lag;
    double snrDb;
};
SPcmMatch ComparePcm(const std::vector<int16_t>& played, const std::vector<int16_t>& reference, long maxLag);

// ALSA devices of the render for this process: every byte the render plays
// from its next Open on is appended to `captureFile`; `paced` plays at the
// nominal rate.
void UseCaptureDevice(const std::string& captureFile, bool paced);

// Creates a navigator through the environment and opens it on `path`.
HRESULT OpenNavigator(CTestEnvironment& env, DWORD type, const std::string& path, IOBAdvNavigator** navigator);

// Releases `media` (when set), closes and releases `navigator` (when set)
// and unregisters the player: the end of a test that opened a navigator.
void CloseNavigator(CTestEnvironment& env, IOBAdvNavigator*& navigator, IOBMediaControl*& media);

// Registers the player, opens `path` with a navigator of `type`, plays it to
// the end and closes it again, checking that nothing stays registered or
// referenced. `status` receives the playback status right after Open.
::testing::AssertionResult PlayToEnd(CTestEnvironment& env, CTestPlayer& player, DWORD type, const std::string& path,
                                     SOBPlaybackStatus* status = nullptr);

// Python's http.server on 127.0.0.1 (a free port) serving `folder`.
class CLoopbackHttpServer {
public:
    explicit CLoopbackHttpServer(const std::string& folder);
    ~CLoopbackHttpServer();
    int Port() const { return m_port; }
    std::string Url(const std::string& name) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/" + name;
    }

private:
    bool WarmUp();

    int m_pid = -1;
    int m_port = 0;
    int m_output = -1;
};
