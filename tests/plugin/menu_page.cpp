/*
 * Hosts the statically linked plug-in in an in-process browser with one bound page, collects the
 * menu events that page's script sees, and turns indented text into a menu list. The constructor
 * works in a fixed order, from entry points to a bound instance, and stops at the first failure
 * with the page pointer still null. Events wait in the script array menuEvents until takeEvents()
 * moves them out. The parser uses neither the browser nor the page.
 */
#include "menu_page.h"

#include <sstream>

#include "controller/lumera_pi.h"
#include "npapi/npn_browser.h"
#include "npapi/npp_module.h"
#include "static_plugin.h"

namespace menu_test {

using LUMERA_MENULIST_GROUP::LumeraMenuList;
using LUMERA_MENULIST_GROUP::LumeraMenuList_ItemNode;

MenuPage::MenuPage() {
  m_harness.attach(staticPluginEntries());
  NPNetscapeFuncs table = m_harness.browserFuncs();
  if (m_harness.initialize(&table) != NPERR_NO_ERROR) return;
  NPError error = 0;
  m_instance = m_harness.newInstance("application/x-lumera-plugin", {}, &error);
  if (!m_instance) return;
  m_harness.setMainInstance(m_instance);
  m_harness.bindPlugin(m_instance);
  duk_context* ctx = m_harness.ctx();
  duk_get_global_string(ctx, "plugin");
  m_page = static_cast<Orbilan::Npapi::LumeraJSObject*>(m_harness.pluginObjectOf(-1));
  duk_pop(ctx);
  std::string scriptError;
  m_harness.eval(
      "var menuEvents = [];"
      "plugin.attachEvent('onServeMenuList', function (l) { menuEvents.push('onServeMenuList ' + l); });"
      "plugin.attachEvent('onSearchMenu', function (l) { menuEvents.push('onSearchMenu ' + l); });",
      "menu_page", &scriptError);
}

MenuPage::~MenuPage() {
  // The instance goes before the plug-in's shutdown, and one no longer live is not destroyed
  // again.
  if (m_instance && m_instance->live) m_harness.destroy(m_instance);
  m_harness.shutdown();
}

Orbilan::Npapi::NpnBrowser* MenuPage::browser() const {
  return m_instance ? static_cast<Orbilan::Npapi::NpPData*>(m_instance->npp.pdata)->m_browser : nullptr;
}

std::vector<std::string> MenuPage::takeEvents() {
  m_harness.drainAsync();
  std::string error;
  std::vector<std::string> events;
  // One script both copies the events out and starts a new array, so a later call cannot answer
  // the same event twice.
  if (!m_harness.eval("__events = menuEvents.join('\\n'); __count = menuEvents.length; menuEvents = [];",
                      "menu_page", &error)) {
    return events;
  }
  duk_context* ctx = m_harness.ctx();
  duk_get_global_string(ctx, "__count");
  int count = duk_to_int(ctx, -1);
  duk_pop(ctx);
  duk_get_global_string(ctx, "__events");
  std::istringstream lines(duk_safe_to_string(ctx, -1));
  duk_pop(ctx);
  std::string line;
  while ((int)events.size() < count && std::getline(lines, line)) events.push_back(line);
  return events;
}

namespace {

std::string trimmed(const std::string& text) {
  size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(' ');
  return text.substr(start, end - start + 1);
}

bool isNumber(const std::string& text) {
  // At most nine digits pass, so 999999999 is the largest value and std::stoul can neither throw
  // nor exceed 32 bits.
  return !text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

bool parseMenuDescription(const std::string& text, LumeraMenuList* list, std::string* error) {
  list->Clear();
  // The last item made at each depth, the root first.
  std::vector<LumeraMenuList_ItemNode*> open{list->add_rootchild()};
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos || line[indent] == '#') continue;
    size_t depth = indent / 2;
    // Only the root is open at first, so a first line with two blanks has depth 1, needs two open
    // items and is refused.
    if (depth + 1 > open.size()) {
      *error = line;
      return false;
    }
    // Closes entries at this depth and below: after A and its child B three are open, and a line
    // at depth 0 leaves just the root as parent.
    open.resize(depth + 1);
    LumeraMenuList_ItemNode* item = open.back()->add_child();
    std::vector<std::string> fields;
    std::istringstream parts(line.substr(indent));
    std::string part;
    while (std::getline(parts, part, '|')) fields.push_back(trimmed(part));
    item->set_index((uint32_t)open.back()->child_size() - 1);
    item->set_level((uint32_t)depth);
    item->set_title(fields.empty() ? std::string() : fields[0]);
    for (size_t i = 1; i < fields.size(); ++i) {
      size_t equals = fields[i].find('=');
      // Splits at the first equals sign: "link=#t=a" gives link and "#t=a". Without one the whole
      // field is the key and the value is empty.
      std::string key = fields[i].substr(0, equals);
      std::string value = equals == std::string::npos ? std::string() : fields[i].substr(equals + 1);
      if (key == "link") {
        item->set_link(value);
      } else if (key == "icon") {
        item->set_icon_location(value);
      } else if (key == "level" && isNumber(value)) {
        item->set_level((uint32_t)std::stoul(value));
      } else if (key == "auto" && isNumber(value)) {
        item->set_autoselectsubitem(true);
        item->set_defaultselectedsubindex((uint32_t)std::stoul(value));
      } else {
        *error = line;
        return false;
      }
    }
    open.push_back(item);
  }
  return true;
}

}  // namespace menu_test
