// A page pushing wall items with "setInformation", against the same page
// handing the same objects to "unregFunc", which does nothing with them.
//
//   bench_plugin_push [items] [--runs N]
//
// Both loops run in the in-process browser over the statically linked
// plug-in. Each run pushes into a fresh source, as a served address gets:
// a new web data made current by the switch, the one before deleted and
// its records cleared, as the control thread clears a released key. Prints
// the minimum and median of N alternated runs of each, the ratio of the
// medians (goal: at most 3), and the first run on its own: its items take
// memory the process has never used, which the system has to hand over
// page by page, while later runs reuse what the run before freed.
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

}  // namespace

int main(int argc, char** argv) {
  int items = 10000;
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      items = std::max(1, std::atoi(argv[i]));
    }
  }
  menu_test::MenuPage page;
  if (!page.page()) {
    std::fprintf(stderr, "no page\n");
    return 1;
  }
  npharness::Harness& harness = page.harness();
  harness.setPageUrl("http://127.0.0.1:1/site/index.html");
  Orbilan::Npapi::GlobalNSO registry(nullptr, 0);

  std::string error;
  harness.eval("var items = [];"
               "for (var i = 0; i < " + std::to_string(items) + "; ++i) items.push({"
               "  title: 'item ' + i, thumb: 'http://127.0.0.1:1/t/' + i + '.png',"
               "  source: 'http://127.0.0.1:1/s/' + i + '.png', itemid: 'id' + i,"
               "  description: 'a picture', index: i, sn: 0, mimetype: 1,"
               "  dateupload: 1302652800000, views: 12345, width: 640, height: 480});",
               "bench", &error);
  std::unique_ptr<Orbilan::Npapi::LumeraWebData> data;
  std::vector<double> pushed, bare;
  long firstFaults = 0, laterFaults = 0;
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
    pushed.push_back(timed(harness, "for (var i = 0; i < items.length; ++i) plugin.setInformation(items[i]);"));
    (run == 0 ? firstFaults : laterFaults) += pageFaults() - faults;
    bare.push_back(timed(harness, "for (var i = 0; i < items.length; ++i) plugin.unregFunc(items[i]);"));
  }
  if (data->ogl_getCurrentMediaCount() != items) {
    std::fprintf(stderr, "pushed %d of %d items\n", data->ogl_getCurrentMediaCount(), items);
    return 1;
  }
  std::printf("items %d, runs %d\n", items, runs);
  std::printf("setInformation  min %.3f s  median %.3f s\n",
              *std::min_element(pushed.begin(), pushed.end()), median(pushed));
  std::printf("unregFunc       min %.3f s  median %.3f s\n",
              *std::min_element(bare.begin(), bare.end()), median(bare));
  std::printf("first run: setInformation %.3f s, unregFunc %.3f s\n", pushed[0], bare[0]);
  std::printf("page faults an item pushed: first run %.2f, later runs %.2f\n",
              static_cast<double>(firstFaults) / items,
              runs > 1 ? static_cast<double>(laterFaults) / items / (runs - 1) : 0.0);
  std::printf("ratio %.2f (goal at most 3)\n", median(pushed) / median(bare));
  return 0;
}
