#include "player/flash_npp.h"

#include <cstring>
#include <mutex>
#include <set>

#include "npapi/browser_call_depth.h"
#include "player/flash_npn.h"
#include "player/flash_player_singleton.h"
#include "web/global_nso.h"
#include "interfaces/MediaDrawableObject.h"
#include "web/lumera_stream_operator.h"
#include "web/lumera_utils.h"

namespace Orbilan {
namespace Npapi {

std::atomic<int32_t> FlashNPP::FlashNPPCount{0};

namespace {

std::mutex g_liveLock;
std::set<FlashNPP*> g_live;

// While the hosted plug-in handles a stream, the stream carries the notify
// data it chose; afterwards the request again, unless the gallery went
// meanwhile (with its requests).
class NotifyDataExchange {
 public:
  NotifyDataExchange(NPStream* stream, LumeraStreamOperator* request, const FlashNPP* player)
      : m_stream(stream), m_request(request), m_player(player) {
    m_stream->notifyData = request->getClientNotifyData();
  }
  ~NotifyDataExchange() {
    if (!m_player->closed()) m_stream->notifyData = m_request;
  }

 private:
  NPStream* m_stream;
  LumeraStreamOperator* m_request;
  const FlashNPP* m_player;
};

// The instance a stream's request belongs to.
FlashNPP* playerOf(LumeraStreamOperator* request, NPStream* stream) {
  return request && stream ? request->getClientInstance() : nullptr;
}

}  // namespace

FlashNPP::FlashNPP(GlobalNSO* registry, LumeraStreamOperator* mainRequest)
    : m_registry(registry), m_mainRequest(mainRequest) {
  pthread_mutex_init(&m_lock, nullptr);
  if (m_registry) m_key = static_cast<int32_t>(m_registry->requestNewKey());
  m_browserSide.pdata = this;
  m_hosted.ndata = this;
  ++FlashNPPCount;
  std::lock_guard<std::mutex> lock(g_liveLock);
  g_live.insert(this);
}

FlashNPP::~FlashNPP() {
  {
    std::lock_guard<std::mutex> lock(g_liveLock);
    g_live.erase(this);
  }
  unlink();
  if (m_holdsPlayer) FlashPlayer_Singleton::Destroy();
  --FlashNPPCount;
  pthread_mutex_destroy(&m_lock);
}

void FlashNPP::unlink() {
  // The registry still holds every record of the key until it is released.
  for (LumeraStreamOperator* request : m_made) {
    if (request->getClientInstance() == this) request->setClientInstance(nullptr);
  }
  m_made.clear();
  if (m_mainRequest && m_mainRequest->getClientInstance() == this) {
    m_mainRequest->setClientInstance(nullptr);
  }
  m_mainRequest = nullptr;
  if (m_registry && m_key >= 0) m_registry->releaseKey(static_cast<uint32_t>(m_key));
  m_registry = nullptr;
  m_key = -1;
}

FlashNPP* FlashNPP::fromHosted(NPP hosted) {
  if (!hosted || !hosted->ndata) return nullptr;
  FlashNPP* candidate = static_cast<FlashNPP*>(hosted->ndata);
  std::lock_guard<std::mutex> lock(g_liveLock);
  return g_live.count(candidate) && &candidate->m_hosted == hosted ? candidate : nullptr;
}

void FlashNPP::closeAllOf(NpnBrowser* browser) {
  std::set<FlashNPP*> mine;
  {
    std::lock_guard<std::mutex> lock(g_liveLock);
    for (FlashNPP* instance : g_live) {
      if (instance->m_browser == browser) mine.insert(instance);
    }
  }
  // The wall goes with the gallery instance: it is not asked for anything.
  for (FlashNPP* instance : mine) {
    instance->m_active = false;
    if (instance->m_calls == 0) {
      instance->NPP_Destroy();
      delete instance;
      continue;
    }
    // The page destroyed the gallery from inside a call of this instance's
    // into the page: the hosted plug-in is still on the stack. Everything of
    // the gallery's is let go of now; the instance goes later.
    instance->m_closed = true;
    instance->unlink();
    {
      MutexLock lock(&instance->m_lock);
      instance->m_tracked.clear();
    }
    instance->m_drawable = nullptr;
    instance->m_browser = nullptr;
    BrowserCallDepth::later([instance] {
      instance->NPP_Destroy();
      delete instance;
    });
  }
}

bool FlashNPP::IsAllLumeraStreamOperatorComplete() {
  MutexLock lock(&m_lock);
  for (LumeraStreamOperator* request : m_tracked) {
    if (!request->isCompleted()) return false;
  }
  return true;
}

void FlashNPP::addLumeraStreamOperator(LumeraStreamOperator* request) {
  MutexLock lock(&m_lock);
  m_tracked.push_back(request);
}

bool FlashNPP::stop() {
  if (m_active || !IsAllLumeraStreamOperatorComplete()) return false;
  NPP_Destroy();
  return true;
}

void FlashNPP::close() {
  m_active = false;
  if (m_drawable) m_drawable->stopPlay(m_itemId);
}

void FlashNPP::destroyWhenDone(FlashNPP* instance) {
  if (!instance->stop()) return;
  // Its destroy may have called into the page, which may have destroyed the
  // gallery: then the instance is closed, and goes as closeAllOf said.
  if (instance->m_closed) return;
  if (instance->m_mainRequest) instance->m_mainRequest->setClientInstance(nullptr);
  delete instance;
}

NPError FlashNPP::NPP_New(NPMIMEType type, uint16_t mode, int16_t argc, char* argn[],
                          char* argv[]) {
  if (!m_pNPPFuncs || !m_pNPPFuncs->newp) return NPERR_GENERIC_ERROR;
  HostedCall call(this);
  return m_pNPPFuncs->newp(type, &m_hosted, mode, argc, argn, argv, m_saved);
}

NPError FlashNPP::NPP_Destroy() {
  if (!m_pNPPFuncs || !m_pNPPFuncs->destroy) return NPERR_GENERIC_ERROR;
  // Called once: a second destroy of the hosted instance would be its fault.
  NPP_DestroyProcPtr destroy = m_pNPPFuncs->destroy;
  m_pNPPFuncs = nullptr;
  HostedCall call(this);
  return destroy(&m_hosted, &m_saved);
}

NPError FlashNPP::NPP_SetWindow(NPWindow* window) {
  if (!window) return NPERR_GENERIC_ERROR;
  window->x = 0;
  window->y = 0;
  window->window = nullptr;
  window->width = m_width;
  window->height = m_height;
  window->clipRect.top = 0;
  window->clipRect.left = 0;
  window->clipRect.bottom = static_cast<uint16_t>(m_height);
  window->clipRect.right = static_cast<uint16_t>(m_width);
  window->type = NPWindowTypeDrawable;
  if (!m_pNPPFuncs || !m_pNPPFuncs->setwindow) return NPERR_GENERIC_ERROR;
  HostedCall call(this);
  return m_pNPPFuncs->setwindow(&m_hosted, window);
}

int16_t FlashNPP::NPP_HandleEvent(void* event) {
  if (!event || !m_pNPPFuncs || !m_pNPPFuncs->event) return 0;
  HostedCall call(this);
  return m_pNPPFuncs->event(&m_hosted, event);
}

NPError FlashNPP::NPP_NewStream(LumeraStreamOperator* request, NPMIMEType type, NPStream* stream,
                                NPBool seekable, uint16_t* stype) {
  FlashNPP* self = playerOf(request, stream);
  if (!self || !self->m_pNPPFuncs || !self->m_pNPPFuncs->newstream) return NPERR_GENERIC_ERROR;
  NPError result;
  {
    NotifyDataExchange exchange(stream, request, self);
    HostedCall call(self);
    result = self->m_pNPPFuncs->newstream(&self->m_hosted, type, stream, seekable, stype);
    if (!self->m_closed) request->setClientNotifyData(stream->notifyData);
  }
  return result;
}

NPError FlashNPP::NPP_DestroyStream(LumeraStreamOperator* request, NPStream* stream,
                                    NPReason reason) {
  FlashNPP* self = playerOf(request, stream);
  if (!self || !self->m_pNPPFuncs || !self->m_pNPPFuncs->destroystream) return NPERR_GENERIC_ERROR;
  NotifyDataExchange exchange(stream, request, self);
  HostedCall call(self);
  return self->m_pNPPFuncs->destroystream(&self->m_hosted, stream, reason);
}

// A stream whose instance is gone is taken and then ended by a failed
// write. Once the instance is closed, its streams are cut after each call;
// the cut may complete the last request and so delete the instance.
int32_t FlashNPP::NPP_WriteReady(LumeraStreamOperator* request, NPStream* stream) {
  FlashNPP* self = playerOf(request, stream);
  if (!self) return request ? request->getWriteReadyValue() : -1;
  int32_t ready = 0;
  if (self->m_pNPPFuncs && self->m_pNPPFuncs->writeready) {
    NotifyDataExchange exchange(stream, request, self);
    HostedCall call(self);
    ready = self->m_pNPPFuncs->writeready(&self->m_hosted, stream);
  }
  if (!self->m_active) FlashNPN::NPN_DestroyStream(&self->m_hosted, stream, NPRES_USER_BREAK);
  return ready;
}

int32_t FlashNPP::NPP_Write(LumeraStreamOperator* request, NPStream* stream, int32_t offset,
                            int32_t len, void* buffer) {
  FlashNPP* self = playerOf(request, stream);
  if (!self) return -1;
  int32_t written = 0;
  if (self->m_pNPPFuncs && self->m_pNPPFuncs->write) {
    NotifyDataExchange exchange(stream, request, self);
    HostedCall call(self);
    written = self->m_pNPPFuncs->write(&self->m_hosted, stream, offset, len, buffer);
  }
  if (!self->m_active) FlashNPN::NPN_DestroyStream(&self->m_hosted, stream, NPRES_USER_BREAK);
  return written;
}

void FlashNPP::NPP_URLNotify(LumeraStreamOperator* request, const char* url, NPReason reason) {
  if (!request) return;
  FlashNPP* self = request->getClientInstance();
  if (self && self->m_pNPPFuncs && self->m_pNPPFuncs->urlnotify) {
    HostedCall call(self);
    self->m_pNPPFuncs->urlnotify(&self->m_hosted, url, reason, request->getClientNotifyData());
  }
  // The gallery went meanwhile, and its requests with it.
  if (self && self->m_closed) return;
  request->signalCompleted(reason == NPRES_DONE);
  if (self) destroyWhenDone(self);
}

NPError FlashNPP::request(const char* url, const char* target, bool post, uint32_t len,
                          const char* buf, NPBool file, void* notifyData) {
  if (!m_active) return NPERR_GENERIC_ERROR;
  if (m_key < 0 || !m_registry) return NPERR_NO_ERROR;
  if (!url) return NPERR_INVALID_URL;
  LumeraStreamOperator* record = m_registry->requestNewNSO(
      static_cast<uint32_t>(m_key), url, m_itemId, true, false, false, 0, LUMERA_DATA_HOSTED_PLAYER);
  record->setClientNotifyData(notifyData);
  record->setClientInstance(this);
  m_made.push_back(record);
  const bool opensWindow = target && (!std::strcmp(target, "_blank") || !std::strcmp(target, "_new"));
  if (!opensWindow) addLumeraStreamOperator(record);
  record->setRequest(true);
  const NPNetscapeFuncs* browser = FlashNPN::m_pNPNFuncs;
  NPError result = NPERR_GENERIC_ERROR;
  if (post && browser->posturlnotify) {
    result = browser->posturlnotify(&m_browserSide, url, target, len, buf, file, record);
  } else if (!post && browser->geturlnotify) {
    result = browser->geturlnotify(&m_browserSide, url, target, record);
  }
  // A request the browser refused will never be notified: it ends here, so
  // it holds neither the registry key nor the instance's destruction.
  if (result != NPERR_NO_ERROR) record->signalCompleted(false);
  return result;
}

void FlashNPP::paint() {
  if (!m_drawable || m_painting) return;
  void* drawable = m_drawable->getDrawable(m_itemId, static_cast<int>(m_width),
                                           static_cast<int>(m_height));
  if (!drawable) return;
  // The hosted plug-in may ask for a repaint from inside its own painting.
  // Either call may reach the page, which may destroy the gallery and the
  // wall with it: the drawable is then not the wall's to take back.
  m_painting = true;
  NPP_SetWindow(&m_window);
  if (m_closed) return;
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xgraphicsexpose.type = GraphicsExpose;
  event.xgraphicsexpose.display = m_display;
  event.xgraphicsexpose.drawable = reinterpret_cast<Drawable>(drawable);
  event.xgraphicsexpose.width = static_cast<int>(m_width);
  event.xgraphicsexpose.height = static_cast<int>(m_height);
  NPP_HandleEvent(&event);
  m_painting = false;
  if (m_closed) return;
  m_drawable->returnDrawable(m_itemId, drawable);
}

}  // namespace Npapi
}  // namespace Orbilan
