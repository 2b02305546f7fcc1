// Per-instance wrapper of the browser's calls: callers name the operation,
// the wrapper adds the instance and falls back to a fixed answer when the
// browser left a slot empty.
#pragma once

#include <npfunctions.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "npapi/np_export.h"

namespace Orbilan {
namespace Npapi {

class NPP_Module;
struct PostBook;

class NpnBrowser {
 public:
  NpnBrowser(NPP_Module* module, NPP instance);
  virtual ~NpnBrowser();
  NpnBrowser(const NpnBrowser&) = delete;
  NpnBrowser& operator=(const NpnBrowser&) = delete;

  void setBrowserFuncs(const NPNetscapeFuncs* funcs);
  const NPNetscapeFuncs& browserFuncs() const { return m_funcs; }
  NPP instance() const { return m_instance; }

  // Browser thread, once NPP_Destroy has shut the instance down. The page
  // may have destroyed it from inside a call the plug-in made into it: the
  // frames still on the stack hold this wrapper, which then passes the
  // browser no call for the instance (its record of it is gone) and answers
  // each with its fallback. Memory, identifiers, references and variants
  // need no instance and still work.
  void instanceDestroyed() { m_destroyed = true; }
  bool instanceLives() const { return !m_destroyed; }

  NPError GetURL(const char* url, const char* target);
  NPError PostURL(const char* url, const char* target, uint32_t len, const char* buf, NPBool file);
  NPError RequestRead(NPStream* stream, NPByteRange* ranges);
  NPError NewStream(NPMIMEType type, const char* target, NPStream** stream);
  int32_t Write(NPStream* stream, int32_t len, void* buffer);
  NPError DestroyStream(NPStream* stream, NPReason reason);
  void SetStatus(const char* message);
  const char* UserAgent();
  NPError GetURLNotify(const char* url, const char* target, void* notifyData);
  NPError PostURLNotify(const char* url, const char* target, uint32_t len, const char* buf,
                        NPBool file, void* notifyData);
  NPError GetValue(NPNVariable variable, void* value);
  NPError SetValue(NPPVariable variable, void* value);
  void InvalidateRect(NPRect* rect);
  void InvalidateRegion(NPRegion region);
  void ForceRedraw();
  NPObject* CreateObject(NPClass* aClass);
  bool Invoke(NPObject* obj, NPIdentifier method, const NPVariant* args, uint32_t count,
              NPVariant* result);
  bool InvokeDefault(NPObject* obj, const NPVariant* args, uint32_t count, NPVariant* result);
  bool Evaluate(NPObject* obj, NPString* script, NPVariant* result);
  bool GetProperty(NPObject* obj, NPIdentifier name, NPVariant* result);
  bool SetProperty(NPObject* obj, NPIdentifier name, const NPVariant* value);
  bool RemoveProperty(NPObject* obj, NPIdentifier name);
  bool HasProperty(NPObject* obj, NPIdentifier name);
  bool HasMethod(NPObject* obj, NPIdentifier name);
  void SetException(NPObject* obj, const NPUTF8* message);
  void PushPopupsEnabledState(NPBool enabled);
  void PopPopupsEnabledState();
  bool Enumerate(NPObject* obj, NPIdentifier** ids, uint32_t* count);
  // Any thread: reads only what never changes after NPP_New. Answers whether
  // the browser took the call.
  bool PluginThreadAsyncCall(void (*func)(void*), void* userData);
  bool Construct(NPObject* obj, const NPVariant* args, uint32_t count, NPVariant* result);

  void* MemAlloc(uint32_t size);
  void MemFree(void* ptr);
  uint32_t MemFlush(uint32_t size);
  NPIdentifier GetStringIdentifier(const NPUTF8* name);
  void GetStringIdentifiers(const NPUTF8** names, int32_t count, NPIdentifier* ids);
  NPIdentifier GetIntIdentifier(int32_t value);
  bool IdentifierIsString(NPIdentifier id);
  NPUTF8* UTF8FromIdentifier(NPIdentifier id);
  int32_t IntFromIdentifier(NPIdentifier id);
  NPObject* RetainObject(NPObject* obj);
  void ReleaseObject(NPObject* obj);
  void ReleaseVariantValue(NPVariant* variant);

  // Hands a heap record to the browser thread, any thread. `run` gets the
  // record there while the instance lives and owns it from then on; a record
  // whose instance went away, or that the browser would not take, goes to
  // `drop` instead. Answers whether the record was posted. An `owner` may
  // take back the records it posted before they run.
  bool PostRecord(void (*run)(void*), void (*drop)(void*), void* record,
                  const void* owner = nullptr);
  // Browser thread, at the instance's shutdown: frees every posted record
  // that has not run; later posts are dropped at once.
  void dropPendingRecords();
  // Browser thread: frees the records `owner` posted that have not run.
  void dropPendingRecords(const void* owner);

  NPWindow* m_pluginWindow = nullptr;
  unsigned long m_galleryWindow = 0;
  Display* m_galleryDisplay = nullptr;

  NP_EXPORT static std::atomic<int32_t> NpnBrowserObjectCount;

 private:
  // Everything at shutdown, closing the book; otherwise what `owner` posted.
  void dropPending(bool atShutdown, const void* owner);

  // The browser's slot, or null once the instance is destroyed.
  template <typename Slot>
  Slot live(Slot slot) const {
    return m_destroyed ? nullptr : slot;
  }

  NPNetscapeFuncs m_funcs;
  NPP_Module* m_module;
  NPP m_instance;
  std::atomic<bool> m_destroyed{false};
  std::shared_ptr<PostBook> m_posts;
};

}  // namespace Npapi
}  // namespace Orbilan
