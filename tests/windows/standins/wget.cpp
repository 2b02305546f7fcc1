// Stand-in of the download program: wget.exe -T SECONDS -O FILE ADDRESS
// copies the file named by OB_WGET_FIXTURE to FILE (standard output for
// "-") and appends its arguments, one a line (UTF-8), to the file named by
// OB_WGET_LOG. Ends with 0, or 1 when there is no fixture to copy.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "ob_win_text.h"

namespace {

std::wstring Variable(const wchar_t* name) {
    wchar_t value[MAX_PATH] = L"";
    DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
    return length > 0 && length < MAX_PATH ? value : L"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring log = Variable(L"OB_WGET_LOG");
    if (!log.empty()) {
        FILE* out = _wfopen(log.c_str(), L"ab");
        if (out) {
            for (int i = 1; i < argc; ++i) std::fprintf(out, "%s\n", OBNarrow(argv[i]).c_str());
            std::fclose(out);
        }
    }
    const wchar_t* output = nullptr;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::wcscmp(argv[i], L"-O") == 0) output = argv[i + 1];
    std::wstring fixture = Variable(L"OB_WGET_FIXTURE");
    if (!output || fixture.empty()) return 1;
    if (std::wcscmp(output, L"-") != 0) return CopyFileW(fixture.c_str(), output, FALSE) ? 0 : 1;
    _setmode(_fileno(stdout), _O_BINARY);
    FILE* in = _wfopen(fixture.c_str(), L"rb");
    if (!in) return 1;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, got, stdout);
    std::fclose(in);
    return 0;
}
