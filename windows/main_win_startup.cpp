/*
 * Prepares a Windows process before any screen exists and translates message-box styles between
 * names and numbers. The functions share only a constant table, but two of them change state of
 * the whole process: its current folder, and its locale or error mode.
 */
#include "main_win_startup.h"

#include <windows.h>
#include <shellapi.h>

#include <clocale>
#include <cstring>

#include "ob_win_text.h"

namespace {

// The source line the network library's failure names.
#ifdef WELKARA
constexpr int kNetworkLibraryLine = 141;
#else
constexpr int kNetworkLibraryLine = 134;
#endif

// Both lookups below read this one table, so a new style needs one row, with a name and a number
// not used by another.
const struct {
    const char* name;
    DWORD style;
} kStyleNames[] = {
    {"ok", 0}, {"okcancel", 1}, {"abortretryignore", 2}, {"yesnocancel", 3},
    {"yesno", 4}, {"retrycancel", 5}, {"custom", 15},
};

}  // namespace

std::vector<std::string> OBWinSplitCommandLine(const wchar_t* commandLine) {
    std::vector<std::string> args;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(commandLine, &count);
    if (!wide) return args;
    for (int i = 0; i < count; ++i) args.push_back(OBNarrow(wide[i]));
    // The array and its strings are one block, so a single LocalFree releases them, after the
    // copies are made.
    LocalFree(wide);
    return args;
}

std::vector<std::string> OBWinArguments() { return OBWinSplitCommandLine(GetCommandLineW()); }

bool OBWinUseProgramFolder() {
    wchar_t path[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A path that does not fit is cut and reported with the full buffer size, so a length of
    // MAX_PATH is refused.
    if (length == 0 || length >= MAX_PATH) return false;
    wchar_t* last = wcsrchr(path, L'\\');
    if (!last) return false;
    last[1] = 0;  // the backslash stays: "C:\" is a folder too
    return SetCurrentDirectoryW(path) != 0;
}

void OBWinPrepareProcess() {
#ifdef WELKARA
    setlocale(LC_NUMERIC, "English_United States.UTF-8");
#else
    SetErrorMode(SEM_FAILCRITICALERRORS);
#endif
}

void OBWinConfigurationDefaults(SConfiguration* config) {
    config->screenWidth = GetSystemMetrics(SM_CXSCREEN);
    config->screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // A display that answers nothing keeps the shell's own size.
    if (config->screenWidth <= 0 || config->screenHeight <= 0) {
        // One bad dimension replaces both, so width and height come from the same source.
        config->screenWidth = SConfiguration().screenWidth;
        config->screenHeight = SConfiguration().screenHeight;
    }
}

void OBWinLoadNetworkLibrary(COBNetworkLibrary* library) {
    library->Load(OB_NETWORK_LIBRARY, "main_win.cpp", kNetworkLibraryLine, "WinMain");
}

int OBMessageBoxStyleFromName(const char* name) {
    if (!name) return -1;
    for (const auto& entry : kStyleNames)
        if (strcmp(entry.name, name) == 0) return (int)entry.style;
    return -1;
}

const char* OBMessageBoxStyleName(DWORD style) {
    for (const auto& entry : kStyleNames)
        if (entry.style == style) return entry.name;
    return nullptr;
}
