/*
 * Implements the object a web page calls to drive one gallery instance. The constructor registers
 * the callable names; the browser then comes in through HasMethod and Invoke, which turn an
 * identifier into text and look up its handler in a table. Calls marked as waiting are queued with
 * their own copies of the arguments until the gallery can draw, and galleryStarted then has
 * runWaiting replay them in order. Handlers check their arguments first and pass the work to the
 * controller. Browser and controller pointers are borrowed and become null on detach, so code that
 * may run page script has to test them again afterwards.
 */
#include "page/lumera_js_object.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "controller/lumera_ogl.h"
#include "web/lumera_utils.h"
#include "npapi/npn_browser.h"
#include "npapi/npp_module.h"

namespace Orbilan {
namespace Npapi {

// Number of live page objects: the constructor adds one and the destructor takes one off.
std::atomic<int32_t> LumeraJSObject::LumeraJSObjectCount{0};

namespace {

// The page's method names, in registration order.
const char* const kMethodNames[] = {
    "serve",        "setLumeraMode",  "setInformation", "setDetailedInfo",    "setSearchMenu",
    "setSideMenu",  "setProperty",    "switchSearchMenu", "setTransationState", "setSceneStyle",
    "setWallHeight", "setBGImage",    "setMouseDown",   "unregFunc",          "init",
    "setFilename",  "attachEvent",    "getVersion",     "setTooltipMsg",
};

using PageMethod = LumeraJSObject::PageMethod;

// Ties a page name to its handler. With `waits` set, Invoke may queue the call instead of running
// it, so the page gets no result from it at that moment.
struct PageEntry {
  const char* name;
  PageMethod method;
  // A call for the gallery, which waits for it to start.
  bool waits;
};

// Dispatch by page name; the names that are registered but have no entry
// here are accepted and do nothing.
const PageEntry kPageMethods[] = {
    {"setLumeraMode", &LumeraJSObject::js_setLumeraMode, true},
    {"unregFunc", &LumeraJSObject::js_unRegFunc, false},
    {"setMouseDown", &LumeraJSObject::js_setMouseDown, false},
    {"attachEvent", &LumeraJSObject::js_attachEvent, false},
    {"getVersion", &LumeraJSObject::js_getVersion, false},
    {"init", &LumeraJSObject::js_init, true},
    {"setSceneStyle", &LumeraJSObject::js_setSceneStyle, true},
    {"setWallHeight", &LumeraJSObject::js_setWallHeight, true},
    {"setBGImage", &LumeraJSObject::js_setBGImage, true},
    {"serve", &LumeraJSObject::js_serve, true},
    {"setInformation", &LumeraJSObject::js_setInformation, true},
    {"setDetailedInfo", &LumeraJSObject::js_setDetailedInfo, true},
    {"setSearchMenu", &LumeraJSObject::js_setSearchMenu, true},
    {"setSideMenu", &LumeraJSObject::js_setSideMenu, true},
    {"setProperty", &LumeraJSObject::js_setProperty, true},
    {"setTooltipMsg", &LumeraJSObject::js_setTooltipMsg, true},
    {"setTransationState", &LumeraJSObject::js_setTransationState, true},
    {"switchSearchMenu", &LumeraJSObject::js_switchSearchMenu, true},
    {"setFilename", &LumeraJSObject::js_setFilename, true},
};

// A page value that stays valid after the call: strings copied into the
// browser's memory, objects retained; ReleaseVariantValue frees either.
NPVariant keptValue(NpnBrowser* browser, const NPVariant& value) {
  // Numbers, booleans and null need no more than this plain copy; only strings and objects refer
  // to memory owned elsewhere.
  NPVariant kept = value;
  if (NPVARIANT_IS_STRING(value)) {
    const NPString& text = NPVARIANT_TO_STRING(value);
    char* copy = static_cast<char*>(browser->MemAlloc(text.UTF8Length + 1));
    if (!copy) {
      // Without memory the value becomes void, so the kept copy never points at the page's own
      // characters. The handler then sees an argument of the wrong type.
      VOID_TO_NPVARIANT(kept);
      return kept;
    }
    if (text.UTF8Length) std::memcpy(copy, text.UTF8Characters, text.UTF8Length);
    copy[text.UTF8Length] = '\0';
    STRINGN_TO_NPVARIANT(copy, text.UTF8Length, kept);
  } else if (NPVARIANT_IS_OBJECT(value) && NPVARIANT_TO_OBJECT(value)) {
    browser->RetainObject(NPVARIANT_TO_OBJECT(value));
  }
  return kept;
}

}  // namespace

// 2.9 gives 2, -2.9 gives -2, and 3000000000.0 gives INT32_MIN. All three answer true, so a caller
// that cares about range must look for INT32_MIN itself.
bool lumeraNumberArg(const NPVariant& arg, int32_t* value) {
  if (arg.type == NPVariantType_Int32) {
    *value = arg.value.intValue;
    return true;
  }
  if (arg.type == NPVariantType_Double) {
    double d = std::trunc(arg.value.doubleValue);
    // Tested before the cast, because converting NaN or an out-of-range double to int32_t is
    // undefined. Truncation comes first, so 2147483647.5 becomes 2147483647 and still passes.
    if (std::isnan(d) || d < -2147483648.0 || d > 2147483647.0) {
      *value = INT32_MIN;
    } else {
      *value = static_cast<int32_t>(d);
    }
    return true;
  }
  // `*value` is left untouched here, so callers must not read it after false.
  return false;
}

// True while any flag is set, not just kSwitchPending.
bool LumeraJSObject::OglTransitionState::IsStillTransition() {
  MutexLock lock(&m_mutex);
  return m_flags != 0;
}

void LumeraJSObject::OglTransitionState::set(uint32_t flag) {
  MutexLock lock(&m_mutex);
  m_flags |= flag;
}

// Takes off only the given bits: flags 5 cleared of 4 leave 1, which still counts as a transition.
void LumeraJSObject::OglTransitionState::clear(uint32_t flag) {
  MutexLock lock(&m_mutex);
  m_flags &= ~flag;
}

LumeraJSObject::LumeraJSObject() {
  CreateScriptableAndNPObjType();
  initMediaInfoType();
  initDetailInfoType();
  ++LumeraJSObjectCount;
}

LumeraJSObject::~LumeraJSObject() {
  m_names.clear();
  --LumeraJSObjectCount;
}

void LumeraJSObject::CreateScriptableAndNPObjType() {
  for (const char* name : kMethodNames) addMethod(name);
}

// An empty name is ignored, and emplace keeps the first registration, so a name already entered as
// a property does not turn into a method.
void LumeraJSObject::addMethod(const std::string& name) {
  if (!name.empty()) m_names.emplace(name, LUMERA_NPOBJ_METHOD);
}

void LumeraJSObject::addProperty(const std::string& name) {
  if (!name.empty()) m_names.emplace(name, LUMERA_NPOBJ_PROPERTY);
}

bool LumeraJSObject::IsMatchedMethod(const char* name) const {
  if (!name) return false;
  auto it = m_names.find(name);
  return it != m_names.end() && it->second == LUMERA_NPOBJ_METHOD;
}

// Only forgets the pointers and gives nothing back. releaseObjects has to run before this, since
// it needs m_browser to release the callbacks and the queued arguments.
void LumeraJSObject::detach() {
  m_controller = nullptr;
  m_webData = nullptr;
  m_browser = nullptr;
}

void LumeraJSObject::Invalidate() { detach(); }

// Integer identifiers are refused before any text is asked for. The text comes from the browser's
// allocator and must go back through MemFree.
bool LumeraJSObject::HasMethod(NPIdentifier name) {
  if (!m_browser || !m_browser->IdentifierIsString(name)) return false;
  NPUTF8* text = m_browser->UTF8FromIdentifier(name);
  bool matched = IsMatchedMethod(text);
  m_browser->MemFree(text);
  return matched;
}

bool LumeraJSObject::Invoke(NPIdentifier name, const NPVariant* args, uint32_t count,
                            NPVariant* result) {
  // A page object whose instance has gone answers nothing.
  if (!m_browser) return false;
  // Kept in a local because a handler may run page code that detaches this object; the text below
  // must still be freed when m_browser has become null.
  NpnBrowser* browser = m_browser;
  NPUTF8* text = browser->IdentifierIsString(name) ? browser->UTF8FromIdentifier(name) : nullptr;
  // A null text, from an integer identifier, fails this match, so strcmp never sees it.
  if (IsMatchedMethod(text)) {
    for (const PageEntry& entry : kPageMethods) {
      if (std::strcmp(entry.name, text) == 0) {
        if (entry.waits && waitsForGallery()) {
          keepWaiting(entry.method, args, count);
        } else {
          (this->*entry.method)(args, count, result);
        }
        break;
      }
    }
  }
  browser->MemFree(text);
  // True tells the browser the call was taken, even for an unknown name, a queued call or a
  // handler that answered false.
  return true;
}

// Only named methods are offered to the page: calling the object itself, properties, enumeration
// and construction are all refused.
bool LumeraJSObject::InvokeDefault(const NPVariant*, uint32_t, NPVariant*) { return false; }
bool LumeraJSObject::HasProperty(NPIdentifier) { return false; }
bool LumeraJSObject::GetProperty(NPIdentifier, NPVariant*) { return false; }
bool LumeraJSObject::SetProperty(NPIdentifier, const NPVariant*) { return false; }
bool LumeraJSObject::RemoveProperty(NPIdentifier) { return false; }
bool LumeraJSObject::Enumeration(NPIdentifier**, uint32_t*) { return false; }
bool LumeraJSObject::Construct(const NPVariant*, uint32_t, NPVariant*) { return false; }

// Gives back the reference js_attachEvent took on each callback, then the arguments of calls still
// queued.
void LumeraJSObject::releaseObjects() {
  if (m_browser) {
    for (auto& entry : m_events) m_browser->ReleaseObject(entry.first);
  }
  m_events.clear();
  m_pageKeys.release(m_browser);
  releaseWaiting();
}

// A non-empty queue makes new calls wait even once the gallery can draw, so they cannot overtake
// older ones. Without a controller nothing waits, and the handler deals with that itself.
bool LumeraJSObject::waitsForGallery() const {
  return m_controller && (!m_waiting.empty() || m_controller->waitsForDrawable());
}

void LumeraJSObject::keepWaiting(PageMethod method, const NPVariant* args, uint32_t count) {
  if (m_waiting.size() >= kMaxWaitingCalls) {
    if (!m_waitingBoundSaid) {
      std::printf("more than %zu calls before the gallery started: later ones are dropped\n",
                  kMaxWaitingCalls);
      m_waitingBoundSaid = true;
    }
    return;
  }
  WaitingCall call{method, {}};
  call.args.reserve(count);
  // The browser's arguments are valid only during its call, so each is copied or retained;
  // runWaiting or releaseWaiting gives it back.
  for (uint32_t i = 0; i < count; ++i) call.args.push_back(keptValue(m_browser, args[i]));
  m_waiting.push_back(std::move(call));
}

void LumeraJSObject::galleryStarted() {
  // m_waitingPosted keeps a second start from posting another run while one is outstanding.
  if (m_waiting.empty() || m_waitingPosted || !m_browser) return;
  // Not inside the browser's call that brought the drawable: the page's
  // methods call back into the page.
  m_waitingPosted = m_browser->PostRecord(&LumeraJSObject::runWaiting, &LumeraJSObject::keepPage, this);
  // When posting fails the calls run here at once; left in the queue, they would make every later
  // gallery call wait behind them.
  if (!m_waitingPosted) runWaiting(this);
}

void LumeraJSObject::runWaiting(void* page) {
  LumeraJSObject* self = static_cast<LumeraJSObject*>(page);
  self->m_waitingPosted = false;
  // The calls read the page's objects, and the page may destroy the
  // instance from any of them: the later ones do not run then, but what
  // each holds is still given back through the wrapper, which outlives
  // this call.
  NpnBrowser* browser = self->m_browser;
  if (!browser) return;
  std::vector<WaitingCall> calls;
  // The queue is moved to a local first, since a handler may lead the page to call in again or to
  // release this object's queue, either of which would change the vector being walked.
  calls.swap(self->m_waiting);
  for (WaitingCall& call : calls) {
    // Tested anew for each call, because the one before may have detached the object.
    if (self->m_browser && self->m_controller) {
      NPVariant result;
      VOID_TO_NPVARIANT(result);
      (self->*call.method)(call.args.data(), static_cast<uint32_t>(call.args.size()), &result);
      // The page's call returned long ago, so nobody takes this result and it is released here.
      browser->ReleaseVariantValue(&result);
    }
    for (NPVariant& value : call.args) browser->ReleaseVariantValue(&value);
  }
}

void LumeraJSObject::releaseWaiting() {
  if (m_browser) {
    for (WaitingCall& call : m_waiting) {
      for (NPVariant& value : call.args) m_browser->ReleaseVariantValue(&value);
    }
  }
  m_waiting.clear();
}

// The text is allocated with the browser's MemAlloc because the browser frees a returned string.
// The terminator is copied too but not counted in the length.
bool LumeraJSObject::js_getVersion(const NPVariant*, uint32_t count, NPVariant* result) {
  if (count != 0 || !result || !m_browser) return false;
  const uint32_t length = static_cast<uint32_t>(std::strlen(kPluginVersion));
  char* text = static_cast<char*>(m_browser->MemAlloc(length + 1));
  if (!text) return false;
  std::memcpy(text, kPluginVersion, length + 1);
  STRINGN_TO_NPVARIANT(text, length, *result);
  return true;
}

bool LumeraJSObject::js_attachEvent(const NPVariant* args, uint32_t count, NPVariant*) {
  if (count != 2 || !NPVARIANT_IS_STRING(args[0]) || !NPVARIANT_IS_OBJECT(args[1])) return false;
  NPObject* callback = NPVARIANT_TO_OBJECT(args[1]);
  if (!callback || !m_browser) return false;
  // The callback object is the key, so one function serves one event name. Returning before
  // RetainObject keeps it at a single reference, matching the single release in releaseObjects.
  if (m_events.count(callback)) return true;  // the first name stays
  const NPString& name = NPVARIANT_TO_STRING(args[0]);
  m_browser->RetainObject(callback);
  m_events.emplace(callback, std::string(name.UTF8Characters ? name.UTF8Characters : "",
                                         name.UTF8Length));
  return true;
}

bool LumeraJSObject::js_unRegFunc(const NPVariant*, uint32_t, NPVariant*) { return true; }

// The number is checked for type only; its value plays no part in moving the input focus.
bool LumeraJSObject::js_setMouseDown(const NPVariant* args, uint32_t count, NPVariant*) {
  int32_t unused;
  if (count != 1 || !lumeraNumberArg(args[0], &unused)) return false;
  if (m_controller) m_controller->setInputFocus();
  return true;
}

// Refused while a transition is running or when mode and serve number both stay the same. A
// different third number alone is no change: after (2, 5, 0), a call with (2, 5, 1) answers false.
bool LumeraJSObject::js_setLumeraMode(const NPVariant* args, uint32_t count, NPVariant*) {
  int32_t mode, serve, third;
  if (count != 3 || !lumeraNumberArg(args[0], &mode) || !lumeraNumberArg(args[1], &serve) ||
      !lumeraNumberArg(args[2], &third)) {
    return false;
  }
  if (m_transition.IsStillTransition() || !m_controller) return false;
  if (static_cast<uint32_t>(mode) == m_mode && static_cast<uint32_t>(serve) == m_serveNumber) {
    return false;
  }
  m_mode = static_cast<uint32_t>(mode);
  m_serveNumber = static_cast<uint32_t>(serve);
  // Set before the message is pushed, so another mode call is refused until the flag is cleared.
  m_transition.set(OglTransitionState::kSwitchPending);
  // The mode travels inside the pointer argument as a plain number; the receiver must cast it back
  // and never dereference it.
  return m_controller->pushOglMsg(0, LumeraOGL::kMediaSource,
                                  reinterpret_cast<void*>(static_cast<uintptr_t>(m_mode)),
                                  m_serveNumber, static_cast<uint32_t>(third), this);
}

bool LumeraJSObject::js_setFilename(const NPVariant* args, uint32_t count, NPVariant*) {
  if (count != 1 || !NPVARIANT_IS_STRING(args[0]) || !m_controller) return false;
  // An NPString need not end in a zero byte, so the name is built from its length.
  const NPString& name = NPVARIANT_TO_STRING(args[0]);
  m_controller->js_setFilename(
      std::string(name.UTF8Characters ? name.UTF8Characters : "", name.UTF8Length));
  return true;
}

}  // namespace Npapi
}  // namespace Orbilan
