// Gallery controller of one plug-in instance, its control side: the message
// hub with the "OpenGL" queue, the control thread that works the queue off,
// the plug-in folder and the X focus hand-back.
#pragma once

#include <X11/Xlib.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/Vectormath.h"
#include "lumera_utils.h"
#include "np_export.h"

namespace Orbilan {
namespace Npapi {

class GlobalNSO;
class LumeraGalleryListener;
class LumeraJSObject;
struct LumeraMsg;
class LumeraMsgHub;
class LumeraWebData;
class NpnBrowser;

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

  int init(Display* display, unsigned long window, LumeraGalleryListener* listener,
           _stWindowInfo* info);
  void stop();
  void shutdown();

  // The folder, with its "/", of the first mapping whose file is `name`.
  static std::string getPluginLocation(int pid, const char* name);
  static std::string pluginLocationInMaps(const std::string& maps, const std::string& name);
  static void* JSFunc(void* self);
  static void callbackToJS(void* msg);
  static void dropCallback(void* msg);

  // Appends the points of a scene style; an unknown style gives style 0's.
  static void setWallPath(std::vector<Vectormath::Aos::Point3>& path, int style);
  static CameraControlProfile getCameraControlProfile(int profile);

  uint32_t getOglMsgID() const { return m_queueId; }
  void setOglMsgID(uint32_t id) { m_queueId = id; }
  bool pushOglMsg(uint32_t source, uint32_t kind, void* param, uint32_t first, uint32_t second,
                  void* object);
  LumeraWebData* js_setOGLMediaSource(uint32_t mode, LumeraJSObject* page);
  void setInputFocus();
  void setPrivateData(LumeraJSObject* page);

  LumeraMsgHub* hub() const { return m_hub; }
  GlobalNSO* registry() const { return m_registry; }
  const std::string& pluginDirectory() const { return m_pluginDirectory; }
  Display* display() const { return m_display; }
  unsigned long galleryWindow() const { return m_galleryWindow; }
  unsigned long focusWindow() const { return m_focusWindow; }
  bool running() const { return m_running; }

  NP_EXPORT static std::atomic<int32_t> LumeraOGLCount;

 private:
  void handle(LumeraMsg* msg);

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
  LumeraGalleryListener* m_listener = nullptr;
  _stWindowInfo m_windowInfo{0, 0, 0, 0};
  NpnBrowser* m_browser = nullptr;
  std::atomic<LumeraJSObject*> m_page{nullptr};
  std::string m_pluginDirectory;
  pthread_t m_browserThread;
  pthread_t m_controlThread{};
  bool m_controlThreadStarted = false;
  std::atomic<bool> m_running{false};
  LumeraUtils m_utils;
};

}  // namespace Npapi
}  // namespace Orbilan
