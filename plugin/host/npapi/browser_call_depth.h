// Browser thread: how deep the plug-in is in calls from the browser. A page
// may destroy the instance, or drop the last reference to a page object,
// from inside a callback the plug-in made; what goes away then is freed only
// once the outermost call from the browser has returned, so the frames still
// on the stack never touch freed memory.
#pragma once

#include <functional>

namespace Orbilan {
namespace Npapi {

class BrowserCallDepth {
 public:
  BrowserCallDepth();
  ~BrowserCallDepth();
  BrowserCallDepth(const BrowserCallDepth&) = delete;
  BrowserCallDepth& operator=(const BrowserCallDepth&) = delete;

  // Runs `release` now when no call is on this thread's stack, otherwise when
  // the outermost one returns.
  static void later(std::function<void()> release);
};

}  // namespace Npapi
}  // namespace Orbilan
