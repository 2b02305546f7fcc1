#include <windows.h>

#include "MenuManager/ob_plugin_platform.h"
#include "ob_win_text.h"

bool OBListFolder(const char* folder, std::vector<SOBFolderEntry>* entries) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((OBWiden(folder) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    do {
        // Folders and devices are never loaded.
        bool folderLike = (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0;
        entries->push_back({OBNarrow(found.cFileName), folderLike});
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

// The library's own folder is searched first for what it needs itself, so
// a library beside the program finds its companions there. That search
// takes a full path.
void* OBLoadLibrary(const char* path, std::string* error) {
    std::wstring name = OBWiden(path);
    for (wchar_t& c : name)
        if (c == L'/') c = L'\\';
    wchar_t full[MAX_PATH];
    DWORD length = GetFullPathNameW(name.c_str(), MAX_PATH, full, nullptr);
    HMODULE library = length > 0 && length < MAX_PATH ? LoadLibraryExW(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
                                                      : LoadLibraryW(name.c_str());
    if (!library && error) *error = "error " + std::to_string(GetLastError());
    return (void*)library;
}

void* OBFindSymbol(void* library, const char* name) { return (void*)GetProcAddress((HMODULE)library, name); }

void OBFreeLibrary(void* library) {
    if (library) FreeLibrary((HMODULE)library);
}
