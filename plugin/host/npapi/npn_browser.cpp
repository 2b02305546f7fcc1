/*
 * Gives one instance its way to call the browser, and lets other threads hand work to the browser
 * thread. Calls bound to the instance go through its copy of the browser's function table, those
 * that need no instance go through the module, and both fall back to a fixed failure value. Posted
 * work is filed under a number in a table shared by all instances, while each instance's PostBook
 * lists its own numbers. runPosted takes an entry out to run it; dropPending takes entries out to
 * discard them.
 */
#include "npapi/npn_browser.h"

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "npapi/browser_call_depth.h"
#include "npapi/npp_module.h"

namespace Orbilan {
namespace Npapi {

std::atomic<int32_t> NpnBrowser::NpnBrowserObjectCount{0};

// Records posted to the browser thread are known by a number that is never
// reused: the browser is given the number, not the record, so a call that
// runs after its instance went away finds nothing and touches nothing.
struct PostBook {
  // Set at shutdown and not reset: from then on PostRecord drops new records at once.
  bool closed = false;
  // This instance's entries in g_posted, kept so that dropping them need not search those of other
  // instances.
  std::unordered_set<uintptr_t> keys;
};

namespace {

struct Posted {
  // A plain pointer is enough because the NpnBrowser destructor removes its entries before its
  // book goes.
  PostBook* book;
  void (*run)(void*);
  void (*drop)(void*);
  void* record;
  // Only compared, never followed: it lets one part of an instance withdraw its own records.
  const void* owner;
};

// Guards the table, the counter and the fields of every PostBook. It is released before any run or
// drop function is called.
std::mutex g_postLock;
std::unordered_map<uintptr_t, Posted> g_posted;
// Raised before use, so the first number is 1 and 0 stays free to mean a refused post.
uintptr_t g_nextKey = 0;

void runPosted(void* key) {
  // Page objects released while the record runs are deleted only after it has returned.
  BrowserCallDepth depth;
  Posted entry;
  {
    std::lock_guard<std::mutex> lock(g_postLock);
    auto it = g_posted.find(reinterpret_cast<uintptr_t>(key));
    if (it == g_posted.end()) return;
    // Copied and taken out under the lock, so a later dropPending cannot drop a record that is
    // already running. The book's number goes first because it is read through the iterator that
    // the table's erase invalidates.
    entry = it->second;
    entry.book->keys.erase(it->first);
    g_posted.erase(it);
  }
  // Called without the lock: the record may post again, and locking a std::mutex twice on one
  // thread would hang.
  entry.run(entry.record);
}

}  // namespace

NpnBrowser::NpnBrowser(NPP_Module* module, NPP instance)
    : m_module(module), m_instance(instance), m_posts(std::make_shared<PostBook>()) {
  // Until setBrowserFuncs is called the slots are null.
  std::memset(&m_funcs, 0, sizeof m_funcs);
  ++NpnBrowserObjectCount;
}

NpnBrowser::~NpnBrowser() {
  // Done while the book still exists, since the entries point to it.
  dropPendingRecords();
  --NpnBrowserObjectCount;
}

void NpnBrowser::setBrowserFuncs(const NPNetscapeFuncs* funcs) {
  // The module's copy already holds only the slots the plug-in uses.
  if (funcs) m_funcs = *funcs;
}

NPError NpnBrowser::GetURL(const char* url, const char* target) {
  return live(m_funcs.geturl) ? m_funcs.geturl(m_instance, url, target) : NPERR_GENERIC_ERROR;
}

NPError NpnBrowser::PostURL(const char* url, const char* target, uint32_t len, const char* buf,
                            NPBool file) {
  return live(m_funcs.posturl) ? m_funcs.posturl(m_instance, url, target, len, buf, file)
                               : NPERR_GENERIC_ERROR;
}

NPError NpnBrowser::RequestRead(NPStream* stream, NPByteRange* ranges) {
  return live(m_funcs.requestread) ? m_funcs.requestread(stream, ranges) : NPERR_GENERIC_ERROR;
}

NPError NpnBrowser::NewStream(NPMIMEType type, const char* target, NPStream** stream) {
  return live(m_funcs.newstream) ? m_funcs.newstream(m_instance, type, target, stream)
                                 : NPERR_GENERIC_ERROR;
}

// Without a usable slot it reports 0 bytes taken, not an error code.
int32_t NpnBrowser::Write(NPStream* stream, int32_t len, void* buffer) {
  return live(m_funcs.write) ? m_funcs.write(m_instance, stream, len, buffer) : 0;
}

NPError NpnBrowser::DestroyStream(NPStream* stream, NPReason reason) {
  return live(m_funcs.destroystream) ? m_funcs.destroystream(m_instance, stream, reason)
                                     : NPERR_GENERIC_ERROR;
}

void NpnBrowser::SetStatus(const char* message) {
  if (live(m_funcs.status)) m_funcs.status(m_instance, message);
}

const char* NpnBrowser::UserAgent() {
  return live(m_funcs.uagent) ? m_funcs.uagent(m_instance) : nullptr;
}

// The browser hands notifyData back to the stream callbacks, which cast it to
// LumeraStreamOperator, so pass such a record or null.
NPError NpnBrowser::GetURLNotify(const char* url, const char* target, void* notifyData) {
  return live(m_funcs.geturlnotify) ? m_funcs.geturlnotify(m_instance, url, target, notifyData)
                                    : NPERR_GENERIC_ERROR;
}

NPError NpnBrowser::PostURLNotify(const char* url, const char* target, uint32_t len,
                                  const char* buf, NPBool file, void* notifyData) {
  return live(m_funcs.posturlnotify)
             ? m_funcs.posturlnotify(m_instance, url, target, len, buf, file, notifyData)
             : NPERR_GENERIC_ERROR;
}

NPError NpnBrowser::GetValue(NPNVariable variable, void* value) {
  return live(m_funcs.getvalue) ? m_funcs.getvalue(m_instance, variable, value)
                                : NPERR_GENERIC_ERROR;
}

NPError NpnBrowser::SetValue(NPPVariable variable, void* value) {
  return live(m_funcs.setvalue) ? m_funcs.setvalue(m_instance, variable, value)
                                : NPERR_GENERIC_ERROR;
}

void NpnBrowser::InvalidateRect(NPRect* rect) {
  if (live(m_funcs.invalidaterect)) m_funcs.invalidaterect(m_instance, rect);
}

void NpnBrowser::InvalidateRegion(NPRegion region) {
  if (live(m_funcs.invalidateregion)) m_funcs.invalidateregion(m_instance, region);
}

void NpnBrowser::ForceRedraw() {
  if (live(m_funcs.forceredraw)) m_funcs.forceredraw(m_instance);
}

// The browser calls the class's allocate hook from here and returns the object with one reference,
// which the caller has to release.
NPObject* NpnBrowser::CreateObject(NPClass* aClass) {
  return live(m_funcs.createobject) ? m_funcs.createobject(m_instance, aClass) : nullptr;
}

// If the slot cannot be used, the result is left as it was, so check the answer before reading or
// releasing it. The same holds for the other calls that fill a variant.
bool NpnBrowser::Invoke(NPObject* obj, NPIdentifier method, const NPVariant* args,
                        uint32_t count, NPVariant* result) {
  return live(m_funcs.invoke) ? m_funcs.invoke(m_instance, obj, method, args, count, result)
                              : false;
}

bool NpnBrowser::InvokeDefault(NPObject* obj, const NPVariant* args, uint32_t count,
                               NPVariant* result) {
  return live(m_funcs.invokeDefault) ? m_funcs.invokeDefault(m_instance, obj, args, count, result)
                                     : false;
}

bool NpnBrowser::Evaluate(NPObject* obj, NPString* script, NPVariant* result) {
  return live(m_funcs.evaluate) ? m_funcs.evaluate(m_instance, obj, script, result) : false;
}

bool NpnBrowser::GetProperty(NPObject* obj, NPIdentifier name, NPVariant* result) {
  return live(m_funcs.getproperty) ? m_funcs.getproperty(m_instance, obj, name, result) : false;
}

bool NpnBrowser::SetProperty(NPObject* obj, NPIdentifier name, const NPVariant* value) {
  return live(m_funcs.setproperty) ? m_funcs.setproperty(m_instance, obj, name, value) : false;
}

bool NpnBrowser::RemoveProperty(NPObject* obj, NPIdentifier name) {
  return live(m_funcs.removeproperty) ? m_funcs.removeproperty(m_instance, obj, name) : false;
}

bool NpnBrowser::HasProperty(NPObject* obj, NPIdentifier name) {
  return live(m_funcs.hasproperty) ? m_funcs.hasproperty(m_instance, obj, name) : false;
}

bool NpnBrowser::HasMethod(NPObject* obj, NPIdentifier name) {
  return live(m_funcs.hasmethod) ? m_funcs.hasmethod(m_instance, obj, name) : false;
}

void NpnBrowser::SetException(NPObject* obj, const NPUTF8* message) {
  // Tests the slot alone, as this call takes no instance.
  if (m_funcs.setexception) m_funcs.setexception(obj, message);
}

// Every push needs its own pop, since the browser keeps these states on a stack.
void NpnBrowser::PushPopupsEnabledState(NPBool enabled) {
  if (live(m_funcs.pushpopupsenabledstate)) m_funcs.pushpopupsenabledstate(m_instance, enabled);
}

void NpnBrowser::PopPopupsEnabledState() {
  if (live(m_funcs.poppopupsenabledstate)) m_funcs.poppopupsenabledstate(m_instance);
}

// The browser allocates the array of names; free it with MemFree.
bool NpnBrowser::Enumerate(NPObject* obj, NPIdentifier** ids, uint32_t* count) {
  return live(m_funcs.enumerate) ? m_funcs.enumerate(m_instance, obj, ids, count) : false;
}

bool NpnBrowser::PluginThreadAsyncCall(void (*func)(void*), void* userData) {
  if (!live(m_funcs.pluginthreadasynccall)) return false;
  // The browser's function returns nothing, so true means that the call was handed over, not that
  // it has run.
  m_funcs.pluginthreadasynccall(m_instance, func, userData);
  return true;
}

bool NpnBrowser::Construct(NPObject* obj, const NPVariant* args, uint32_t count,
                           NPVariant* result) {
  return live(m_funcs.construct) ? m_funcs.construct(m_instance, obj, args, count, result) : false;
}

// From here to ReleaseVariantValue the module does the work; without one the answers are null, 0
// or false and nothing is freed or released.
void* NpnBrowser::MemAlloc(uint32_t size) { return m_module ? m_module->MemAlloc(size) : nullptr; }

void NpnBrowser::MemFree(void* ptr) {
  if (m_module) m_module->MemFree(ptr);
}

uint32_t NpnBrowser::MemFlush(uint32_t size) { return m_module ? m_module->MemFlush(size) : 0; }

NPIdentifier NpnBrowser::GetStringIdentifier(const NPUTF8* name) {
  return m_module ? m_module->GetStringIdentifier(name) : nullptr;
}

void NpnBrowser::GetStringIdentifiers(const NPUTF8** names, int32_t count, NPIdentifier* ids) {
  if (m_module) m_module->GetStringIdentifiers(names, count, ids);
}

NPIdentifier NpnBrowser::GetIntIdentifier(int32_t value) {
  return m_module ? m_module->GetIntIdentifier(value) : nullptr;
}

bool NpnBrowser::IdentifierIsString(NPIdentifier id) {
  return m_module ? m_module->IdentifierIsString(id) : false;
}

// The returned text is the caller's to free with MemFree.
NPUTF8* NpnBrowser::UTF8FromIdentifier(NPIdentifier id) {
  return m_module ? m_module->UTF8FromIdentifier(id) : nullptr;
}

int32_t NpnBrowser::IntFromIdentifier(NPIdentifier id) {
  return m_module ? m_module->IntFromIdentifier(id) : 0;
}

NPObject* NpnBrowser::RetainObject(NPObject* obj) {
  // Null when there is no module: no reference was taken, so there is none to release later.
  return m_module ? m_module->RetainObject(obj) : nullptr;
}

void NpnBrowser::ReleaseObject(NPObject* obj) {
  if (m_module) m_module->ReleaseObject(obj);
}

void NpnBrowser::ReleaseVariantValue(NPVariant* variant) {
  if (m_module) m_module->ReleaseVariantValue(variant);
}

// May be called from any thread. The record is given away whatever the answer: on true it waits
// for run or drop, on false drop has already been called, so the caller must not touch it again.
bool NpnBrowser::PostRecord(void (*run)(void*), void (*drop)(void*), void* record,
                            const void* owner) {
  uintptr_t key;
  {
    std::lock_guard<std::mutex> lock(g_postLock);
    if (m_posts->closed) {
      key = 0;
    } else {
      key = ++g_nextKey;
      // Filed before the browser is asked, because the browser thread may run the call before
      // PluginThreadAsyncCall returns and would otherwise find no entry.
      g_posted[key] = Posted{m_posts.get(), run, drop, record, owner};
      m_posts->keys.insert(key);
    }
  }
  if (key == 0) {
    drop(record);
    return false;
  }
  if (PluginThreadAsyncCall(&runPosted, reinterpret_cast<void*>(key))) return true;
  {
    // The browser refused the call, so the number will not come back and both traces of it are
    // removed.
    std::lock_guard<std::mutex> lock(g_postLock);
    m_posts->keys.erase(key);
    g_posted.erase(key);
  }
  drop(record);
  return false;
}

// Takes the records of every owner and closes the book for good.
void NpnBrowser::dropPendingRecords() { dropPending(true, nullptr); }

void NpnBrowser::dropPendingRecords(const void* owner) {
  // A null owner is ignored; otherwise it would match all records posted without one.
  if (owner) dropPending(false, owner);
}

void NpnBrowser::dropPending(bool atShutdown, const void* owner) {
  // Entries are collected under the lock and dropped after it, so a drop function may itself post
  // or take the lock.
  std::vector<Posted> pending;
  {
    std::lock_guard<std::mutex> lock(g_postLock);
    if (atShutdown) m_posts->closed = true;
    for (auto key = m_posts->keys.begin(); key != m_posts->keys.end();) {
      auto it = g_posted.find(*key);
      // With numbers 4 and 5 posted by one owner and 6 by another, a call for the first takes 4
      // and 5 and steps over 6; at shutdown all three go.
      if (it != g_posted.end() && !atShutdown && it->second.owner != owner) {
        ++key;
        continue;
      }
      if (it != g_posted.end()) {
        pending.push_back(it->second);
        g_posted.erase(it);
      }
      // Erasing gives the next position, so the loop moves on without a step of its own. A number
      // whose entry is already gone is cleared here too.
      key = m_posts->keys.erase(key);
    }
  }
  for (const Posted& entry : pending) entry.drop(entry.record);
}

}  // namespace Npapi
}  // namespace Orbilan
