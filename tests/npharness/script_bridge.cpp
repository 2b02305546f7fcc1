// Page scripts in duktape: page objects and functions handed to the plug-in
// become NPObjects of the page class; the plug-in's objects appear in the
// page as proxies whose property reads, calls and `in` tests become
// HasMethod, Invoke, GetProperty, SetProperty and InvokeDefault.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "npharness_core.h"

namespace npharness {

namespace {

// The NPClass functions and the duktape callbacks get no harness argument, so they reach it
// through here. The pointer is not checked: a harness must be current before any of them runs.
Harness& H() { return *Harness::current(); }

// The NPObject that stands for one page value. `key` is the stash slot that keeps the value
// reachable, and `heap` is its raw duktape address, which is valid only while that slot is
// occupied.
struct JsObject : NPObject {
  uint32_t key = 0;
  void* heap = nullptr;
};

// An unchecked cast, right only for objects made by jsAllocate, that is, those whose class is
// kPageClass.
JsObject* js(NPObject* obj) { return static_cast<JsObject*>(obj); }

// The string identifier of the value at `index`, as its text.
NPIdentifier nameIdentifier(duk_context* ctx, duk_idx_t index) {
  // Duktape counts symbols as strings, hence the second test. Anything that is not a plain string
  // goes through duk_safe_to_string, which replaces the stack value by its text in place.
  if (duk_is_string(ctx, index) && !duk_is_symbol(ctx, index)) return H().identifierOfString(index);
  return H().stringIdentifier(duk_safe_to_string(ctx, index));
}

// The page object's own value, kept reachable by its stash slot.
void pushPageObject(duk_context* ctx, NPObject* obj) { duk_push_heapptr(ctx, js(obj)->heap); }

// Expects the error on top of the stack and leaves it there, turned into a string; the caller pops
// it.
void reportError(duk_context* ctx, const char* where) {
  H().log("script error in %s: %s", where, duk_safe_to_string(ctx, -1));
  std::fprintf(stderr, "script error in %s: %s\n", where, duk_safe_to_string(ctx, -1));
}

// Leaves `key` and `heap` unset: objectFor fills them in once createObject has returned.
NPObject* jsAllocate(NPP, NPClass*) { return new JsObject(); }

void jsDeallocate(NPObject* obj) {
  // Must come before the delete, because forgetJsObject still reads `heap` and `key` from the
  // object.
  H().forgetJsObject(obj);
  delete js(obj);
}

bool jsHasProperty(NPObject* obj, NPIdentifier name) {
  duk_context* ctx = H().ctx();
  pushPageObject(ctx, obj);
  H().pushIdentifier(name);
  bool has = duk_has_prop(ctx, -2);
  duk_pop(ctx);
  return has;
}

// Reads the member to see whether it can be called, so a getter of that name runs. duk_get_prop
// replaces the key by the value, which leaves the object and the value to pop.
bool jsHasMethod(NPObject* obj, NPIdentifier name) {
  duk_context* ctx = H().ctx();
  pushPageObject(ctx, obj);
  H().pushIdentifier(name);
  duk_get_prop(ctx, -2);
  bool callable = duk_is_callable(ctx, -1);
  duk_pop_2(ctx);
  return callable;
}

void pushArgs(const NPVariant* args, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) H().pushVariant(args[i]);
}

// Calls the member with the page object as `this`. The result variant owns what it holds, a copied
// string or a counted object, so the caller has to release it.
bool jsInvoke(NPObject* obj, NPIdentifier name, const NPVariant* args, uint32_t count,
              NPVariant* result) {
  duk_context* ctx = H().ctx();
  pushPageObject(ctx, obj);
  H().pushIdentifier(name);
  pushArgs(args, count);
  // The stack holds the object, the name and then the arguments. With two arguments the object is
  // at -4, which is -2 - 2. Success or failure, the name and arguments give way to one value, so
  // two pops clean up both cases.
  bool ok = duk_pcall_prop(ctx, -2 - static_cast<duk_idx_t>(count), count) == DUK_EXEC_SUCCESS;
  if (ok) {
    H().toVariant(-1, result);
  } else {
    reportError(ctx, "a page method");
  }
  duk_pop_2(ctx);
  return ok;
}

bool jsInvokeDefault(NPObject* obj, const NPVariant* args, uint32_t count, NPVariant* result) {
  duk_context* ctx = H().ctx();
  pushPageObject(ctx, obj);
  // Tested first so that a plain object is refused quietly, without a script error in the log.
  if (!duk_is_callable(ctx, -1)) {
    duk_pop(ctx);
    return false;
  }
  pushArgs(args, count);
  bool ok = duk_pcall(ctx, count) == DUK_EXEC_SUCCESS;
  if (ok) {
    H().toVariant(-1, result);
  } else {
    reportError(ctx, "a page callback");
  }
  duk_pop(ctx);
  return ok;
}

// Reports success even for a missing member, so a caller that must tell absent from undefined has
// to ask jsHasProperty.
bool jsGetProperty(NPObject* obj, NPIdentifier name, NPVariant* result) {
  duk_context* ctx = H().ctx();
  pushPageObject(ctx, obj);
  H().pushIdentifier(name);
  // A missing member reads as undefined: nothing to convert.
  if (duk_get_prop(ctx, -2)) {
    H().toVariant(-1, result);
  } else {
    VOID_TO_NPVARIANT(*result);
  }
  duk_pop_2(ctx);
  return true;
}

bool jsSetProperty(NPObject* obj, NPIdentifier name, const NPVariant* value) {
  duk_context* ctx = H().ctx();
  pushPageObject(ctx, obj);
  H().pushIdentifier(name);
  H().pushVariant(*value);
  // Takes the name and the value off the stack, so only the object is left to pop.
  duk_put_prop(ctx, -3);
  duk_pop(ctx);
  return true;
}

bool jsRemoveProperty(NPObject* obj, NPIdentifier name) {
  duk_context* ctx = H().ctx();
  pushPageObject(ctx, obj);
  H().pushIdentifier(name);
  bool ok = duk_del_prop(ctx, -2);
  duk_pop(ctx);
  return ok;
}

// Calls the helper function that pushOwnKeys leaves on the stack with the page object as its one
// argument, then turns the returned array into identifiers. They are made from the text of each
// key, so an index such as 0 comes out as the string identifier "0".
bool jsEnumerate(NPObject* obj, NPIdentifier** ids, uint32_t* count) {
  duk_context* ctx = H().ctx();
  H().pushOwnKeys();
  pushPageObject(ctx, obj);
  duk_call(ctx, 1);
  // The allocation below has room for one more than n, so an object without keys still yields a
  // real block. The caller owns that block.
  const uint32_t n = static_cast<uint32_t>(duk_get_length(ctx, -1));
  *ids = static_cast<NPIdentifier*>(std::malloc(sizeof(NPIdentifier) * (n + 1)));
  for (uint32_t i = 0; i < n; ++i) {
    duk_get_prop_index(ctx, -1, i);
    (*ids)[i] = nameIdentifier(ctx, -1);
    duk_pop(ctx);
  }
  duk_pop(ctx);
  *count = n;
  return true;
}

bool jsConstruct(NPObject* obj, const NPVariant* args, uint32_t count, NPVariant* result) {
  duk_context* ctx = H().ctx();
  pushPageObject(ctx, obj);
  pushArgs(args, count);
  // The constructor and its arguments are replaced by the new object or by the error. A value that
  // is no constructor fails here too and is reported like a throwing one.
  bool ok = duk_pnew(ctx, count) == DUK_EXEC_SUCCESS;
  if (ok) {
    H().toVariant(-1, result);
  } else {
    reportError(ctx, "a page constructor");
  }
  duk_pop(ctx);
  return ok;
}

// The slots are filled by position; the null one is `invalidate`. The address of this table also
// serves as the mark of a page object: pushVariant compares `_class` with it to choose between
// unwrapping and making a proxy.
NPClass kPageClass = {
    NP_CLASS_STRUCT_VERSION, jsAllocate,    jsDeallocate,    nullptr,         jsHasMethod,
    jsInvoke,                jsInvokeDefault, jsHasProperty, jsGetProperty,   jsSetProperty,
    jsRemoveProperty,        jsEnumerate,   jsConstruct,
};

// --- the plug-in's objects seen from the page ---

NPObject* trapTarget(duk_context* ctx) {
  // Traps receive the proxy's target function as argument 0, so the lookup goes by target and not
  // by proxy. releaseInstanceObjects removes the entry, and a proxy the page still holds then
  // throws here. duk_error does not return, so callers get a non-null object.
  NPObject* obj = H().targetObject(0);
  if (!obj) {
    (void)duk_error(ctx, DUK_ERR_REFERENCE_ERROR, "the plug-in object is gone");
  }
  return obj;
}

NPIdentifier keyIdentifier(duk_context* ctx, duk_idx_t index) {
  if (duk_is_number(ctx, index)) {
    double d = duk_get_number(ctx, index);
    // Whole numbers strictly inside plus or minus 2^31 become integer identifiers: 3 does, while
    // 1.5, NaN and 2147483648 are named by their text.
    if (d == std::floor(d) && std::fabs(d) < 2147483648.0) {
      return H().intIdentifier(static_cast<int32_t>(d));
    }
  }
  return nameIdentifier(ctx, index);
}

// Throws the plug-in's exception, or a generic one, after a failed call.
duk_ret_t failCall(duk_context* ctx, const std::string& what) {
  std::string message = H().takeException();
  if (message.empty()) message = what + " failed";
  (void)duk_error(ctx, DUK_ERR_ERROR, "%s", message.c_str());
  return 0;
}

// Shared by method calls and calls of the object itself; a null `method` selects invokeDefault.
// The arguments are the `count` stack values from the absolute index `first`.
duk_ret_t callWithArgs(duk_context* ctx, NPObject* obj, NPIdentifier method, duk_idx_t first,
                       duk_idx_t count) {
  std::vector<NPVariant> args(static_cast<size_t>(count));
  for (duk_idx_t i = 0; i < count; ++i) H().toVariant(first + i, &args[static_cast<size_t>(i)]);
  NPVariant result;
  // Preset, so that a plug-in that leaves the result alone gives the page undefined.
  VOID_TO_NPVARIANT(result);
  const NPNetscapeFuncs& f = H().browserFuncs();
  NPP npp = H().mainInstance() ? &H().mainInstance()->npp : nullptr;
  bool ok = method ? f.invoke(npp, obj, method, args.data(), static_cast<uint32_t>(count), &result)
                   : f.invokeDefault(npp, obj, args.data(), static_cast<uint32_t>(count), &result);
  // Done before `ok` is looked at, so string copies and object references are given back on
  // failure as well.
  for (NPVariant& arg : args) f.releasevariantvalue(&arg);
  if (!ok) {
    const Identifier* ident = static_cast<const Identifier*>(method);
    return failCall(ctx, method ? "plug-in method " + (ident->isString ? ident->name : std::to_string(ident->number))
                                : std::string("plug-in object call"));
  }
  // Pushed before the release: duktape copies the string, and a new proxy takes its own reference,
  // so the page's value outlives the variant.
  H().pushVariant(result);
  f.releasevariantvalue(&result);
  return 1;
}

// The body of each function that trapGet makes. It finds its object and method name in two
// properties of the function itself, so one C function serves all methods.
duk_ret_t methodCaller(duk_context* ctx) {
  // Counted before anything is pushed. The three helper values are popped again below, so the
  // page's arguments sit at 0 to count - 1 for callWithArgs.
  duk_idx_t count = duk_get_top(ctx);
  duk_push_current_function(ctx);
  H().pushMethodObjectKey();
  duk_get_prop(ctx, -2);
  NPObject* obj = static_cast<NPObject*>(duk_get_pointer(ctx, -1));
  H().pushMethodNameKey();
  duk_get_prop(ctx, -3);
  NPIdentifier method = nameIdentifier(ctx, -1);
  duk_pop_3(ctx);
  // The function carries a bare pointer and no reference, and the page may keep it in a variable
  // past the object's life. The pointer must not be used before this check.
  if (!obj || !H().isLiveProxyObject(obj)) {
    (void)duk_error(ctx, DUK_ERR_REFERENCE_ERROR, "the plug-in object is gone");
  }
  return callWithArgs(ctx, obj, method, 0, count);
}

duk_ret_t trapGet(duk_context* ctx) {
  NPObject* obj = trapTarget(ctx);
  // Symbol keys have no NPIdentifier; they read as undefined without asking the plug-in.
  if (duk_is_symbol(ctx, 1)) return 0;
  NPIdentifier id = keyIdentifier(ctx, 1);
  const NPNetscapeFuncs& f = H().browserFuncs();
  NPP npp = H().mainInstance() ? &H().mainInstance()->npp : nullptr;
  // NPAPI has no value for a method, so a callable member is handed out as a fresh function; two
  // reads of the same method therefore do not compare equal. Methods are asked for first and win
  // over a property of the same name.
  if (f.hasmethod(npp, obj, id)) {
    duk_push_c_function(ctx, methodCaller, DUK_VARARGS);
    H().pushMethodObjectKey();
    duk_push_pointer(ctx, obj);
    duk_put_prop(ctx, -3);
    H().pushMethodNameKey();
    duk_dup(ctx, 1);
    duk_put_prop(ctx, -3);
    return 1;
  }
  if (f.hasproperty(npp, obj, id)) {
    NPVariant result;
    if (!f.getproperty(npp, obj, id, &result)) return failCall(ctx, "plug-in property read");
    H().pushVariant(result);
    f.releasevariantvalue(&result);
    return 1;
  }
  return 0;
}

duk_ret_t trapSet(duk_context* ctx) {
  NPObject* obj = trapTarget(ctx);
  NPIdentifier id = keyIdentifier(ctx, 1);
  NPVariant value;
  H().toVariant(2, &value);
  const NPNetscapeFuncs& f = H().browserFuncs();
  NPP npp = H().mainInstance() ? &H().mainInstance()->npp : nullptr;
  bool ok = f.setproperty(npp, obj, id, &value);
  // The variant is ours again after the call; a plug-in that keeps the value has to have copied or
  // retained it.
  f.releasevariantvalue(&value);
  // A false answer makes the assignment throw in strict page code and pass silently elsewhere.
  duk_push_boolean(ctx, ok);
  return 1;
}

duk_ret_t trapHas(duk_context* ctx) {
  NPObject* obj = trapTarget(ctx);
  NPIdentifier id = keyIdentifier(ctx, 1);
  const NPNetscapeFuncs& f = H().browserFuncs();
  NPP npp = H().mainInstance() ? &H().mainInstance()->npp : nullptr;
  duk_push_boolean(ctx, f.hasmethod(npp, obj, id) || f.hasproperty(npp, obj, id));
  return 1;
}

duk_ret_t trapApply(duk_context* ctx) {
  NPObject* obj = trapTarget(ctx);
  duk_idx_t count = static_cast<duk_idx_t>(duk_get_length(ctx, 2));
  // The trap has exactly three arguments: target, `this` and the argument array. The spread values
  // therefore start at index 3, two of them at 3 and 4. `this` is not passed on.
  for (duk_idx_t i = 0; i < count; ++i) duk_get_prop_index(ctx, 2, static_cast<duk_uarridx_t>(i));
  return callWithArgs(ctx, obj, nullptr, 3, count);
}

// Stands behind each proxy because a proxy can be called only if its target is a function. The
// apply trap answers calls in its place.
duk_ret_t proxyTarget(duk_context*) { return 0; }

}  // namespace

// Slots are taken again once given back, so that the stash stays a dense
// array: keys that only grew would turn it into a sparse object, each new
// slot a new string in duktape's string table.
uint32_t Harness::stash(duk_idx_t index) {
  // Made absolute first, since pushing the stash would shift a relative index such as -1.
  index = duk_normalize_index(m_ctx, index);
  uint32_t key = m_nextStash;
  if (m_freeStash.empty()) {
    ++m_nextStash;
  } else {
    // The slot given back last is taken first. If slot 4 is free and m_nextStash is 9, the value
    // goes to 4 and the counter stays at 9.
    key = m_freeStash.back();
    m_freeStash.pop_back();
  }
  duk_push_heapptr(m_ctx, m_stash);
  duk_dup(m_ctx, index);
  duk_put_prop_index(m_ctx, -2, key);
  duk_pop(m_ctx);
  return key;
}

void Harness::pushStashed(uint32_t key) {
  duk_push_heapptr(m_ctx, m_stash);
  duk_get_prop_index(m_ctx, -1, key);
  duk_remove(m_ctx, -2);
}

// Call it once per stash(): a key given back twice would later be handed to two values, and one
// would overwrite the other.
void Harness::unstash(uint32_t key) {
  duk_push_heapptr(m_ctx, m_stash);
  duk_del_prop_index(m_ctx, -1, key);
  duk_pop(m_ctx);
  m_freeStash.push_back(key);
}

// Gives the caller one reference to the NPObject for the value. A proxy yields the plug-in's own
// object and a known page value its existing wrapper, so identity survives the round trip.
// m_jsObjects holds no reference of its own; the entry goes when the wrapper is deallocated.
NPObject* Harness::objectFor(duk_idx_t index) {
  index = duk_normalize_index(m_ctx, index);
  void* heap = duk_get_heapptr(m_ctx, index);
  auto proxy = m_proxyByHeap.find(heap);
  if (proxy != m_proxyByHeap.end()) return retain(proxy->second);
  auto known = m_jsObjects.find(heap);
  if (known != m_jsObjects.end()) return retain(known->second);
  JsObject* obj = static_cast<JsObject*>(createObject(nullptr, &kPageClass));
  obj->key = stash(index);
  obj->heap = heap;
  m_jsObjects[heap] = obj;
  return obj;
}

NPObject* Harness::pluginObjectOf(duk_idx_t index) const {
  auto it = m_proxyByHeap.find(duk_get_heapptr(m_ctx, index));
  return it == m_proxyByHeap.end() ? nullptr : it->second;
}

NPObject* Harness::targetObject(duk_idx_t index) const {
  auto it = m_proxyTargets.find(duk_get_heapptr(m_ctx, index));
  return it == m_proxyTargets.end() ? nullptr : it->second;
}

void Harness::forgetJsObject(NPObject* obj) {
  JsObject* j = js(obj);
  // Erased before the slot is given up: afterwards duktape may free the value and use its address
  // for another. Without a context only the map needs care.
  m_jsObjects.erase(j->heap);
  if (m_ctx) unstash(j->key);
}

void Harness::toVariant(duk_idx_t index, NPVariant* out) {
  switch (duk_get_type(m_ctx, index)) {
    case DUK_TYPE_NULL:
      NULL_TO_NPVARIANT(*out);
      break;
    case DUK_TYPE_BOOLEAN:
      BOOLEAN_TO_NPVARIANT(duk_get_boolean(m_ctx, index), *out);
      break;
    case DUK_TYPE_NUMBER: {
      double d = duk_get_number(m_ctx, index);
      // Negative zero stays a double, since an int32 would lose its sign. So 3.0 becomes int 3,
      // while 2147483648, 0.5 and NaN stay doubles.
      if (d == std::floor(d) && d >= -2147483648.0 && d <= 2147483647.0 && !(d == 0 && std::signbit(d))) {
        INT32_TO_NPVARIANT(static_cast<int32_t>(d), *out);
      } else {
        DOUBLE_TO_NPVARIANT(d, *out);
      }
      break;
    }
    case DUK_TYPE_STRING: {
      duk_size_t length = 0;
      const char* text = duk_get_lstring(m_ctx, index, &length);
      char* copy = static_cast<char*>(std::malloc(length + 1));
      // Duktape ends its strings with a zero byte, which is copied along. The length is passed on
      // as well, so text with embedded zeros arrives whole.
      std::memcpy(copy, text, length + 1);
      STRINGN_TO_NPVARIANT(copy, length, *out);
      break;
    }
    case DUK_TYPE_OBJECT:
      // The variant takes over the reference from objectFor; releasing the variant gives it back.
      OBJECT_TO_NPVARIANT(objectFor(index), *out);
      break;
    default:
      VOID_TO_NPVARIANT(*out);
      break;
  }
}

// Leaves one value on the stack and does not consume the variant, which the caller still has to
// release.
void Harness::pushVariant(const NPVariant& value) {
  switch (value.type) {
    case NPVariantType_Null:
      duk_push_null(m_ctx);
      break;
    case NPVariantType_Bool:
      duk_push_boolean(m_ctx, value.value.boolValue);
      break;
    case NPVariantType_Int32:
      duk_push_int(m_ctx, value.value.intValue);
      break;
    case NPVariantType_Double:
      duk_push_number(m_ctx, value.value.doubleValue);
      break;
    case NPVariantType_String:
      duk_push_lstring(m_ctx, value.value.stringValue.UTF8Characters ? value.value.stringValue.UTF8Characters : "",
                       value.value.stringValue.UTF8Length);
      break;
    case NPVariantType_Object: {
      NPObject* obj = value.value.objectValue;
      if (!obj) {
        duk_push_null(m_ctx);
      } else if (obj->_class == &kPageClass) {
        pushPageObject(m_ctx, obj);
      } else {
        pushPluginObject(obj);
      }
      break;
    }
    default:
      duk_push_undefined(m_ctx);
      break;
  }
}

// Pushes the one proxy that stands for the object, making it on first use. `adopt` means the
// caller hands over a reference it already owns.
void Harness::pushPluginObject(NPObject* obj, bool adopt) {
  auto it = m_proxies.find(obj);
  if (it != m_proxies.end()) {
    // The extra reference is counted, so that releaseInstanceObjects can give back as many as were
    // taken.
    if (adopt) ++it->second.held;
    pushStashed(it->second.key);
    return;
  }
  // The proxy keeps one reference for the page: its own or the one adopted.
  if (!adopt) retain(obj);
  duk_push_c_function(m_ctx, proxyTarget, DUK_VARARGS);
  void* target = duk_get_heapptr(m_ctx, -1);
  // Target and proxy are both stashed because the maps go by their heap addresses, and the address
  // of a collected value could be used again.
  uint32_t targetKey = stash(-1);
  duk_push_object(m_ctx);
  duk_push_c_function(m_ctx, trapGet, 3);
  duk_put_prop_string(m_ctx, -2, "get");
  duk_push_c_function(m_ctx, trapSet, 4);
  duk_put_prop_string(m_ctx, -2, "set");
  duk_push_c_function(m_ctx, trapHas, 2);
  duk_put_prop_string(m_ctx, -2, "has");
  duk_push_c_function(m_ctx, trapApply, 3);
  duk_put_prop_string(m_ctx, -2, "apply");
  // Takes the target and the handler off the stack and leaves the proxy, which stays there as the
  // result.
  duk_push_proxy(m_ctx, 0);
  void* proxy = duk_get_heapptr(m_ctx, -1);
  uint32_t key = stash(-1);
  m_proxies[obj] = Proxy{key, targetKey, target, proxy, 1};
  m_proxyByHeap[proxy] = obj;
  m_proxyTargets[target] = obj;
}

void Harness::bindPlugin(Instance* instance) {
  NPObject* obj = instance ? requestScriptable(instance) : nullptr;
  if (obj) {
    // requestScriptable has already made the proxy, so this finds it and takes no further
    // reference.
    pushPluginObject(obj);
  } else {
    duk_push_null(m_ctx);
  }
  duk_put_global_string(m_ctx, "plugin");
}

// Returns a borrowed pointer, kept alive by the proxy. If two calls get the same object, `held` is
// 2 and two releases follow at the end.
NPObject* Harness::requestScriptable(Instance* instance) {
  if (!instance || !instance->live || !m_pluginFuncs.getvalue) return nullptr;
  NPObject* obj = nullptr;
  NPError error = m_pluginFuncs.getvalue(&instance->npp, NPPVpluginScriptableNPObject, &obj);
  if (error != NPERR_NO_ERROR || !obj) return nullptr;
  // The page keeps the reference it was handed, as a browser does for the
  // life of the instance.
  pushPluginObject(obj, true);
  duk_pop(m_ctx);
  return obj;
}

// Cuts the page off from the objects this instance created and returns how many page objects still
// exist, that is, wrappers somebody has not released.
int Harness::releaseInstanceObjects(Instance* instance) {
  NPP npp = &instance->npp;
  std::vector<NPObject*> owned;
  for (auto& entry : m_proxies) {
    auto owner = m_objects.find(entry.first);
    if (owner != m_objects.end() && owner->second == npp) owned.push_back(entry.first);
  }
  // All of them are invalidated before the first is released, so none is told after a neighbour it
  // refers to has been freed.
  for (NPObject* obj : owned) {
    if (obj->_class && obj->_class->invalidate) obj->_class->invalidate(obj);
  }
  for (NPObject* obj : owned) {
    // Copied because the erase destroys the entry. The maps are cleared before the releases, so no
    // lookup can find an object that is being freed.
    Proxy proxy = m_proxies[obj];
    m_proxies.erase(obj);
    m_proxyByHeap.erase(proxy.proxy);
    m_proxyTargets.erase(proxy.target);
    unstash(proxy.key);
    unstash(proxy.targetKey);
    for (uint32_t i = 0; i < proxy.held; ++i) release(obj);
  }
  return static_cast<int>(m_jsObjects.size());
}

bool Harness::eval(const std::string& code, const std::string& name, std::string* error) {
  duk_push_lstring(m_ctx, code.data(), code.size());
  duk_push_string(m_ctx, name.c_str());
  // A compile error skips the call and leaves its error on top just as a failed call does, so one
  // branch handles both. Error objects are reported by their stack, other thrown values by their
  // text.
  if (duk_pcompile(m_ctx, 0) != 0 || duk_pcall(m_ctx, 0) != DUK_EXEC_SUCCESS) {
    if (duk_is_error(m_ctx, -1)) {
      duk_get_prop_string(m_ctx, -1, "stack");
      if (error) *error = duk_safe_to_string(m_ctx, -1);
      duk_pop(m_ctx);
    } else if (error) {
      *error = duk_safe_to_string(m_ctx, -1);
    }
    duk_pop(m_ctx);
    return false;
  }
  duk_pop(m_ctx);
  return true;
}

bool Harness::evaluate(NPP, NPString* script, NPVariant* result) {
  duk_push_lstring(m_ctx, script->UTF8Characters ? script->UTF8Characters : "", script->UTF8Length);
  duk_push_string(m_ctx, "NPN_Evaluate");
  // Compiled as eval code, so the value of the last expression is the result; eval() above
  // compiles a plain program and drops it.
  if (duk_pcompile(m_ctx, DUK_COMPILE_EVAL) != 0 || duk_pcall(m_ctx, 0) != DUK_EXEC_SUCCESS) {
    reportError(m_ctx, "an evaluated script");
    duk_pop(m_ctx);
    return false;
  }
  toVariant(-1, result);
  duk_pop(m_ctx);
  return true;
}

NPObject* Harness::windowObject() {
  duk_push_global_object(m_ctx);
  NPObject* obj = objectFor(-1);
  duk_pop(m_ctx);
  return obj;
}

// Replaces `location` with a plain object that has only `href`; assigning to it from a script
// loads nothing.
void Harness::setPageUrl(const std::string& url) {
  duk_push_object(m_ctx);
  duk_push_string(m_ctx, url.c_str());
  duk_put_prop_string(m_ctx, -2, "href");
  duk_put_global_string(m_ctx, "location");
}

}  // namespace npharness
