// npcheckenv: a plug-in whose page object answers `check()`: false when the
// environment variable obVV names one of the two graphics vendors whose
// chips the system's pages do not support, true otherwise.
#include <npfunctions.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

// Default visibility keeps these entry points in the library's dynamic symbol table even when a
// build hides its other symbols, and C linkage keeps their names plain, so that the browser can
// look them up.
#define NP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Three fields parted by colons: MIME type, file suffixes, description. A page gets the plug-in by
// naming this type.
const char kMimeDescription[] = "application/x-orbilan-checkenv:none:none";
const char kPluginName[] = "Orbilan Check Environment Plugin";
// An array rather than a pointer, because InvokeDefault takes its length with sizeof.
const char kDefaultReturn[] = "default method return val";

// The browser's function table, copied by NP_Initialize and shared by all instances. An entry that
// is null makes the wrapper below it fall back instead of calling it.
NPNetscapeFuncs NPNFuncs;

// The browser gives the same identifier for the same name, so comparing identifiers is enough in
// HasMethod and Invoke.
NPIdentifier sCheck_id;
NPIdentifier sPluginType_id;

NPIdentifier NPN_GetStringIdentifier(const NPUTF8* name) {
  return NPNFuncs.getstringidentifier ? NPNFuncs.getstringidentifier(name) : nullptr;
}

// The browser runs the class's allocate hook and returns the object with one reference, which the
// caller owns.
NPObject* NPN_CreateObject(NPP npp, NPClass* aClass) {
  return NPNFuncs.createobject ? NPNFuncs.createobject(npp, aClass) : nullptr;
}

NPObject* NPN_RetainObject(NPObject* obj) {
  return NPNFuncs.retainobject ? NPNFuncs.retainobject(obj) : obj;
}

void NPN_ReleaseObject(NPObject* obj) {
  if (NPNFuncs.releaseobject) NPNFuncs.releaseobject(obj);
}

// Text handed back in an NPVariant must come from the browser's allocator, because the browser's
// own release call frees it.
void* NPN_MemAlloc(uint32_t size) { return NPNFuncs.memalloc ? NPNFuncs.memalloc(size) : nullptr; }

// Base of the plug-in's script objects: the browser holds the NPObject part.
class ScriptablePluginObjectBase : public NPObject {
 public:
  explicit ScriptablePluginObjectBase(NPP npp) : m_npp(npp) {}
  // Must be virtual: hookDeallocate deletes through a pointer to this base.
  virtual ~ScriptablePluginObjectBase() {}

  // The defaults refuse everything, so a derived class overrides only what it answers.
  virtual void Invalidate() {}
  virtual bool HasMethod(NPIdentifier) { return false; }
  virtual bool Invoke(NPIdentifier, const NPVariant*, uint32_t, NPVariant*) { return false; }
  virtual bool InvokeDefault(const NPVariant*, uint32_t, NPVariant*) { return false; }
  virtual bool HasProperty(NPIdentifier) { return false; }
  virtual bool GetProperty(NPIdentifier, NPVariant*) { return false; }
  virtual bool SetProperty(NPIdentifier, const NPVariant*) { return false; }
  virtual bool RemoveProperty(NPIdentifier) { return false; }
  virtual bool Enumerate(NPIdentifier**, uint32_t*) { return false; }
  virtual bool Construct(const NPVariant*, uint32_t, NPVariant*) { return false; }

 protected:
  NPP m_npp;
};

// NPObject has no virtual functions but this class does, so the NPObject part need not lie at the
// object's start. The static_cast adjusts the address; a reinterpreting cast would not.
ScriptablePluginObjectBase* base(NPObject* obj) { return static_cast<ScriptablePluginObjectBase*>(obj); }

// The object a page's script receives. The browser reaches its overrides through the hooks in
// sPluginClass.
class ScriptablePluginObject : public ScriptablePluginObjectBase {
 public:
  explicit ScriptablePluginObject(NPP npp) : ScriptablePluginObjectBase(npp) {}

  bool HasMethod(NPIdentifier name) override { return name == sCheck_id; }

  bool Invoke(NPIdentifier name, const NPVariant*, uint32_t, NPVariant* result) override {
    if (name != sCheck_id) return false;
    const char* vendor = std::getenv("obVV");
    // The comparison is exact and sees case: "SIS" gives false, while "sis", an empty value or an
    // unset variable gives true.
    bool suitable = !(vendor && (std::strcmp(vendor, "SIS") == 0 || std::strcmp(vendor, "VIA") == 0));
    BOOLEAN_TO_NPVARIANT(suitable, *result);
    return true;
  }

  // Runs when a script calls the object itself as a function.
  bool InvokeDefault(const NPVariant*, uint32_t, NPVariant* result) override {
    // The text has 25 characters and sizeof counts 26 with the NUL byte; 26 bytes are copied, but
    // the variant's length stays 25.
    const uint32_t length = sizeof kDefaultReturn - 1;
    char* text = static_cast<char*>(NPN_MemAlloc(length + 1));
    if (!text) return false;
    std::memcpy(text, kDefaultReturn, length + 1);
    // From here the text belongs to the variant, and whoever releases the result frees it.
    STRINGN_TO_NPVARIANT(text, length, *result);
    return true;
  }

  bool HasProperty(NPIdentifier) override { return false; }

  // Answers with no value: the result is left void rather than unset.
  bool GetProperty(NPIdentifier, NPVariant* result) override {
    VOID_TO_NPVARIANT(*result);
    return true;
  }
};

// An object that a script could construct: each construction gives a new
// object of its own kind. Nothing hands one to a page.
class ConstructablePluginObject : public ScriptablePluginObjectBase {
 public:
  explicit ConstructablePluginObject(NPP npp) : ScriptablePluginObjectBase(npp) {}

  // Defined after sPluginClass, because the body needs the class record made for this type.
  bool Construct(const NPVariant*, uint32_t, NPVariant* result) override;
};

// No exception may reach the browser through a class hook.
template <class Object>
NPObject* hookAllocate(NPP npp, NPClass*) {
  try {
    return new Object(npp);
  } catch (...) {
    // Null tells the browser that the allocation failed, so NPN_CreateObject gives null too.
    return nullptr;
  }
}

// The browser calls this when the last reference is gone; it pairs with the new in hookAllocate.
void hookDeallocate(NPObject* obj) { delete base(obj); }
// NPClass holds plain function pointers, which cannot point at member functions. This hook and
// those after it therefore find the C++ object behind obj and pass the call to its virtual method.
void hookInvalidate(NPObject* obj) { base(obj)->Invalidate(); }
bool hookHasMethod(NPObject* obj, NPIdentifier name) { return base(obj)->HasMethod(name); }
bool hookInvoke(NPObject* obj, NPIdentifier name, const NPVariant* args, uint32_t count,
                NPVariant* result) {
  return base(obj)->Invoke(name, args, count, result);
}
bool hookInvokeDefault(NPObject* obj, const NPVariant* args, uint32_t count, NPVariant* result) {
  return base(obj)->InvokeDefault(args, count, result);
}
bool hookHasProperty(NPObject* obj, NPIdentifier name) { return base(obj)->HasProperty(name); }
bool hookGetProperty(NPObject* obj, NPIdentifier name, NPVariant* result) {
  return base(obj)->GetProperty(name, result);
}
bool hookSetProperty(NPObject* obj, NPIdentifier name, const NPVariant* value) {
  return base(obj)->SetProperty(name, value);
}
bool hookRemoveProperty(NPObject* obj, NPIdentifier name) { return base(obj)->RemoveProperty(name); }
bool hookEnumerate(NPObject* obj, NPIdentifier** ids, uint32_t* count) {
  return base(obj)->Enumerate(ids, count);
}
bool hookConstruct(NPObject* obj, const NPVariant* args, uint32_t count, NPVariant* result) {
  return base(obj)->Construct(args, count, result);
}

// The browser's class record of each kind of object.
template <class Object>
NPClass sPluginClass = {
    NP_CLASS_STRUCT_VERSION, hookAllocate<Object>, hookDeallocate,    hookInvalidate,
    hookHasMethod,           hookInvoke,           hookInvokeDefault, hookHasProperty,
    hookGetProperty,         hookSetProperty,      hookRemoveProperty, hookEnumerate,
    hookConstruct,
};

bool ConstructablePluginObject::Construct(const NPVariant*, uint32_t, NPVariant* result) {
  NPObject* object = NPN_CreateObject(m_npp, &sPluginClass<ConstructablePluginObject>);
  if (!object) return false;
  // The one reference from creation moves into the result, so no retain is needed here.
  OBJECT_TO_NPVARIANT(object, *result);
  return true;
}

// The state of one plug-in instance, kept in the instance's pdata from NPP_New until NPP_Destroy.
struct CPlugin {
  explicit CPlugin(NPP npp) : m_npp(npp) {}
  ~CPlugin() {
    // Drops only the reference held by m_scriptable; references handed out by getScriptableObject
    // are released by their receivers.
    if (m_scriptable) NPN_ReleaseObject(m_scriptable);
  }

  // Creates the object on first use and keeps that reference in m_scriptable, then adds one for
  // the caller. The first call thus leaves a count of 2, and a second leaves 3 if nothing was
  // released meanwhile. A failed creation gives null and is tried again at the next call.
  NPObject* getScriptableObject() {
    if (!m_scriptable) m_scriptable = NPN_CreateObject(m_npp, &sPluginClass<ScriptablePluginObject>);
    if (m_scriptable) NPN_RetainObject(m_scriptable);
    return m_scriptable;
  }

  NPP m_npp;
  NPWindow* m_window = nullptr;
  NPStream* m_stream = nullptr;
  bool m_initialised = false;
  NPObject* m_scriptable = nullptr;
};

// The instance must not be null; the result is null once NPP_Destroy has cleared pdata.
CPlugin* pluginOf(NPP instance) { return static_cast<CPlugin*>(instance->pdata); }

}  // namespace

NP_EXPORT NPError NPP_New(NPMIMEType, NPP instance, uint16_t, int16_t, char*[], char*[],
                          NPSavedData*) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  sCheck_id = NPN_GetStringIdentifier("check");
  sPluginType_id = NPN_GetStringIdentifier("PluginType");
  // The nothrow form turns lack of memory into an error code instead of an exception that would
  // reach the browser.
  CPlugin* plugin = new (std::nothrow) CPlugin(instance);
  if (!plugin) return NPERR_OUT_OF_MEMORY_ERROR;
  instance->pdata = plugin;
  return NPERR_NO_ERROR;
}

NP_EXPORT NPError NPP_Destroy(NPP instance, NPSavedData**) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  CPlugin* plugin = pluginOf(instance);
  if (plugin) {
    plugin->m_initialised = false;
    delete plugin;
    // With pdata cleared, NPP_SetWindow and NPP_GetValue answer a later call with an error instead
    // of using the deleted object.
    instance->pdata = nullptr;
  }
  return NPERR_NO_ERROR;
}

NP_EXPORT NPError NPP_SetWindow(NPP instance, NPWindow* window) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  CPlugin* plugin = pluginOf(instance);
  if (!window || !plugin) return NPERR_GENERIC_ERROR;
  // Only the first window that has a native handle is recorded; later calls, such as for a resize,
  // succeed without changing anything.
  if (!plugin->m_initialised && window->window) {
    plugin->m_initialised = true;
    plugin->m_window = window;
  }
  return NPERR_NO_ERROR;
}

NP_EXPORT NPError NPP_GetValue(NPP instance, NPPVariable variable, void* value) {
  // A null instance passes, since the name and description can be asked for before any instance
  // exists; an instance without its CPlugin does not.
  if (instance && !instance->pdata) return NPERR_GENERIC_ERROR;
  switch (variable) {
    case NPPVpluginNameString:
    case NPPVpluginDescriptionString:
      *static_cast<const char**>(value) = kPluginName;
      return NPERR_NO_ERROR;
    // The browser supplies an NPBool here, so the write must have that type's size and not that of
    // an int.
    case NPPVpluginNeedsXEmbed:
      *static_cast<NPBool*>(value) = 1;
      return NPERR_NO_ERROR;
    case NPPVpluginScriptableNPObject:
      // The object belongs to a CPlugin, so this query cannot be answered without an instance. The
      // reference handed out is the receiver's to release.
      if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
      *static_cast<NPObject**>(value) = pluginOf(instance)->getScriptableObject();
      return NPERR_NO_ERROR;
    default:
      return NPERR_GENERIC_ERROR;
  }
}

NP_EXPORT NPError NPP_NewStream(NPP instance, NPMIMEType, NPStream*, NPBool, uint16_t*) {
  return instance ? NPERR_NO_ERROR : NPERR_INVALID_INSTANCE_ERROR;
}

NP_EXPORT NPError NPP_DestroyStream(NPP instance, NPStream*, NPReason) {
  return instance ? NPERR_NO_ERROR : NPERR_INVALID_INSTANCE_ERROR;
}

// A large figure lets the browser deliver stream data without waiting, as nothing is buffered
// here.
NP_EXPORT int32_t NPP_WriteReady(NPP instance, NPStream*) {
  return instance ? 0x0FFFFFFF : NPERR_INVALID_INSTANCE_ERROR;
}

NP_EXPORT int32_t NPP_Write(NPP instance, NPStream*, int32_t, int32_t len, void*) {
  // Reports the whole block as consumed, though its content is ignored: for 4096 bytes offered it
  // returns 4096. A smaller figure would make the browser offer the rest again.
  return instance ? len : NPERR_INVALID_INSTANCE_ERROR;
}

NP_EXPORT void NPP_StreamAsFile(NPP, NPStream*, const char*) {}

NP_EXPORT void NPP_Print(NPP, NPPrint*) {}

NP_EXPORT void NPP_URLNotify(NPP, const char*, NPReason, void*) {}

NP_EXPORT int16_t NPP_HandleEvent(NPP, void*) { return 0; }

NP_EXPORT NPError NPP_SetValue(NPP instance, NPNVariable, void*) {
  return instance ? NPERR_NO_ERROR : NPERR_INVALID_INSTANCE_ERROR;
}

NP_EXPORT const char* NP_GetMIMEDescription(void) { return kMimeDescription; }

// The first argument is no instance: answered as without one.
NP_EXPORT NPError NP_GetValue(void*, NPPVariable variable, void* value) {
  return NPP_GetValue(nullptr, variable, value);
}

NP_EXPORT NPError NP_Initialize(NPNetscapeFuncs* browser, NPPluginFuncs* plugin) {
  if (!browser) return NPERR_INVALID_FUNCTABLE_ERROR;
  // The high byte is the major version and the low byte the minor one: 27 >> 8 is 0. Only a
  // differing major version is refused.
  if ((browser->version >> 8) != NP_VERSION_MAJOR) return NPERR_INCOMPATIBLE_VERSION_ERROR;
  // The browser's table may be shorter than the one in the headers. It must reach at least to the
  // end of construct, which covers the entries that the wrappers call.
  if (browser->size < offsetof(NPNetscapeFuncs, construct) + sizeof browser->construct) {
    return NPERR_INVALID_FUNCTABLE_ERROR;
  }
  if (!plugin) return NPERR_INVALID_FUNCTABLE_ERROR;
  // Zeroing comes first so that entries beyond a shorter table stay null. The copy takes the
  // smaller of the two sizes, so a longer table cannot run past NPNFuncs.
  std::memset(&NPNFuncs, 0, sizeof NPNFuncs);
  std::memcpy(&NPNFuncs, browser, browser->size < sizeof NPNFuncs ? browser->size : sizeof NPNFuncs);
  plugin->size = sizeof(NPPluginFuncs);
  plugin->version = 19;
  plugin->newp = NPP_New;
  plugin->destroy = NPP_Destroy;
  plugin->setwindow = NPP_SetWindow;
  plugin->newstream = NPP_NewStream;
  plugin->destroystream = NPP_DestroyStream;
  plugin->asfile = NPP_StreamAsFile;
  plugin->writeready = NPP_WriteReady;
  plugin->write = NPP_Write;
  plugin->print = NPP_Print;
  // The table offers no event handler, so the browser does not get NPP_HandleEvent from here.
  plugin->event = nullptr;
  plugin->urlnotify = NPP_URLNotify;
  plugin->javaClass = nullptr;
  plugin->getvalue = NPP_GetValue;
  return NPERR_NO_ERROR;
}

// Nothing is left to free: NPP_Destroy deletes each instance's state, and the function table is
// static.
NP_EXPORT NPError NP_Shutdown(void) { return NPERR_NO_ERROR; }
