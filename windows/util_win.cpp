#include "util_win.h"

#include <cstdio>
#include <vector>

#include "OBWindows.h"

namespace {

std::vector<wchar_t> Wide(const char* text) {
    const int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (units <= 0) return {};
    // CreateProcessW may write into the command line, so it gets room of its own.
    std::vector<wchar_t> wide((size_t)units + 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), units);
    return wide;
}

// A job that ends every process in it when its last handle closes. This
// process holds the only one, so they end when it does, however it ends.
// Null when the system makes none.
HANDLE TiedJob() {
    static const HANDLE job = [] {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
        ZeroMemory(&limits, sizeof limits);
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        HANDLE made = CreateJobObjectW(nullptr, nullptr);
        if (!made || !SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
            fprintf(stderr, "started processes may outlive this one (no job: error %lu)\n", GetLastError());
            if (made) CloseHandle(made);
            return (HANDLE) nullptr;
        }
        return made;
    }();
    return job;
}

// A process of the job is put in it before it runs a single instruction,
// so that what it starts belongs to the job too.
HANDLE StartHidden(const char* program, const char* commandLine, HANDLE job) {
    if (!commandLine) return nullptr;
    std::vector<wchar_t> line = Wide(commandLine);
    if (line.empty()) return nullptr;
    std::vector<wchar_t> file;
    if (program && (file = Wide(program)).empty()) return nullptr;
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started;
    const DWORD flags = CREATE_NO_WINDOW | (job ? CREATE_SUSPENDED : 0);
    if (!CreateProcessW(program ? file.data() : nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr,
                        nullptr, &startup, &started))
        return nullptr;
    if (job) {
        if (!AssignProcessToJobObject(job, started.hProcess))
            fprintf(stderr, "a started process may outlive this one (error %lu)\n", GetLastError());
        ResumeThread(started.hThread);
    }
    CloseHandle(started.hThread);
    return started.hProcess;
}

int WaitForExitCode(HANDLE process) {
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code)) code = 0;
    CloseHandle(process);
    return (int)code;
}

}  // namespace

int RunCommand(const char* commandLine) { return RunProgram(nullptr, commandLine); }

int RunTiedCommand(const char* commandLine) {
    HANDLE process = StartHidden(nullptr, commandLine, TiedJob());
    return process ? WaitForExitCode(process) : -1;
}

int RunProgram(const char* program, const char* commandLine) {
    HANDLE process = OBStartHidden(program, commandLine);
    return process ? WaitForExitCode(process) : -1;
}

void* OBStartHidden(const char* program, const char* commandLine) { return StartHidden(program, commandLine, nullptr); }

bool OBStartPiped(const char* commandLine, bool childReads, void** process, void** pipe) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!commandLine || !CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
    const HANDLE childEnd = childReads ? readEnd : writeEnd;
    const HANDLE ownEnd = childReads ? writeEnd : readEnd;
    // Only the child's end is handed down.
    SetHandleInformation(ownEnd, HANDLE_FLAG_INHERIT, 0);

    std::vector<wchar_t> line = Wide(commandLine);
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childReads ? childEnd : GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = childReads ? GetStdHandle(STD_OUTPUT_HANDLE) : childEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started;
    const BOOL ran = !line.empty() && CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                                     nullptr, nullptr, &startup, &started);
    CloseHandle(childEnd);
    if (!ran) {
        CloseHandle(ownEnd);
        return false;
    }
    CloseHandle(started.hThread);
    *process = started.hProcess;
    *pipe = ownEnd;
    return true;
}

std::string OBQuoteArgument(const std::string& text) {
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        if (c == '"') backslashes = backslashes * 2 + 1;
        quoted.append(backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // Those before the closing quote are doubled too.
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}
