// bench_windows_startup.exe RUN_FOLDER PEER [--runs N] [--idle-seconds S]
//
// Start-up: from just before CreateProcess to the first frame shown in the
// window, which both programs stamp into OB_FIRST_FRAME_FILE (the
// performance counter's count), for Setuvo.exe of RUN_FOLDER against PEER, a
// minimal GDI+ program that opens the same full-screen window and shows one
// frame. The two are started in turn, N times each, in this wine; median and
// minimum of each and the ratios of the medians and of the minima (goal: at
// most 2). Setuvo is ended once it has shown its frame. Beside it:
// Setuvo.exe --help from exec to exit, and when each line of
// RUN_FOLDER\Scripts\scripts.log (the scripts the program runs log there)
// was first seen.
//
// Idle: the CPU time of Setuvo's process over S seconds while its
// confirmation box waits, as a share of one core (goal: under 2 %), and the
// time of each of its threads.
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double kRatioGoal = 2.0;
constexpr double kIdleGoalPercent = 2.0;
constexpr DWORD kFrameTimeoutMs = 60000;
// After PostStartup has run, the screen fades in and opens its box.
constexpr DWORD kBoxSettleMs = 3000;
const char kScriptsLog[] = "Scripts\\scripts.log";
const char kPostStartupLine[] = "sh ./Scripts/PostStartup.sh";

LONGLONG Now() {
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return count.QuadPart;
}

double Milliseconds(LONGLONG ticks) {
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    return (double)ticks * 1000.0 / (double)frequency;
}

std::string ReadFile(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// Whole lines only (a line being written is not one yet), without CR LF.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    const std::string text = ReadFile(path);
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The stamp may be read between its creation and its write: only a number
// with its line end counts.
bool ReadStamp(const std::string& path, LONGLONG* count) {
    const std::vector<std::string> lines = ReadLines(path);
    if (lines.empty() || lines[0].empty()) return false;
    *count = std::atoll(lines[0].c_str());
    return *count > 0;
}

struct SLineSeen {
    std::string line;
    double ms;
};

struct SStart {
    double frameMs = -1;  // -1: no frame
    std::vector<SLineSeen> lines;
};

class CProgram {
public:
    // Starts `exe` with `args` in `folder`, the stamp file named in its
    // environment (inherited from ours).
    CProgram(const std::string& exe, const std::string& args, const std::string& folder, bool quiet = false) {
        std::string command = "\"" + exe + "\"" + (args.empty() ? "" : " " + args);
        std::vector<char> line(command.begin(), command.end());
        line.push_back(0);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        // A quiet program writes into the null device, not our console.
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        HANDLE null = quiet ? CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                          OPEN_EXISTING, 0, nullptr)
                            : INVALID_HANDLE_VALUE;
        if (null != INVALID_HANDLE_VALUE) {
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
            startup.hStdOutput = null;
            startup.hStdError = null;
        }
        if (CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, null != INVALID_HANDLE_VALUE, 0, nullptr,
                           folder.c_str(), &startup, &m_info)) {
            CloseHandle(m_info.hThread);
        } else {
            m_info.hProcess = nullptr;
        }
        if (null != INVALID_HANDLE_VALUE) CloseHandle(null);
    }
    ~CProgram() {
        if (!m_info.hProcess) return;
        if (Running()) TerminateProcess(m_info.hProcess, 1);
        WaitForSingleObject(m_info.hProcess, INFINITE);
        CloseHandle(m_info.hProcess);
    }
    CProgram(const CProgram&) = delete;
    CProgram& operator=(const CProgram&) = delete;

    bool Started() const { return m_info.hProcess != nullptr; }
    bool Running() const { return m_info.hProcess && WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT; }
    void Wait() const { WaitForSingleObject(m_info.hProcess, INFINITE); }
    DWORD Id() const { return m_info.dwProcessId; }

private:
    PROCESS_INFORMATION m_info = {};
};

struct SBench {
    std::string folder;  // the run folder, with a trailing backslash
    std::string setuvo;
    std::string peer;
    std::string stamp;
    std::string scriptsLog;
};

// Polls every 10 ms for the stamp of a started program, noting when each
// line of the scripts' log appears. The stamp holds its own time, so the
// poll's rate does not change the figure; polled every millisecond, the two
// file reads a round were work for the wine server that the measured program
// waited for on the same two cores.
SStart WaitForFrame(const SBench& bench, CProgram& program, LONGLONG start) {
    SStart seen;
    LONGLONG count = 0;
    const DWORD begun = GetTickCount();
    while (GetTickCount() - begun < kFrameTimeoutMs) {
        const std::vector<std::string> lines = ReadLines(bench.scriptsLog);
        for (size_t i = seen.lines.size(); i < lines.size(); ++i)
            seen.lines.push_back({lines[i], Milliseconds(Now() - start)});
        if (ReadStamp(bench.stamp, &count)) {
            seen.frameMs = Milliseconds(count - start);
            return seen;
        }
        if (!program.Running()) return seen;
        Sleep(10);
    }
    return seen;
}

void ClearRunFiles(const SBench& bench) {
    DeleteFileA(bench.stamp.c_str());
    DeleteFileA(bench.scriptsLog.c_str());
}

SStart TimeFirstFrame(const SBench& bench, const std::string& exe) {
    ClearRunFiles(bench);
    const LONGLONG start = Now();
    CProgram program(exe, "", bench.folder);
    if (!program.Started()) return SStart();
    SStart seen = WaitForFrame(bench, program, start);
    // The peer ends by itself; Setuvo is ended here.
    if (exe == bench.peer) program.Wait();
    return seen;
}

double TimeToExit(const SBench& bench, const std::string& exe, const std::string& args) {
    const LONGLONG start = Now();
    CProgram program(exe, args, bench.folder, true);
    if (!program.Started()) return -1;
    program.Wait();
    return Milliseconds(Now() - start);
}

struct SStats {
    double median = 0, min = 0;
};

SStats Summarise(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    SStats s;
    if (values.empty()) return s;
    const size_t n = values.size();
    s.min = values.front();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return s;
}

LONGLONG FileTimeValue(const FILETIME& t) { return ((LONGLONG)t.dwHighDateTime << 32) | t.dwLowDateTime; }

// User and kernel time of each thread of the process (100-ns units, counted
// in the system's clock ticks). Wine gives no process times for another
// process, but the times of each of its threads.
std::map<DWORD, LONGLONG> ThreadCpu(DWORD processId) {
    std::map<DWORD, LONGLONG> times;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return times;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != processId) continue;
        HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID);
        if (!thread) continue;
        FILETIME created, exited, kernel, user;
        if (GetThreadTimes(thread, &created, &exited, &kernel, &user))
            times[entry.th32ThreadID] = FileTimeValue(kernel) + FileTimeValue(user);
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
    return times;
}

bool Logged(const SBench& bench, const char* line) {
    const std::vector<std::string> lines = ReadLines(bench.scriptsLog);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Starts Setuvo, waits until its confirmation box is up and measures its CPU
// use over `seconds`: the percentage of one core, or -1.
double MeasureIdle(const SBench& bench, int seconds) {
    ClearRunFiles(bench);
    CProgram program(bench.setuvo, "", bench.folder);
    if (!program.Started() || WaitForFrame(bench, program, Now()).frameMs < 0) return -1;
    const DWORD begun = GetTickCount();
    while (!Logged(bench, kPostStartupLine) && GetTickCount() - begun < kFrameTimeoutMs) Sleep(10);
    if (!Logged(bench, kPostStartupLine)) return -1;
    Sleep(kBoxSettleMs);
    if (!program.Running()) return -1;

    const std::map<DWORD, LONGLONG> before = ThreadCpu(program.Id());
    const LONGLONG t0 = Now();
    Sleep((DWORD)seconds * 1000);
    const std::map<DWORD, LONGLONG> after = ThreadCpu(program.Id());
    const double wallMs = Milliseconds(Now() - t0);
    if (before.empty() || after.empty() || !program.Running()) return -1;

    // A thread that began meanwhile counts whole; one that ended is lost.
    std::printf("  CPU time of each thread over %.1f s (ms):\n", wallMs / 1000);
    LONGLONG used = 0;
    for (const auto& thread : after) {
        const auto was = before.find(thread.first);
        const LONGLONG own = thread.second - (was == before.end() ? 0 : was->second);
        std::printf("    thread %-6lu %8.1f\n", (unsigned long)thread.first, (double)own / 1e4);
        used += own;
    }
    return (double)used / 1e4 / wallMs * 100.0;
}

// Median time from exec at which each line of the scripts' log was seen.
void PrintLineTimes(const std::vector<SStart>& runs) {
    std::vector<std::pair<double, std::string>> medians;
    for (const SLineSeen& first : runs.front().lines) {
        std::vector<double> times;
        for (const SStart& run : runs)
            for (const SLineSeen& seen : run.lines)
                if (seen.line == first.line) times.push_back(seen.ms);
        medians.emplace_back(Summarise(times).median, first.line);
    }
    std::sort(medians.begin(), medians.end());
    for (const auto& m : medians) std::printf("    %-36s %8.1f\n", (m.second + " logged").c_str(), m.first);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: bench_windows_startup.exe RUN_FOLDER PEER [--runs N] [--idle-seconds S]\n"
                 "  RUN_FOLDER        the folder Setuvo.exe runs in\n"
                 "  PEER              the minimal GDI+ program\n"
                 "  --runs N          starts of each program (default 9)\n"
                 "  --idle-seconds S  length of the idle measurement (default 10)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    int runs = 9, idleSeconds = 10;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--idle-seconds") == 0 && i + 1 < argc)
            idleSeconds = std::max(1, std::atoi(argv[++i]));
        else
            return Usage();
    }
    SBench bench;
    bench.folder = argv[1];
    if (bench.folder.empty() || bench.folder.back() != '\\') bench.folder += '\\';
    bench.setuvo = bench.folder + "Setuvo.exe";
    bench.peer = argv[2];
    bench.scriptsLog = bench.folder + kScriptsLog;
    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    bench.stamp = std::string(temp) + "bench-first-frame-" + std::to_string(GetCurrentProcessId());
    SetEnvironmentVariableA("OB_FIRST_FRAME_FILE", bench.stamp.c_str());

    // One untimed start of each fills the caches.
    if (TimeFirstFrame(bench, bench.peer).frameMs < 0 || TimeFirstFrame(bench, bench.setuvo).frameMs < 0) {
        std::fprintf(stderr, "bench_windows_startup: no first frame (is %s there?)\n", bench.setuvo.c_str());
        return 1;
    }
    std::vector<double> peer, setuvo, help;
    std::vector<SStart> setuvoRuns;
    for (int i = 0; i < runs; ++i) {
        const SStart p = TimeFirstFrame(bench, bench.peer);
        const SStart s = TimeFirstFrame(bench, bench.setuvo);
        if (p.frameMs < 0 || s.frameMs < 0) {
            std::fprintf(stderr, "bench_windows_startup: start %d showed no frame\n", i + 1);
            return 1;
        }
        help.push_back(TimeToExit(bench, bench.setuvo, "--help"));
        peer.push_back(p.frameMs);
        setuvo.push_back(s.frameMs);
        setuvoRuns.push_back(s);
    }
    DeleteFileA(bench.stamp.c_str());
    const SStats p = Summarise(peer);
    const SStats s = Summarise(setuvo);
    const double ratio = s.median / p.median;
    std::printf("exec to first presented frame under wine, %d alternated starts each (ms)\n", runs);
    std::printf("  %-28s %8s %8s\n", "", "median", "min");
    std::printf("  %-28s %8.1f %8.1f\n", "minimal GDI+ program", p.median, p.min);
    std::printf("  %-28s %8.1f %8.1f\n", "Setuvo installer screen", s.median, s.min);
    std::printf("  ratio %8.2f %8.2f (goal at most %.0f): %s\n", ratio, s.min / p.min, kRatioGoal,
                ratio <= kRatioGoal ? "met" : "missed");
    std::printf("  Setuvo, median ms from exec:\n");
    std::printf("    %-36s %8.1f\n", "--help ended", Summarise(help).median);
    PrintLineTimes(setuvoRuns);
    std::printf("    %-36s %8.1f\n", "first frame", s.median);

    std::printf("idle CPU while the confirmation box waits\n");
    const double idle = MeasureIdle(bench, idleSeconds);
    if (idle < 0) {
        std::fprintf(stderr, "bench_windows_startup: the confirmation box did not come up\n");
        return 1;
    }
    std::printf("  %.2f %% of one core over %d s (goal under %.0f %%): %s\n", idle, idleSeconds, kIdleGoalPercent,
                idle < kIdleGoalPercent ? "met" : "missed");
    return 0;
}
