/*
 * Joins the browser's C entry points to the plug-in's objects. NP_Initialize creates the module
 * object, gives the browser the entry functions and keeps a copy of the browser's own table.
 * entryNew then builds a wrapper and a plug-in object for each instance and hangs both on
 * NPP::pdata, where the other entries look the plug-in up, forward the call and turn exceptions
 * into plain results. entryDestroy shuts the instance down, detaches it and defers the deletes.
 * Instances take their browser table from the module, so NP_Initialize has to come first.
 */
#include "npapi/npp_module.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "controller/lumera_pi.h"
#include "npapi/browser_call_depth.h"
#include "npapi/npn_browser.h"
#include "npapi/npp_plugin.h"

namespace Orbilan {
namespace Npapi {

// Colons separate the MIME type, the file extension and the description, so none of the three may
// contain one.
const char kMimeDescription[] = "application/x-lumera-plugin:LUMERA:Lumera Plugin Type";
const char kPluginName[] = "Lumera Plugin";
const char kPluginDescription[] = "Lumera Plugin by Lumera Studio 0.1.20.0";
// The same number ends kPluginDescription and has to change there too.
const char kPluginVersion[] = "0.1.20.0";

NPP_Module* NPP_Module::Default = nullptr;
std::atomic<int32_t> NPP_Module::NPP_ModuleObjectCount{0};
std::atomic<int32_t> NpPData::NpPDataObjectCount{0};

namespace {

// Kept outside the module object, so a factory set once survives NP_Shutdown.
NPP_Module::InstanceFactory g_factory = nullptr;

NppPlugin* makeInstance() { return g_factory ? g_factory() : new LumeraPI(); }

// Null when no instance was passed or its pdata is empty, as it is once entryDestroy has cleared
// it; the callers then answer without a plug-in.
NppPlugin* pluginOf(NPP instance) {
  if (!instance || !instance->pdata) return nullptr;
  return static_cast<NpPData*>(instance->pdata)->m_plugin;
}

// Copies one slot when the browser's table reaches past it.
template <typename Slot>
void copySlot(Slot NPNetscapeFuncs::*slot, const NPNetscapeFuncs* from, NPNetscapeFuncs* to) {
  // This zeroed table is only measured: offsetof needs a member's name, not a pointer to member.
  static const NPNetscapeFuncs probe{};
  const size_t offset = static_cast<size_t>(reinterpret_cast<const char*>(&(probe.*slot)) -
                                            reinterpret_cast<const char*>(&probe));
  // The whole slot has to lie within the size the browser reported, or the read would run past its
  // table. With 8-byte pointers geturl sits at offset 8, so a size of 16 copies it (8 + 8 <= 16)
  // and a size of 12 leaves it null.
  if (offset + sizeof(Slot) <= from->size) to->*slot = from->*slot;
}

// Publishes the pdata record only once init has succeeded. A failure on the way, by error code or
// exception, ends at the shared clean-up after the handlers, where a null pointer marks what was
// never built.
NPError entryNew(NPMIMEType type, NPP instance, uint16_t, int16_t argc, char* argn[],
                 char* argv[], NPSavedData*) {
  BrowserCallDepth depth;
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  NpnBrowser* browser = nullptr;
  NppPlugin* plugin = nullptr;
  NPError error = NPERR_NO_ERROR;
  try {
    browser = new NpnBrowser(NPP_Module::Default, instance);
    if (NPP_Module::Default) browser->setBrowserFuncs(&NPP_Module::Default->browserFuncs());
    plugin = makeInstance();
    // Set before init, so that an init that calls the browser finds its wrapper.
    plugin->setBrowser(browser);
    error = plugin->init(type, argc, argn, argv);
    if (error == NPERR_NO_ERROR) {
      NpPData* data = new NpPData(plugin, browser);
      instance->pdata = data;
      return NPERR_NO_ERROR;
    }
  } catch (const PluginCreateError&) {
    error = NPERR_INCOMPATIBLE_VERSION_ERROR;
  } catch (const std::bad_alloc&) {
    error = NPERR_OUT_OF_MEMORY_ERROR;
  } catch (...) {
    // No exception may travel into the browser, which calls through a C interface. The narrower
    // handlers come first because this one takes everything.
    error = NPERR_GENERIC_ERROR;
  }
  // A refused instance leaves nothing behind.
  try {
    if (plugin) {
      plugin->shutdown();
      delete plugin;
    }
  } catch (...) {
  }
  // Comes after the plug-in, whose destructor releases its scriptable object through this wrapper.
  delete browser;
  return error;
}

// Runs shutdown while pdata and the wrapper are still in force, so the plug-in can call the
// browser during it, then cuts both off. An exception from shutdown changes just the returned
// code; the teardown goes on.
NPError entryDestroy(NPP instance, NPSavedData**) {
  BrowserCallDepth depth;
  NppPlugin* plugin = pluginOf(instance);
  if (!plugin) return NPERR_INVALID_INSTANCE_ERROR;
  NpPData* data = static_cast<NpPData*>(instance->pdata);
  // A nested destroy from inside shutdown ends here, before it could queue the same objects for
  // deletion twice. Once pdata is cleared, pluginOf turns a repeat away instead.
  if (data->m_destroying) return NPERR_INVALID_INSTANCE_ERROR;
  data->m_destroying = true;
  NPError error = NPERR_NO_ERROR;
  try {
    plugin->shutdown();
  } catch (...) {
    error = NPERR_GENERIC_ERROR;
  }
  // The page may have destroyed the instance from inside a call the plug-in
  // made: the frames of that call still use the instance, and must not
  // call the browser for it again.
  instance->pdata = nullptr;
  if (data->m_browser) data->m_browser->instanceDestroyed();
  // The lambda copies both pointers because pdata no longer leads to them. The plug-in goes first,
  // as its destructor still uses the wrapper, and data goes last because m_browser is read from
  // it.
  BrowserCallDepth::later([plugin, data] {
    delete plugin;
    delete data->m_browser;
    delete data;
  });
  return error;
}

// The forwarding entries from here on share one shape: open a BrowserCallDepth, look the plug-in
// up, call it, and replace an exception with a fallback. The guard comes first so that it spans
// the whole plug-in call, during which the page may destroy this instance.
NPError entrySetWindow(NPP instance, NPWindow* window) {
  BrowserCallDepth depth;
  NppPlugin* plugin = pluginOf(instance);
  if (!plugin) return NPERR_INVALID_INSTANCE_ERROR;
  try {
    return plugin->SetWindow(window);
  } catch (...) {
    return NPERR_GENERIC_ERROR;
  }
}

NPError entryNewStream(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable,
                       uint16_t* stype) {
  BrowserCallDepth depth;
  NppPlugin* plugin = pluginOf(instance);
  if (!plugin) return NPERR_INVALID_INSTANCE_ERROR;
  try {
    return plugin->NewStream(type, stream, seekable, stype);
  } catch (...) {
    return NPERR_GENERIC_ERROR;
  }
}

NPError entryDestroyStream(NPP instance, NPStream* stream, NPReason reason) {
  BrowserCallDepth depth;
  NppPlugin* plugin = pluginOf(instance);
  if (!plugin) return NPERR_INVALID_INSTANCE_ERROR;
  try {
    return plugin->DestroyStream(stream, reason);
  } catch (...) {
    return NPERR_GENERIC_ERROR;
  }
}

void entryStreamAsFile(NPP instance, NPStream* stream, const char* fname) {
  BrowserCallDepth depth;
  NppPlugin* plugin = pluginOf(instance);
  if (!plugin) return;
  try {
    plugin->StreamAsFile(stream, fname);
  } catch (...) {
  }
}

int32_t entryWriteReady(NPP instance, NPStream* stream) {
  BrowserCallDepth depth;
  NppPlugin* plugin = pluginOf(instance);
  if (!plugin) return NPERR_INVALID_INSTANCE_ERROR;
  try {
    return plugin->WriteReady(stream);
  } catch (...) {
    return 0;
  }
}

int32_t entryWrite(NPP instance, NPStream* stream, int32_t offset, int32_t len, void* buffer) {
  BrowserCallDepth depth;
  NppPlugin* plugin = pluginOf(instance);
  if (!plugin) return NPERR_INVALID_INSTANCE_ERROR;
  try {
    return plugin->Write(stream, offset, len, buffer);
  } catch (...) {
    // A negative count is how NPAPI reports a failed write; 0 would say only that nothing was
    // consumed.
    return -1;
  }
}

void entryPrint(NPP instance, NPPrint* print) {
  BrowserCallDepth depth;
  NppPlugin* plugin = pluginOf(instance);
  if (!plugin) return;
  try {
    plugin->Print(print);
  } catch (...) {
  }
}

// 0 tells the browser that the event was not handled, the answer for a missing instance and an
// exception alike.
int16_t entryHandleEvent(NPP instance, void* event) {
  BrowserCallDepth depth;
  NppPlugin* plugin = pluginOf(instance);
  if (!plugin) return 0;
  try {
    return plugin->HandleEvent(event);
  } catch (...) {
    return 0;
  }
}

void entryURLNotify(NPP instance, const char* url, NPReason reason, void* notifyData) {
  BrowserCallDepth depth;
  NppPlugin* plugin = pluginOf(instance);
  if (!plugin) return;
  try {
    plugin->URLNotify(url, reason, notifyData);
  } catch (...) {
  }
}

// Name and description need no instance.
bool answerIdentity(NPPVariable variable, void* value) {
  if (variable == NPPVpluginNameString) {
    *static_cast<const char**>(value) = kPluginName;
    return true;
  }
  if (variable == NPPVpluginDescriptionString) {
    *static_cast<const char**>(value) = kPluginDescription;
    return true;
  }
  return false;
}

NPError entryGetValue(NPP instance, NPPVariable variable, void* value) {
  BrowserCallDepth depth;
  if (answerIdentity(variable, value)) return NPERR_NO_ERROR;
  NppPlugin* plugin = pluginOf(instance);
  if (!plugin) return NPERR_INVALID_INSTANCE_ERROR;
  try {
    return plugin->GetValue(variable, value);
  } catch (...) {
    return NPERR_GENERIC_ERROR;
  }
}

NPError entrySetValue(NPP instance, NPNVariable variable, void* value) {
  BrowserCallDepth depth;
  NppPlugin* plugin = pluginOf(instance);
  if (!plugin) return NPERR_INVALID_INSTANCE_ERROR;
  try {
    return plugin->SetValue(variable, value);
  } catch (...) {
    return NPERR_GENERIC_ERROR;
  }
}

}  // namespace

NPP_Module::NPP_Module() {
  // Null slots make the checks in the wrappers below choose their fallbacks until setNetscapeFuncs
  // has run.
  std::memset(&m_funcs, 0, sizeof m_funcs);
  ++NPP_ModuleObjectCount;
}

NPP_Module::~NPP_Module() { --NPP_ModuleObjectCount; }

void NPP_Module::setInstanceFactory(InstanceFactory factory) { g_factory = factory; }

// A null pointer among the four is skipped. The browser's version packs the major number above the
// low byte and the minor in it: 27 gives 0 and 27, 258 gives 1 and 2.
void NPP_Module::Version(int* pluginMajor, int* pluginMinor, int* browserMajor,
                         int* browserMinor) const {
  if (pluginMajor) *pluginMajor = 0;
  if (pluginMinor) *pluginMinor = 22;
  if (browserMajor) *browserMajor = m_funcs.version >> 8;
  if (browserMinor) *browserMinor = m_funcs.version & 0xFF;
}

void* NPP_Module::MemAlloc(uint32_t size) const {
  return m_funcs.memalloc ? m_funcs.memalloc(size) : nullptr;
}

void NPP_Module::MemFree(void* ptr) const {
  if (m_funcs.memfree) m_funcs.memfree(ptr);
}

uint32_t NPP_Module::MemFlush(uint32_t size) const {
  return m_funcs.memflush ? m_funcs.memflush(size) : 0;
}

void NPP_Module::ReloadPlugins(bool reloadPages) const {
  if (m_funcs.reloadplugins) m_funcs.reloadplugins(reloadPages);
}

void NPP_Module::ReleaseVariantValue(NPVariant* variant) const {
  if (m_funcs.releasevariantvalue) m_funcs.releasevariantvalue(variant);
}

NPIdentifier NPP_Module::GetStringIdentifier(const NPUTF8* name) const {
  return m_funcs.getstringidentifier ? m_funcs.getstringidentifier(name) : nullptr;
}

// With an empty slot, ids keeps whatever the caller had in it.
void NPP_Module::GetStringIdentifiers(const NPUTF8** names, int32_t count,
                                      NPIdentifier* ids) const {
  if (m_funcs.getstringidentifiers) m_funcs.getstringidentifiers(names, count, ids);
}

NPIdentifier NPP_Module::GetIntIdentifier(int32_t value) const {
  return m_funcs.getintidentifier ? m_funcs.getintidentifier(value) : nullptr;
}

bool NPP_Module::IdentifierIsString(NPIdentifier id) const {
  return m_funcs.identifierisstring ? m_funcs.identifierisstring(id) : false;
}

NPUTF8* NPP_Module::UTF8FromIdentifier(NPIdentifier id) const {
  return m_funcs.utf8fromidentifier ? m_funcs.utf8fromidentifier(id) : nullptr;
}

int32_t NPP_Module::IntFromIdentifier(NPIdentifier id) const {
  return m_funcs.intfromidentifier ? m_funcs.intfromidentifier(id) : 0;
}

// An empty slot takes no reference and answers null rather than obj.
NPObject* NPP_Module::RetainObject(NPObject* obj) const {
  return m_funcs.retainobject ? m_funcs.retainobject(obj) : nullptr;
}

void NPP_Module::ReleaseObject(NPObject* obj) const {
  if (m_funcs.releaseobject) m_funcs.releaseobject(obj);
}

// Copies the browser's text and returns its buffer through MemFree, since it came from the
// browser's allocator. An integer identifier has no text and yields an empty string, as does an
// empty slot.
std::string NPP_Module::StringFromIdentifier(NPIdentifier id) const {
  NPUTF8* text = UTF8FromIdentifier(id);
  if (!text) return std::string();
  std::string result(text);
  MemFree(text);
  return result;
}

// The entry functions are local to this file, so the browser reaches them through this table. Its
// size and version fields stay as they were.
void NPP_Module::getPluginFuncs(NPPluginFuncs* funcs) const {
  funcs->newp = entryNew;
  funcs->destroy = entryDestroy;
  funcs->setwindow = entrySetWindow;
  funcs->newstream = entryNewStream;
  funcs->destroystream = entryDestroyStream;
  funcs->asfile = entryStreamAsFile;
  funcs->writeready = entryWriteReady;
  funcs->write = entryWrite;
  funcs->print = entryPrint;
  funcs->event = entryHandleEvent;
  funcs->urlnotify = entryURLNotify;
  funcs->getvalue = entryGetValue;
  funcs->setvalue = entrySetValue;
}

// Keeps a copy, so `from` need not outlive the call. Clearing first drops slots of an earlier
// table that copySlot would leave standing if the new one is shorter.
void NPP_Module::setNetscapeFuncs(const NPNetscapeFuncs* from) {
  std::memset(&m_funcs, 0, sizeof m_funcs);
  m_funcs.size = from->size;
  m_funcs.version = from->version;
  // Slots past the browser's table (an older minor version) stay empty and
  // take their defaults; the Java and URL-value slots are never used.
  NPNetscapeFuncs* to = &m_funcs;
  copySlot(&NPNetscapeFuncs::geturl, from, to);
  copySlot(&NPNetscapeFuncs::posturl, from, to);
  copySlot(&NPNetscapeFuncs::requestread, from, to);
  copySlot(&NPNetscapeFuncs::newstream, from, to);
  copySlot(&NPNetscapeFuncs::write, from, to);
  copySlot(&NPNetscapeFuncs::destroystream, from, to);
  copySlot(&NPNetscapeFuncs::status, from, to);
  copySlot(&NPNetscapeFuncs::uagent, from, to);
  copySlot(&NPNetscapeFuncs::memalloc, from, to);
  copySlot(&NPNetscapeFuncs::memfree, from, to);
  copySlot(&NPNetscapeFuncs::memflush, from, to);
  copySlot(&NPNetscapeFuncs::reloadplugins, from, to);
  copySlot(&NPNetscapeFuncs::geturlnotify, from, to);
  copySlot(&NPNetscapeFuncs::posturlnotify, from, to);
  copySlot(&NPNetscapeFuncs::getvalue, from, to);
  copySlot(&NPNetscapeFuncs::setvalue, from, to);
  copySlot(&NPNetscapeFuncs::invalidaterect, from, to);
  copySlot(&NPNetscapeFuncs::invalidateregion, from, to);
  copySlot(&NPNetscapeFuncs::forceredraw, from, to);
  copySlot(&NPNetscapeFuncs::getstringidentifier, from, to);
  copySlot(&NPNetscapeFuncs::getstringidentifiers, from, to);
  copySlot(&NPNetscapeFuncs::getintidentifier, from, to);
  copySlot(&NPNetscapeFuncs::identifierisstring, from, to);
  copySlot(&NPNetscapeFuncs::utf8fromidentifier, from, to);
  copySlot(&NPNetscapeFuncs::intfromidentifier, from, to);
  copySlot(&NPNetscapeFuncs::createobject, from, to);
  copySlot(&NPNetscapeFuncs::retainobject, from, to);
  copySlot(&NPNetscapeFuncs::releaseobject, from, to);
  copySlot(&NPNetscapeFuncs::invoke, from, to);
  copySlot(&NPNetscapeFuncs::invokeDefault, from, to);
  copySlot(&NPNetscapeFuncs::evaluate, from, to);
  copySlot(&NPNetscapeFuncs::getproperty, from, to);
  copySlot(&NPNetscapeFuncs::setproperty, from, to);
  copySlot(&NPNetscapeFuncs::removeproperty, from, to);
  copySlot(&NPNetscapeFuncs::hasproperty, from, to);
  copySlot(&NPNetscapeFuncs::hasmethod, from, to);
  copySlot(&NPNetscapeFuncs::releasevariantvalue, from, to);
  copySlot(&NPNetscapeFuncs::setexception, from, to);
  copySlot(&NPNetscapeFuncs::pushpopupsenabledstate, from, to);
  copySlot(&NPNetscapeFuncs::poppopupsenabledstate, from, to);
  copySlot(&NPNetscapeFuncs::enumerate, from, to);
  copySlot(&NPNetscapeFuncs::pluginthreadasynccall, from, to);
  copySlot(&NPNetscapeFuncs::construct, from, to);
}

// Holds the two pointers without owning them: the destructor frees neither, and entryDestroy
// deletes them along with the record.
NpPData::NpPData(NppPlugin* plugin, NpnBrowser* browser) : m_plugin(plugin), m_browser(browser) {
  ++NpPDataObjectCount;
}

NpPData::~NpPData() { --NpPDataObjectCount; }

}  // namespace Npapi
}  // namespace Orbilan

using Orbilan::Npapi::NPP_Module;

// The exported C name for Default; initPluginModule and NP_Shutdown change the two together.
NPP_Module* module = nullptr;

// Repeated calls keep the existing module. If the allocation throws, Default stays null, which
// NP_Initialize reports as out of memory.
void initPluginModule(void) {
  if (NPP_Module::Default) return;
  try {
    NPP_Module::Default = new NPP_Module();
    module = NPP_Module::Default;
  } catch (...) {
  }
}

const char* NP_GetMIMEDescription(void) { return Orbilan::Npapi::kMimeDescription; }

const char* NP_GetPluginVersion(void) { return Orbilan::Npapi::kPluginVersion; }

NPError NP_GetValue(void*, NPPVariable variable, void* value) {
  initPluginModule();
  // The first argument is no instance: only what needs none is answered.
  if (variable == NPPVpluginNameString || variable == NPPVpluginDescriptionString) {
    if (!value) return NPERR_INVALID_PARAM;
    *static_cast<const char**>(value) = variable == NPPVpluginNameString
                                            ? Orbilan::Npapi::kPluginName
                                            : Orbilan::Npapi::kPluginDescription;
    return NPERR_NO_ERROR;
  }
  return NPERR_INVALID_INSTANCE_ERROR;
}

NPError NP_Initialize(NPNetscapeFuncs* browserFuncs, NPPluginFuncs* pluginFuncs) {
  if (!browserFuncs || !pluginFuncs) return NPERR_INVALID_FUNCTABLE_ERROR;
  // Just the major number has to match: with NP_VERSION_MAJOR at 0, version 27 passes (27 >> 8 is
  // 0) and 256 is refused (256 >> 8 is 1). Shorter tables of older minor versions are handled by
  // copySlot.
  if ((browserFuncs->version >> 8) != NP_VERSION_MAJOR) return NPERR_INCOMPATIBLE_VERSION_ERROR;
  initPluginModule();
  if (!NPP_Module::Default) return NPERR_OUT_OF_MEMORY_ERROR;
  NPP_Module::Default->getPluginFuncs(pluginFuncs);
  NPP_Module::Default->setNetscapeFuncs(browserFuncs);
  return NPERR_NO_ERROR;
}

// Clearing both pointers lets a later NP_Initialize build a fresh module, and a second shutdown
// then deletes null, which does nothing.
NPError NP_Shutdown(void) {
  delete NPP_Module::Default;
  NPP_Module::Default = nullptr;
  module = nullptr;
  return NPERR_NO_ERROR;
}
