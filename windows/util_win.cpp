#include "util_win.h"

#include <vector>

#include "OBWindows.h"

int RunCommand(const char* commandLine) {
    if (!commandLine) return -1;
    int units = MultiByteToWideChar(CP_UTF8, 0, commandLine, -1, nullptr, 0);
    if (units <= 0) return -1;
    // CreateProcessW may write into the command line, so it gets a copy.
    std::vector<wchar_t> line((size_t)units + 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, commandLine, -1, line.data(), units);

    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process))
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(process.hProcess, &code)) code = 0;
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return (int)code;
}

bool OBStartPiped(const char* commandLine, bool childReads, void** process, void** pipe) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!commandLine || !CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
    const HANDLE childEnd = childReads ? readEnd : writeEnd;
    const HANDLE ownEnd = childReads ? writeEnd : readEnd;
    // Only the child's end is handed down.
    SetHandleInformation(ownEnd, HANDLE_FLAG_INHERIT, 0);

    int units = MultiByteToWideChar(CP_UTF8, 0, commandLine, -1, nullptr, 0);
    std::vector<wchar_t> line((size_t)(units > 0 ? units : 0) + 1, L'\0');
    if (units > 0) MultiByteToWideChar(CP_UTF8, 0, commandLine, -1, line.data(), units);
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childReads ? childEnd : GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = childReads ? GetStdHandle(STD_OUTPUT_HANDLE) : childEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started;
    const BOOL ran = units > 0 && CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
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
