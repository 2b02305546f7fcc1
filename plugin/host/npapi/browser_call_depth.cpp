#include "npapi/browser_call_depth.h"

#include <utility>
#include <vector>

namespace Orbilan {
namespace Npapi {

namespace {

// Per thread: the browser calls in on its own thread, and a release made on
// another thread never waits for the browser's stack.
thread_local int t_depth = 0;
thread_local std::vector<std::function<void()>>* t_pending = nullptr;

}  // namespace

BrowserCallDepth::BrowserCallDepth() { ++t_depth; }

BrowserCallDepth::~BrowserCallDepth() {
  if (--t_depth > 0) return;
  // A release may itself defer more (an instance freeing its page object).
  ++t_depth;
  while (t_pending && !t_pending->empty()) {
    std::vector<std::function<void()>> now;
    now.swap(*t_pending);
    for (auto& release : now) {
      try {
        release();
      } catch (...) {
      }
    }
  }
  delete t_pending;
  t_pending = nullptr;
  --t_depth;
}

void BrowserCallDepth::later(std::function<void()> release) {
  if (t_depth == 0) {
    release();
    return;
  }
  if (!t_pending) t_pending = new std::vector<std::function<void()>>();
  t_pending->push_back(std::move(release));
}

}  // namespace Npapi
}  // namespace Orbilan
