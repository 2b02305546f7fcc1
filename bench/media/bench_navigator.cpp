// Plays a five-minute MP3 and WMA file through the navigators into ALSA's
// null device as fast as the decoder goes, and compares the time with
// `ffmpeg -i FILE -f null -` on the same file. Goal: a ratio of at most 1.3.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "Navigator/OBMediaComponents.h"
#include "Navigator/OBMediaInterfaces.h"
#include "ob_domain_registry.h"

namespace {

class CBenchEnvironment : public IOBMediaEnvironment {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IOBAppEnvironment) return OBAnswerInterface<IOBMediaEnvironment>(this, out);
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateComponent(REFGUID role, DWORD type, IUnknown*, REFIID iid, void** out) override {
        return OBCreateMediaComponent(role, type, iid, out);
    }
    HRESULT Register(REFGUID domain, IUnknown* object) override { return m_registry.Register(domain, object); }
    HRESULT Unregister(REFGUID domain) override { return m_registry.Unregister(domain); }
    HRESULT Lookup(REFGUID domain, REFIID iid, void** out) override { return m_registry.Lookup(domain, iid, out); }

private:
    COBDomainRegistry m_registry;
};

class CBenchPlayer : public IOBPlayerResponse {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IOBPlayerResponse) return OBAnswerInterface<IOBPlayerResponse>(this, out);
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT OnPlayerEvent(ULONG event, ULONG, LONG, LONG) override {
        if (event == PlayerEvent_PlaybackEnded) {
            std::lock_guard<std::mutex> lk(m_lock);
            m_ended = true;
            m_signal.notify_all();
        }
        return S_OK;
    }
    void WaitForEnd() {
        std::unique_lock<std::mutex> lk(m_lock);
        m_signal.wait(lk, [this] { return m_ended; });
        m_ended = false;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_signal;
    bool m_ended = false;
};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

// Seconds the navigator takes from Play to the end of playback, or a negative value.
double NavigatorSeconds(DWORD type, const std::string& path) {
    CBenchEnvironment env;
    CBenchPlayer player;
    env.Register(Domain_Player, &player);
    IOBAdvNavigator* navigator = nullptr;
    if (FAILED(env.CreateComponent(OBRoleID_Navigator, type, nullptr, IID_IOBAdvNavigator,
                                   reinterpret_cast<void**>(&navigator))))
        return -1;
    double seconds = -1;
    if (SUCCEEDED(navigator->Open(&env, path.c_str(), nullptr, nullptr, 0, 0, 0, nullptr))) {
        auto start = std::chrono::steady_clock::now();
        if (SUCCEEDED(navigator->Play())) {
            player.WaitForEnd();
            seconds = Seconds(start);
        }
        navigator->Close();
    }
    navigator->Release();
    env.Unregister(Domain_Player);
    return seconds;
}

double FfmpegSeconds(const std::string& path) {
    auto start = std::chrono::steady_clock::now();
    if (!Run("ffmpeg -nostdin -hide_banner -loglevel error -i '" + path + "' -f null -")) return -1;
    return Seconds(start);
}

}  // namespace

int main() {
    setenv("ALSA_CONFIG_PATH", MEDIA_BENCH_ALSA_CONF, 0);
    setenv("TAMBORO_ALSA_PCM", "tamboro_capture:FILE=/dev/null", 0);
    setenv("TAMBORO_ALSA_CTL", "tamboro_plain", 0);

    char folder[] = "/tmp/media_bench_XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string dir = folder;
    const char* source =
        "-f lavfi -i \"aevalsrc=0.5*sin(2*PI*(200+3*t)*t)|0.4*sin(2*PI*(700+2*t)*t):s=44100:d=300\"";
    struct Case {
        const char* name;
        const char* encode;
        DWORD type;
    } cases[] = {
        {"five_minutes.mp3", "-c:a libmp3lame -b:a 192k", EOBNavigatorType_Mp3},
        {"five_minutes.wma", "-c:a wmav2 -b:a 128k", EOBNavigatorType_Wma},
    };
    int status = 0;
    std::printf("%-18s %12s %12s %8s\n", "file", "navigator s", "ffmpeg s", "ratio");
    for (const Case& c : cases) {
        std::string path = dir + "/" + c.name;
        if (!Run("ffmpeg -nostdin -hide_banner -loglevel error -y " + std::string(source) + " " + c.encode + " '" +
                 path + "'")) {
            std::fprintf(stderr, "cannot make %s\n", c.name);
            status = 1;
            continue;
        }
        // Best of three, so that a busy moment of the machine does not count.
        double navigator = -1, ffmpeg = -1;
        for (int round = 0; round < 3; ++round) {
            double n = NavigatorSeconds(c.type, path), f = FfmpegSeconds(path);
            if (n > 0 && (navigator < 0 || n < navigator)) navigator = n;
            if (f > 0 && (ffmpeg < 0 || f < ffmpeg)) ffmpeg = f;
        }
        if (navigator < 0 || ffmpeg < 0) {
            std::fprintf(stderr, "%s did not play\n", c.name);
            status = 1;
            continue;
        }
        double ratio = navigator / ffmpeg;
        std::printf("%-18s %12.3f %12.3f %8.2f %s\n", c.name, navigator, ffmpeg, ratio,
                    ratio <= 1.3 ? "(goal 1.3 met)" : "(goal 1.3 missed)");
    }
    Run("rm -rf '" + dir + "'");
    return status;
}
