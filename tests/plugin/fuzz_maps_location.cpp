// The plug-in folder read from an arbitrary process map: the answer is
// empty or a folder ending in "/" that, with the name, stands in the map.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "controller/lumera_ogl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string maps(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"nplumera.so", "libflashplayer.so", "a"}) {
    const std::string folder = Orbilan::Npapi::LumeraOGL::pluginLocationInMaps(maps, name);
    if (folder.empty()) continue;
    if (folder.back() != '/' || maps.find(folder + name) == std::string::npos) std::abort();
  }
  return 0;
}
