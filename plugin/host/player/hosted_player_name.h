// Which player library a page may name: only one the browser has already
// loaded, into the plug-in's process or its parent, by its plain file name.
#pragma once

#include <string>

namespace Orbilan {
namespace Npapi {

enum class HostedPlayerLookup {
  kRefused,    // never acceptable: dropped at once
  kNotMapped,  // acceptable, but no such library is loaded yet
  kFound,
};

// `allowed` is the colon-separated list of names that may be hosted, or
// null for any. On kFound, `path` is the mapped library's full path.
HostedPlayerLookup findHostedPlayer(const std::string& name, const std::string& ownMaps,
                                    const std::string& parentMaps, const char* allowed,
                                    std::string* path);

}  // namespace Npapi
}  // namespace Orbilan
