/*
 * Supplies the default behaviour of a plug-in instance, for subclasses to replace: most calls are
 * accepted or ignored without effect. The working part is GetValue, which answers the identity
 * strings and hands out one scriptable object, made through the browser on the first request and
 * kept for the life of the instance.
 */
#include "npapi/npp_plugin.h"

#include "page/lumera_js_object.h"
#include "npapi/npn_browser.h"
#include "npapi/npp_module.h"

namespace Orbilan {
namespace Npapi {

std::atomic<int32_t> NppPlugin::NppPluginCount{0};

NppPlugin::NppPlugin() { ++NppPluginCount; }

// Gives back the instance's own reference, so the wrapper has to outlive this object.
NppPlugin::~NppPlugin() {
  if (m_scriptable && m_browser) m_browser->ReleaseObject(m_scriptable);
  --NppPluginCount;
}

NPError NppPlugin::init(NPMIMEType, int16_t, char*[], char*[]) { return NPERR_NO_ERROR; }

void NppPlugin::shutdown() {}

NPError NppPlugin::SetWindow(NPWindow*) { return NPERR_NO_ERROR; }

NPError NppPlugin::NewStream(NPMIMEType, NPStream*, NPBool, uint16_t*) { return NPERR_NO_ERROR; }

NPError NppPlugin::DestroyStream(NPStream*, NPReason) { return NPERR_NO_ERROR; }

int32_t NppPlugin::WriteReady(NPStream*) { return 0; }

int32_t NppPlugin::Write(NPStream*, int32_t, int32_t, void*) { return 0; }

void NppPlugin::StreamAsFile(NPStream*, const char*) {}

void NppPlugin::Print(NPPrint*) {}

int16_t NppPlugin::HandleEvent(void*) { return 0; }

void NppPlugin::URLNotify(const char*, NPReason, void*) {}

NPError NppPlugin::GetValue(NPPVariable variable, void* value) {
  switch (variable) {
    case NPPVpluginNameString:
      *static_cast<const char**>(value) = kPluginName;
      return NPERR_NO_ERROR;
    case NPPVpluginDescriptionString:
      *static_cast<const char**>(value) = kPluginDescription;
      return NPERR_NO_ERROR;
    case NPPVpluginScriptableNPObject:
      *static_cast<NPObject**>(value) = getScriptableObject();
      return NPERR_NO_ERROR;
    default:
      return NPERR_GENERIC_ERROR;
  }
}

NPError NppPlugin::SetValue(NPNVariable, void*) { return NPERR_NO_ERROR; }

// m_scriptable is set only after the browser has made the object, so a failed attempt is tried
// again on the next request.
NPObject* NppPlugin::createScriptableObject() {
  if (!m_browser) return nullptr;
  NPObject* obj = m_browser->CreateObject(&NpJSObject::NpJSObjectClass);
  if (!obj) return nullptr;
  m_scriptable = static_cast<NpJSObject*>(obj);
  m_scriptable->setBrowser(m_browser);
  return obj;
}

NPObject* NppPlugin::getScriptableObject() {
  if (!m_scriptable) {
    // The new object's first reference is the caller's; the instance keeps
    // one of its own.
    if (!createScriptableObject()) return nullptr;
  }
  // The browser creates the object with a count of 1, so the first request leaves it at 2; each
  // later request adds one for its caller, and the destructor drops one.
  m_browser->RetainObject(m_scriptable);
  return m_scriptable;
}

}  // namespace Npapi
}  // namespace Orbilan
