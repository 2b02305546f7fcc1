// One page call on the browser thread at the bounds of what a page may hand
// over, and past them:
//
//   bench_plugin_bounds [--runs N] [--only TEXT]
//
// Side and search menus: the call through the in-process browser (reading
// the page's objects) plus the menu model built from what was read, which
// the plug-in builds in the same call when it has a window; the model is
// timed on its own so that the read is counted once. Items: every
// one of a serve's pushes up to the item bound timed on its own, then the
// refused one past it. Prints the minimum, median and maximum of each in
// milliseconds; goal: every call under 100 ms. --only runs the cases whose
// line holds TEXT.
#include "LumeraMenuList.pb.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lumera_menu_list_layout.h"
#include "menu_page.h"
#include "model/MenuTreeNode.h"
#include "page/lumera_js_object.h"
#include "search_menu_layout.h"
#include "web/global_nso.h"
#include "web/global_resource_provider.h"
#include "web/lumera_utils.h"
#include "web/lumera_web_data.h"

using namespace Orbilan::Npapi;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void evalOrDie(npharness::Harness& harness, const std::string& code) {
  std::string error;
  if (!harness.eval(code, "bench", &error)) {
    std::fprintf(stderr, "script error: %s\n", error.c_str());
    std::exit(1);
  }
}

double evalTimed(npharness::Harness& harness, const std::string& code) {
  const auto start = Clock::now();
  evalOrDie(harness, code);
  return msSince(start);
}

// The page object a global names, held by the caller.
NPObject* globalObject(npharness::Harness& harness, const char* name) {
  duk_context* ctx = harness.ctx();
  duk_get_global_string(ctx, name);
  NPObject* object = harness.objectFor(-1);
  duk_pop(ctx);
  return object;
}

void report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%-58s min %8.2f  median %8.2f  max %8.2f ms\n", what, ms.front(), ms[ms.size() / 2], ms.back());
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
  }
  auto wanted = [&](const char* what) { return std::strstr(what, only.c_str()) != nullptr; };
  menu_test::MenuPage page;
  if (!page.page()) {
    std::fprintf(stderr, "no page\n");
    return 1;
  }
  npharness::Harness& harness = page.harness();
  harness.setPageUrl("http://127.0.0.1:1/site/index.html");
  LumeraUtils utils;
  GlobalNSO registry(nullptr, 0);
  GlobalResourceProvider provider(page.browser(), &registry, &utils, "/nowhere/");
  // A fresh served source made current, as a switch makes it; the one
  // before goes with its records, as when its key is released.
  std::unique_ptr<LumeraWebData> data;
  uint32_t switches = 0;
  auto serveAnew = [&] {
    auto fresh = std::make_unique<LumeraWebData>(page.browser(), 0, "#t=bench", page.page(), &registry, nullptr,
                                                 nullptr);
    page.page()->cb_onNotifyEvent(fresh.get(), switches++);
    if (data) {
      const int32_t key = data->key();
      data.reset();
      registry.try2ClearNSO(static_cast<uint32_t>(key));
    }
    data = std::move(fresh);
  };
  serveAnew();

  // Side menus: each row with a link and an icon, as a page's would have.
  const std::string row = "{title: 'row ' + i, link: '#t=r' + i, icon: 'http://127.0.0.1:1/i/' + i + '.png'}";
  struct Menu {
    const char* what;
    std::string script;  // makes `menu`
  } sideMenus[] = {
      {"setSideMenu, 1000 rows in one list (the row bound)",
       "var menu = []; for (var i = 0; i < 1000; ++i) menu.push(" + row + ");"},
      {"setSideMenu, 200,000 rows in one list",
       "var menu = []; for (var i = 0; i < 200000; ++i) menu.push(" + row + ");"},
      {"setSideMenu, 200 groups of 1000 rows",
       "var menu = []; for (var g = 0; g < 200; ++g) { var rows = [];"
       "  for (var i = 0; i < 1000; ++i) rows.push(" + row + ");"
       "  menu.push({title: 'g' + g, rows: rows}); }"},
  };
  // Each run: the page's call (which reads the menu), then the menu read
  // again and its model built from that read, timed on its own; the call
  // with a window is the call plus the model.
  auto timeMenus = [&](const Menu* menus, size_t count, const char* call,
                       const std::function<std::function<void()>(NPObject*)>& readForModel) {
    for (const Menu* menu = menus; menu != menus + count; ++menu) {
      if (!wanted(menu->what)) continue;
      evalOrDie(harness, menu->script);
      std::vector<double> sum, model;
      for (int run = 0; run < runs; ++run) {
        const double called = evalTimed(harness, call);
        NPObject* object = globalObject(harness, "menu");
        const std::function<void()> build = readForModel(object);
        const auto start = Clock::now();
        build();
        model.push_back(msSince(start));
        sum.push_back(called + model.back());
        harness.release(object);
      }
      report(menu->what, sum);
      report("  of which the model", model);
    }
  };
  timeMenus(sideMenus, sizeof sideMenus / sizeof sideMenus[0], "plugin.setSideMenu(menu);", [&](NPObject* object) {
    auto list = std::make_shared<LUMERA_MENULIST_GROUP::LumeraMenuList>();
    page.page()->parseLayoutObj(object, list->add_rootchild());
    return [&, list] { LumeraMenuListLayout layout(nullptr, &utils, &provider, list.get(), page.page()); };
  });

  // Search menus: groups of entries with an icon each.
  const std::string entry = "{name: 'e' + i, icon: 'http://127.0.0.1:1/s/' + i + '.png', link: '#t=s' + i}";
  Menu searchMenus[] = {
      {"setSearchMenu, 1000 groups of 1000 entries (the key bound)",
       "var menu = {}; for (var g = 0; g < 1000; ++g) { var list = {};"
       "  for (var i = 0; i < 1000; ++i) list['e' + i] = " + entry + ";"
       "  menu['g' + g] = {name: 'g' + g, icon: '', link: '#t=g' + g, list: list}; }"},
      {"setSearchMenu, one group of 200,000 entries",
       "var list = {}; for (var i = 0; i < 200000; ++i) list['e' + i] = " + entry + ";"
       "var menu = {g: {name: 'g', icon: '', link: '#t=g', list: list}};"},
  };
  timeMenus(searchMenus, sizeof searchMenus / sizeof searchMenus[0], "plugin.setSearchMenu(menu);",
            [&](NPObject* object) {
              orbilan::gallery::MenuTreeNode* root = page.page()->buildSearchTree(object, &provider, &utils);
              return [&, root] { orbilan::gallery::SearchMenuLayout layout(&provider, &utils, root, page.page()); };
            });

  // Objects of many keys, of which only the first are read.
  Menu keyed[] = {
      {"setInformation, an item of 200,000 keys",
       "var item = {index: 0, sn: 0, title: 't'}; for (var i = 0; i < 200000; ++i) item['k' + i] = i;"},
      {"setDetailedInfo, details of 200,000 keys",
       "var item = {itemid: 'a'}; for (var i = 0; i < 200000; ++i) item['k' + i] = 'v' + i;"},
      {"setSideMenu, a row of 200,000 keys",
       "var item = {title: 't'}; for (var i = 0; i < 200000; ++i) item['k' + i] = {title: 'x'};"},
  };
  const char* keyedCalls[] = {"plugin.setInformation(item);", "plugin.setDetailedInfo(item);",
                              "plugin.setSideMenu(item);"};
  for (size_t k = 0; k < sizeof keyed / sizeof keyed[0]; ++k) {
    if (!wanted(keyed[k].what)) continue;
    evalOrDie(harness, keyed[k].script);
    std::vector<double> ms;
    for (int run = 0; run < runs; ++run) {
      serveAnew();
      ms.push_back(evalTimed(harness, keyedCalls[k]));
    }
    report(keyed[k].what, ms);
  }

  // The items of one serve, each push on its own, up to the bound.
  if (wanted("setInformation, each of 100,000 items of one serve")) {
    const int items = LumeraJSObject::kMaxServeItems;
    evalOrDie(harness, "var items = []; for (var i = 0; i < " + std::to_string(items) +
                           "; ++i) items.push({title: 'item ' + i, thumb: 'http://127.0.0.1:1/t/' + i + '.png',"
                           "  source: 'http://127.0.0.1:1/s/' + i + '.png', itemid: 'id' + i,"
                           "  description: 'a picture', index: i, sn: 0, mimetype: 1,"
                           "  dateupload: 1302652800000, views: 12345, width: 640, height: 480});"
                           "var at = 0;");
    serveAnew();
    std::vector<double> each, last;
    for (int i = 0; i < items; ++i) {
      const double ms = evalTimed(harness, "plugin.setInformation(items[at++]);");
      each.push_back(ms);
      if (i >= items - 100) last.push_back(ms);
    }
    std::vector<double> refused;
    for (int run = 0; run < runs; ++run) refused.push_back(evalTimed(harness, "plugin.setInformation(items[0]);"));
    if (data->ogl_getCurrentMediaCount() != items) {
      std::fprintf(stderr, "pushed %d of %d items\n", data->ogl_getCurrentMediaCount(), items);
      return 1;
    }
    report("setInformation, each of 100,000 items of one serve", each);
    report("  the last 100 of them", last);
    report("  past the bound (refused)", refused);
  }
  return 0;
}
