// Stand-in for the command interpreter the Windows programs start their
// ".sh" scripts with: it appends one line, "sh" and its arguments separated
// by blanks (UTF-8), to the file OB_SH_LOG, waits while the file OB_SH_HOLD
// exists and ends with 0.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ob_win_text.h"

int wmain(int argc, wchar_t** argv) {
    const wchar_t* log = _wgetenv(L"OB_SH_LOG");
    if (log && *log) {
        std::string line = "sh";
        for (int i = 1; i < argc; ++i) line += " " + OBNarrow(argv[i]);
        // Another process of the run may hold the log for a moment; a line
        // that could not be written says so instead of going missing.
        FILE* out = nullptr;
        for (int waited = 0; !(out = _wfopen(log, L"ab")) && waited < 10000; waited += 20) Sleep(20);
        if (out) {
            std::fprintf(out, "%s\r\n", line.c_str());
            std::fclose(out);
        } else {
            std::fprintf(stderr, "sh stand-in: the log cannot be opened: %s\n", line.c_str());
        }
    }
    const wchar_t* hold = _wgetenv(L"OB_SH_HOLD");
    // A script held by a failed test ends after a while by itself.
    for (int waited = 0; hold && *hold && waited < 120000; waited += 20) {
        if (GetFileAttributesW(hold) == INVALID_FILE_ATTRIBUTES) break;
        Sleep(20);
    }
    return 0;
}
