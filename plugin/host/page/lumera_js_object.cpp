#include "page/lumera_js_object.h"

#include <cmath>
#include <cstring>

#include "controller/lumera_ogl.h"
#include "web/lumera_utils.h"
#include "npapi/npn_browser.h"
#include "npapi/npp_module.h"

namespace Orbilan {
namespace Npapi {

std::atomic<int32_t> LumeraJSObject::LumeraJSObjectCount{0};

namespace {

// The page's method names, in registration order.
const char* const kMethodNames[] = {
    "serve",        "setLumeraMode",  "setInformation", "setDetailedInfo",    "setSearchMenu",
    "setSideMenu",  "setProperty",    "switchSearchMenu", "setTransationState", "setSceneStyle",
    "setWallHeight", "setBGImage",    "setMouseDown",   "unregFunc",          "init",
    "setFilename",  "attachEvent",    "getVersion",     "setTooltipMsg",
};

using PageMethod = bool (LumeraJSObject::*)(const NPVariant*, uint32_t, NPVariant*);

struct PageEntry {
  const char* name;
  PageMethod method;
};

// Dispatch by page name; the names that are registered but have no entry
// here are accepted and do nothing.
const PageEntry kPageMethods[] = {
    {"setLumeraMode", &LumeraJSObject::js_setLumeraMode},
    {"unregFunc", &LumeraJSObject::js_unRegFunc},
    {"setMouseDown", &LumeraJSObject::js_setMouseDown},
    {"attachEvent", &LumeraJSObject::js_attachEvent},
    {"getVersion", &LumeraJSObject::js_getVersion},
    {"init", &LumeraJSObject::js_init},
    {"setSceneStyle", &LumeraJSObject::js_setSceneStyle},
    {"setWallHeight", &LumeraJSObject::js_setWallHeight},
    {"setBGImage", &LumeraJSObject::js_setBGImage},
    {"serve", &LumeraJSObject::js_serve},
    {"setInformation", &LumeraJSObject::js_setInformation},
    {"setDetailedInfo", &LumeraJSObject::js_setDetailedInfo},
    {"setSearchMenu", &LumeraJSObject::js_setSearchMenu},
    {"setSideMenu", &LumeraJSObject::js_setSideMenu},
    {"setProperty", &LumeraJSObject::js_setProperty},
    {"setTooltipMsg", &LumeraJSObject::js_setTooltipMsg},
    {"setTransationState", &LumeraJSObject::js_setTransationState},
    {"switchSearchMenu", &LumeraJSObject::js_switchSearchMenu},
    {"setFilename", &LumeraJSObject::js_setFilename},
};

}  // namespace

bool lumeraNumberArg(const NPVariant& arg, int32_t* value) {
  if (arg.type == NPVariantType_Int32) {
    *value = arg.value.intValue;
    return true;
  }
  if (arg.type == NPVariantType_Double) {
    double d = std::trunc(arg.value.doubleValue);
    if (std::isnan(d) || d < -2147483648.0 || d > 2147483647.0) {
      *value = INT32_MIN;
    } else {
      *value = static_cast<int32_t>(d);
    }
    return true;
  }
  return false;
}

bool LumeraJSObject::OglTransitionState::IsStillTransition() {
  MutexLock lock(&m_mutex);
  return m_flags != 0;
}

void LumeraJSObject::OglTransitionState::set(uint32_t flag) {
  MutexLock lock(&m_mutex);
  m_flags |= flag;
}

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

void LumeraJSObject::detach() {
  m_controller = nullptr;
  m_webData = nullptr;
  m_browser = nullptr;
}

void LumeraJSObject::Invalidate() { detach(); }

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
  NpnBrowser* browser = m_browser;
  NPUTF8* text = browser->IdentifierIsString(name) ? browser->UTF8FromIdentifier(name) : nullptr;
  if (IsMatchedMethod(text)) {
    for (const PageEntry& entry : kPageMethods) {
      if (std::strcmp(entry.name, text) == 0) {
        (this->*entry.method)(args, count, result);
        break;
      }
    }
  }
  browser->MemFree(text);
  return true;
}

bool LumeraJSObject::InvokeDefault(const NPVariant*, uint32_t, NPVariant*) { return false; }
bool LumeraJSObject::HasProperty(NPIdentifier) { return false; }
bool LumeraJSObject::GetProperty(NPIdentifier, NPVariant*) { return false; }
bool LumeraJSObject::SetProperty(NPIdentifier, const NPVariant*) { return false; }
bool LumeraJSObject::RemoveProperty(NPIdentifier) { return false; }
bool LumeraJSObject::Enumeration(NPIdentifier**, uint32_t*) { return false; }
bool LumeraJSObject::Construct(const NPVariant*, uint32_t, NPVariant*) { return false; }

void LumeraJSObject::releaseObjects() {
  if (m_browser) {
    for (auto& entry : m_events) m_browser->ReleaseObject(entry.first);
  }
  m_events.clear();
}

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
  if (m_events.count(callback)) return true;  // the first name stays
  const NPString& name = NPVARIANT_TO_STRING(args[0]);
  m_browser->RetainObject(callback);
  m_events.emplace(callback, std::string(name.UTF8Characters ? name.UTF8Characters : "",
                                         name.UTF8Length));
  return true;
}

bool LumeraJSObject::js_unRegFunc(const NPVariant*, uint32_t, NPVariant*) { return true; }

bool LumeraJSObject::js_setMouseDown(const NPVariant* args, uint32_t count, NPVariant*) {
  int32_t unused;
  if (count != 1 || !lumeraNumberArg(args[0], &unused)) return false;
  if (m_controller) m_controller->setInputFocus();
  return true;
}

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
  m_transition.set(OglTransitionState::kSwitchPending);
  return m_controller->pushOglMsg(0, LumeraOGL::kMediaSource,
                                  reinterpret_cast<void*>(static_cast<uintptr_t>(m_mode)),
                                  m_serveNumber, static_cast<uint32_t>(third), this);
}

bool LumeraJSObject::js_setFilename(const NPVariant* args, uint32_t count, NPVariant*) {
  if (count != 1 || !NPVARIANT_IS_STRING(args[0]) || !m_controller) return false;
  const NPString& name = NPVARIANT_TO_STRING(args[0]);
  m_controller->js_setFilename(
      std::string(name.UTF8Characters ? name.UTF8Characters : "", name.UTF8Length));
  return true;
}

}  // namespace Npapi
}  // namespace Orbilan
