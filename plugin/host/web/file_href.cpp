#include "web/file_href.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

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

// `folder` (canonical) and `rest` below it, when every part of `rest` is a
// plain name and no part is a symlink: then that is the canonical path, one
// lstat a part where realpath reads every part of the whole path as a
// link. Empty when realpath has to decide, or the path names no file.
std::string plainFileBelow(const std::string& folder, const std::string& rest) {
  std::string path = folder;
  struct stat info;
  for (size_t start = 0;;) {
    const size_t end = std::min(rest.find('/', start), rest.size());
    const std::string part = rest.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return std::string();
    path += '/';
    path += part;
    if (lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) return std::string();
    if (end == rest.size()) break;
    start = end + 1;
  }
  return S_ISREG(info.st_mode) ? path : std::string();
}

}  // namespace

bool isFileHref(const std::string& href) { return href.compare(0, kSchemeLength, kScheme) == 0; }

std::string resolveFileHref(const std::string& pluginDirectory, const std::string& href) {
  return FileHrefResolver(pluginDirectory).resolve(href);
}

FileHrefResolver::FileHrefResolver(std::string pluginDirectory)
    : m_pluginDirectory(std::move(pluginDirectory)) {}

std::string FileHrefResolver::resolve(const std::string& href) {
  if (m_pluginDirectory.empty() || m_pluginDirectory[0] != '/' || !isFileHref(href)) {
    return std::string();
  }
  std::string relative = UriEnDecode().UriDecode(href.substr(kSchemeLength));
  if (relative.find('\0') != std::string::npos) return std::string();

  if (m_folder.empty()) m_folder = canonical(m_pluginDirectory + "/picture");
  const std::string& folder = m_folder;
  if (folder.empty()) return std::string();
  const std::string pictures = "picture/";
  if (relative.compare(0, pictures.size(), pictures) == 0) {
    std::string plain = plainFileBelow(folder, relative.substr(pictures.size()));
    if (!plain.empty()) return plain;
  }
  std::string path = canonical(m_pluginDirectory + "/" + relative);
  if (path.compare(0, folder.size() + 1, folder + "/") != 0) return std::string();
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::string();
  return path;
}

}  // namespace Npapi
}  // namespace Orbilan
