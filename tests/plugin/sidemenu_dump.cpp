// sidemenu_dump: the side-menu model over the built-in catalogue or a menu
// description, with the resource provider and a folder source, driven by
// steps given in order; prints the shown rows, the scrollable group and the
// page events after each step.
//
//   sidemenu_dump (--catalogue | --menu FILE) [--folder DIR]
//                 [--serve URL | --pick N | --update]...
// Before the X11 headers: their Status macro breaks the protobuf ones.
#include "LumeraMenuList.pb.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "folder/FileDirectoryMediaSource.h"
#include "web/global_nso.h"
#include "web/global_resource_provider.h"
#include "lumera_menu_list_layout.h"
#include "web/lumera_utils.h"
#include "menu_page.h"
#include "model/LabelItem.h"

using namespace Orbilan::Npapi;

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: sidemenu_dump (--catalogue | --menu FILE) [--folder DIR]\n"
               "                     [--serve URL | --pick N | --update]...\n");
  // Status 2 stands for a wrong command line, 1 for a page or menu that could not be had.
  return 2;
}

// Printing also takes the events, since takeEvents() delivers what is posted and empties the
// record, so each state lists just the events since the one before.
void printState(LumeraMenuListLayout& model, menu_test::MenuPage& events) {
  unsigned count = model.getNumberOfElements();
  for (unsigned i = 0; i < count; ++i) {
    std::string text = model.getElementAt((int)i);
    orbilan::gallery::LabelItem* label = model.getLabelItemAt((int)i);
    // A row without element text shows its label's text instead, when it has a label.
    if (text.empty() && label) text = label->getText();
    std::printf("  %2u %u %c %s  %s\n", i, (unsigned)model.getLevelAt(i), model.isSelectedAt((int)i) ? '*' : ' ',
                text.c_str(), model.getLinkAt((int)i).c_str());
  }
  std::printf("  scroll %d %d\n", model.getScrollableGroupStartIndex(), model.getScrollableGroupEndIndex());
  for (const std::string& event : events.takeEvents()) std::printf("  event %s\n", event.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  bool catalogue = false;
  std::string menuFile;
  std::string folder;
  std::vector<std::pair<std::string, std::string>> steps;
  // Steps keep their order, while --folder and --menu apply before all of them wherever they
  // stand. An option missing its value matches no branch and ends in the usage text.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--catalogue") {
      catalogue = true;
    } else if (arg == "--menu" && hasValue) {
      menuFile = argv[++i];
    } else if (arg == "--folder" && hasValue) {
      folder = argv[++i];
    } else if ((arg == "--serve" || arg == "--pick") && hasValue) {
      steps.emplace_back(arg, argv[++i]);
    } else if (arg == "--update") {
      steps.emplace_back(arg, "");
    } else {
      return usage();
    }
  }
  // Exactly one source is needed: with both given the two sides are true, with neither they are
  // false, and either way they are equal.
  if (catalogue == !menuFile.empty()) return usage();

  menu_test::MenuPage events;
  if (!events.page()) {
    std::fprintf(stderr, "sidemenu_dump: the page could not be made\n");
    return 1;
  }
  // The model made below takes pointers to these, and locals are destroyed in reverse order, so
  // they outlive it.
  LumeraUtils utils;
  GlobalNSO registry(nullptr, 0);
  GlobalResourceProvider provider(events.browser(), &registry, &utils, "");
  orbilan::gallery::FileDirectoryMediaSource source;
  if (!folder.empty()) source.setCurrentDirectory(folder);

  LumeraMenuList list;
  if (!menuFile.empty()) {
    std::ifstream in(menuFile);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    // A file that does not open fails here with no text after its name; a refused description adds
    // the line that stopped it.
    if (!in || !menu_test::parseMenuDescription(text.str(), &list, &error)) {
      std::fprintf(stderr, "sidemenu_dump: cannot read %s %s\n", menuFile.c_str(), error.c_str());
      return 1;
    }
  } else {
    list.add_rootchild();
  }
  LumeraMenuListLayout model(nullptr, &utils, &provider, &list, events.page());
  LumeraMenuList catalogueList;
  if (catalogue) model.writeMenuList(catalogueList);
  model.setLocalFileMediaSource(&source);
  // The catalogue's rows show after the first rebuild, as the host's first serve does.
  std::string none;
  model.js_serveNew(none);
  model.update(0);
  std::printf("start\n");
  printState(model, events);

  // A serve or pick is printed without an update; only an --update step runs one, so "--serve X
  // --update" prints two states.
  for (const auto& step : steps) {
    if (step.first == "--serve") {
      std::string url = step.second;
      bool served = model.js_serveNew(url);
      std::printf("serve %s -> %s\n", step.second.c_str(), served ? "true" : "false");
    } else if (step.first == "--pick") {
      int row = std::atoi(step.second.c_str());
      std::string descent;
      // The descent is read before the selection changes, so it belongs to the rows last printed;
      // texts A and B are joined as "A > B".
      for (const std::string& text : model.getPickDescent(row)) descent += (descent.empty() ? "" : " > ") + text;
      model.setSelectIndex(row);
      std::printf("pick %s: %s\n", step.second.c_str(), descent.c_str());
    } else {
      std::printf("update -> %s\n", model.update(0) ? "true" : "false");
    }
    printState(model, events);
  }
  return 0;
}
