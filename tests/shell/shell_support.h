// Running the real tamboro in a private copy of the sample working folder,
// optionally on a private Xvfb, and looking at what it did.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace shell_test {

// Polls `done` every 50 ms until it holds or `timeoutMs` passed.
bool WaitFor(const std::function<bool()>& done, int timeoutMs);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text, bool executable = false);
// The lines of a file without their line ends.
std::vector<std::string> ReadLines(const std::string& path);

// A screen read back as RGB bytes.
struct SScreen {
    int width = 0, height = 0;
    std::string rgb;
    bool Ok() const { return width > 0 && rgb.size() == (size_t)width * height * 3; }
    const unsigned char* At(int x, int y) const {
        return reinterpret_cast<const unsigned char*>(rgb.data()) + ((size_t)y * width + x) * 3;
    }
};

// A binary PPM of 8 or 16 bits a sample (import writes 16), kept as 8.
SScreen ReadPpm(const std::string& path);

// A private X server on a free display, 1024 x 600.
class CXvfb {
public:
    CXvfb();
    ~CXvfb();
    bool Ok() const { return m_display >= 0; }
    // The exit status while the server has gone, or -1 while it runs.
    int Gone();
    // What the server printed.
    std::string Log() const;
    std::string Display() const { return ":" + std::to_string(m_display); }
    // xdotool key <keys> on this display.
    bool Key(const std::string& keys);
    // Mean brightness (0 to 1) of a screen rectangle; -1 on failure.
    double Mean(int x, int y, int w, int h);
    bool Screenshot(const std::string& path);

private:
    pid_t m_pid = -1;
    int m_display = -1;
    std::string m_log;
};

// One run of the shell in a fresh copy of sample/ with the test network
// library, a private HOME and the scripts' log.
class CShellRun {
public:
    CShellRun();
    // Another tamboro program in a copy of another working folder.
    CShellRun(const std::string& program, const std::string& workingFolder);
    ~CShellRun();

    const std::string& Folder() const { return m_folder; }
    std::string Path(const std::string& name) const { return m_folder + "/" + name; }
    void SetEnv(const std::string& name, const std::string& value);
    // Leaves the variable out of the run's environment, also the DirectFB
    // settings that Start puts in by default.
    void UnsetEnv(const std::string& name) { m_unset.push_back(name); }
    // Replaces a script of Scripts/ by `body` (a shell script).
    void SetScript(const std::string& name, const std::string& body);
    // Files of the run cannot grow past `bytes`: a write beyond fails as on a
    // full disk (SIGXFSZ is ignored).
    void SetFileSizeLimit(long bytes) { m_fileSizeLimit = bytes; }

    bool Start(const std::vector<std::string>& args, const std::string& display = "");
    // The exit code, or -1 when it did not end in time (it is killed then).
    int Wait(int timeoutMs);
    bool Running();
    // Sends a signal to the running program; the signal that ended it, or 0.
    bool Signal(int signal) const { return m_pid > 0 && kill(m_pid, signal) == 0; }
    int EndSignal() const { return m_signal; }
    // The lines the sample scripts logged, and the network library's calls.
    // The main thread runs "Fastboot.PostStartup" while the recovery task may
    // already run its scripts on the scheduler's worker: when those came
    // first (before "Terminate"), it is given back in start-up order, before
    // "CheckOrblDataReady".
    std::vector<std::string> Scripts() const;
    std::vector<std::string> NetworkCalls() const { return ReadLines(Path("net.log")); }
    bool ScriptRan(const std::string& name) const;
    std::string Output() const { return ReadFile(Path("out.log")); }
    // The largest resident set of the ended run in KiB; 0 before it ended.
    long PeakRssKb() const { return m_peakRssKb; }

private:
    std::string m_program;
    std::string m_folder;
    std::vector<std::pair<std::string, std::string>> m_env;
    std::vector<std::string> m_unset;
    long m_fileSizeLimit = -1;
    pid_t m_pid = -1;
    int m_exit = -1;
    long m_peakRssKb = 0;
    int m_signal = 0;
};

// Starts the shell on the dummy system and answers every box it shows with
// Return through the queue: the confirmation, then the Done box of the
// recovery that follows, after which the shell shuts down by itself with 0
// having run the sample scripts in order.
void RunToShutDown(CShellRun& run, const std::vector<std::string>& extra, int timeoutMs);

}  // namespace shell_test
