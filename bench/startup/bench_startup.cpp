// Start-up time and idle CPU use of tamboro on DirectFB's dummy system.
//
// Start-up: from just before fork/exec to the first frame the shell shows,
// which its graphic universe stamps into OB_FIRST_FRAME_FILE (steady clock,
// nanoseconds), against a minimal DirectFB program that opens the same
// screen, flips once and stamps the same file. Goal: at most 1.5 times the
// minimal program (ratio of the medians).
//
// Idle: utime + stime of the shell from /proc/<pid>/stat over a few seconds
// while the confirmation box waits for a key. Goal: under 2 % of one core.
// Beside it the waiting shell's resident memory against the minimal
// program's, kept on its screen after its frame. Goal: at most 1.5 times.
//
// The shell runs in a fresh copy of sample/ with a private HOME, the sample
// scripts (they only log) and the stand-in network library.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/msg.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tamboro_server.h"

#ifndef STARTUP_TAMBORO
#error "STARTUP_TAMBORO names the shell program"
#endif

namespace fs = std::filesystem;

namespace {

constexpr double kRatioGoal = 1.5;
constexpr double kIdleGoalPercent = 2.0;
constexpr double kResidentGoal = 1.5;
// Time a started program is left after its first frame before its
// resident memory is read.
constexpr int kSettleMs = 1000;
constexpr int kFrameTimeoutMs = 20000;
constexpr int kPollMs = 1;
constexpr char kPowerKey = (char)156;

// Set when the runs have an IPC namespace of their own: only then is the
// command queue surely the one of the shell this benchmark started.
bool g_privateIpc = false;

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stamp is written in one go, but may be read between its creation and
// its write: only a whole number followed by a line end counts.
bool ReadStamp(const std::string& path, int64_t* ns) {
    std::string text = ReadFile(path);
    if (text.empty() || text.back() != '\n') return false;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str()) return false;
    *ns = value;
    return true;
}

// A fresh working folder for the shell, removed at the end.
class CWorkFolder {
public:
    CWorkFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tamboro-startup-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) return;
        std::error_code ec;
        fs::copy(STARTUP_SAMPLE, name.data(), fs::copy_options::recursive, ec);
        if (!ec) fs::copy_file(STARTUP_NETLIB, std::string(name.data()) + "/" + fs::path(STARTUP_NETLIB).filename().string(), ec);
        if (!ec) fs::create_directory(std::string(name.data()) + "/home", ec);
        if (ec) {
            std::fprintf(stderr, "bench_startup: cannot prepare %s: %s\n", name.data(), ec.message().c_str());
            fs::remove_all(name.data(), ec);
            return;
        }
        m_path = name.data();
    }
    ~CWorkFolder() {
        std::error_code ec;
        if (!m_path.empty()) fs::remove_all(m_path, ec);
    }
    bool Ok() const { return !m_path.empty(); }
    std::string Path(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Root() const { return m_path; }

private:
    std::string m_path;
};

// Asks the shell on the command queue to power off, which runs its whole
// shut-down and removes the queue.
bool PostPowerKey() {
    const int queue = msgget(CTamboroServer::kQueueKey, 0);
    if (queue < 0) return false;
    STamboroMsg msg;
    std::memset(&msg, 0, sizeof msg);
    msg.mtype = ETamboroMsg_Input;
    msg.data.input[0] = kPowerKey;
    return msgsnd(queue, &msg, sizeof msg.data, IPC_NOWAIT) == 0;
}

// A queue left by a shell that had to be killed would hand its unread
// messages to the next one.
void RemoveQueue() {
    const int queue = msgget(CTamboroServer::kQueueKey, 0);
    if (queue >= 0) msgctl(queue, IPC_RMID, nullptr);
}

enum EEnd {
    EEnd_Itself,    // the program ends by itself
    EEnd_PowerKey,  // the shell: powered off through its command queue
    EEnd_Signal,    // waits for SIGTERM
};

// One started program; ended and reaped when it goes out of scope.
class CChild {
public:
    CChild(const CWorkFolder& folder, const std::string& program, const std::vector<std::string>& args, EEnd end)
        : m_end(end) {
        m_pid = fork();
        if (m_pid != 0) return;
        if (chdir(folder.Root().c_str()) != 0) _exit(127);
        setenv("HOME", folder.Path("home").c_str(), 1);
        setenv("OB_NETLIB_LOG", folder.Path("net.log").c_str(), 1);
        setenv("TAMBORO_SCRIPT_LOG", folder.Path("scripts.log").c_str(), 1);
        setenv("OB_FIRST_FRAME_FILE", folder.Path("first-frame").c_str(), 1);
        setenv("DFBARGS", "system=dummy,quiet,disable-module=gl", 1);
        int out = open(folder.Path("out.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            close(out);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ~CChild() { End(); }

    pid_t Pid() const { return m_pid; }
    bool Started() const { return m_pid > 0; }
    bool Running() {
        if (m_pid <= 0) return false;
        if (waitpid(m_pid, nullptr, WNOHANG) == 0) return true;
        m_pid = -1;
        return false;
    }
    // Waits for a program that ends by itself.
    void Wait() {
        if (m_pid > 0) waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    // Ends the program as it was told to, then with SIGTERM and SIGKILL if
    // it does not end within a few seconds.
    void End() {
        if (m_end == EEnd_PowerKey && g_privateIpc && Running()) PostPowerKey();
        if (m_end != EEnd_Signal && WaitEnd(5000)) return;
        kill(m_pid, SIGTERM);
        if (WaitEnd(3000)) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        if (g_privateIpc) RemoveQueue();
    }

private:
    bool WaitEnd(int timeoutMs) {
        for (int i = 0; i < timeoutMs / 10 && Running(); ++i) SleepMs(10);
        return !Running();
    }

    EEnd m_end;
    pid_t m_pid = -1;
};

// The first lines of the scripts' log, each with the time it was first seen.
struct SScriptSeen {
    std::string name;
    double ms = -1;
};

// What one start showed: milliseconds from just before fork/exec to the
// first frame (-1: none), and to each script line the parent saw.
struct SStart {
    double frameMs = -1;
    std::vector<SScriptSeen> scripts;
};

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Waits for the first-frame stamp of a started program, noting when each
// line of the scripts' log appears (seen by polling, so about 1 ms late).
SStart WaitForFirstFrame(CChild& child, const CWorkFolder& folder, int64_t startNs) {
    const std::string stamp = folder.Path("first-frame");
    const std::string log = folder.Path("scripts.log");
    const int64_t deadline = NowNs() + (int64_t)kFrameTimeoutMs * 1000000;
    SStart start;
    int64_t frameNs = 0;
    for (;;) {
        const std::vector<std::string> lines = ReadLines(log);
        for (size_t i = start.scripts.size(); i < lines.size(); ++i)
            start.scripts.push_back({lines[i], (double)(NowNs() - startNs) / 1e6});
        if (ReadStamp(stamp, &frameNs)) {
            start.frameMs = (double)(frameNs - startNs) / 1e6;
            return start;
        }
        if (!child.Running() && !ReadStamp(stamp, &frameNs)) return start;
        if (NowNs() > deadline) return start;
        SleepMs(kPollMs);
    }
}

void ClearRunFiles(const CWorkFolder& folder) {
    std::error_code ec;
    fs::remove(folder.Path("first-frame"), ec);
    fs::remove(folder.Path("scripts.log"), ec);
}

// One start of a program up to its first frame; it is ended after it.
SStart TimeFirstFrame(const CWorkFolder& folder, const std::string& program, const std::vector<std::string>& args) {
    ClearRunFiles(folder);
    const int64_t startNs = NowNs();
    CChild child(folder, program, args, program == STARTUP_TAMBORO ? EEnd_PowerKey : EEnd_Itself);
    if (!child.Started()) return SStart();
    return WaitForFirstFrame(child, folder, startNs);
}

// Exec to exit of a program that ends by itself, in milliseconds.
double TimeToExit(const CWorkFolder& folder, const std::string& program, const std::vector<std::string>& args) {
    const int64_t startNs = NowNs();
    CChild child(folder, program, args, EEnd_Itself);
    if (!child.Started()) return -1;
    child.Wait();
    return (double)(NowNs() - startNs) / 1e6;
}

struct SStats {
    double median = 0, min = 0, max = 0;
};

SStats Summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    SStats s;
    s.min = v.front();
    s.max = v.back();
    const size_t n = v.size();
    s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return s;
}

// CPU time of a process or thread: utime + stime in clock ticks from its
// stat file, and its run time in nanoseconds from schedstat (finer; -1 when
// the kernel does not keep it).
struct SCpu {
    std::string name;
    long long ticks = -1;
    long long ns = -1;
};

// The name in parentheses may hold spaces: the fields are counted from its
// closing parenthesis (field 3, the state, comes first; utime and stime are
// fields 14 and 15).
SCpu ReadCpu(const std::string& procDir) {
    SCpu cpu;
    const std::string text = ReadFile(procDir + "/stat");
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return cpu;
    cpu.name = text.substr(open + 1, close - open - 1);
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 13 && fields >> field; ++i) {
    }
    long long utime = 0, stime = 0;
    if (fields >> utime >> stime) cpu.ticks = utime + stime;
    std::istringstream sched(ReadFile(procDir + "/schedstat"));
    if (!(sched >> cpu.ns)) cpu.ns = -1;
    return cpu;
}

std::vector<std::pair<std::string, SCpu>> ReadThreads(pid_t pid) {
    std::vector<std::pair<std::string, SCpu>> threads;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = opendir(tasks.c_str())) {
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.') continue;
            threads.emplace_back(e->d_name, ReadCpu(tasks + "/" + e->d_name));
        }
        closedir(dir);
    }
    std::sort(threads.begin(), threads.end(),
              [](const auto& a, const auto& b) { return std::atoi(a.first.c_str()) < std::atoi(b.first.c_str()); });
    return threads;
}

bool ScriptLogged(const CWorkFolder& folder, const std::string& name) {
    const std::vector<std::string> lines = ReadLines(folder.Path("scripts.log"));
    return std::find(lines.begin(), lines.end(), name) != lines.end();
}

// VmRSS of a running process in kB, or -1.
long ResidentKb(pid_t pid) {
    std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// The resident memory of the minimal program holding its screen after its
// frame, in kB, or -1.
long MinimalResidentKb(const CWorkFolder& folder) {
    ClearRunFiles(folder);
    CChild child(folder, STARTUP_MINIMAL, {"--wait"}, EEnd_Signal);
    if (!child.Started() || WaitForFirstFrame(child, folder, NowNs()).frameMs < 0) return -1;
    SleepMs(kSettleMs);
    return child.Running() ? ResidentKb(child.Pid()) : -1;
}

// Starts the shell, waits until its confirmation box is up, then measures
// its CPU use over `seconds`: the percentage of one core from utime + stime
// (and from schedstat into `finePercent`), or -1. Its resident memory then
// goes to `residentKb`.
double MeasureIdle(const CWorkFolder& folder, int seconds, double* finePercent, long* residentKb) {
    ClearRunFiles(folder);
    CChild child(folder, STARTUP_TAMBORO, {"--system", "dummy"}, EEnd_PowerKey);
    if (!child.Started() || WaitForFirstFrame(child, folder, NowNs()).frameMs < 0) return -1;
    for (int i = 0; i < kFrameTimeoutMs / 10 && !ScriptLogged(folder, "CheckOrblDataReady"); ++i) SleepMs(10);
    if (!ScriptLogged(folder, "CheckOrblDataReady")) return -1;
    // The box opens right after the check script; let its first frames pass.
    SleepMs(kSettleMs);
    if (!child.Running()) return -1;

    const std::string proc = "/proc/" + std::to_string(child.Pid());
    const auto threadsBefore = ReadThreads(child.Pid());
    const SCpu before = ReadCpu(proc);
    const int64_t t0 = NowNs();
    SleepMs(seconds * 1000);
    const SCpu after = ReadCpu(proc);
    const int64_t t1 = NowNs();
    const auto threadsAfter = ReadThreads(child.Pid());
    if (before.ticks < 0 || after.ticks < 0 || !child.Running()) return -1;

    const double wall = (double)(t1 - t0) / 1e9;
    *residentKb = ResidentKb(child.Pid());
    // The libraries the waiting shell has mapped.
    std::istringstream maps(ReadFile(proc + "/maps"));
    std::vector<std::string> libraries;
    for (std::string line; std::getline(maps, line);) {
        const size_t at = line.find(".so");
        const size_t slash = line.rfind('/', at);
        if (at != std::string::npos && slash != std::string::npos) libraries.push_back(line.substr(slash + 1));
    }
    std::sort(libraries.begin(), libraries.end());
    std::printf("  shared libraries mapped: %zu\n",
                (size_t)(std::unique(libraries.begin(), libraries.end()) - libraries.begin()));
    std::printf("  CPU time of each thread over %.1f s (ms, from schedstat):\n", wall);
    for (const auto& a : threadsAfter) {
        long long used = a.second.ns;
        for (const auto& b : threadsBefore)
            if (b.first == a.first) used -= b.second.ns;
        std::printf("    %-8s %-16s %8.2f\n", a.first.c_str(), a.second.name.c_str(), (double)used / 1e6);
    }
    // The process's schedstat is its main thread's: the whole is the sum.
    long long fine = 0;
    for (const auto& a : threadsAfter)
        for (const auto& b : threadsBefore)
            if (b.first == a.first && a.second.ns >= 0 && b.second.ns >= 0) fine += a.second.ns - b.second.ns;
    *finePercent = (double)fine / 1e9 / wall * 100.0;
    const double tick = 1.0 / (double)sysconf(_SC_CLK_TCK);
    return (double)(after.ticks - before.ticks) * tick / wall * 100.0;
}

// Median time from exec at which each script line of the shell's runs was
// seen, earliest first.
void PrintScriptTimes(const std::vector<SStart>& runs) {
    std::vector<std::pair<double, std::string>> medians;
    for (const SScriptSeen& first : runs.front().scripts) {
        std::vector<double> times;
        for (const SStart& r : runs)
            for (const SScriptSeen& seen : r.scripts)
                if (seen.name == first.name) times.push_back(seen.ms);
        medians.emplace_back(Summarise(times).median, first.name);
    }
    std::sort(medians.begin(), medians.end());
    for (const auto& m : medians) std::printf("    %-26s %8.1f\n", (m.second + " logged").c_str(), m.first);
}

void Usage() {
    std::printf(
        "usage: bench_startup [--runs N] [--idle-seconds S]\n"
        "  --runs N          start-up runs of each program (default 15)\n"
        "  --idle-seconds S  length of the idle measurement (default 5)\n");
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 15;
    int idleSeconds = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--idle-seconds") == 0 && i + 1 < argc) {
            idleSeconds = std::max(1, std::atoi(argv[++i]));
        } else {
            Usage();
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }

    // The shell's command queue has a fixed key: a private IPC namespace
    // keeps these runs apart from any other shell on the machine.
    g_privateIpc = unshare(CLONE_NEWIPC) == 0;
    if (!g_privateIpc)
        std::fprintf(stderr,
                     "bench_startup: no private IPC namespace (%s): the shells share queue 90931 with any "
                     "other and are ended by signals\n",
                     std::strerror(errno));

    CWorkFolder folder;
    if (!folder.Ok()) return 1;
    const std::vector<std::string> shellArgs = {"--system", "dummy"};

    // One untimed start of each fills the page cache.
    if (TimeFirstFrame(folder, STARTUP_MINIMAL, {}).frameMs < 0 ||
        TimeFirstFrame(folder, STARTUP_TAMBORO, shellArgs).frameMs < 0) {
        std::fprintf(stderr, "bench_startup: no first frame; output:\n%s", ReadFile(folder.Path("out.log")).c_str());
        return 1;
    }
    std::vector<double> minimal, shell, help;
    std::vector<SStart> shellRuns;
    for (int i = 0; i < runs; ++i) {
        const SStart m = TimeFirstFrame(folder, STARTUP_MINIMAL, {});
        const SStart s = TimeFirstFrame(folder, STARTUP_TAMBORO, shellArgs);
        if (m.frameMs < 0 || s.frameMs < 0) {
            std::fprintf(stderr, "bench_startup: start %d showed no frame\n", i + 1);
            return 1;
        }
        help.push_back(TimeToExit(folder, STARTUP_TAMBORO, {"--help"}));
        minimal.push_back(m.frameMs);
        shell.push_back(s.frameMs);
        shellRuns.push_back(s);
    }
    const SStats m = Summarise(minimal);
    const SStats s = Summarise(shell);
    const double ratio = s.median / m.median;
    std::printf("exec to first flipped frame, DirectFB dummy system, 1024x600, %d starts each (ms)\n", runs);
    std::printf("  %-28s %8s %8s %8s\n", "", "median", "min", "max");
    std::printf("  %-28s %8.1f %8.1f %8.1f\n", "minimal DirectFB program", m.median, m.min, m.max);
    std::printf("  %-28s %8.1f %8.1f %8.1f\n", "tamboro recovery screen", s.median, s.min, s.max);
    std::printf("  ratio %.2f (goal at most %.1f): %s\n", ratio, kRatioGoal, ratio <= kRatioGoal ? "met" : "missed");
    std::printf("  tamboro, median ms from exec:\n");
    std::printf("    %-26s %8.1f\n", "--help ended", Summarise(help).median);
    PrintScriptTimes(shellRuns);
    std::printf("    %-26s %8.1f\n", "first frame", s.median);

    std::printf("idle CPU while the confirmation box waits\n");
    double fine = -1;
    long shellKb = -1;
    const double idle = MeasureIdle(folder, idleSeconds, &fine, &shellKb);
    if (idle < 0) {
        std::fprintf(stderr, "bench_startup: the confirmation box did not come up; output:\n%s",
                     ReadFile(folder.Path("out.log")).c_str());
        return 1;
    }
    std::printf("  utime+stime: %.2f %% of one core over %d s (goal under %.0f %%): %s\n", idle, idleSeconds,
                kIdleGoalPercent, idle < kIdleGoalPercent ? "met" : "missed");
    if (fine >= 0) std::printf("  schedstat:   %.3f %% of one core\n", fine);

    const long minimalKb = MinimalResidentKb(folder);
    if (minimalKb <= 0 || shellKb <= 0) {
        std::fprintf(stderr, "bench_startup: no resident memory read; output:\n%s",
                     ReadFile(folder.Path("out.log")).c_str());
        return 1;
    }
    const double resident = (double)shellKb / (double)minimalKb;
    std::printf("resident memory %.1f s after the first frame (VmRSS, kB)\n", kSettleMs / 1000.0);
    std::printf("  %-28s %8ld\n", "minimal DirectFB program", minimalKb);
    std::printf("  %-28s %8ld\n", "tamboro, box waiting", shellKb);
    std::printf("  ratio %.2f (goal at most %.1f): %s\n", resident, kResidentGoal,
                resident <= kResidentGoal ? "met" : "missed");
    return 0;
}
