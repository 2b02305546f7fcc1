// "file://" hrefs of the plug-in's own pictures: "file://picture/star.png"
// names <plug-in folder>/picture/star.png.
#pragma once

#include <string>

namespace Orbilan {
namespace Npapi {

// Whether `href` begins exactly with "file://".
bool isFileHref(const std::string& href);

// The canonical path of an existing file below <pluginDirectory>/picture/,
// or empty: for other hrefs, a path that leaves the folder (through "..",
// symlinks or encoded dots), a missing file, or no plug-in folder.
std::string resolveFileHref(const std::string& pluginDirectory, const std::string& href);

// resolveFileHref for one plug-in folder, many hrefs: the picture folder's
// canonical path is worked out at the first href and kept, where each call
// of the function reads every part of it as a link again.
class FileHrefResolver {
 public:
  explicit FileHrefResolver(std::string pluginDirectory);
  std::string resolve(const std::string& href);

 private:
  std::string m_pluginDirectory;
  std::string m_folder;  // canonical <plug-in folder>/picture, once known
};

}  // namespace Npapi
}  // namespace Orbilan
