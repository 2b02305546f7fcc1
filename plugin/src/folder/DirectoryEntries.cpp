/*
 * Lists a folder with opendir and readdir, then tells each entry's kind, asking lstat only where
 * the listing gave none.
 */
#include "folder/DirectoryEntries.h"

#include <dirent.h>
#include <sys/stat.h>

namespace orbilan {
namespace gallery {

bool readDirectoryEntries(const std::string& path, std::vector<DirectoryEntry>& entries) {
    entries.clear();
    DIR* dir = opendir(path.c_str());
    if (!dir) return false;
    while (struct dirent* entry = readdir(dir)) entries.push_back({entry->d_name, entry->d_type});
    closedir(dir);
    return true;
}

EntryKind entryKind(const std::string& folder, const DirectoryEntry& entry) {
    unsigned char type = entry.type;
    if (type == DT_UNKNOWN) {
        struct stat status;
        if (lstat(joinPath(folder, entry.name).c_str(), &status) != 0) return EntryKind::OTHER;
        if (S_ISREG(status.st_mode)) return EntryKind::REGULAR_FILE;
        if (S_ISDIR(status.st_mode)) return EntryKind::DIRECTORY;
        return EntryKind::OTHER;
    }
    // A symbolic link is DT_LNK here and neither S_ISREG nor S_ISDIR above, so it ends as OTHER
    // either way.
    if (type == DT_REG) return EntryKind::REGULAR_FILE;
    if (type == DT_DIR) return EntryKind::DIRECTORY;
    return EntryKind::OTHER;
}

std::string joinPath(const std::string& folder, const std::string& name) {
    // "/" and "a" give "/a"; "/b" and "a" give "/b/a".
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace gallery
}  // namespace orbilan
