// The browser's side of the plug-in interface: every slot of the browser
// table, each call logged.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "npharness_core.h"

namespace npharness {

namespace {

// Hands a plug-in its function table through fillBrowserFuncs and answers what the plug-in then
// calls through it. The functions keep no state of their own: they work on the current Harness,
// which holds the instances, identifiers, objects and streams, so one must be current before the
// plug-in calls in. URL requests and stream ends first map the NPP to the instance's own record,
// while script calls refuse a destroyed instance and then go straight to the object's class table,
// where a missing hook gives false. Features that are not offered log a fixed refusal.
Harness& H() { return *Harness::current(); }

// Plug-ins treat an identifier as opaque, but here it is a plain pointer to an Identifier. The
// cast therefore holds only for values that the harness itself handed out.
const Identifier* ident(NPIdentifier id) { return static_cast<const Identifier*>(id); }

const char* idText(NPIdentifier id) { return id ? ident(id)->shown.c_str() : "(null)"; }

// The instance's own record for an NPP the plug-in passes: a plug-in may
// act for an instance with a record of its own carrying the instance's
// ndata, and the browser answers on the instance's record, as browsers do.
NPP ownRecord(NPP npp) {
  // An NPP without a known instance is passed on unchanged, which leaves the decision to the code
  // that receives it.
  Instance* instance = H().instanceOf(npp);
  return instance ? &instance->npp : npp;
}

// A call for an instance destroyed before: a browser would look up the
// record it freed at NPP_Destroy. Said in the log, and refused.
bool destroyed(NPP npp, const char* call) {
  // On true the caller must return its failure value at once. The line logged here then takes the
  // place of the call's usual one.
  if (!H().wasDestroyed(npp)) return false;
  H().log("%s called with a destroyed instance", call);
  return true;
}

NPError b_geturl(NPP npp, const char* url, const char* target) {
  // The null body tells a get from a post, which passes a body even when it is empty. The call is
  // logged after the request because its line carries the result.
  NPError error = H().streams().request(ownRecord(npp), url, target, false, nullptr, nullptr);
  H().log("NPN_GetURL(%s, %s) -> %d", url ? url : "(null)", target ? target : "(null)", error);
  return error;
}

// The body of a post: the bytes, or with `file` the file they name.
bool postBody(const char* buf, uint32_t len, NPBool file, std::string* body) {
  // No buffer is an empty body if the length is 0 too. With any other length the post is refused.
  if (!buf) return len == 0;
  if (!file) {
    body->assign(buf, len);
    return true;
  }
  // The name is exactly len bytes, so the plug-in need not terminate it.
  std::string name(buf, len);
  if (name.compare(0, 7, "file://") == 0) name.erase(0, 7);
  FILE* in = std::fopen(name.c_str(), "rb");
  if (!in) return false;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) body->append(chunk, n);
  std::fclose(in);
  return true;
}

NPError post(NPP npp, const char* url, const char* target, uint32_t len, const char* buf,
             NPBool file, bool notify, void* notifyData) {
  std::string body;
  // The body is read in full before the request is made, so when it cannot be read the streams
  // never hear of the post. This error covers a missing buffer with a nonzero length as well as a
  // file that does not open.
  if (!postBody(buf, len, file, &body)) return NPERR_FILE_NOT_FOUND;
  return H().streams().request(ownRecord(npp), url, target, notify, notifyData, &body);
}

NPError b_posturl(NPP npp, const char* url, const char* target, uint32_t len, const char* buf,
                  NPBool file) {
  NPError error = post(npp, url, target, len, buf, file, false, nullptr);
  H().log("NPN_PostURL(%s) -> %d", url ? url : "(null)", error);
  return error;
}

NPError b_requestread(NPStream*, NPByteRange*) {
  // The 1 in the text is the value of NPERR_GENERIC_ERROR, written out because the answer is
  // fixed. The other refusals below do the same.
  H().log("NPN_RequestRead -> 1");
  return NPERR_GENERIC_ERROR;
}

NPError b_newstream(NPP, NPMIMEType, const char*, NPStream**) {
  H().log("NPN_NewStream -> 1");
  return NPERR_GENERIC_ERROR;
}

int32_t b_write(NPP, NPStream*, int32_t, void*) {
  H().log("NPN_Write -> -1");
  // A plug-in expects the number of bytes written here, so a negative value is how failure is
  // told.
  return -1;
}

NPError b_destroystream(NPP npp, NPStream* stream, NPReason reason) {
  NPError error = H().streams().cut(ownRecord(npp), stream, reason);
  H().log("NPN_DestroyStream(%d) -> %d", reason, error);
  return error;
}

void b_status(NPP npp, const char* message) {
  if (destroyed(npp, "NPN_Status")) return;
  H().log("NPN_Status(%s)", message ? message : "(null)"); }

const char* b_uagent(NPP npp) {
  if (destroyed(npp, "NPN_UserAgent")) return nullptr;
  H().log("NPN_UserAgent");
  // A string literal, which the plug-in must not free.
  return "npharness/1.0";
}

void* b_memalloc(uint32_t size) {
  // malloc may return null for a size of 0, which a plug-in would take for lack of memory, so at
  // least one byte is requested. The log shows the size as it was asked for.
  void* p = std::malloc(size ? size : 1);
  H().log("NPN_MemAlloc(%u)", size);
  return p;
}

void b_memfree(void* ptr) {
  H().log("NPN_MemFree");
  // Takes blocks from b_memalloc and also the strings of b_utf8fromidentifier, since both come
  // from the C heap. Null is allowed by free.
  std::free(ptr);
}

uint32_t b_memflush(uint32_t size) {
  H().log("NPN_MemFlush(%u) -> 0", size);
  // The answer is the number of bytes freed, and nothing was.
  return 0;
}

void b_reloadplugins(NPBool reload) { H().log("NPN_ReloadPlugins(%d)", reload); }

void* b_getjavaenv() {
  H().log("NPN_GetJavaEnv -> null");
  return nullptr;
}

void* b_getjavapeer(NPP) {
  H().log("NPN_GetJavaPeer -> null");
  return nullptr;
}

NPError b_geturlnotify(NPP npp, const char* url, const char* target, void* notifyData) {
  NPError error = H().streams().request(ownRecord(npp), url, target, true, notifyData, nullptr);
  H().log("NPN_GetURLNotify(%s, %s) -> %d", url ? url : "(null)", target ? target : "(null)", error);
  return error;
}

NPError b_posturlnotify(NPP npp, const char* url, const char* target, uint32_t len,
                        const char* buf, NPBool file, void* notifyData) {
  NPError error = post(npp, url, target, len, buf, file, true, notifyData);
  H().log("NPN_PostURLNotify(%s) -> %d", url ? url : "(null)", error);
  return error;
}

NPError b_getvalue(NPP npp, NPNVariable variable, void* value) {
  if (destroyed(npp, "NPN_GetValue")) return NPERR_INVALID_INSTANCE_ERROR;
  Harness& h = H();
  NPError result = NPERR_NO_ERROR;
  Instance* instance = h.instanceOf(npp);
  // The variable decides what value points to, so the plug-in must pass room for the matching
  // type. On the failing paths value is not written at all.
  switch (variable) {
    case NPNVxDisplay:
      *static_cast<Display**>(value) = h.display();
      break;
    case NPNVnetscapeWindow:
      // An instance without a top window fails here just as an unknown instance does.
      if (instance && instance->top) {
        *static_cast<Window*>(value) = instance->top;
      } else {
        result = NPERR_GENERIC_ERROR;
      }
      break;
    case NPNVjavascriptEnabledBool:
    case NPNVSupportsXEmbedBool:
      *static_cast<NPBool*>(value) = 1;
      break;
    case NPNVSupportsWindowless:
      *static_cast<NPBool*>(value) = 1;
      break;
    case NPNVisOfflineBool:
    case NPNVprivateModeBool:
      *static_cast<NPBool*>(value) = 0;
      break;
    case NPNVToolkit:
      *static_cast<NPNToolkitType*>(value) = NPNVGtk2;
      break;
    case NPNVWindowNPObject:
      // Unlike the display or the booleans, the window object is given out only for a known
      // instance.
      if (instance) {
        *static_cast<NPObject**>(value) = h.windowObject();
      } else {
        result = NPERR_INVALID_INSTANCE_ERROR;
      }
      break;
    default:
      result = NPERR_GENERIC_ERROR;
      break;
  }
  h.log("NPN_GetValue(%d) -> %d", static_cast<int>(variable), result);
  return result;
}

NPError b_setvalue(NPP npp, NPPVariable variable, void* value) {
  if (destroyed(npp, "NPN_SetValue")) return NPERR_INVALID_INSTANCE_ERROR;
  // The value of a boolean variable is the pointer itself.
  Instance* instance = H().instanceOf(npp);
  // NPPVpluginWindowBool asks for a window, so the flag is its reverse: a null pointer means false
  // and makes the instance windowless, and any other pointer makes it windowed.
  if (instance && variable == NPPVpluginWindowBool) instance->windowless = value == nullptr;
  // Other variables, and calls for an unknown instance, change nothing but are still logged and
  // answered as a success.
  H().log("NPN_SetValue(%d) -> 0", static_cast<int>(variable));
  return NPERR_NO_ERROR;
}

void b_invalidaterect(NPP npp, NPRect* rect) {
  if (destroyed(npp, "NPN_InvalidateRect")) return;
  // Logged before the work, so that anything the invalidation logs comes after this line.
  H().log("NPN_InvalidateRect");
  H().invalidate(npp, rect);
}
// This call and b_forceredraw are only logged. Of the three drawing requests, just
// b_invalidaterect reaches the harness.
void b_invalidateregion(NPP npp, NPRegion) {
  if (destroyed(npp, "NPN_InvalidateRegion")) return;
  H().log("NPN_InvalidateRegion");
}
void b_forceredraw(NPP npp) {
  if (destroyed(npp, "NPN_ForceRedraw")) return;
  H().log("NPN_ForceRedraw");
}

NPIdentifier b_getstringidentifier(const NPUTF8* name) {
  // A null name gives a null identifier, which the functions below accept and log as "(null)".
  NPIdentifier id = name ? H().stringIdentifier(name) : nullptr;
  H().log("NPN_GetStringIdentifier(%s)", name ? name : "(null)");
  return id;
}

void b_getstringidentifiers(const NPUTF8** names, int32_t count, NPIdentifier* ids) {
  H().log("NPN_GetStringIdentifiers(%d)", count);
  // A null name keeps its place as a null identifier, so ids stays in step with names. The plug-in
  // provides room for count entries, and a count of 0 or less writes none.
  for (int32_t i = 0; i < count; ++i) ids[i] = names[i] ? H().stringIdentifier(names[i]) : nullptr;
}

NPIdentifier b_getintidentifier(int32_t value) {
  H().log("NPN_GetIntIdentifier(%d)", value);
  return H().intIdentifier(value);
}

bool b_identifierisstring(NPIdentifier id) {
  // The null test comes first because ident would be dereferenced otherwise. A null identifier
  // thus counts as not being a string.
  bool result = id && ident(id)->isString;
  H().log("NPN_IdentifierIsString(%s) -> %d", idText(id), result);
  return result;
}

NPUTF8* b_utf8fromidentifier(NPIdentifier id) {
  H().log("NPN_UTF8FromIdentifier(%s)", idText(id));
  if (!id || !ident(id)->isString) return nullptr;
  // The plug-in owns this copy and frees it with NPN_MemFree, so it must come from the same heap
  // as b_memalloc. Number identifiers give null instead of their digits.
  return strdup(ident(id)->name.c_str());
}

int32_t b_intfromidentifier(NPIdentifier id) {
  H().log("NPN_IntFromIdentifier(%s)", idText(id));
  // INT_MIN stands for "not a number". An identifier made from INT_MIN itself gives the same
  // answer.
  if (!id || ident(id)->isString) return INT_MIN;
  return ident(id)->number;
}

NPObject* b_createobject(NPP npp, NPClass* aClass) {
  if (destroyed(npp, "NPN_CreateObject")) return nullptr;
  NPObject* obj = H().createObject(npp, aClass);
  H().log("NPN_CreateObject -> %p", static_cast<void*>(obj));
  return obj;
}

NPObject* b_retainobject(NPObject* obj) {
  // The log line follows the retain and so shows the new count. b_releaseobject logs first and
  // shows the old one, because the object may be gone after its release.
  H().retain(obj);
  if (H().logging()) {
    H().log("NPN_RetainObject(%p) -> %u", static_cast<void*>(obj), obj ? obj->referenceCount : 0);
  }
  return obj;
}

void b_releaseobject(NPObject* obj) {
  if (H().logging()) {
    H().log("NPN_ReleaseObject(%p) <- %u", static_cast<void*>(obj), obj ? obj->referenceCount : 0);
  }
  H().release(obj);
}

bool b_invoke(NPP npp, NPObject* obj, NPIdentifier method, const NPVariant* args, uint32_t count,
              NPVariant* result) {
  // Cleared before any check, so that a refused call still leaves a variant the plug-in can read
  // and release. result itself must not be null.
  VOID_TO_NPVARIANT(*result);
  if (destroyed(npp, "NPN_Invoke")) return false;
  // The chain stops at the first missing link, so a null object, an object without a class and a
  // class without the hook each give false without a call.
  bool ok = obj && obj->_class && obj->_class->invoke &&
            obj->_class->invoke(obj, method, args, count, result);
  // Logged after the call, so calls the method itself makes back into this table appear above its
  // own line.
  if (H().logging()) {
    H().log("NPN_Invoke(%p, %s, %u) -> %d", static_cast<void*>(obj), idText(method), count, ok);
  }
  return ok;
}

bool b_invokedefault(NPP npp, NPObject* obj, const NPVariant* args, uint32_t count,
                     NPVariant* result) {
  VOID_TO_NPVARIANT(*result);
  if (destroyed(npp, "NPN_InvokeDefault")) return false;
  bool ok = obj && obj->_class && obj->_class->invokeDefault &&
            obj->_class->invokeDefault(obj, args, count, result);
  if (H().logging()) H().log("NPN_InvokeDefault(%p, %u) -> %d", static_cast<void*>(obj), count, ok);
  return ok;
}

bool b_evaluate(NPP npp, NPObject* obj, NPString* script, NPVariant* result) {
  VOID_TO_NPVARIANT(*result);
  if (destroyed(npp, "NPN_Evaluate")) return false;
  // The object only has to be given, as it is not passed on to the evaluation. The NPP must also
  // be live, which is asked even after destroyed() has let it pass.
  bool ok = obj && script && H().isLive(npp) && H().evaluate(npp, script, result);
  H().log("NPN_Evaluate(%p) -> %d", static_cast<void*>(obj), ok);
  return ok;
}

bool b_getproperty(NPP npp, NPObject* obj, NPIdentifier name, NPVariant* result) {
  VOID_TO_NPVARIANT(*result);
  if (destroyed(npp, "NPN_GetProperty")) return false;
  bool ok = obj && obj->_class && obj->_class->getProperty &&
            obj->_class->getProperty(obj, name, result);
  if (H().logging()) H().log("NPN_GetProperty(%p, %s) -> %d", static_cast<void*>(obj), idText(name), ok);
  return ok;
}

bool b_setproperty(NPP npp, NPObject* obj, NPIdentifier name, const NPVariant* value) {
  // There is no result variant to clear here, so the check for a destroyed instance can come
  // first.
  if (destroyed(npp, "NPN_SetProperty")) return false;
  bool ok = obj && obj->_class && obj->_class->setProperty &&
            obj->_class->setProperty(obj, name, value);
  if (H().logging()) H().log("NPN_SetProperty(%p, %s) -> %d", static_cast<void*>(obj), idText(name), ok);
  return ok;
}

bool b_removeproperty(NPP npp, NPObject* obj, NPIdentifier name) {
  if (destroyed(npp, "NPN_RemoveProperty")) return false;
  bool ok = obj && obj->_class && obj->_class->removeProperty &&
            obj->_class->removeProperty(obj, name);
  if (H().logging()) H().log("NPN_RemoveProperty(%p, %s) -> %d", static_cast<void*>(obj), idText(name), ok);
  return ok;
}

bool b_hasproperty(NPP npp, NPObject* obj, NPIdentifier name) {
  if (destroyed(npp, "NPN_HasProperty")) return false;
  // A class without this hook is taken to have no such property, and b_hasmethod treats methods
  // the same way.
  bool ok = obj && obj->_class && obj->_class->hasProperty && obj->_class->hasProperty(obj, name);
  if (H().logging()) H().log("NPN_HasProperty(%p, %s) -> %d", static_cast<void*>(obj), idText(name), ok);
  return ok;
}

bool b_hasmethod(NPP npp, NPObject* obj, NPIdentifier name) {
  if (destroyed(npp, "NPN_HasMethod")) return false;
  bool ok = obj && obj->_class && obj->_class->hasMethod && obj->_class->hasMethod(obj, name);
  if (H().logging()) H().log("NPN_HasMethod(%p, %s) -> %d", static_cast<void*>(obj), idText(name), ok);
  return ok;
}

void b_releasevariantvalue(NPVariant* variant) {
  if (!variant) return;
  if (H().logging()) H().log("NPN_ReleaseVariantValue(type %d)", static_cast<int>(variant->type));
  if (variant->type == NPVariantType_String) {
    // The string must come from the C heap, as memory from b_memalloc does, because the variant
    // owns it outright. Objects are counted, so they only lose one reference.
    std::free(const_cast<NPUTF8*>(variant->value.stringValue.UTF8Characters));
  } else if (variant->type == NPVariantType_Object) {
    H().release(variant->value.objectValue);
  }
  // Made void so that releasing the same variant again does nothing. Numbers and booleans own
  // nothing and are just reset.
  VOID_TO_NPVARIANT(*variant);
}

void b_setexception(NPObject* obj, const NPUTF8* message) {
  H().log("NPN_SetException(%p, %s)", static_cast<void*>(obj), message ? message : "(null)");
  // The exception is kept by the harness and not on the object, which serves only for the log
  // line. A null message is stored as an empty one.
  H().setException(message ? message : "");
}

void b_pushpopupsenabledstate(NPP npp, NPBool enabled) {
  if (destroyed(npp, "NPN_PushPopupsEnabledState")) return;
  // The state is only logged. No stack is kept, so a pop without a push is answered like any
  // other.
  H().log("NPN_PushPopupsEnabledState(%d)", enabled);
}

void b_poppopupsenabledstate(NPP npp) {
  if (destroyed(npp, "NPN_PopPopupsEnabledState")) return;
  H().log("NPN_PopPopupsEnabledState");
}

bool b_enumerate(NPP npp, NPObject* obj, NPIdentifier** ids, uint32_t* count) {
  if (destroyed(npp, "NPN_Enumerate")) return false;
  // The version is checked before the field is read, because a class built for an older interface
  // may end before enumerate and the read would go past it. On a refusal ids and count are left as
  // they were.
  bool ok = obj && obj->_class && obj->_class->structVersion >= NP_CLASS_STRUCT_VERSION_ENUM &&
            obj->_class->enumerate && obj->_class->enumerate(obj, ids, count);
  H().log("NPN_Enumerate(%p) -> %d", static_cast<void*>(obj), ok);
  return ok;
}

void b_pluginthreadasynccall(NPP npp, void (*func)(void*), void* data) {
  // Any thread: the queue has its own lock and the log line is one write.
  H().log("NPN_PluginThreadAsyncCall(%p)", static_cast<void*>(npp));
  // func is handed over and not called here, so data has to stay valid after this function
  // returns.
  H().asyncCall(npp, func, data);
}

bool b_construct(NPP npp, NPObject* obj, const NPVariant* args, uint32_t count, NPVariant* result) {
  VOID_TO_NPVARIANT(*result);
  if (destroyed(npp, "NPN_Construct")) return false;
  // The constructor hook was added to the class structure later than enumerate and has a version
  // of its own, so it needs its own check before the field is read.
  bool ok = obj && obj->_class && obj->_class->structVersion >= NP_CLASS_STRUCT_VERSION_CTOR &&
            obj->_class->construct && obj->_class->construct(obj, args, count, result);
  H().log("NPN_Construct(%p, %u) -> %d", static_cast<void*>(obj), count, ok);
  return ok;
}

NPError b_getvalueforurl(NPP, NPNURLVariable variable, const char* url, char**, uint32_t*) {
  // The output pointers are left alone, so the plug-in must go by the error code.
  H().log("NPN_GetValueForURL(%d, %s) -> 1", static_cast<int>(variable), url ? url : "(null)");
  return NPERR_GENERIC_ERROR;
}

NPError b_setvalueforurl(NPP, NPNURLVariable variable, const char* url, const char*, uint32_t) {
  H().log("NPN_SetValueForURL(%d, %s) -> 1", static_cast<int>(variable), url ? url : "(null)");
  return NPERR_GENERIC_ERROR;
}

NPError b_getauthenticationinfo(NPP, const char*, const char* host, int32_t, const char*,
                                const char*, char**, uint32_t*, char**, uint32_t*) {
  H().log("NPN_GetAuthenticationInfo(%s) -> 1", host ? host : "(null)");
  return NPERR_GENERIC_ERROR;
}

}  // namespace

void fillBrowserFuncs(NPNetscapeFuncs* f) {
  // A slot that is not filled below stays null, which a plug-in can test for. A new function
  // therefore also needs its assignment here.
  std::memset(f, 0, sizeof *f);
  // Plug-ins compare size with a field's offset to learn whether the table reaches that far.
  f->size = sizeof *f;
  // The major version goes into the high byte and the minor into the low one, so major 0 with
  // minor 27, for example, gives 27.
  f->version = (NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR;
  f->geturl = b_geturl;
  f->posturl = b_posturl;
  f->requestread = b_requestread;
  f->newstream = b_newstream;
  f->write = b_write;
  f->destroystream = b_destroystream;
  f->status = b_status;
  f->uagent = b_uagent;
  f->memalloc = b_memalloc;
  f->memfree = b_memfree;
  f->memflush = b_memflush;
  f->reloadplugins = b_reloadplugins;
  f->getJavaEnv = b_getjavaenv;
  f->getJavaPeer = b_getjavapeer;
  f->geturlnotify = b_geturlnotify;
  f->posturlnotify = b_posturlnotify;
  f->getvalue = b_getvalue;
  f->setvalue = b_setvalue;
  f->invalidaterect = b_invalidaterect;
  f->invalidateregion = b_invalidateregion;
  f->forceredraw = b_forceredraw;
  f->getstringidentifier = b_getstringidentifier;
  f->getstringidentifiers = b_getstringidentifiers;
  f->getintidentifier = b_getintidentifier;
  f->identifierisstring = b_identifierisstring;
  f->utf8fromidentifier = b_utf8fromidentifier;
  f->intfromidentifier = b_intfromidentifier;
  f->createobject = b_createobject;
  f->retainobject = b_retainobject;
  f->releaseobject = b_releaseobject;
  f->invoke = b_invoke;
  f->invokeDefault = b_invokedefault;
  f->evaluate = b_evaluate;
  f->getproperty = b_getproperty;
  f->setproperty = b_setproperty;
  f->removeproperty = b_removeproperty;
  f->hasproperty = b_hasproperty;
  f->hasmethod = b_hasmethod;
  f->releasevariantvalue = b_releasevariantvalue;
  f->setexception = b_setexception;
  f->pushpopupsenabledstate = b_pushpopupsenabledstate;
  f->poppopupsenabledstate = b_poppopupsenabledstate;
  f->enumerate = b_enumerate;
  f->pluginthreadasynccall = b_pluginthreadasynccall;
  f->construct = b_construct;
  f->getvalueforurl = b_getvalueforurl;
  f->setvalueforurl = b_setvalueforurl;
  f->getauthenticationinfo = b_getauthenticationinfo;
}

}  // namespace npharness
