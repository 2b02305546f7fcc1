// A small browser host for plug-ins: it implements the browser's side of the
// plug-in interface (identifiers, objects with reference counts, variants,
// the asynchronous call queue), creates instances with X windows and runs
// page scripts in duktape, where page objects and functions reach the
// plug-in as NPObjects and the plug-in's objects reach the page.
#pragma once

#include <X11/Xlib.h>
#include <duktape.h>
#include <npfunctions.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "stream_engine.h"

namespace npharness {

// The library's entry points, found with dlsym or given by a test.
struct PluginEntries {
  NP_GetMIMEDescriptionFunc getMIMEDescription = nullptr;
  NP_GetPluginVersionFunc getPluginVersion = nullptr;
  NP_GetValueFunc getValue = nullptr;
  NP_InitializeFunc initialize = nullptr;
  NP_ShutdownFunc shutdown = nullptr;
};

// What an NPIdentifier points at; identifiers are interned and live as
// long as the harness.
struct Identifier {
  bool isString;
  std::string name;
  int32_t number;
  std::string shown;        // as the log shows it: the quoted name or the number
  void* pageKey = nullptr;  // the page's string of the name, once made; kept in the stash
};

struct Instance {
  NPP_t npp{};
  std::string mime;
  bool live = true;
  NPWindow window{};
  NPSetWindowCallbackStruct wsInfo{};
  Window top = 0;
  Window plug = 0;
  // Drawn into the top-level window: the plug window only takes input, the
  // plug-in paints in GraphicsExpose records and asks for them with
  // NPN_InvalidateRect.
  bool windowless = false;
  bool repaintPending = false;
  bool focused = false;
  NPRect invalid{};
  uint64_t repaints = 0;
};

struct WindowGeometry {
  int x = 0;  // plug window's offset in the top-level window
  int y = 0;
  unsigned width = 400;
  unsigned height = 300;
};

class Harness {
 public:
  // `log` receives one line per browser call the plug-in makes.
  explicit Harness(FILE* log);
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  static Harness* current() { return s_current; }

  // A complete browser table of this version.
  const NPNetscapeFuncs& browserFuncs() const { return m_funcs; }

  bool load(const std::string& path, std::string* error);
  void attach(const PluginEntries& entries) { m_entries = entries; }
  const PluginEntries& entries() const { return m_entries; }
  const std::string& pluginPath() const { return m_path; }

  // NP_Initialize with `table` (null passes no table).
  NPError initialize(NPNetscapeFuncs* table);
  NPError shutdown();
  const NPPluginFuncs& pluginFuncs() const { return m_pluginFuncs; }

  Instance* newInstance(const std::string& mime,
                        const std::vector<std::pair<std::string, std::string>>& args,
                        NPError* error);
  // Opens a top-level window and the plug window and hands it to the instance.
  NPError openWindow(Instance* instance, const WindowGeometry& geometry);
  NPError destroy(Instance* instance);
  // Browser-side clean-up after a destroy: invalidates and releases what the
  // page still held of the instance's objects. Answers how many page objects
  // the plug-in still holds.
  int releaseInstanceObjects(Instance* instance);
  bool isLive(NPP npp) const { return instanceOf(npp) != nullptr; }
  Instance* instanceOf(NPP npp) const {
    Instance* instance = npp ? static_cast<Instance*>(npp->ndata) : nullptr;
    // The instance found last is a record of the harness's for its whole
    // life: its flag answers without the set.
    if (instance && instance == m_lastFound.load(std::memory_order_relaxed)) {
      return instance->live ? instance : nullptr;
    }
    return findInstance(instance);
  }
  // An NPP (or a record carrying its ndata) of an instance destroyed
  // before: a browser's record of it would be gone.
  bool wasDestroyed(NPP npp) const { return npp && !isLive(npp) && wasInstance(npp); }

  // The scriptable object, the reference kept by the harness.
  NPObject* requestScriptable(Instance* instance);

  // Scripting.
  duk_context* ctx() { return m_ctx; }
  void setPageUrl(const std::string& url);
  // Binds `plugin` to the instance's scriptable object (or null).
  void bindPlugin(Instance* instance);
  bool eval(const std::string& code, const std::string& name, std::string* error);
  // JS value on top of the stack <-> variant; the variant owns its string
  // and object reference.
  void toVariant(duk_idx_t index, NPVariant* out);
  void pushVariant(const NPVariant& value);
  // The NPObject standing for the JS object at `index` (one more reference).
  NPObject* objectFor(duk_idx_t index);
  NPObject* pluginObjectOf(duk_idx_t index) const;

  // URL requests of the plug-in and the streams that answer them.
  StreamEngine& streams() { return *m_streams; }

  // Main loop.
  void drainAsync();
  // Runs queued calls and timers until exit is asked or the deadline passes.
  // Answers false on time-out.
  bool runLoop(double seconds);
  // Runs the loop until `done` holds; false when `seconds` pass first.
  bool runUntil(const std::function<bool()>& done, double seconds);
  void requestExit(int code) {
    m_exitRequested = true;
    m_exitCode = code;
  }
  bool exitRequested() const { return m_exitRequested; }
  int exitCode() const { return m_exitCode; }
  size_t pendingAsync();

  // Exported 32-bit counters of the loaded library, by short name.
  std::vector<std::pair<std::string, int32_t>> counters() const;
  bool screenshot(const std::string& file, std::string* error);
  // The screen's colour, 0xRRGGBB, at a point of the main instance's plug window.
  bool plugPixel(int x, int y, uint32_t* rgb);
  bool fakeClick(int x, int y, unsigned button);
  bool fakeMove(int x, int y);
  bool fakeKey(const std::string& keysym);
  // Browser side of NPN_InvalidateRect: the area is repainted at the next turn.
  void invalidate(NPP npp, const NPRect* rect);

  Display* display() const { return m_display; }
  Instance* mainInstance() const { return m_main; }
  void setMainInstance(Instance* instance) { m_main = instance; }
  size_t liveObjects() const { return m_objects.size(); }

  // Used by the browser functions.
  void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The scripting calls come by the thousand: without a log they build no
  // line's arguments.
  bool logging() const { return m_log != nullptr; }
  NPIdentifier stringIdentifier(std::string_view name);
  NPIdentifier intIdentifier(int32_t value);
  // The identifier of the page string at `index`.
  NPIdentifier identifierOfString(duk_idx_t index);
  // Pushes the property key an identifier names.
  void pushIdentifier(NPIdentifier npid) {
    Identifier* id = static_cast<Identifier*>(npid);
    if (id && id->pageKey) {
      duk_push_heapptr(m_ctx, id->pageKey);
    } else {
      pushNewIdentifier(id);
    }
  }
  // Pushes the page's Object.keys as it was before any page script ran.
  void pushOwnKeys() { duk_push_heapptr(m_ctx, m_ownKeys); }
  // Push the hidden keys under which a plug-in object's method function
  // holds its object and its name.
  void pushMethodObjectKey() { duk_push_heapptr(m_ctx, m_methodObjectKey); }
  void pushMethodNameKey() { duk_push_heapptr(m_ctx, m_methodNameKey); }
  NPObject* createObject(NPP npp, NPClass* aClass);
  NPObject* retain(NPObject* obj);
  void release(NPObject* obj);
  void asyncCall(NPP npp, void (*func)(void*), void* data);
  bool evaluate(NPP npp, NPString* script, NPVariant* result);
  NPObject* windowObject();
  void setException(const std::string& message) { m_pendingException = message; }
  std::string takeException() {
    std::string e;
    e.swap(m_pendingException);
    return e;
  }
  // A plug-in object on top of the stack as a JS value (proxy).
  // `adopt`: the caller hands over the reference it holds.
  void pushPluginObject(NPObject* obj, bool adopt = false);
  void forgetJsObject(NPObject* obj);
  void registerTimer(double ms);
  void pumpX();

 private:
  struct AsyncCall {
    NPP npp;
    void (*func)(void*);
    void* data;
  };
  struct Timer {
    std::chrono::steady_clock::time_point due;
    uint32_t key;
  };
  struct Proxy {
    uint32_t key;         // stash slot of the JS proxy
    uint32_t targetKey;   // stash slot of its target
    void* target;         // heap pointer of the target
    void* proxy;          // heap pointer of the proxy
    uint32_t held;        // references the page holds
  };

  void setupScript();
  // Hands a windowless instance its X events; answers whether it took it.
  bool dispatchWindowless(const XEvent& event);
  void repaint(Instance* instance, int x, int y, int width, int height);
  void repaintInvalidated();
  void wake();
  void runDueTimers();
  // The live instance of a record's ndata, or null.
  Instance* findInstance(Instance* instance) const;
  // Whether a record's ndata is an instance of this harness, live or not.
  bool wasInstance(NPP npp) const;

  static Harness* s_current;

  FILE* m_log;
  NPNetscapeFuncs m_funcs{};
  NPPluginFuncs m_pluginFuncs{};
  PluginEntries m_entries;
  void* m_library = nullptr;
  std::string m_path;

  void keepPageKey(Identifier* id, duk_idx_t index);
  // An identifier without its page string yet, or a number.
  void pushNewIdentifier(Identifier* id);

  // Keys view the identifiers' own names.
  std::unordered_map<std::string_view, Identifier*> m_stringIds;
  std::map<int32_t, Identifier*> m_intIds;
  std::unordered_map<const void*, Identifier*> m_idsByPageKey;
  uint32_t m_pageKeys = 0;
  void* m_ownKeys = nullptr;  // kept in the stash
  // Interned once and kept in the stash: a key pushed by its text is looked
  // up in duktape's string table at every use, among all the page's strings.
  void* m_methodObjectKey = nullptr;
  void* m_methodNameKey = nullptr;

  std::map<NPObject*, NPP> m_objects;  // live objects and their creating instance
  std::map<NPObject*, Proxy> m_proxies;
  std::map<void*, NPObject*> m_proxyByHeap;
  std::map<void*, NPObject*> m_proxyTargets;
  std::map<void*, NPObject*> m_jsObjects;  // page objects by heap pointer
  void* m_stash = nullptr;  // the object holding the stash slots
  uint32_t m_nextStash = 1;
  std::vector<uint32_t> m_freeStash;  // slots given back, taken again first

  std::set<Instance*> m_instances;
  mutable std::atomic<Instance*> m_lastFound{nullptr};
  std::vector<std::unique_ptr<Instance>> m_allInstances;
  Instance* m_main = nullptr;

  std::mutex m_asyncLock;
  std::deque<AsyncCall> m_async;
  int m_wakeFd = -1;

  std::vector<Timer> m_timers;
  std::unique_ptr<StreamEngine> m_streams;

  duk_context* m_ctx = nullptr;
  std::string m_pendingException;
  bool m_exitRequested = false;
  int m_exitCode = 0;

  Display* m_display = nullptr;    // the harness's own connection
  Display* m_wsDisplay = nullptr;  // the connection handed to the plug-in

 public:
  NPObject* targetObject(duk_idx_t index) const;
  bool isLiveProxyObject(NPObject* obj) const { return m_proxies.count(obj) != 0; }
  uint32_t stash(duk_idx_t index);
  void pushStashed(uint32_t key);
  void unstash(uint32_t key);
  friend struct HarnessAccess;
};

// Short name of a counter symbol: "NS::Class::NameCount" gives "NameCount".
std::string counterName(const std::string& demangled);

}  // namespace npharness
