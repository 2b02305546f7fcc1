// What the menu models need around them in tests and in sidemenu_dump: the
// statically linked plug-in in the in-process browser host with one page
// that records the menu events, and menu descriptions read from text.
#pragma once

#include <string>
#include <vector>

#include "LumeraMenuList.pb.h"
#include "page/lumera_js_object.h"
#include "npharness_core.h"

namespace menu_test {

// One page instance without a window whose script records onServeMenuList
// and onSearchMenu.
class MenuPage {
 public:
  MenuPage();
  ~MenuPage();
  MenuPage(const MenuPage&) = delete;
  MenuPage& operator=(const MenuPage&) = delete;

  // Null when the instance could not be made.
  Orbilan::Npapi::LumeraJSObject* page() const { return m_page; }
  Orbilan::Npapi::NpnBrowser* browser() const;
  npharness::Harness& harness() { return m_harness; }
  // Delivers the posted events and answers them in order as
  // "onServeMenuList <link>" or "onSearchMenu <link>"; each once.
  std::vector<std::string> takeEvents();

 private:
  npharness::Harness m_harness{nullptr};
  npharness::Instance* m_instance = nullptr;
  Orbilan::Npapi::LumeraJSObject* m_page = nullptr;
};

// A menu list with one rootChild from a description: one entry a line, two
// blanks of indentation a level, the title first, then " | key=value"
// fields with the message's own texts: link, icon (icon_location), level
// (default: the depth) and auto (autoSelectSubItem with that default
// index). Blank lines and lines starting with "#" are skipped. Answers
// false with the line in `error` for a line indented deeper than its place.
bool parseMenuDescription(const std::string& text, LUMERA_MENULIST_GROUP::LumeraMenuList* list,
                          std::string* error);

}  // namespace menu_test
