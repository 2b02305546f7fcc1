// Reading a folder's entries, with the kind of each. The reader is a seam:
// tests hand the folder source one that hides the entries' types.
#pragma once

#include <string>
#include <vector>

namespace orbilan {
namespace gallery {

struct DirectoryEntry {
    std::string name;
    unsigned char type;  // d_type of readdir; DT_UNKNOWN when not reported
};

// Fills `entries` in the order the system gives them; false when the folder
// cannot be opened.
typedef bool (*DirectoryReader)(const std::string& path, std::vector<DirectoryEntry>& entries);

bool readDirectoryEntries(const std::string& path, std::vector<DirectoryEntry>& entries);

enum class EntryKind { REGULAR_FILE, DIRECTORY, OTHER };

// The entry's kind, from its reported type or, when the system did not
// report one, from lstat: links are never followed.
EntryKind entryKind(const std::string& folder, const DirectoryEntry& entry);

// folder + "/" + name, without doubling the slash of the root.
std::string joinPath(const std::string& folder, const std::string& name);

}  // namespace gallery
}  // namespace orbilan
