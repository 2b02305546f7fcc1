// The clipboard program through an anonymous pipe to a child process
// without a window.
#include "Tavlet/tavlet_clipboard.h"

#include <string>

#include "OBWindows.h"
#include "util_win.h"

namespace {

// A started program: its process and this side's end of the pipe.
struct Started {
    HANDLE process = nullptr;
    HANDLE pipe = nullptr;
};

// Starts "xclip <mode> -d :0 -selection c" hidden; the child's standard
// input (copy) or output (paste) is the other end of the pipe. The program
// is searched for as the system searches a command line's first word.
bool Start(const char* mode, bool childReads, Started* started) {
    const std::string line = std::string("xclip ") + mode + " -d :0 -selection c";
    return OBStartPiped(line.c_str(), childReads, &started->process, &started->pipe);
}

void Finish(Started* started) {
    CloseHandle(started->pipe);
    WaitForSingleObject(started->process, INFINITE);
    CloseHandle(started->process);
}

}  // namespace

bool TavletClipboardCopy(const std::string& text) {
    Started started;
    if (!Start("-i", true, &started)) return false;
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
    if (!Start("-o", false, &started)) return false;
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(started.pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) text->append(buffer, got);
    Finish(&started);
    return true;
}
