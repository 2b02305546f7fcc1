// A page pushing wall items with "setInformation" (the project), against
// the same page handing the same objects to "unregFunc", which does nothing
// with them (the peer).
//
//   bench_plugin_push [items ...] [--runs N]
//
// Both loops run in the in-process browser over the statically linked
// plug-in, at each size given (1,000, 10,000 and 100,000 items without
// one). Each run pushes into a fresh source, as a served address gets: a
// new web data made current by the switch, the one before deleted and its
// records cleared, as the control thread clears a released key. Prints,
// for each size, the minimum and median of N alternated runs of each loop,
// the ratios of the minima and of the medians (goal: at most 2), the cost
// of an item on each side, and the first run on its own: its items take
// memory the process has never used, which the system has to hand over
// page by page, while later runs reuse what the run before freed. Last,
// how an item's cost grows from each size to the next.
#include "LumeraMenuList.pb.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "web/global_nso.h"
#include "page/lumera_js_object.h"
#include "web/lumera_web_data.h"
#include "menu_page.h"

namespace {

double timed(npharness::Harness& harness, const std::string& loop) {
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  if (!harness.eval(loop, "bench", &error)) {
    std::fprintf(stderr, "script error: %s\n", error.c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

long pageFaults() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

struct Size {
  int items = 0;
  std::vector<double> pushed, bare;
  long firstFaults = 0, laterFaults = 0;
};

// N alternated runs of both loops over `items` page objects.
Size measure(menu_test::MenuPage& page, Orbilan::Npapi::GlobalNSO& registry, int items, int runs) {
  npharness::Harness& harness = page.harness();
  std::string error;
  harness.eval("var items = [];"
               "for (var i = 0; i < " + std::to_string(items) + "; ++i) items.push({"
               "  title: 'item ' + i, thumb: 'http://127.0.0.1:1/t/' + i + '.png',"
               "  source: 'http://127.0.0.1:1/s/' + i + '.png', itemid: 'id' + i,"
               "  description: 'a picture', index: i, sn: 0, mimetype: 1,"
               "  dateupload: 1302652800000, views: 12345, width: 640, height: 480});",
               "bench", &error);
  Size size;
  size.items = items;
  std::unique_ptr<Orbilan::Npapi::LumeraWebData> data;
  for (int run = 0; run < runs; ++run) {
    auto fresh = std::make_unique<Orbilan::Npapi::LumeraWebData>(
        page.browser(), 0, "#t=bench", page.page(), &registry, nullptr, nullptr);
    page.page()->cb_onNotifyEvent(fresh.get(), static_cast<uint32_t>(run));
    if (data) {
      const int32_t key = data->key();
      data.reset();
      registry.try2ClearNSO(static_cast<uint32_t>(key));
    }
    data = std::move(fresh);
    const long faults = pageFaults();
    size.pushed.push_back(timed(harness, "for (var i = 0; i < items.length; ++i) plugin.setInformation(items[i]);"));
    (run == 0 ? size.firstFaults : size.laterFaults) += pageFaults() - faults;
    size.bare.push_back(timed(harness, "for (var i = 0; i < items.length; ++i) plugin.unregFunc(items[i]);"));
  }
  if (data->ogl_getCurrentMediaCount() != items) {
    std::fprintf(stderr, "pushed %d of %d items\n", data->ogl_getCurrentMediaCount(), items);
    std::exit(1);
  }
  const int32_t key = data->key();
  data.reset();
  registry.try2ClearNSO(static_cast<uint32_t>(key));
  harness.eval("items = null;", "bench", &error);
  return size;
}

double least(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

void print(const Size& size, int runs) {
  const double perItem = 1e6 / size.items;
  std::printf("%d items, %d alternated runs of each\n", size.items, runs);
  std::printf("  project (setInformation)  min %.4f s  median %.4f s  %.2f us an item\n", least(size.pushed),
              median(size.pushed), median(size.pushed) * perItem);
  std::printf("  peer (unregFunc)          min %.4f s  median %.4f s  %.2f us an item\n", least(size.bare),
              median(size.bare), median(size.bare) * perItem);
  std::printf("  ratio                     min %.2f      median %.2f (goal at most 2)\n",
              least(size.pushed) / least(size.bare), median(size.pushed) / median(size.bare));
  std::printf("  first run: project %.4f s, peer %.4f s; page faults an item pushed: first run %.2f, later %.2f\n",
              size.pushed[0], size.bare[0], static_cast<double>(size.firstFaults) / size.items,
              runs > 1 ? static_cast<double>(size.laterFaults) / size.items / (runs - 1) : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  int runs = 7;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      sizes.push_back(std::max(1, std::atoi(argv[i])));
    }
  }
  if (sizes.empty()) sizes = {1000, 10000, 100000};
  menu_test::MenuPage page;
  if (!page.page()) {
    std::fprintf(stderr, "no page\n");
    return 1;
  }
  page.harness().setPageUrl("http://127.0.0.1:1/site/index.html");
  Orbilan::Npapi::GlobalNSO registry(nullptr, 0);
  std::vector<Size> measured;
  for (int items : sizes) {
    measured.push_back(measure(page, registry, items, runs));
    print(measured.back(), runs);
  }
  for (size_t i = 1; i < measured.size(); ++i) {
    const Size& small = measured[i - 1];
    const Size& large = measured[i];
    auto growth = [&](std::vector<double> Size::*loop) {
      return (median(large.*loop) / large.items) / (median(small.*loop) / small.items);
    };
    std::printf("cost an item at %d against %d items: project %.2f, peer %.2f (goal: flat)\n", large.items,
                small.items, growth(&Size::pushed), growth(&Size::bare));
  }
  return 0;
}
