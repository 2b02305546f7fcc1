// The clipboard program through an anonymous pipe to a child process
// without a window.
#include "tavlet_clipboard.h"

#include <vector>

#include "OBWindows.h"

namespace {

// A started program: its process and this side's end of the pipe.
struct Started {
    HANDLE process = nullptr;
    HANDLE pipe = nullptr;
};

// Starts "tamboro_commander --clipboard <mode>"; the child's standard
// input (copy) or output (paste) is the other end of the pipe. The program
// is searched for as the system searches a command line's first word.
bool Start(const wchar_t* mode, bool childReads, Started* started) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
    const HANDLE childEnd = childReads ? readEnd : writeEnd;
    const HANDLE ownEnd = childReads ? writeEnd : readEnd;
    // Only the child's end is handed down.
    SetHandleInformation(ownEnd, HANDLE_FLAG_INHERIT, 0);

    std::wstring line = std::wstring(L"tamboro_commander --clipboard ") + mode;
    std::vector<wchar_t> writable(line.begin(), line.end());
    writable.push_back(L'\0');
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childReads ? childEnd : GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = childReads ? GetStdHandle(STD_OUTPUT_HANDLE) : childEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process;
    const BOOL ran = CreateProcessW(nullptr, writable.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                    nullptr, &startup, &process);
    CloseHandle(childEnd);
    if (!ran) {
        CloseHandle(ownEnd);
        return false;
    }
    CloseHandle(process.hThread);
    started->process = process.hProcess;
    started->pipe = ownEnd;
    return true;
}

void Finish(Started* started) {
    CloseHandle(started->pipe);
    WaitForSingleObject(started->process, INFINITE);
    CloseHandle(started->process);
}

}  // namespace

bool TavletClipboardCopy(const std::string& text) {
    Started started;
    if (!Start(L"in", true, &started)) return false;
    // A program that leaves without reading breaks the pipe: the write
    // fails and the copy ends there.
    size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        if (!WriteFile(started.pipe, text.data() + done, (DWORD)(text.size() - done), &written, nullptr) ||
            written == 0)
            break;
        done += written;
    }
    Finish(&started);
    return true;
}

bool TavletClipboardPaste(std::string* text) {
    Started started;
    if (!Start(L"out", false, &started)) return false;
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(started.pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) text->append(buffer, got);
    Finish(&started);
    return true;
}
