/*
 * Decides whether a library name given by a page may be hosted and where it lies. The name is
 * checked first, then looked up in the plug-in's own memory map and, failing that, in its
 * parent's.
 */
#include "player/hosted_player_name.h"

#include "controller/lumera_ogl.h"

namespace Orbilan {
namespace Npapi {

namespace {

// Needs at least one character before the suffix: "a.so" passes, while ".so" and "a.so.1" do not.
bool isPlainLibraryName(const std::string& name) {
  const std::string suffix = ".so";
  if (name.size() <= suffix.size()) return false;
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// Compares whole entries: for "a.so:b.so" the entries start at 0 and 5, and the walk ends when
// start reaches 10. An empty list admits no library name, unlike a null one.
bool isAllowed(const std::string& name, const char* allowed) {
  if (!allowed) return true;
  const std::string list = allowed;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    if (list.compare(start, end - start, name) == 0 && end - start == name.size()) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

// `path` is written only on kFound. The folder found must end in a slash, as the name is appended
// directly.
HostedPlayerLookup findHostedPlayer(const std::string& name, const std::string& ownMaps,
                                    const std::string& parentMaps, const char* allowed,
                                    std::string* path) {
  if (!isPlainLibraryName(name) || !isAllowed(name, allowed)) return HostedPlayerLookup::kRefused;
  for (const std::string* maps : {&ownMaps, &parentMaps}) {
    const std::string folder = LumeraOGL::pluginLocationInMaps(*maps, name);
    if (!folder.empty()) {
      *path = folder + name;
      return HostedPlayerLookup::kFound;
    }
  }
  return HostedPlayerLookup::kNotMapped;
}

}  // namespace Npapi
}  // namespace Orbilan
