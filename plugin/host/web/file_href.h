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

}  // namespace Npapi
}  // namespace Orbilan
