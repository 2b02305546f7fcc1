// The clipboard program through a pipe to a child process.
#include "Tavlet/tavlet_clipboard.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

extern char** environ;

namespace {

// Starts the program with "--clipboard <mode>"; the child's standard input
// (copy) or output (paste) is the other end of the returned pipe end.
bool Start(const char* mode, bool childReads, pid_t* pid, int* fd) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    const int childEnd = childReads ? ends[0] : ends[1];
    const int ownEnd = childReads ? ends[1] : ends[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childEnd, childReads ? STDIN_FILENO : STDOUT_FILENO);
    char program[] = "tamboro_commander";
    char option[] = "--clipboard";
    std::string modeArg(mode);
    char* argv[] = {program, option, &modeArg[0], nullptr};
    const int rc = posix_spawnp(pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(childEnd);
    if (rc != 0) {
        close(ownEnd);
        return false;
    }
    *fd = ownEnd;
    return true;
}

void Reap(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

bool TavletClipboardCopy(const std::string& text) {
    pid_t pid = 0;
    int fd = -1;
    if (!Start("in", true, &pid, &fd)) return false;
    // A program that leaves without reading must not end this process with
    // SIGPIPE: the signal is held back on this thread while writing and a
    // pending one is taken away afterwards.
    sigset_t pipeSet, oldSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
    bool broken = false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            broken = errno == EPIPE;
            break;
        }
        done += (size_t)n;
    }
    close(fd);
    if (broken) {
        const timespec zero{0, 0};
        sigtimedwait(&pipeSet, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
    Reap(pid);
    return true;
}

bool TavletClipboardPaste(std::string* text) {
    pid_t pid = 0;
    int fd = -1;
    if (!Start("out", false, &pid, &fd)) return false;
    char buffer[512];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text->append(buffer, (size_t)n);
    }
    close(fd);
    Reap(pid);
    return true;
}
