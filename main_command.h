// Commands that the shell can stop: each runs through /bin/sh in its own
// process group ("sh FILE ARG..." in plain words as that sh alone; on
// Windows as a process without a window and without a command interpreter
// in front), and Stop ends whatever runs and every later call.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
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
    // Each half's own steps over the state below (main_command.cpp,
    // windows/main_command_win.cpp).
    struct SSteps;

    std::mutex m_lock;
    // The running command as its half knows it: the id of its process group,
    // or its process handle; 0 while none runs.
    intptr_t m_child = 0;
    std::atomic<bool> m_bStop{false};
};
