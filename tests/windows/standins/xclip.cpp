// Stand-in of the clipboard program: xclip.exe -i|-o -d :0 -selection c.
// The clipboard is a file of the prefix, OB_XCLIP_FILE when that is set,
// else %TEMP%\xclip-clipboard. "-i" replaces it with standard input, "-o"
// prints it (nothing when there is none). Ends with 0, or 1 for other
// arguments or a file it cannot write.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::wstring Variable(const wchar_t* name) {
    wchar_t value[MAX_PATH] = L"";
    DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
    return length > 0 && length < MAX_PATH ? value : L"";
}

std::wstring ClipboardFile() {
    std::wstring file = Variable(L"OB_XCLIP_FILE");
    if (!file.empty()) return file;
    return Variable(L"TEMP") + L"\\xclip-clipboard";
}

// Copies everything from `in` to `out`.
void Pass(FILE* in, FILE* out) {
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, got, out);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 6 || std::wcscmp(argv[2], L"-d") != 0 || std::wcscmp(argv[3], L":0") != 0 ||
        std::wcscmp(argv[4], L"-selection") != 0 || std::wcscmp(argv[5], L"c") != 0)
        return 1;
    const std::wstring file = ClipboardFile();
    if (std::wcscmp(argv[1], L"-i") == 0) {
        _setmode(_fileno(stdin), _O_BINARY);
        FILE* out = _wfopen(file.c_str(), L"wb");
        if (!out) return 1;
        Pass(stdin, out);
        std::fclose(out);
        return 0;
    }
    if (std::wcscmp(argv[1], L"-o") == 0) {
        _setmode(_fileno(stdout), _O_BINARY);
        if (FILE* in = _wfopen(file.c_str(), L"rb")) {
            Pass(in, stdout);
            std::fclose(in);
        }
        return 0;
    }
    return 1;
}
