// Drawing into the page: an instance whose element asks for it with
// "wmode" has no window of its own. The gallery draws off-screen, each
// finished frame asks the browser for a repaint, and the browser's
// GraphicsExpose records get the last frame copied into their drawable.
// The browser's input records go to the gallery's unmapped window as the
// same X events the gallery reads when it has a window.
#pragma once

#include <X11/Xlib.h>
#include <npapi.h>

#include <atomic>
#include <cstdint>

#include "glx/OffscreenFrame.h"

namespace Orbilan {
namespace Npapi {

class LumeraOGL;
class NpnBrowser;

class LumeraWindowless {
 public:
  explicit LumeraWindowless(NpnBrowser* browser);
  ~LumeraWindowless();
  LumeraWindowless(const LumeraWindowless&) = delete;
  LumeraWindowless& operator=(const LumeraWindowless&) = delete;

  // Whether the element's arguments ask for drawing into the page:
  // "wmode" set to "opaque" or "transparent", in any case.
  static bool asksForWindowless(int16_t argc, char* argn[], char* argv[]);
  // Whether the browser draws windowless instances at all.
  static bool browserSupports(NpnBrowser* browser);

  orbilan::gallery::OffscreenFrame* frame() { return &m_frame; }

  // Browser thread. Takes the area of a SetWindow record; answers whether
  // the size changed since the last one.
  bool setArea(const NPWindow& window);
  // Browser thread. The browser's display and the area's size, 0 before
  // the first record.
  Display* display() const { return m_display; }
  uint32_t width() const { return m_width; }
  uint32_t height() const { return m_height; }
  // Browser thread, with the gallery started by `controller` (or null):
  // paints a GraphicsExpose, hands input on; answers whether the event
  // was the gallery's.
  int16_t handleEvent(const XEvent& event, LumeraOGL* controller);
  // Browser thread: the gallery window follows the area's size.
  void resizeGallery(LumeraOGL* controller);

  // Browser thread: repaints asked for by NPN_InvalidateRect.
  uint64_t invalidations() const { return m_invalidations; }

  // Whether the gallery's keys: those the wall moves, zooms or leaves with.
  static bool isWallKey(KeySym key);

 private:
  // Render thread, after each captured frame.
  void frameReady();
  static void runInvalidate(void* record);
  static void dropInvalidate(void* record);

  NpnBrowser* m_browser;
  orbilan::gallery::OffscreenFrame m_frame;
  Display* m_display = nullptr;
  Visual* m_visual = nullptr;
  unsigned int m_depth = 0;
  int32_t m_x = 0;
  int32_t m_y = 0;
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  // One repaint request at a time is on its way to the browser thread.
  std::atomic<bool> m_invalidatePending{false};
  uint64_t m_invalidations = 0;
};

}  // namespace Npapi
}  // namespace Orbilan
