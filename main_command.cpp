#include "main_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPollMs = 50;
constexpr int kGraceMs = 2000;

// The words of "sh FILE [ARG...]" when none of them is anything but a plain
// word to the shell (no quoting, expansion, redirection or separator): the
// shell in front would only start that same sh, found on the PATH. Empty
// for any other command.
std::vector<std::string> PlainShWords(const char* command) {
    std::vector<std::string> words;
    std::string word;
    for (const char* c = command;; ++c) {
        if (*c == ' ' || !*c) {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (!*c) break;
            continue;
        }
        if (!std::isalnum((unsigned char)*c) && !std::strchr("._/+,:@%-", *c)) return {};
        word += *c;
    }
    if (words.size() < 2 || words[0] != "sh") return {};
    return words;
}

}  // namespace

struct COBCommandRunner::SSteps {
    static pid_t Spawn(COBCommandRunner& runner, const char* command, int stdoutFd);
    // Waits for the child, ending it when Stop is called meanwhile.
    static int Wait(COBCommandRunner& runner, pid_t pid);
};

// Spawned, not forked: a fork would mark every page of the shell
// copy-on-write while the command runs, and each first write to the screen's
// buffers (the render thread draws meanwhile) would then fault and copy.
pid_t COBCommandRunner::SSteps::Spawn(COBCommandRunner& runner, const char* command, int stdoutFd) {
    std::lock_guard<std::mutex> lock(runner.m_lock);
    if (runner.m_bStop) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The child's copy of the pipe end loses O_CLOEXEC through the dup2.
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    // Its own process group, so Stop reaches whatever the command starts.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const std::vector<std::string> words = PlainShWords(command);
    if (!words.empty()) {
        std::vector<char*> argv;
        for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        if (posix_spawnp(&pid, "sh", &actions, &attributes, argv.data(), environ) != 0) pid = -1;
    }
    // Any other command, or one whose sh did not start (the shell says why).
    char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(command), nullptr};
    if (pid < 0 && posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (pid > 0) runner.m_child = pid;
    return pid;
}

// The child's pidfd becomes readable when it ends, so the wait returns at
// once then instead of at the next poll; the timeout still lets it notice
// Stop. Without pidfds it sleeps between polls.
int COBCommandRunner::SSteps::Wait(COBCommandRunner& runner, pid_t pid) {
    int status = 0;
    auto stoppedAt = std::chrono::steady_clock::time_point();
    bool terminated = false, killed = false;
    const int ended = (int)syscall(SYS_pidfd_open, pid, 0);
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) {
            status = -1;
            break;
        }
        if (runner.m_bStop) {
            auto now = std::chrono::steady_clock::now();
            if (!terminated) {
                kill(-pid, SIGTERM);
                terminated = true;
                stoppedAt = now;
            } else if (!killed && now - stoppedAt > std::chrono::milliseconds(kGraceMs)) {
                kill(-pid, SIGKILL);
                killed = true;
            }
        }
        const int pauseMs = r == 0 && !runner.m_bStop ? 20 : 10;
        if (ended >= 0) {
            struct pollfd p = {ended, POLLIN, 0};
            poll(&p, 1, pauseMs);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
    }
    if (ended >= 0) close(ended);
    {
        std::lock_guard<std::mutex> lock(runner.m_lock);
        if (runner.m_child == pid) runner.m_child = 0;
    }
    if (runner.m_bStop || status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

int COBCommandRunner::Run(const char* command) {
    pid_t pid = SSteps::Spawn(*this, command, -1);
    if (pid < 0) return -1;
    return SSteps::Wait(*this, pid);
}

int COBCommandRunner::ReadFirstLine(const char* command, char* buffer, size_t size) {
    if (!buffer || size == 0) return -1;
    buffer[0] = 0;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    // The child's end loses O_CLOEXEC through dup2.
    pid_t pid = SSteps::Spawn(*this, command, fds[1]);
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    size_t n = 0;
    while (n + 1 < size && !m_bStop) {
        struct pollfd p = {fds[0], POLLIN, 0};
        int ready = poll(&p, 1, kPollMs);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char c;
        ssize_t got = read(fds[0], &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        buffer[n++] = c;
        if (c == '\n') break;
    }
    buffer[n] = 0;
    close(fds[0]);
    int status = SSteps::Wait(*this, pid);
    if (m_bStop) return -1;
    (void)status;
    return (int)n;
}

void COBCommandRunner::Stop() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bStop = true;
    if (m_child > 0) kill(-(pid_t)m_child, SIGTERM);
}
