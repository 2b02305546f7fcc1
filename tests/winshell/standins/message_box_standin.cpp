// Stand-in for the program the command server starts in message-box mode:
// it appends its arguments (one a line, UTF-8, after a line "run") to the
// file OB_MBOX_LOG, waits while the file OB_MBOX_HOLD exists and ends with
// the code OB_MBOX_EXIT (0 when unset), as the box's pressed button.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "ob_win_text.h"

int wmain(int argc, wchar_t** argv) {
    const wchar_t* log = _wgetenv(L"OB_MBOX_LOG");
    if (log && *log) {
        // Two boxes may start at once: an append is a seek to the end and a
        // write, so the second writer could overwrite the first one's lines.
        HANDLE turn = CreateMutexW(nullptr, FALSE, L"ob_mbox_standin_log");
        if (turn) WaitForSingleObject(turn, INFINITE);
        if (FILE* out = _wfopen(log, L"ab")) {
            std::fprintf(out, "run\n");
            for (int i = 1; i < argc; ++i) std::fprintf(out, "%s\n", OBNarrow(argv[i]).c_str());
            std::fclose(out);
        }
        if (turn) {
            ReleaseMutex(turn);
            CloseHandle(turn);
        }
    }
    const wchar_t* hold = _wgetenv(L"OB_MBOX_HOLD");
    // A box left open by a failed test ends after a while by itself.
    for (int waited = 0; hold && *hold && waited < 120000; waited += 20) {
        if (GetFileAttributesW(hold) == INVALID_FILE_ATTRIBUTES) break;
        Sleep(20);
    }
    const wchar_t* code = _wgetenv(L"OB_MBOX_EXIT");
    return code ? (int)std::wcstol(code, nullptr, 10) : 0;
}
