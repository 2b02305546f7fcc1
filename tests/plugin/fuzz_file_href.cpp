// The "file://" resolver over arbitrary hrefs, against a plug-in folder with
// one picture: an answer is always a real file inside the picture folder.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "web/file_href.h"

namespace {

std::string makeFolder() {
  char pattern[] = "/tmp/fuzz-file-href-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  std::string dir = pattern;
  mkdir((dir + "/picture").c_str(), 0755);
  std::ofstream(dir + "/picture/star.png") << "x";
  std::ofstream(dir + "/secret") << "x";
  if (symlink((dir + "/secret").c_str(), (dir + "/picture/out").c_str()) != 0) std::abort();
  return dir + "/";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = makeFolder();
  static const std::string inside = [] {
    char real[PATH_MAX];
    if (!realpath((folder + "picture").c_str(), real)) std::abort();
    return std::string(real) + "/";
  }();
  const std::string href(reinterpret_cast<const char*>(data), size);
  const std::string path = Orbilan::Npapi::resolveFileHref(folder, href);
  if (path.empty()) return 0;
  if (path.compare(0, inside.size(), inside) != 0) std::abort();
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) std::abort();
  return 0;
}
