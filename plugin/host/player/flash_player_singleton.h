// The hosted player library, loaded once per process and shared by
// reference count, and the browser-thread handlers that start, feed and
// close its instance for the selected wall item.
#pragma once

#include <npfunctions.h>
#include <pthread.h>

#include <cstdint>

namespace Orbilan {
namespace Npapi {

class FlashNPN;

// How the player opens its library; tests replace it to watch the calls.
struct LibraryLoader {
  void* (*open)(const char* path, int flags);
  void* (*symbol)(void* library, const char* name);
  int (*close)(void* library);
};

class FlashPlayer_Singleton {
 public:
  // Browser thread. Takes a reference: the loaded player (loading it with
  // these arguments when there is none), or null when no library is loaded.
  static FlashPlayer_Singleton* GetorCreate(const NPNetscapeFuncs* browserFuncs, NPP instance,
                                            const char* path);
  // Drops one reference; the last one shuts the library down and closes it.
  static void Destroy();
  static uint32_t referenceCount();

  // Browser thread; each takes and frees a FlashPlayerRequest.
  static void Async_StartThread(void* request);
  static void Async_EventThread(void* request);
  static void Async_CloseThread(void* request);
  // Frees a request that will not run.
  static void dropRequest(void* request);

  static void setLibraryLoader(const LibraryLoader& loader);
  static void useDefaultLibraryLoader();

  bool loaded() const { return m_library != nullptr; }
  NPPluginFuncs* hostedPluginFuncs() const { return m_hostedPluginFuncs; }
  void* instanceData() const { return m_instanceData; }

 private:
  FlashPlayer_Singleton(const NPNetscapeFuncs* browserFuncs, NPP instance, const char* path);
  ~FlashPlayer_Singleton();
  FlashPlayer_Singleton(const FlashPlayer_Singleton&) = delete;
  FlashPlayer_Singleton& operator=(const FlashPlayer_Singleton&) = delete;

  static void destroyLocked();

  void* m_library = nullptr;
  FlashNPN* m_browserSide = nullptr;
  NPNetscapeFuncs* m_hostedBrowserFuncs = nullptr;
  void* m_instanceData = nullptr;
  NPPluginFuncs* m_hostedPluginFuncs = nullptr;
  // The player's own copy of the browser's table: it outlives the gallery
  // instance that loaded the library.
  NPNetscapeFuncs m_browserFuncs{};

  static FlashPlayer_Singleton* m_pInstance;
  static uint32_t m_ulReferenceCount;
  static pthread_mutex_t m_lock;  // guards the two above
};

}  // namespace Npapi
}  // namespace Orbilan
