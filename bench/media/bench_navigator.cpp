// Plays MP3 and WMA files of one, five and twenty minutes through the
// navigators into ALSA's null device as fast as the decoder goes, and
// compares the wall and processor time with minimal_decode, a minimal
// program decoding the same file with the same FFmpeg decoder. Both sides are
// timed as whole processes (this program runs itself with --play for the
// navigator), alternating. Goal: ratios of at most 1.0 that do not grow with
// the length.
#include <sched.h>
#include <sys/resource.h>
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

// Times a navigator against a peer decoder by running each as a child process and comparing
// medians. main makes each test file with ffmpeg and has ProcessTimes start both programs in turn,
// then Stats reduces the collected times to the printed row. The navigator's child is this same
// program, which enters Play: it registers a CBenchPlayer in a CBenchEnvironment, opens the file
// with that environment and blocks until the player hears that playback has ended. The child's
// exit code is all that tells the parent whether the file played.
class CBenchEnvironment : public IOBMediaEnvironment {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IOBAppEnvironment) return OBAnswerInterface<IOBMediaEnvironment>(this, out);
        return E_NOINTERFACE;
    }
    // The object lives on Play's stack, so its scope sets its lifetime and the counts are fixed
    // numbers: Release never deletes anything. The same holds for the player.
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
            // The flag is set under the lock that the waiter holds while testing it, so the end
            // cannot slip in between its test and its sleep.
            std::lock_guard<std::mutex> lk(m_lock);
            m_ended = true;
            m_signal.notify_all();
        }
        return S_OK;
    }
    void WaitForEnd() {
        std::unique_lock<std::mutex> lk(m_lock);
        // The predicate covers an end reported before this call, which returns at once, and
        // wake-ups without an event.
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
        // Close pairs with a successful Open, even if Play then failed; the Release after it pairs
        // with CreateComponent, whether or not Open succeeded.
        navigator->Close();
    }
    navigator->Release();
    env.Unregister(Domain_Player);
    return played;
}

struct STimes {
    double wall, cpu;  // seconds; negative when the program failed
};

// Seconds a program takes from fork to its exit, and the processor time it
// and its threads used.
STimes ProcessTimes(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    // The pointers borrow the strings of argv, which must stay alive until execvp; the null after
    // them ends the list.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Started before fork, so process creation, loading and exit all count in the wall time.
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        execvp(args[0], args.data());
        // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent, and the non-zero code makes the parent report a failed run.
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    // The order matters: status is read only once wait4 has returned this child. Its usage covers
    // that child alone, where RUSAGE_CHILDREN would add up the earlier runs too.
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {-1, -1};
    const double wall = Seconds(start);
    auto seconds = [](const timeval& tv) { return (double)tv.tv_sec + (double)tv.tv_usec / 1e6; };
    // User plus system time, summed over threads, so it can exceed the wall time.
    return {wall, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

struct SStats {
    double min, median;
};

// Sorts its own copy and needs at least one value. Seven runs give index 3, the middle; eight give
// index 4, the upper of the two middle values, not their mean.
SStats Stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a value already in the environment. These come before the --play branch,
    // and children inherit them.
    setenv("ALSA_CONFIG_PATH", MEDIA_BENCH_ALSA_CONF, 0);
    setenv("TAMBORO_ALSA_PCM", "tamboro_capture:FILE=/dev/null", 0);
    setenv("TAMBORO_ALSA_CTL", "tamboro_plain", 0);
    // Taken before any option is parsed or folder made, so the child only plays. The type arrives
    // as decimal text, as main writes it below.
    if (argc == 4 && std::strcmp(argv[1], "--play") == 0)
        return Play((DWORD)std::strtoul(argv[2], nullptr, 10), argv[3]) ? 0 : 1;

    int runs = 7, cpu = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        // At least one run, so Stats never gets an empty list: text that is not a number becomes
        // 0, then 1.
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
    struct Case {
        const char* format;
        const char* encode;
        const char* decoder;  // the one the navigator uses
        DWORD type;
    } cases[] = {
        {"mp3", "-c:a libmp3lame -b:a 192k", "mp3float", EOBNavigatorType_Mp3},
        {"wma", "-c:a wmav2 -b:a 128k", "wmav2", EOBNavigatorType_Wma},
    };
    int status = 0;
    std::printf("whole processes, %d alternated runs each%s; seconds (min, median) and ratios of the medians\n", runs,
                cpu >= 0 ? ", pinned to one core" : "");
    std::printf("%-14s %-17s %-17s %-17s %-17s %6s %6s\n", "file", "nav wall", "peer wall", "nav cpu", "peer cpu",
                "wall", "cpu");
    for (const Case& c : cases) {
        for (int minutes : {1, 5, 20}) {
            const std::string name = std::to_string(minutes) + "_minutes." + c.format;
            const std::string path = dir + "/" + name;
            // Two channels, split by the bar, each a rising tone. The phase (200+3t)t gives a
            // frequency of 200+6t Hz: 560 Hz after one minute, 7400 Hz after twenty. The double
            // quotes keep the shell from reading the bar and parentheses.
            const std::string source = "-f lavfi -i \"aevalsrc=0.5*sin(2*PI*(200+3*t)*t)|0.4*sin(2*PI*(700+2*t)*t):"
                                       "s=44100:d=" + std::to_string(minutes * 60) + "\"";
            if (!Run("ffmpeg -nostdin -hide_banner -loglevel error -y " + source + " " + c.encode + " '" + path + "'")) {
                std::fprintf(stderr, "cannot make %s\n", name.c_str());
                status = 1;
                continue;
            }
            const std::vector<std::string> navigator = {"/proc/self/exe", "--play", std::to_string(c.type), path};
            const std::vector<std::string> peer = {MINIMAL_DECODE_PATH, c.decoder, path};
            // One warm-up of each for the page cache and the loader.
            ProcessTimes(navigator);
            ProcessTimes(peer);
            std::vector<double> ourWall, theirWall, ourCpu, theirCpu;
            for (int round = 0; round < runs; ++round) {
                // The first initializer finishes before the second starts, so the two programs
                // never overlap, and slow drift of the machine falls on both alike.
                const STimes n = ProcessTimes(navigator), f = ProcessTimes(peer);
                // A failed run has wall -1 and is left out of both lists, which keeps them equally
                // long.
                if (n.wall > 0) ourWall.push_back(n.wall), ourCpu.push_back(n.cpu);
                if (f.wall > 0) theirWall.push_back(f.wall), theirCpu.push_back(f.cpu);
            }
            // One failed run on either side drops the whole row.
            if (ourWall.size() != (size_t)runs || theirWall.size() != (size_t)runs) {
                std::fprintf(stderr, "%s did not play\n", name.c_str());
                status = 1;
                continue;
            }
            const SStats a = Stats(ourWall), b = Stats(theirWall), ac = Stats(ourCpu), bc = Stats(theirCpu);
            std::printf("%-14s %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %6.2f %6.2f\n", name.c_str(), a.min,
                        a.median, b.min, b.median, ac.min, ac.median, bc.min, bc.median, a.median / b.median,
                        ac.median / bc.median);
            // Shows each row as it is ready, even when the output goes to a file or pipe.
            std::fflush(stdout);
        }
    }
    std::printf("goal: at most 1.00 in wall and processor time at every length\n");
    Run("rm -rf '" + dir + "'");
    // Tells only whether every file was made and played; a ratio above the goal does not change
    // it.
    return status;
}
