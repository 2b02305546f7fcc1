#include "main_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

constexpr int kPollMs = 50;
constexpr int kGraceMs = 2000;

}  // namespace

pid_t COBCommandRunner::Spawn(const char* command, int stdoutFd) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_bStop) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        if (stdoutFd >= 0) {
            dup2(stdoutFd, STDOUT_FILENO);
            close(stdoutFd);
        }
        signal(SIGPIPE, SIG_DFL);
        execl("/bin/sh", "sh", "-c", command, (char*)nullptr);
        _exit(127);
    }
    if (pid > 0) {
        setpgid(pid, pid);  // also from here, so Stop never misses the group
        m_child = pid;
    }
    return pid;
}

int COBCommandRunner::Wait(pid_t pid) {
    int status = 0;
    auto stoppedAt = std::chrono::steady_clock::time_point();
    bool terminated = false, killed = false;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) {
            status = -1;
            break;
        }
        if (m_bStop) {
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
        std::this_thread::sleep_for(std::chrono::milliseconds(r == 0 && !m_bStop ? 20 : 10));
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_child == pid) m_child = -1;
    }
    if (m_bStop || status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

int COBCommandRunner::Run(const char* command) {
    pid_t pid = Spawn(command, -1);
    if (pid < 0) return -1;
    return Wait(pid);
}

int COBCommandRunner::ReadFirstLine(const char* command, char* buffer, size_t size) {
    if (!buffer || size == 0) return -1;
    buffer[0] = 0;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    // The child's end loses O_CLOEXEC through dup2.
    pid_t pid = Spawn(command, fds[1]);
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
    int status = Wait(pid);
    if (m_bStop) return -1;
    (void)status;
    return (int)n;
}

void COBCommandRunner::Stop() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bStop = true;
    if (m_child > 0) kill(-m_child, SIGTERM);
}
