// Gallery controller of one plug-in instance: the gallery console in its own
// child window of the plug-in window, the message hub with the "OpenGL"
// queue and the control thread that works it off, the page's wall commands,
// the plug-in folder and the X focus hand-back.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "interfaces/Vectormath.h"
#include "web/lumera_utils.h"
#include "npapi/np_export.h"

namespace LUMERA_MENULIST_GROUP {
class LumeraMenuList;
}

namespace orbilan {
namespace gallery {
class FileDirectoryMediaSource;
class GalleryConsole;
class GalleryEventListener;
class GlxContext;
class MenuTreeNode;
class OffscreenFrame;
class SearchMenuLayout;
}  // namespace gallery
}  // namespace orbilan
class Runnable;

namespace Orbilan {
namespace Npapi {

class GlobalNSO;
class GlobalResourceProvider;
class LumeraMenuListLayout;
class LumeraWebImageSource;
class LumeraJSObject;
struct LumeraMsg;
class LumeraMsgHub;
class LumeraWebData;
class NpnBrowser;
class SearchingTextLayout;

struct _stWindowInfo {
  int32_t x;
  int32_t y;
  uint32_t width;
  uint32_t height;
};

// How the wall composer's camera follows and tilts.
struct CameraControlProfile {
  double tiltUpper;
  double tiltLower;
  double cameraFollowSpeed;
  double viewFollowFactor;
  double fifthFactor;
  int32_t renderVariant;
  bool reversedDrag;
};

class LumeraOGL {
 public:
  // The number of scene styles: wall, two arcs, wave, circle, square.
  static const uint32_t kSceneStyles = 6;

  enum MsgKind : uint32_t { kMediaSource = 1, kStreamCleanup = 2, kReady = 3, kHostedPlayer = 4 };

  explicit LumeraOGL(NpnBrowser* browser);
  virtual ~LumeraOGL();
  LumeraOGL(const LumeraOGL&) = delete;
  LumeraOGL& operator=(const LumeraOGL&) = delete;

  int init(Display* display, unsigned long window, orbilan::gallery::GalleryEventListener* listener,
           _stWindowInfo* info);
  // Before start: the gallery draws into `frame` from an unmapped window of
  // its own instead of a child of the plug-in window. The frame is the
  // caller's and outlives the gallery.
  void setOffscreenFrame(orbilan::gallery::OffscreenFrame* frame) { m_offscreen = frame; }
  orbilan::gallery::OffscreenFrame* offscreenFrame() const { return m_offscreen; }
  // Drawn into the page, the gallery is started by the browser's first
  // drawable; until then the page's gallery calls wait (LumeraJSObject).
  bool waitsForDrawable() const { return m_offscreen && !m_startTried; }
  // Builds the gallery in the plug-in window; a failure is reported on the
  // standard error stream and leaves the controller fit for shutdown.
  void start();
  void stop();
  void shutdown();
  // Opens the controller's own X connection and the gallery window in the
  // plug-in window, not mapped yet.
  static int createX11Window(LumeraOGL* target, orbilan::gallery::GlxContext* context);

  // The folder, with its "/", of the first mapping whose file is `name`.
  static std::string getPluginLocation(int pid, const char* name);
  // The process's maps file; empty when it cannot be read.
  static std::string readMaps(int pid);
  static std::string pluginLocationInMaps(const std::string& maps, const std::string& name);
  static void* JSFunc(void* self);
  static void callbackToJS(void* msg);
  static void dropCallback(void* msg);

  // Appends the points of a scene style; an unknown style gives style 0's.
  static void setWallPath(std::vector<Vectormath::Aos::Point3>& path, int style);
  static CameraControlProfile getCameraControlProfile(int profile);

  // Page commands; each does nothing before the gallery has started.
  // A direction above 0 steps forward, else backward.
  void js_init(uint32_t unused);
  void js_setStyle(int direction);
  void js_setWallHeight(int direction);
  void js_setBGImage(int direction);

  uint32_t getOglMsgID() const { return m_queueId; }
  void setOglMsgID(uint32_t id) { m_queueId = id; }
  bool pushOglMsg(uint32_t source, uint32_t kind, void* param, uint32_t first, uint32_t second,
                  void* object);
  LumeraWebData* js_setOGLMediaSource(uint32_t mode, LumeraJSObject* page);
  void setInputFocus();
  void setPrivateData(LumeraJSObject* page);
  // Names the hosted player library; the control thread looks it up.
  void js_setFilename(const std::string& name);

  typedef std::map<std::string, std::string> StringMap;

  // Page commands, browser thread. Those that need the gallery do nothing
  // before it has started.
  // Switches the wall to what the address names; answers the new web
  // source's data, or null.
  LumeraWebData* js_serveNew(std::string address, uint32_t serveNumber);
  void js_switchSearchMenu(uint32_t on);
  // Take the tree or list when they build a model; otherwise they are freed.
  void js_setSearchMenu(orbilan::gallery::MenuTreeNode* root);
  void js_setSideMenu(LUMERA_MENULIST_GROUP::LumeraMenuList* list);
  void js_setInformation();
  void informSearchingNoResult();
  void setGalleryProperty(const StringMap& properties);
  void setMessageMap(StringMap& messages);
  void js_addMenuListPBData(const char* fileName);
  // No media-link reader is attached: nothing to parse with.
  void js_parseMediaLink(const std::string&) {}

  const StringMap& messageMap() const { return m_messages; }
  LumeraWebImageSource* activeWebSource() const { return m_activeWebSource; }

  LumeraMsgHub* hub() const { return m_hub; }
  GlobalNSO* registry() const { return m_registry; }
  LumeraUtils* utils() { return &m_utils; }
  orbilan::gallery::GalleryConsole* console() const { return m_console; }
  GlobalResourceProvider* resourceProvider() const { return m_resources; }
  orbilan::gallery::FileDirectoryMediaSource* folderSource() const { return m_folderSource; }
  SearchingTextLayout* waitDialogModel() const { return m_waitModel; }
  LumeraJSObject* page() const { return m_page; }
  NpnBrowser* browser() const { return m_browser; }
  uint32_t firstStoreIconId() const { return m_firstStoreIconId; }
  uint32_t secondStoreIconId() const { return m_secondStoreIconId; }
  uint32_t sceneStyle() const { return m_sceneStyle; }
  uint32_t wallHeightIndex() const { return m_wallHeightIndex; }
  const std::vector<std::string>& backgroundList() const { return m_backgroundList; }
  uint32_t backgroundIndex() const { return m_backgroundIndex; }
  const std::string& pluginDirectory() const { return m_pluginDirectory; }
  Display* display() const { return m_display; }
  unsigned long galleryWindow() const { return m_galleryWindow; }
  unsigned long focusWindow() const { return m_focusWindow; }
  bool running() const { return m_running; }
  bool holdsPlayer() const { return m_holdsPlayer; }
  // Passes a name not yet loaded is looked for: 5 s.
  static const uint32_t kHostedPlayerPasses = 50;

  NP_EXPORT static std::atomic<int32_t> LumeraOGLCount;

 private:
  // Control thread: true when the message is kept for a later pass.
  bool handle(LumeraMsg* msg);
  // Steps 5 to 21 of the start-up, after the window and its GL context.
  void buildGallery(Runnable* startTask);
  // The console, the gallery window, its colour map and the own connection.
  void releaseGallery();
  // The translation of an interface text, shown with the progress light.
  void showWaitingText(const std::string& english);
  LumeraWebImageSource* newWebSource(const std::string& address, uint32_t serveNumber);
  // The page's source and models, before the registry their requests use.
  void releasePageSetup();
  // Control thread: answers whether the message is kept for a later pass.
  bool handleHostedPlayer(LumeraMsg* msg);
  // Browser thread, posted by the control thread.
  static void loadHostedPlayer(void* load);
  static void dropHostedPlayerLoad(void* load);

  LumeraMsgHub* m_hub = nullptr;
  GlobalNSO* m_registry = nullptr;
  Display* m_display = nullptr;
  // The browser's connection, kept apart from the gallery's own one: the
  // focus hand-back runs on the browser thread on this connection.
  Display* m_browserDisplay = nullptr;
  unsigned long m_parentWindow = 0;
  unsigned long m_galleryWindow = 0;
  unsigned long m_focusWindow = 0;
  uint32_t m_queueId = 0;
  XVisualInfo* m_visualInfo = nullptr;
  Colormap m_colormap = 0;
  orbilan::gallery::OffscreenFrame* m_offscreen = nullptr;
  // start() has run, whether or not the gallery came up.
  bool m_startTried = false;
  bool m_toldWindowWait = false;
  orbilan::gallery::GalleryEventListener* m_listener = nullptr;
  _stWindowInfo m_windowInfo{0, 0, 0, 0};
  orbilan::gallery::GalleryConsole* m_console = nullptr;
  uint32_t m_sceneStyle = 0;
  uint32_t m_wallHeightIndex = 0;
  uint32_t m_backgroundIndex = 0;
  std::vector<std::string> m_backgroundList;
  bool m_backgroundListPending = true;
  NpnBrowser* m_browser = nullptr;
  orbilan::gallery::FileDirectoryMediaSource* m_folderSource = nullptr;
  std::atomic<LumeraJSObject*> m_page{nullptr};
  std::string m_pluginDirectory;
  pthread_t m_browserThread;
  pthread_t m_controlThread{};
  bool m_controlThreadStarted = false;
  std::atomic<bool> m_running{false};
  uint32_t m_firstStoreIconId = 0;
  uint32_t m_secondStoreIconId = 0;
  SearchingTextLayout* m_waitModel = nullptr;
  LumeraUtils m_utils;
  GlobalResourceProvider* m_resources = nullptr;

  // What the page has set up: the served source, the menus and the texts.
  LumeraWebImageSource* m_activeWebSource = nullptr;
  LumeraMenuListLayout* m_sideMenu = nullptr;
  LUMERA_MENULIST_GROUP::LumeraMenuList* m_sideMenuList = nullptr;
  orbilan::gallery::SearchMenuLayout* m_searchMenu = nullptr;
  StringMap m_messages;
  UriEnDecode m_uri;
  std::string m_hostedPlayerFileName;  // browser thread
  std::string m_hostedPlayerPath;      // control thread
  // The one player reference the controller holds; browser thread.
  bool m_holdsPlayer = false;
};

}  // namespace Npapi
}  // namespace Orbilan
