// One hosted player instance, playing the selected wall item into drawables
// the wall lends. Browser thread only, except the tracked-request list.
#pragma once

#include <X11/Xlib.h>
#include <npfunctions.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <list>

#include "npapi/np_export.h"

namespace orbilan {
namespace gallery {
class MediaDrawableObject;
}
}  // namespace orbilan

namespace Orbilan {
namespace Npapi {

class GlobalNSO;
class LumeraStreamOperator;
class NpnBrowser;

class FlashNPP {
 public:
  // Takes a registry key when `registry` is given.
  FlashNPP(GlobalNSO* registry, LumeraStreamOperator* mainRequest);
  // Unlinks every request it made, releases its key.
  ~FlashNPP();
  FlashNPP(const FlashNPP&) = delete;
  FlashNPP& operator=(const FlashNPP&) = delete;

  // The live instance a hosted NPP belongs to, or null.
  static FlashNPP* fromHosted(NPP hosted);
  // At a gallery instance's shutdown: destroys its hosted instances, done
  // streaming or not, as the browser will not call that instance again.
  // The page may destroy the gallery from inside a hosted instance's call
  // into it: that instance lets go of the gallery at once and is destroyed
  // once the browser's outermost call has returned, with no call of its own
  // on the stack any more.
  static void closeAllOf(NpnBrowser* browser);
  // Closed by closeAllOf: the gallery it played in is gone. Its frames still
  // on the stack end at once, and no call of its is forwarded any more.
  bool closed() const { return m_closed; }

  bool IsAllLumeraStreamOperatorComplete();
  void addLumeraStreamOperator(LumeraStreamOperator* request);
  // When closed and every tracked request is done: the hosted NPP_Destroy,
  // true. Otherwise false.
  bool stop();
  // Marks the instance closed and stops the tile's animation.
  void close();

  // Calls into the hosted plug-in; the defaults stand when it lacks one.
  NPError NPP_New(NPMIMEType type, uint16_t mode, int16_t argc, char* argn[], char* argv[]);
  NPError NPP_Destroy();
  // Rewrites the window as the tile's drawable first.
  NPError NPP_SetWindow(NPWindow* window);
  int16_t NPP_HandleEvent(void* event);

  // Streams of the requests the instance made, found by their record.
  static NPError NPP_NewStream(LumeraStreamOperator* request, NPMIMEType type, NPStream* stream,
                               NPBool seekable, uint16_t* stype);
  static NPError NPP_DestroyStream(LumeraStreamOperator* request, NPStream* stream,
                                   NPReason reason);
  static int32_t NPP_WriteReady(LumeraStreamOperator* request, NPStream* stream);
  static int32_t NPP_Write(LumeraStreamOperator* request, NPStream* stream, int32_t offset,
                           int32_t len, void* buffer);
  // Completes the request; the instance goes with its last one once closed.
  static void NPP_URLNotify(LumeraStreamOperator* request, const char* url, NPReason reason);

  // A request of the hosted instance: filed with the registry, tracked
  // unless it opens a window, forwarded as the gallery instance.
  NPError request(const char* url, const char* target, bool post, uint32_t len, const char* buf,
                  NPBool file, void* notifyData);
  // Paints one frame into a drawable the wall lends.
  void paint();

  bool active() const { return m_active; }
  NPP browserSide() { return &m_browserSide; }
  NPP hosted() { return &m_hosted; }
  orbilan::gallery::MediaDrawableObject* drawableProvider() const { return m_drawable; }

  NP_EXPORT static std::atomic<int32_t> FlashNPPCount;

 private:
  friend class FlashPlayer_Singleton;

  // Deletes the instance when stop() allows it.
  static void destroyWhenDone(FlashNPP* instance);
  // Unlinks every request it made and releases its registry key.
  void unlink();

  // Held across each call into the hosted plug-in.
  class HostedCall {
   public:
    explicit HostedCall(FlashNPP* instance) : m_instance(instance) { ++instance->m_calls; }
    ~HostedCall() { --m_instance->m_calls; }
    HostedCall(const HostedCall&) = delete;
    HostedCall& operator=(const HostedCall&) = delete;

   private:
    FlashNPP* m_instance;
  };
  friend class HostedCall;

  std::list<LumeraStreamOperator*> m_tracked;
  pthread_mutex_t m_lock;
  bool m_active = true;
  GlobalNSO* m_registry;
  int32_t m_key = -1;
  LumeraStreamOperator* m_mainRequest;
  NPP_t m_browserSide{};
  NPP_t m_hosted{};
  NPWindow m_window{};
  NPSavedData* m_saved = nullptr;
  Display* m_display = nullptr;
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  orbilan::gallery::MediaDrawableObject* m_drawable = nullptr;
  uint32_t m_itemId = 0;
  NPPluginFuncs* m_pNPPFuncs = nullptr;
  // The gallery instance it plays in, and every request it made, tracked
  // or not, so none keeps a link to it once it is gone.
  NpnBrowser* m_browser = nullptr;
  std::list<LumeraStreamOperator*> m_made;
  bool m_painting = false;
  bool m_holdsPlayer = false;
  int m_calls = 0;
  bool m_closed = false;
};

}  // namespace Npapi
}  // namespace Orbilan
