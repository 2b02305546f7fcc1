#include "web/file_href.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "web/lumera_utils.h"

namespace Orbilan {
namespace Npapi {

namespace {

const char kScheme[] = "file://";
const size_t kSchemeLength = sizeof kScheme - 1;

std::string canonical(const std::string& path) {
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved)) return std::string();
  return resolved;
}

}  // namespace

bool isFileHref(const std::string& href) { return href.compare(0, kSchemeLength, kScheme) == 0; }

std::string resolveFileHref(const std::string& pluginDirectory, const std::string& href) {
  if (pluginDirectory.empty() || pluginDirectory[0] != '/' || !isFileHref(href)) {
    return std::string();
  }
  std::string relative = UriEnDecode().UriDecode(href.substr(kSchemeLength));
  if (relative.find('\0') != std::string::npos) return std::string();

  std::string folder = canonical(pluginDirectory + "/picture");
  if (folder.empty()) return std::string();
  std::string path = canonical(pluginDirectory + "/" + relative);
  if (path.compare(0, folder.size() + 1, folder + "/") != 0) return std::string();
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::string();
  return path;
}

}  // namespace Npapi
}  // namespace Orbilan
