// Plays a five-minute MP3 and WMA file through the navigators into ALSA's
// null device as fast as the decoder goes, and compares the time with
// `ffmpeg -i FILE -f null -` on the same file. Both sides are timed as whole
// processes (this program runs itself with --play for the navigator), pinned
// to one core, alternating. Goal: a ratio of at most 1.0.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Navigator/OBMediaComponents.h"
#include "Navigator/OBMediaInterfaces.h"
#include "MenuManager/ob_domain_registry.h"

namespace {

class CBenchEnvironment : public IOBMediaEnvironment {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IOBAppEnvironment) return OBAnswerInterface<IOBMediaEnvironment>(this, out);
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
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
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IOBPlayerResponse) return OBAnswerInterface<IOBPlayerResponse>(this, out);
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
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

// Plays the file from Open to the end of playback; false when it did not play.
bool Play(DWORD type, const char* path) {
    CBenchEnvironment env;
    CBenchPlayer player;
    env.Register(Domain_Player, &player);
    IOBAdvNavigator* navigator = nullptr;
    if (FAILED(env.CreateComponent(OBRoleID_Navigator, type, nullptr, IID_IOBAdvNavigator,
                                   reinterpret_cast<void**>(&navigator))))
        return false;
    bool played = false;
    if (SUCCEEDED(navigator->Open(&env, path, nullptr, nullptr, 0, 0, 0, nullptr))) {
        if (SUCCEEDED(navigator->Play())) {
            player.WaitForEnd();
            played = true;
        }
        navigator->Close();
    }
    navigator->Release();
    env.Unregister(Domain_Player);
    return played;
}

// Seconds a program takes from fork to its exit, or a negative value when it failed.
double ProcessSeconds(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return Seconds(start);
}

struct SStats {
    double min, median;
};

SStats Stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
    setenv("ALSA_CONFIG_PATH", MEDIA_BENCH_ALSA_CONF, 0);
    setenv("TAMBORO_ALSA_PCM", "tamboro_capture:FILE=/dev/null", 0);
    setenv("TAMBORO_ALSA_CTL", "tamboro_plain", 0);
    if (argc == 4 && std::strcmp(argv[1], "--play") == 0)
        return Play((DWORD)std::strtoul(argv[2], nullptr, 10), argv[3]) ? 0 : 1;

    int runs = 7, cpu = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--cpu") == 0) cpu = std::atoi(argv[i + 1]);
    }
    if (cpu >= 0) {
        // Both sides run on the same core; the children inherit it.
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        if (sched_setaffinity(0, sizeof set, &set) != 0) std::perror("sched_setaffinity");
    }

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
    std::printf("whole processes, %d alternated runs each%s (seconds)\n", runs, cpu >= 0 ? ", pinned to one core" : "");
    std::printf("%-18s %10s %10s %10s %10s %8s\n", "file", "nav min", "nav median", "ffm min", "ffm median", "ratio");
    for (const Case& c : cases) {
        std::string path = dir + "/" + c.name;
        if (!Run("ffmpeg -nostdin -hide_banner -loglevel error -y " + std::string(source) + " " + c.encode + " '" +
                 path + "'")) {
            std::fprintf(stderr, "cannot make %s\n", c.name);
            status = 1;
            continue;
        }
        const std::vector<std::string> navigator = {"/proc/self/exe", "--play", std::to_string(c.type), path};
        const std::vector<std::string> ffmpeg = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error",
                                                 "-i", path, "-f", "null", "-"};
        // One warm-up of each for the page cache and the loader.
        ProcessSeconds(navigator);
        ProcessSeconds(ffmpeg);
        std::vector<double> ours, theirs;
        for (int round = 0; round < runs; ++round) {
            double n = ProcessSeconds(navigator), f = ProcessSeconds(ffmpeg);
            if (n > 0) ours.push_back(n);
            if (f > 0) theirs.push_back(f);
        }
        if (ours.size() != (size_t)runs || theirs.size() != (size_t)runs) {
            std::fprintf(stderr, "%s did not play\n", c.name);
            status = 1;
            continue;
        }
        const SStats a = Stats(ours), b = Stats(theirs);
        const double ratio = a.median / b.median;
        std::printf("%-18s %10.3f %10.3f %10.3f %10.3f %8.2f %s\n", c.name, a.min, a.median, b.min, b.median, ratio,
                    ratio <= 1.0 ? "(goal 1.0 met)" : "(goal 1.0 missed)");
    }
    Run("rm -rf '" + dir + "'");
    return status;
}
