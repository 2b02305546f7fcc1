// Stand-in for an installation disc's setup.exe: appends its command line
// and its own folder, one line each, to the file named by OB_SETUP_LOG, then
// ends with 0.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ob_win_text.h"

int wmain() {
    const wchar_t* log = _wgetenv(L"OB_SETUP_LOG");
    if (!log) return 2;
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    folder.erase(folder.find_last_of(L'\\') + 1);
    FILE* out = _wfopen(log, L"ab");
    if (!out) return 2;
    std::fprintf(out, "command=%s\n", OBNarrow(GetCommandLineW()).c_str());
    std::fprintf(out, "folder=%s\n", OBNarrow(folder.c_str()).c_str());
    std::fclose(out);
    return 0;
}
