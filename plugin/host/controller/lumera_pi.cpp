#include "controller/lumera_pi.h"

#include <X11/Xutil.h>
#include <X11/cursorfont.h>

#include "controller/lumera_ogl.h"
#include "controller/lumera_windowless.h"
#include "npapi/npn_browser.h"
#include "npapi/npp_module.h"
#include "page/lumera_js_object.h"
#include "web/lumera_stream_operator.h"

namespace Orbilan {
namespace Npapi {

std::atomic<int32_t> LumeraPI::LumeraPICount{0};

void LumeraGalleryListener::windowXEventDispatched(const XEvent& event) {
  switch (event.type) {
    case EnterNotify:
      setXFontCursor(XC_left_ptr);
      break;
    case MapNotify:
      if (!m_focusGiven) {
        setInputFocus2OGL();
        m_focusGiven = true;
      }
      break;
    case ButtonPress:
      // The wheel (buttons 4 and 5) leaves the focus alone.
      if (event.xbutton.button >= 1 && event.xbutton.button <= 3) setInputFocus2OGL();
      break;
    default:
      break;
  }
}

void LumeraGalleryListener::setXFontCursor(unsigned int shape) {
  Display* display = m_controller ? m_controller->display() : nullptr;
  unsigned long window = m_controller ? m_controller->galleryWindow() : 0;
  if (!display || !window) return;
  // The controller's connection is shared with the gallery's threads.
  XLockDisplay(display);
  Cursor cursor = XCreateFontCursor(display, shape);
  XDefineCursor(display, window, cursor);
  XFreeCursor(display, cursor);
  XUnlockDisplay(display);
}

bool LumeraGalleryListener::setInputFocus2OGL() {
  // Drawn into the page, the gallery's window is never mapped: the browser
  // keeps the focus and hands the keys on.
  if (m_controller && m_controller->offscreenFrame()) return false;
  Display* display = m_controller ? m_controller->display() : nullptr;
  unsigned long window = m_controller ? m_controller->galleryWindow() : 0;
  if (!display || !window) return false;
  XLockDisplay(display);
  XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
  XUnlockDisplay(display);
  return true;
}

void LumeraGalleryListener::propertyChanged(const std::string& key, const std::string& value) {
  const char* name = nullptr;
  if (key == "GALLERY_PROPERTY_WALL_ROWS") {
    name = "rownum";
  } else if (key == "PROPERTY_FONT_SCALE") {
    name = "fontscale";
  } else {
    return;
  }
  LumeraJSObject* page = m_page;
  if (!page) return;
  page->Async_LumeraCB_onChangeCookieValue(new CAsync_LumeraCB_onChangeCookieValue(page, name, value));
}

void LumeraGalleryListener::slideShowModeChanged(unsigned char mode) {
  LumeraJSObject* page = m_page;
  if (!page) return;
  page->Async_LumeraCB_onSlideShowModeChanged(
      new CAsync_LumeraCB_onSlideShowModeChanged(page, mode != 0));
}

LumeraPI::LumeraPI() { ++LumeraPICount; }

LumeraPI::~LumeraPI() {
  // An instance refused or destroyed without shutdown still frees its parts.
  delete m_controller;
  delete m_listener;
  delete m_windowless;
  --LumeraPICount;
}

NPError LumeraPI::init(NPMIMEType, int16_t argc, char* argn[], char* argv[]) {
  m_controller = new LumeraOGL(m_browser);
  // A browser that cannot draw windowless instances keeps the windowed road.
  if (LumeraWindowless::asksForWindowless(argc, argn, argv) &&
      LumeraWindowless::browserSupports(m_browser) &&
      m_browser->SetValue(NPPVpluginWindowBool, nullptr) == NPERR_NO_ERROR) {
    m_windowless = new LumeraWindowless(m_browser);
    m_controller->setOffscreenFrame(m_windowless->frame());
  }
  return NPERR_NO_ERROR;
}

void LumeraPI::setCurrentWindowInfo(const NPWindow* window) {
  m_window = *window;
  const NPSetWindowCallbackStruct* ws = static_cast<const NPSetWindowCallbackStruct*>(window->ws_info);
  m_display = ws ? ws->display : nullptr;
  m_windowId = reinterpret_cast<unsigned long>(window->window);
}

NPError LumeraPI::SetWindow(NPWindow* window) {
  if (!window) return NPERR_GENERIC_ERROR;
  if (m_windowless) return setWindowless(window);
  if (m_windowSet || !window->window) return NPERR_NO_ERROR;
  if (m_browser) m_browser->m_pluginWindow = window;
  setCurrentWindowInfo(window);
  if (m_display) {
    XSetStandardProperties(m_display, m_windowId, "Plugin", "Plugin", None, nullptr, 0, nullptr);
    XFlush(m_display);
  }
  startGallery();
  return NPERR_NO_ERROR;
}

NPError LumeraPI::setWindowless(NPWindow* window) {
  // Records of no size (a browser's last one, at destroy) change nothing.
  if (!window->width || !window->height) return NPERR_NO_ERROR;
  // The hosted player takes its window record from here, drawn into the
  // page as well.
  if (m_browser) m_browser->m_pluginWindow = window;
  const bool resized = m_windowless->setArea(*window);
  if (m_windowSet) {
    if (resized) m_windowless->resizeGallery(m_controller);
    return NPERR_NO_ERROR;
  }
  m_window = *window;
  m_display = m_windowless->display();
  m_windowId = 0;
  startGallery();
  return NPERR_NO_ERROR;
}

int16_t LumeraPI::HandleEvent(void* event) {
  if (!m_windowless || !event) return 0;
  return m_windowless->handleEvent(*static_cast<XEvent*>(event), m_controller);
}

void LumeraPI::startGallery() {
  m_listener = new LumeraGalleryListener(m_controller);
  // A page that took its object before the first window gets the events too.
  if (m_scriptable) m_listener->setScriptableObject(static_cast<LumeraJSObject*>(m_scriptable));
  _stWindowInfo info{m_window.x, m_window.y, m_window.width, m_window.height};
  if (m_controller) {
    m_controller->init(m_display, m_windowId, m_listener, &info);
    m_controller->start();
  }
  m_windowSet = true;
  if (m_scriptable) static_cast<LumeraJSObject*>(m_scriptable)->galleryStarted();
}

NPError LumeraPI::GetValue(NPPVariable variable, void* value) {
  switch (variable) {
    case NPPVpluginNameString:
      *static_cast<const char**>(value) = kPluginName;
      return NPERR_NO_ERROR;
    case NPPVpluginDescriptionString:
      *static_cast<const char**>(value) = kPluginDescription;
      return NPERR_NO_ERROR;
    case NPPVpluginNeedsXEmbed:
      *static_cast<NPBool*>(value) = m_windowless ? 0 : 1;
      return NPERR_NO_ERROR;
    case NPPVpluginScriptableNPObject:
      *static_cast<NPObject**>(value) = getScriptableObject();
      if (m_listener && m_scriptable) {
        m_listener->setScriptableObject(static_cast<LumeraJSObject*>(m_scriptable));
      }
      return NPERR_NO_ERROR;
    default:
      return NPERR_GENERIC_ERROR;
  }
}

NPObject* LumeraPI::getScriptableObject() {
  if (!m_scriptable) {
    if (!createScriptableObject()) return nullptr;
    LumeraJSObject* page = static_cast<LumeraJSObject*>(m_scriptable);
    page->setPrivateData(m_controller);
    if (m_controller) m_controller->setPrivateData(page);
  }
  m_browser->RetainObject(m_scriptable);
  return m_scriptable;
}

void LumeraPI::shutdown() {
  LumeraJSObject* page = static_cast<LumeraJSObject*>(m_scriptable);
  // The page object may outlive the instance: it forgets the controller
  // before the controller goes.
  if (page) page->setPrivateData(nullptr);
  if (m_controller) {
    m_controller->stop();
    m_controller->shutdown();
    delete m_controller;
    m_controller = nullptr;
  }
  delete m_listener;
  m_listener = nullptr;
  delete m_windowless;
  m_windowless = nullptr;
  m_windowSet = false;
  if (page) {
    page->releaseObjects();
    page->detach();
  }
  // Whatever this instance posted and the browser has not run yet is freed.
  if (m_browser) m_browser->dropPendingRecords();
  // The last instance's gallery has read every file it was given.
  if (LumeraPICount <= 1) LumeraStreamOperator::dropKeptFiles();
}

}  // namespace Npapi
}  // namespace Orbilan
