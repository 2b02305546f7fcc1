/*
 * Starts the shell program, and if wanted an X server, as child processes of the test and collects
 * what they leave behind. A run gets its own temporary folder; settings gathered before Start are
 * applied in the forked child, and the output and the scripts' log are read back from files in
 * that folder. Running reaps the child and keeps its exit data for Wait and the accessors. Both
 * classes hold a pid above 0 only while a child is still to be reaped, and their destructors end
 * it.
 */
#include "shell_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "queue_client.h"

#ifndef TAMBORO_PROGRAM
#error "TAMBORO_PROGRAM names the program under test"
#endif

namespace shell_test {

namespace {

int RunQuiet(const std::string& command) {
    int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& text) {
    std::string out = "'";
    // A single quote cannot stand inside single quotes, so it closes the string, adds an escaped
    // quote and opens the string again: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Asked before the clock is looked at, so a timeout of 0 still polls once; Wait(0) relies
        // on that.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& text, bool executable) {
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the mode changes or a script is run.
    std::ofstream(path) << text;
    if (executable) chmod(path.c_str(), 0755);
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// ---- Xvfb ------------------------------------------------------------------

CXvfb::CXvfb() {
    char log[] = "/tmp/tamboro-xvfb-XXXXXX";
    int logFd = mkstemp(log);
    if (logFd < 0) return;
    close(logFd);
    m_log = log;
    int fds[2];
    if (pipe(fds) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
        close(fds[0]);
        int logOut = open(m_log.c_str(), O_WRONLY | O_TRUNC);
        dup2(logOut, STDOUT_FILENO);
        dup2(logOut, STDERR_FILENO);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x600x24", "-nolisten", "tcp",
               "-noreset", (char*)nullptr);
        _exit(127);
    }
    // If the parent kept its write end, the read below would never see the end of the pipe when
    // Xvfb fails to start.
    close(fds[1]);
    // The server writes the number and its line end apart, and ends when
    // the second write finds the pipe closed: read up to the line end.
    std::string number;
    char c = 0;
    while (m_pid > 0 && c != '\n') {
        ssize_t n = read(fds[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        number += c;
    }
    close(fds[0]);
    // Only a number with its line end counts; otherwise m_display stays -1 and Ok() is false.
    if (!number.empty() && number.back() == '\n') m_display = atoi(number.c_str());
}

CXvfb::~CXvfb() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    if (!m_log.empty()) unlink(m_log.c_str());
}

std::string CXvfb::Log() const { return ReadFile(m_log); }

// Gives the raw wait status, so an exit code of 1 reads as 256, and gives it once: after reaping,
// m_pid is -1 and later calls return 0. That also keeps the destructor from signalling a pid that
// may belong to another process by then.
int CXvfb::Gone() {
    int status = 0;
    if (m_pid <= 0) return 0;
    if (waitpid(m_pid, &status, WNOHANG) != m_pid) return -1;
    m_pid = -1;
    return status;
}

// The keys go into the command unquoted, so names separated by spaces reach xdotool as separate
// keys.
bool CXvfb::Key(const std::string& keys) {
    return RunQuiet("DISPLAY=" + Display() + " xdotool key " + keys + " >/dev/null 2>&1") == 0;
}

double CXvfb::Mean(int x, int y, int w, int h) {
    char geometry[64];
    snprintf(geometry, sizeof geometry, "%dx%d+%d+%d", w, h, x, y);
    std::string command = "import -display " + Display() + " -window root -crop " + geometry +
                          " +repage -format '%[fx:mean]' info: 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    double mean = -1;
    if (fscanf(p, "%lf", &mean) != 1) mean = -1;
    pclose(p);
    return mean;
}

bool CXvfb::Screenshot(const std::string& path) {
    return RunQuiet("import -display " + Display() + " -window root " + Quote(path) + " 2>/dev/null") == 0;
}

SScreen ReadPpm(const std::string& path) {
    SScreen screen;
    const std::string bytes = ReadFile(path);
    int maxValue = 0, consumed = 0;
    // The %n stores the length of the header and is not counted in the result, hence 3.
    if (sscanf(bytes.c_str(), "P6 %d %d %d%n", &screen.width, &screen.height, &maxValue, &consumed) != 3)
        return screen;
    // One whitespace byte follows the maximum value, and consumed stops just before it.
    const std::string samples = bytes.substr((size_t)consumed + 1);
    if (maxValue == 255) {
        screen.rgb = samples;
    } else if (maxValue == 65535) {
        for (size_t i = 0; i + 1 < samples.size(); i += 2) screen.rgb += samples[i];  // the high byte
    }
    return screen;
}

// ---- Shell runs ------------------------------------------------------------

CShellRun::CShellRun() : CShellRun(TAMBORO_PROGRAM, TAMBORO_SAMPLE) {}

CShellRun::CShellRun(const std::string& program, const std::string& workingFolder) : m_program(program) {
    char folder[] = "/tmp/tamboro-run-XXXXXX";
    if (!mkdtemp(folder)) return;
    m_folder = folder;
    // The "/." copies what is inside the working folder, hidden files included, and not the folder
    // itself.
    RunQuiet("cp -r " + Quote(workingFolder + "/.") + " " + Quote(m_folder) + " && cp " +
             Quote(TAMBORO_NETLIB) + " " + Quote(m_folder) + "/ && mkdir " + Quote(m_folder + "/home"));
    SetEnv("HOME", m_folder + "/home");
    SetEnv("OB_NETLIB_LOG", m_folder + "/net.log");
    SetEnv("TAMBORO_SCRIPT_LOG", m_folder + "/scripts.log");
    SetEnv("TAMBORO_RECOVERY_TIME", "0");
}

CShellRun::~CShellRun() {
    // Wait(0) kills a program that is still running before its folder is removed.
    if (m_pid > 0) Wait(0);
    if (!m_folder.empty() && !getenv("TAMBORO_KEEP_RUNS")) RunQuiet("rm -rf " + Quote(m_folder));
}

void CShellRun::SetEnv(const std::string& name, const std::string& value) {
    // An earlier value is dropped first, so each name has one entry and a test can replace the
    // constructor's defaults.
    m_env.erase(std::remove_if(m_env.begin(), m_env.end(), [&](const auto& e) { return e.first == name; }),
                m_env.end());
    m_env.emplace_back(name, value);
}

void CShellRun::SetScript(const std::string& name, const std::string& body) {
    WriteFile(Path("Scripts/" + name), "#!/bin/sh\n" + body, true);
}

// True means only that the fork worked. A failed chdir, setrlimit or execv shows later, as exit
// code 127 from Wait.
bool CShellRun::Start(const std::vector<std::string>& args, const std::string& display) {
    m_pid = fork();
    if (m_pid == 0) {
        if (chdir(m_folder.c_str()) != 0) _exit(127);
        for (const auto& e : m_env) setenv(e.first.c_str(), e.second.c_str(), 1);
        if (!display.empty()) {
            setenv("DISPLAY", display.c_str(), 1);
            setenv("allow_rgb10_configs", "false", 1);
        }
        // DirectFB's own messages go to out.log, which failing tests print.
        setenv("DFBARGS", "disable-module=gl", 1);
        // Comes after every setenv, so UnsetEnv wins over SetEnv, the display and DFBARGS.
        for (const std::string& name : m_unset) unsetenv(name.c_str());
        if (m_fileSizeLimit >= 0) {
            // An ignored signal stays ignored across execv; at its default, SIGXFSZ would end the
            // program at the limit instead of letting the write fail. The limit holds for out.log
            // too.
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit;
            limit.rlim_cur = limit.rlim_max = (rlim_t)m_fileSizeLimit;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
        }
        int out = open("out.log", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(m_program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(m_program.c_str(), argv.data());
        _exit(127);
    }
    return m_pid > 0;
}

// The result is stored when the child is reaped, because it cannot be asked for a second time. An
// exit with 3 gives m_exit 3 and m_signal 0; an end by SIGKILL gives m_exit -1 and m_signal 9.
bool CShellRun::Running() {
    if (m_pid <= 0) return false;
    int status = 0;
    struct rusage usage = {};
    pid_t r = wait4(m_pid, &status, WNOHANG, &usage);
    if (r == 0) return true;
    if (r == m_pid) m_peakRssKb = usage.ru_maxrss;
    m_exit = r == m_pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m_signal = r == m_pid && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    m_pid = -1;
    return false;
}

// May be called again after the end: Running is false at once and the stored code comes back. A
// run that a signal ended gives -1 as well; EndSignal tells which signal.
int CShellRun::Wait(int timeoutMs) {
    if (WaitFor([&] { return !Running(); }, timeoutMs)) return m_exit;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    return -1;
}

std::vector<std::string> CShellRun::Scripts() const {
    std::vector<std::string> lines = ReadLines(Path("scripts.log"));
    auto post = std::find(lines.begin(), lines.end(), "Fastboot.PostStartup");
    auto check = std::find(lines.begin(), post, "CheckOrblDataReady");
    auto terminate = std::find(lines.begin(), post, "Terminate");
    // Startup, CheckOrblDataReady, StartRecover, PostStartup becomes Startup, PostStartup,
    // CheckOrblDataReady, StartRecover; the rest keeps its order. If "Terminate" came before it,
    // the list stays as logged, so a comparison still shows the wrong order.
    if (post != lines.end() && check != post && terminate == post) std::rotate(check, post, post + 1);
    return lines;
}

bool CShellRun::ScriptRan(const std::string& name) const {
    std::vector<std::string> lines = Scripts();
    return std::find(lines.begin(), lines.end(), name) != lines.end();
}

// A failed ASSERT returns from this function only, so a caller that goes on has to check for it.
// The timeout applies to the wait for the server and again to the key presses.
void RunToShutDown(CShellRun& run, const std::vector<std::string>& extra, int timeoutMs) {
    std::vector<std::string> args = {"--system", "dummy"};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(run.Start(args));
    CQueueClient client;
    ASSERT_GE(client.WaitForServer(timeoutMs), 0) << run.Output();
    // A key that arrives while no box is up yet means nothing: press again
    // until the shell has gone.
    const char press[] = {13, 0};
    bool ended = WaitFor(
        [&] {
            // A failed post ends the loop only when the program is gone too; otherwise it is tried
            // again. After a successful post the program gets up to 500 ms to end before the next
            // press.
            if (!client.PostInput(press, sizeof press)) return !run.Running();
            return WaitFor([&] { return !run.Running(); }, 500);
        },
        timeoutMs);
    ASSERT_TRUE(ended) << run.Output();
    EXPECT_EQ(run.Wait(0), 0) << run.Output();
    std::vector<std::string> expected = {"Fastboot.Startup", "Fastboot.PostStartup", "CheckOrblDataReady",
                                         "StartRecover", "StartRecover.end", "Terminate"};
    std::vector<std::string> scripts = run.Scripts();
    // However often this script was logged, it does not count in the comparison of the order.
    scripts.erase(std::remove(scripts.begin(), scripts.end(), "RecoveryUpdate"), scripts.end());
    EXPECT_EQ(scripts, expected) << run.Output();
}

}  // namespace shell_test
