// Stand-in child for the process runners: probe.exe OUT CODE [ARGS...]
// writes its arguments (one a line, UTF-8), its current folder and whether
// it has a console window to the file OUT (UTF-8 name), then ends with
// CODE. CODE "crash" ends it by an access violation instead.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "ob_win_text.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    FILE* out = _wfopen(argv[1], L"wb");
    if (!out) return 2;
    for (int i = 3; i < argc; ++i) std::fprintf(out, "arg=%s\n", OBNarrow(argv[i]).c_str());
    wchar_t folder[MAX_PATH] = L"";
    GetCurrentDirectoryW(MAX_PATH, folder);
    std::fprintf(out, "folder=%s\n", OBNarrow(folder).c_str());
    std::fprintf(out, "console_window=%d\n", GetConsoleWindow() != nullptr ? 1 : 0);
    std::fclose(out);
    if (std::wcscmp(argv[2], L"crash") == 0) {
        // No crash box: the runner is to see the exception code.
        SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    return (int)std::wcstol(argv[2], nullptr, 10);
}
