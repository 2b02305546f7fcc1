// Shell commands that the shell can stop: each runs through /bin/sh in its
// own process group, and Stop ends whatever runs and every later call.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <mutex>

class COBCommandRunner {
public:
    COBCommandRunner() = default;
    COBCommandRunner(const COBCommandRunner&) = delete;
    COBCommandRunner& operator=(const COBCommandRunner&) = delete;

    // Runs the command and waits for it: its exit status, or -1 when it could
    // not start, did not exit normally or was stopped.
    int Run(const char* command);
    // Runs the command, reads its first output line (up to and with the line
    // end, at most size - 1 bytes, zero-terminated) and waits for it. The
    // number of bytes read, or -1 when it could not start or was stopped.
    int ReadFirstLine(const char* command, char* buffer, size_t size);
    // From any thread: ends the running command (terminate, then kill after
    // a grace period) and makes later calls return -1 at once.
    void Stop();

private:
    pid_t Spawn(const char* command, int stdoutFd);
    // Waits for the child, ending it when Stop is called meanwhile.
    int Wait(pid_t pid);

    std::mutex m_lock;
    pid_t m_child = -1;
    std::atomic<bool> m_bStop{false};
};
