#include <windows.h>

#include "ob_plugin_platform.h"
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

void* OBLoadLibrary(const char* path, std::string* error) {
    HMODULE library = LoadLibraryW(OBWiden(path).c_str());
    if (!library && error) *error = "error " + std::to_string(GetLastError());
    return (void*)library;
}

void* OBFindSymbol(void* library, const char* name) { return (void*)GetProcAddress((HMODULE)library, name); }

void OBFreeLibrary(void* library) {
    if (library) FreeLibrary((HMODULE)library);
}
