/*
 * Lists a folder with readdir and wraps dlopen, dlsym and dlclose, handing library handles on as
 * plain void pointers.
 */
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include "MenuManager/ob_plugin_platform.h"

bool OBListFolder(const char* folder, std::vector<SOBFolderEntry>* entries) {
    DIR* dir = opendir(folder);
    if (!dir) return false;
    while (struct dirent* entry = readdir(dir)) {
        // Bit 4 is set in DT_DIR (4) and DT_SOCK (12) but not in DT_REG (8) or DT_LNK (10), so a
        // symbolic link counts as loadable.
        bool folderLike = (entry->d_type & 4) != 0;
        if (entry->d_type == DT_UNKNOWN) {
            // Some file systems do not fill in the type: ask for it.
            struct stat st;
            std::string path = std::string(folder) + "/" + entry->d_name;
            folderLike = stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
        }
        entries->push_back({entry->d_name, folderLike});
    }
    closedir(dir);
    return true;
}

void* OBLoadLibrary(const char* path, std::string* error) {
    void* library = dlopen(path, RTLD_LAZY);
    if (!library && error) {
        // dlerror clears its message when read, so one call serves both test and copy.
        const char* text = dlerror();
        *error = text ? text : "";
    }
    return library;
}

void* OBFindSymbol(void* library, const char* name) { return dlsym(library, name); }

void OBFreeLibrary(void* library) {
    if (library) dlclose(library);
}
