// Served addresses, one a line, into the side-menu model over the built-in
// catalogue and a folder source over a small folder tree: each is served,
// the panel's update follows and every shown row is read.
// Before the X11 headers: their Status macro breaks the protobuf ones.
#include "LumeraMenuList.pb.h"

#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "folder/FileDirectoryMediaSource.h"
#include "web/global_nso.h"
#include "web/global_resource_provider.h"
#include "lumera_menu_list_layout.h"
#include "web/lumera_utils.h"
#include "model/LabelItem.h"

using namespace Orbilan::Npapi;

namespace {

struct Menu {
  Menu() {
    char pattern[] = "/tmp/fuzz-menu-XXXXXX";
    root = mkdtemp(pattern);
    atexit([] { std::filesystem::remove_all(root); });
    for (const char* name : {"/a b", "/a b/c", "/x&y", "/%41"}) mkdir((root + name).c_str(), 0755);
    source.setCurrentDirectory(root);
    list.add_rootchild();
    model.writeMenuList(catalogue);
    model.setLocalFileMediaSource(&source);
  }

  static std::string root;
  LumeraUtils utils;
  GlobalNSO registry{nullptr, 0};
  GlobalResourceProvider provider{nullptr, &registry, &utils, ""};
  orbilan::gallery::FileDirectoryMediaSource source;
  LumeraMenuList list;
  LumeraMenuList catalogue;
  LumeraMenuListLayout model{nullptr, &utils, &provider, &list, nullptr};
};

std::string Menu::root;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Menu* menu = new Menu();
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    std::string url = input.substr(start, end - start);
    if (!menu->model.js_serveNew(url)) {
      std::string none;
      menu->model.js_serveNew(none);
    }
    menu->model.update(0);
    unsigned count = menu->model.getNumberOfElements();
    for (unsigned i = 0; i <= count; ++i) {
      orbilan::gallery::LabelItem* label = menu->model.getLabelItemAt((int)i);
      if (label) (void)label->getText().size();
      menu->model.getElementAt((int)i);
      menu->model.getLinkAt((int)i);
      menu->model.isSelectedAt((int)i);
      menu->model.getLevelAt(i);
    }
    start = end + 1;
  }
  return 0;
}
