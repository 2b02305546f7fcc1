// The few system calls of the plug-in loader: listing a folder and loading
// shared libraries. One implementation file per platform.
#pragma once

#include <string>
#include <vector>

struct SOBFolderEntry {
    std::string name;
    bool isFolderLike;  // folders (and devices, sockets) are never loaded
};

// The entries of `folder` in the order the system yields them; false when
// the folder cannot be opened.
bool OBListFolder(const char* folder, std::vector<SOBFolderEntry>* entries);

// Loads a library with lazy binding; NULL on failure with the loader's text.
void* OBLoadLibrary(const char* path, std::string* error);
void* OBFindSymbol(void* library, const char* name);
void OBFreeLibrary(void* library);
