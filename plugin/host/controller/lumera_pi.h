// The instance object the plug-in creates for each element, and the
// listener that turns the gallery's notifications into page events and X
// cursor and focus changes.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "interfaces/GalleryEventListener.h"
#include "npapi/npp_plugin.h"

namespace Orbilan {
namespace Npapi {

class LumeraJSObject;
class LumeraOGL;
class LumeraStreamOperator;
class LumeraWindowless;

class LumeraGalleryListener final : public orbilan::gallery::GalleryEventListener {
 public:
  explicit LumeraGalleryListener(LumeraOGL* controller) : m_controller(controller) {}

  void windowXEventDispatched(const XEvent& event) override;
  void mediaSourceActivated(const orbilan::gallery::MediaSource*,
                            const orbilan::gallery::MediaSource*) override {}
  void backgroundImageLoadFailed(orbilan::gallery::MediaInformation*) override {}
  void propertyChanged(const std::string& key, const std::string& value) override;
  void slideShowModeChanged(unsigned char mode) override;

  void setXFontCursor(unsigned int shape);
  bool setInputFocus2OGL();

  void setScriptableObject(LumeraJSObject* page) { m_page = page; }
  LumeraJSObject* scriptableObject() const { return m_page; }

 private:
  LumeraOGL* m_controller;
  // Written on the browser thread, read on the gallery's threads.
  std::atomic<LumeraJSObject*> m_page{nullptr};
  bool m_focusGiven = false;
};

class LumeraPI : public NppPlugin {
 public:
  LumeraPI();
  ~LumeraPI() override;

  NPError init(NPMIMEType type, int16_t argc, char* argn[], char* argv[]) override;
  void shutdown() override;
  NPError SetWindow(NPWindow* window) override;
  NPError GetValue(NPPVariable variable, void* value) override;
  int16_t HandleEvent(void* event) override;
  NPObject* getScriptableObject() override;

  // Streams of the plug-in's own requests, found by their notify data.
  NPError NewStream(NPMIMEType type, NPStream* stream, NPBool seekable, uint16_t* stype) override;
  NPError DestroyStream(NPStream* stream, NPReason reason) override;
  int32_t WriteReady(NPStream* stream) override;
  int32_t Write(NPStream* stream, int32_t offset, int32_t len, void* buffer) override;
  void StreamAsFile(NPStream* stream, const char* fname) override;
  void URLNotify(const char* url, NPReason reason, void* notifyData) override;

  // Runs a feed file that arrived for the current serve in the page.
  bool js_evaluateJavascript(LumeraStreamOperator* record);

  // The page's window, read or driven; false without a window object.
  static bool window_inner_wh(NpnBrowser* browser, int32_t* width, int32_t* height);
  static bool window_screen_wh(NpnBrowser* browser, int32_t* width, int32_t* height);
  static bool window_location(NpnBrowser* browser);
  static bool window_open(NpnBrowser* browser, const char* const args[3]);
  static bool window_alert(NpnBrowser* browser, const char* text);
  // The page's address, window.location.href, read from the window object;
  // false when it is not a string.
  static bool location_href(NpnBrowser* browser, NPObject* window, std::string* href);

  LumeraOGL* controller() const { return m_controller; }
  LumeraGalleryListener* listener() const { return m_listener; }
  bool windowSet() const { return m_windowSet; }
  // Null on the windowed road.
  LumeraWindowless* windowless() const { return m_windowless; }

  NP_EXPORT static std::atomic<int32_t> LumeraPICount;

 private:
  void setCurrentWindowInfo(const NPWindow* window);
  // The gallery's start at the first window or drawable area.
  void startGallery();
  NPError setWindowless(NPWindow* window);

  bool m_windowSet = false;
  LumeraOGL* m_controller = nullptr;
  NPWindow m_window{};
  Display* m_display = nullptr;
  unsigned long m_windowId = 0;
  LumeraGalleryListener* m_listener = nullptr;
  LumeraWindowless* m_windowless = nullptr;
};

}  // namespace Npapi
}  // namespace Orbilan
