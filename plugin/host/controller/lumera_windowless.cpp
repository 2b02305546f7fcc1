/*
 * Connects a gallery rendered off-screen with a browser that draws the plug-in as part of the
 * page. A finished frame posts one record to the browser, whose run invalidates the plug-in's
 * area; the browser's later GraphicsExpose event then paints the frame into its drawable. Input
 * and focus events take the opposite way, copied to the gallery's unmapped window over the
 * controller's own X connection. The area must be set before painting or resizing, since both use
 * the position or size stored there.
 */
#include "controller/lumera_windowless.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <npfunctions.h>
#include <strings.h>

#include "controller/lumera_ogl.h"
#include "npapi/npn_browser.h"

namespace Orbilan {
namespace Npapi {

namespace {

// Allocated for each posted request and freed by whichever callback receives it, the run or the
// drop.
struct InvalidateRecord {
  LumeraWindowless* owner;
};

// The gallery window's mask that reports an event of this type; 0 for the
// types the gallery does not read from the browser.
long maskOf(int type) {
  switch (type) {
    case KeyPress: return KeyPressMask;
    case KeyRelease: return KeyReleaseMask;
    case ButtonPress: return ButtonPressMask;
    case ButtonRelease: return ButtonReleaseMask;
    case MotionNotify: return PointerMotionMask;
    case EnterNotify: return EnterWindowMask;
    case LeaveNotify: return LeaveWindowMask;
    case FocusIn:
    case FocusOut: return FocusChangeMask;
    default: return 0;
  }
}

}  // namespace

LumeraWindowless::LumeraWindowless(NpnBrowser* browser) : m_browser(browser) {
  // The listener captures this object's address, so it has to be taken off again before the object
  // goes.
  m_frame.setFrameListener([this] { frameReady(); });
}

LumeraWindowless::~LumeraWindowless() {
  // The order matters: with the listener gone, later frames post nothing new, and the records
  // already queued for this object can then be dropped. One left behind would run with a dangling
  // owner.
  m_frame.setFrameListener(nullptr);
  if (m_browser) m_browser->dropPendingRecords(this);
}

bool LumeraWindowless::asksForWindowless(int16_t argc, char* argn[], char* argv[]) {
  if (!argn || !argv) return false;
  for (int16_t i = 0; i < argc; ++i) {
    // Names and values are compared without regard to case, and null entries are skipped:
    // WMODE="Opaque" asks for windowless drawing, wmode="window" does not.
    if (!argn[i] || !argv[i] || strcasecmp(argn[i], "wmode") != 0) continue;
    if (strcasecmp(argv[i], "opaque") == 0 || strcasecmp(argv[i], "transparent") == 0) return true;
  }
  return false;
}

bool LumeraWindowless::browserSupports(NpnBrowser* browser) {
  NPBool supported = 0;
  return browser && browser->GetValue(NPNVSupportsWindowless, &supported) == NPERR_NO_ERROR &&
         supported;
}

bool LumeraWindowless::setArea(const NPWindow& window) {
  const NPSetWindowCallbackStruct* ws = static_cast<const NPSetWindowCallbackStruct*>(window.ws_info);
  if (ws && ws->display) {
    m_display = ws->display;
    m_visual = ws->visual;
    m_depth = ws->depth;
  } else if (!m_display && m_browser) {
    Display* display = nullptr;
    if (m_browser->GetValue(NPNVxDisplay, &display) == NPERR_NO_ERROR) m_display = display;
  }
  m_x = window.x;
  m_y = window.y;
  // Compared before the new size is stored. A move alone updates the position but answers false:
  // 300x200 going from x 0 to x 10 needs no resize of the gallery.
  const bool resized = window.width != m_width || window.height != m_height;
  m_width = window.width;
  m_height = window.height;
  return resized;
}

bool LumeraWindowless::isWallKey(KeySym key) {
  switch (key) {
    case XK_Left:
    case XK_Up:
    case XK_Right:
    case XK_Down:
    case XK_Return:
    case XK_Escape:
    case XK_equal:
    case XK_KP_Add:
    case XK_minus:
    case XK_KP_Subtract:
      return true;
    default:
      return false;
  }
}

// Answers 1 for an event taken and 0 for one left to the browser. Painting comes first because it
// needs no controller.
int16_t LumeraWindowless::handleEvent(const XEvent& event, LumeraOGL* controller) {
  if (event.type == GraphicsExpose) {
    const XGraphicsExposeEvent& expose = event.xgraphicsexpose;
    Display* display = expose.display ? expose.display : m_display;
    unsigned int depth = m_depth;
    Visual* visual = m_visual;
    if (!depth && display) {
      depth = static_cast<unsigned int>(DefaultDepth(display, DefaultScreen(display)));
      visual = DefaultVisual(display, DefaultScreen(display));
    }
    const orbilan::gallery::OffscreenFrame::Area clip{expose.x, expose.y, expose.width, expose.height};
    m_frame.paint(display, expose.drawable, visual, depth, m_x, m_y, clip);
    return 1;
  }
  const long mask = maskOf(event.type);
  Display* own = controller ? controller->display() : nullptr;
  const unsigned long window = controller ? controller->galleryWindow() : 0;
  if (!mask || !own || !window) return 0;
  XEvent forwarded = event;
  // The copy is readdressed to the gallery's window and connection; the browser's event names its
  // own.
  forwarded.xany.window = window;
  forwarded.xany.display = own;
  forwarded.xany.send_event = True;
  // The controller's connection is shared with the gallery's threads.
  XLockDisplay(own);
  // The mask picks the clients that receive the event, so it must be one the gallery's window
  // selected. Without propagation the event does not climb to the parent window.
  XSendEvent(own, window, False, mask, &forwarded);
  XFlush(own);
  XUnlockDisplay(own);
  if (event.type == KeyPress || event.type == KeyRelease) {
    // Keys the wall does not use stay the page's, as they go on to the
    // browser's window on the windowed road.
    XKeyEvent key = event.xkey;
    // Index 0 looks up the key without its modifiers, so Shift with the equals key still counts as
    // XK_equal. The wall has already been sent the key, whatever the answer.
    return isWallKey(XLookupKeysym(&key, 0)) ? 1 : 0;
  }
  return 1;
}

void LumeraWindowless::resizeGallery(LumeraOGL* controller) {
  Display* own = controller ? controller->display() : nullptr;
  const unsigned long window = controller ? controller->galleryWindow() : 0;
  // X refuses a window of zero width or height, so such a size is never sent.
  if (!own || !window || !m_width || !m_height) return;
  XLockDisplay(own);
  XResizeWindow(own, window, m_width, m_height);
  XFlush(own);
  XUnlockDisplay(own);
}

void LumeraWindowless::frameReady() {
  // The flag merges requests: three frames finished before the browser runs the record cause one
  // invalidation. The browser is tested first, so the flag is not left set without one.
  if (!m_browser || m_invalidatePending.exchange(true)) return;
  if (!m_browser->PostRecord(&LumeraWindowless::runInvalidate, &LumeraWindowless::dropInvalidate,
                             new InvalidateRecord{this}, this)) {
    // With nothing queued, the flag must be cleared or no later frame would ask again.
    m_invalidatePending = false;
  }
}

void LumeraWindowless::runInvalidate(void* record) {
  InvalidateRecord* invalidate = static_cast<InvalidateRecord*>(record);
  LumeraWindowless* self = invalidate->owner;
  delete invalidate;
  // Cleared first: a frame finished from here on asks again.
  self->m_invalidatePending = false;
  // NPRect lists top, left, bottom, right, so the height precedes the width: a 640x480 area gives
  // 0, 0, 480, 640.
  NPRect area{0, 0, static_cast<uint16_t>(self->m_height), static_cast<uint16_t>(self->m_width)};
  ++self->m_invalidations;
  self->m_browser->InvalidateRect(&area);
}

// Frees the record without touching its owner, which may be in its destructor at that moment.
void LumeraWindowless::dropInvalidate(void* record) { delete static_cast<InvalidateRecord*>(record); }

}  // namespace Npapi
}  // namespace Orbilan
