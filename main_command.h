// Commands that the shell can stop: each runs through /bin/sh in its own
// process group (on Windows as a process without a window and without a
// command interpreter in front), and Stop ends whatever runs and every later
// call.
#pragma once

#ifndef _WIN32
#include <sys/types.h>
#endif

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
#ifdef _WIN32
    // Keeps the started process for Stop; false when Stop came first.
    bool Adopt(void* process);
    // Waits for it to end: its exit code, or -1 when it was stopped.
    int Wait(void* process);

    std::mutex m_lock;
    void* m_child = nullptr;
#else
    pid_t Spawn(const char* command, int stdoutFd);
    // Waits for the child, ending it when Stop is called meanwhile.
    int Wait(pid_t pid);

    std::mutex m_lock;
    pid_t m_child = -1;
#endif
    std::atomic<bool> m_bStop{false};
};
