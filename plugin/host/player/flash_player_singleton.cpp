/*
 * Ties the life of the hosted library to a reference count, and runs the start, event and close of
 * its instances. Whoever wants the library loaded must call GetorCreate with a path first: the
 * start handler passes nulls, so it can only join a player that is already there. A start links
 * the new instance to the item's main request, and later events and closes find the instance
 * through that link alone. The handlers receive heap records, copy out what they need and delete
 * the record before acting.
 */
#include "player/flash_player_singleton.h"

#include <dlfcn.h>

#include <cstring>

#include "player/flash_npn.h"
#include "player/flash_npp.h"
#include "player/flash_player_request.h"
#include "interfaces/MediaDrawableObject.h"
#include "web/lumera_stream_operator.h"
#include "web/lumera_utils.h"
#include "npapi/npn_browser.h"

namespace Orbilan {
namespace Npapi {

// Both change only under m_lock. The pointer is non-null outside the lock only while the count is
// above zero.
FlashPlayer_Singleton* FlashPlayer_Singleton::m_pInstance = nullptr;
uint32_t FlashPlayer_Singleton::m_ulReferenceCount = 0;
pthread_mutex_t FlashPlayer_Singleton::m_lock = PTHREAD_MUTEX_INITIALIZER;

namespace {

const LibraryLoader kSystemLoader = {dlopen, dlsym, dlclose};
// Read again at each open, symbol lookup and close, so switch loaders only while no library is
// loaded; otherwise one loader closes what another opened.
LibraryLoader g_loader = kSystemLoader;

const char kHostedMime[] = "application/x-shockwave-flash";

}  // namespace

void FlashPlayer_Singleton::setLibraryLoader(const LibraryLoader& loader) { g_loader = loader; }

void FlashPlayer_Singleton::useDefaultLibraryLoader() { g_loader = kSystemLoader; }

// Without a path or when the open fails, m_library stays null, which is how GetorCreate sees the
// failure through loaded(). The tables are allocated only after a successful open.
FlashPlayer_Singleton::FlashPlayer_Singleton(const NPNetscapeFuncs* browserFuncs, NPP instance,
                                             const char* path) {
  if (!path) return;
  m_library = g_loader.open(path, RTLD_LAZY);
  if (!m_library) return;
  m_browserSide = new FlashNPN();
  m_hostedBrowserFuncs = new NPNetscapeFuncs();
  m_hostedPluginFuncs = new NPPluginFuncs();
  if (!browserFuncs) return;
  m_browserFuncs = *browserFuncs;
  FlashNPN::fillTable(m_hostedBrowserFuncs, m_browserFuncs);
  // Set before NP_Initialize, so the library can tell how large a function table it may fill.
  m_hostedPluginFuncs->size = sizeof(NPPluginFuncs);
  auto initialize = reinterpret_cast<NP_InitializeFunc>(g_loader.symbol(m_library, "NP_Initialize"));
  if (initialize) initialize(m_hostedBrowserFuncs, m_hostedPluginFuncs);
  // Only now: what the library asks during its initialisation gets defaults.
  FlashNPN::m_pNPNFuncs = &m_browserFuncs;
  m_instanceData = instance ? instance->ndata : nullptr;
}

// The order matters: NP_Shutdown runs while both tables still exist, and the library is closed
// last because its code is needed until then.
FlashPlayer_Singleton::~FlashPlayer_Singleton() {
  if (!m_library) return;
  auto shutdown = reinterpret_cast<NP_ShutdownFunc>(g_loader.symbol(m_library, "NP_Shutdown"));
  if (shutdown) shutdown();
  // The pointer leads into this object, so it must not outlive it; a table set by someone else is
  // left alone.
  if (FlashNPN::m_pNPNFuncs == &m_browserFuncs) FlashNPN::m_pNPNFuncs = nullptr;
  delete m_hostedPluginFuncs;
  delete m_hostedBrowserFuncs;
  delete m_browserSide;
  g_loader.close(m_library);
}

// The arguments count only when the reference count is zero; with a player loaded they are
// ignored.
FlashPlayer_Singleton* FlashPlayer_Singleton::GetorCreate(const NPNetscapeFuncs* browserFuncs,
                                                          NPP instance, const char* path) {
  MutexLock lock(&m_lock);
  if (m_ulReferenceCount == 0) m_pInstance = new FlashPlayer_Singleton(browserFuncs, instance, path);
  ++m_ulReferenceCount;
  if (!m_pInstance->loaded()) {
    // Takes back the reference just added: the count goes 0, 1, 0, the unloaded player is deleted
    // and m_pInstance is null again, so the return below yields null. Destroy() would lock m_lock
    // a second time here.
    destroyLocked();
    return m_pInstance;
  }
  return m_pInstance;
}

void FlashPlayer_Singleton::Destroy() {
  MutexLock lock(&m_lock);
  destroyLocked();
}

// The caller holds m_lock. With no reference left it does nothing, so the count cannot wrap below
// zero.
void FlashPlayer_Singleton::destroyLocked() {
  if (m_ulReferenceCount == 0) return;
  if (--m_ulReferenceCount == 0) {
    delete m_pInstance;
    m_pInstance = nullptr;
  }
}

uint32_t FlashPlayer_Singleton::referenceCount() {
  MutexLock lock(&m_lock);
  return m_ulReferenceCount;
}

// The record's destructor frees a still attached event too.
void FlashPlayer_Singleton::dropRequest(void* request) {
  delete static_cast<FlashPlayerRequest*>(request);
}

// Builds the instance completely before the first hosted call, since the plug-in may call back
// from inside NPP_New.
void FlashPlayer_Singleton::Async_StartThread(void* data) {
  FlashPlayerRequest* record = static_cast<FlashPlayerRequest*>(data);
  if (!record) return;
  // The copy carries a null event, so its destructor has nothing to free when the function
  // returns.
  const FlashPlayerRequest request = {record->browser, record->mainRequest, nullptr,
                                      record->drawable, record->registry, record->width,
                                      record->height};
  delete record;
  if (!request.browser || !request.browser->m_pluginWindow || !request.mainRequest) return;
  // The hosted instance keeps this reference, so the library stays loaded
  // for as long as the instance may be called.
  // A null answer holds no reference: nothing to give back.
  FlashPlayer_Singleton* player = GetorCreate(nullptr, nullptr, nullptr);
  if (!player) return;
  FlashNPP* instance = new FlashNPP(request.registry, request.mainRequest);
  instance->m_holdsPlayer = true;
  instance->m_pNPPFuncs = player->hostedPluginFuncs();
  instance->m_browser = request.browser;
  // It acts in the name of the gallery instance it plays in.
  NPP gallery = request.browser->instance();
  instance->m_browserSide.ndata = gallery ? gallery->ndata : player->instanceData();
  instance->m_hosted.pdata = nullptr;
  instance->m_display = request.browser->m_galleryDisplay;
  instance->m_drawable = request.drawable;
  instance->m_width = request.width;
  instance->m_height = request.height;
  // From here on the event and close handlers can reach the instance.
  request.mainRequest->setClientInstance(instance);
  instance->m_itemId = request.mainRequest->m_requestId;

  char argn0[] = "width", argn1[] = "height", argn2[] = "wmode";
  char argv0[] = "100%", argv1[] = "100%", argv2[] = "opaque";
  char* argn[] = {argn0, argn1, argn2};
  char* argv[] = {argv0, argv1, argv2};
  // NPP_New takes non-const strings, hence the writable local copies of the type and the
  // arguments.
  char mime[sizeof kHostedMime];
  std::memcpy(mime, kHostedMime, sizeof kHostedMime);
  // Each call of the hosted plug-in may reach the page, which may destroy
  // the gallery instance: the start ends there (the instance is closed).
  instance->NPP_New(mime, NP_EMBED, 3, argn, argv);
  if (instance->closed()) return;
  // The browser object is used again only after the closed check, as it may have gone with the
  // gallery.
  instance->m_window = *request.browser->m_pluginWindow;
  instance->NPP_SetWindow(&instance->m_window);
  if (instance->closed()) return;
  NPRect none{0, 0, 0, 0};
  FlashNPN::NPN_InvalidateRect(instance->hosted(), &none);
  if (instance->closed()) return;
  if (instance->m_drawable) instance->m_drawable->startPlay(instance->m_itemId);
  const std::string url = request.mainRequest->getUrl();
  // The main request travels as notify data, which lets the answering stream be matched to its
  // record.
  FlashNPN::NPN_GetURLNotify(instance->hosted(), url.c_str(), nullptr, request.mainRequest);
}

void FlashPlayer_Singleton::Async_EventThread(void* data) {
  FlashPlayerRequest* record = static_cast<FlashPlayerRequest*>(data);
  if (!record) return;
  LumeraStreamOperator* main = record->mainRequest;
  XEvent* event = record->event;
  // Detached first, or deleting the record would free the event before the plug-in sees it. It is
  // freed at the end whether or not an instance took it.
  record->event = nullptr;
  delete record;
  FlashNPP* instance = main ? main->getClientInstance() : nullptr;
  if (instance && instance->drawableProvider() && event) instance->NPP_HandleEvent(event);
  delete event;
}

void FlashPlayer_Singleton::Async_CloseThread(void* data) {
  FlashPlayerRequest* record = static_cast<FlashPlayerRequest*>(data);
  if (!record) return;
  LumeraStreamOperator* main = record->mainRequest;
  delete record;
  FlashNPP* instance = main ? main->getClientInstance() : nullptr;
  if (!instance) return;
  // The item is let go of at once: it may go with its source while the
  // instance finishes its streams, and a new start of it keeps its link.
  main->setClientInstance(nullptr);
  instance->m_mainRequest = nullptr;
  instance->close();
  // Must stay last: it may delete the instance at once.
  FlashNPP::destroyWhenDone(instance);
}

}  // namespace Npapi
}  // namespace Orbilan
