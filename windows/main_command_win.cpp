#include "main_command.h"

#include "OBWindows.h"
#include "util_win.h"

struct COBCommandRunner::SSteps {
    // Keeps the started process for Stop; false when Stop came first.
    static bool Adopt(COBCommandRunner& runner, HANDLE process);
    // Waits for it to end: its exit code, or -1 when it was stopped.
    static int Wait(COBCommandRunner& runner, HANDLE process);
};

bool COBCommandRunner::SSteps::Adopt(COBCommandRunner& runner, HANDLE process) {
    std::lock_guard<std::mutex> lock(runner.m_lock);
    if (runner.m_bStop) {
        TerminateProcess(process, 1);
        return false;
    }
    runner.m_child = (intptr_t)process;
    return true;
}

int COBCommandRunner::SSteps::Wait(COBCommandRunner& runner, HANDLE process) {
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code)) code = (DWORD)-1;
    {
        std::lock_guard<std::mutex> lock(runner.m_lock);
        if (runner.m_child == (intptr_t)process) runner.m_child = 0;
    }
    CloseHandle(process);
    return runner.m_bStop ? -1 : (int)code;
}

int COBCommandRunner::Run(const char* command) {
    HANDLE process = OBStartHidden(nullptr, command);
    if (!process) return -1;
    if (!SSteps::Adopt(*this, process)) {
        CloseHandle(process);
        return -1;
    }
    return SSteps::Wait(*this, process);
}

int COBCommandRunner::ReadFirstLine(const char* command, char* buffer, size_t size) {
    if (!buffer || size == 0) return -1;
    buffer[0] = 0;
    void* process = nullptr;
    void* pipe = nullptr;
    if (!OBStartPiped(command, false, &process, &pipe)) return -1;
    if (!SSteps::Adopt(*this, process)) {
        CloseHandle(pipe);
        CloseHandle(process);
        return -1;
    }
    // Byte by byte, so nothing past the line end is taken. Stop ends the
    // process, and with it the pipe's writer.
    size_t n = 0;
    while (n + 1 < size && !m_bStop) {
        char c;
        DWORD got = 0;
        if (!ReadFile(pipe, &c, 1, &got, nullptr) || got == 0) break;
        buffer[n++] = c;
        if (c == '\n') break;
    }
    buffer[n] = 0;
    // A script that goes on printing finds the pipe closed.
    CloseHandle(pipe);
    SSteps::Wait(*this, process);
    if (m_bStop) return -1;
    return (int)n;
}

void COBCommandRunner::Stop() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bStop = true;
    if (m_child) TerminateProcess((HANDLE)m_child, 1);
}
