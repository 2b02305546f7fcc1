/*
 * Turns the browser's C function table for scriptable objects into virtual calls. The browser
 * creates an object through the allocate hook, each later hook casts the NPObject back and calls
 * the member of the same name, and the base members here refuse whatever a derived class does not
 * override. Hooks that call into an object hold a BrowserCallDepth, which is what lets the
 * deallocate hook put off the delete until the outermost call has returned.
 */
#include "npapi/np_js_object.h"

#include "npapi/browser_call_depth.h"
#include "page/lumera_js_object.h"

namespace Orbilan {
namespace Npapi {

// Raised in the constructor and lowered in the destructor, so it gives the number of objects
// alive, including those whose delete is still waiting.
std::atomic<int32_t> NpJSObject::NpJSObjectCount{0};

namespace {

// The cast must stay a static_cast from NPObject: the class adds virtual functions, so its
// NPObject part need not start at the same address, and a reinterpret_cast could give a wrong
// pointer.
NpJSObject* self(NPObject* obj) { return static_cast<NpJSObject*>(obj); }

// No exception may leave a hook: the browser sees a failed call instead.
NPObject* hookAllocate(NPP, NPClass*) {
  // The instance argument is not used, so the new object has no browser until setBrowser is
  // called.
  try {
    return new LumeraJSObject();
  } catch (...) {
    return nullptr;
  }
}

// The last reference may go while one of the object's own calls is still
// on the stack (the page dropped it from a callback).
void hookDeallocate(NPObject* obj) {
  if (!obj) return;
  NpJSObject* object = self(obj);
  // With no browser call on this thread's stack the delete happens at once.
  BrowserCallDepth::later([object] { delete object; });
}

void hookInvalidate(NPObject* obj) {
  // Declared ahead of the try block so that it is destroyed last: waiting deletes run after the
  // member has returned. The other hooks follow the same order.
  BrowserCallDepth depth;
  if (!obj) return;
  try {
    self(obj)->Invalidate();
  } catch (...) {
  }
}

bool hookHasMethod(NPObject* obj, NPIdentifier name) {
  BrowserCallDepth depth;
  try {
    return obj && self(obj)->HasMethod(name);
  } catch (...) {
    return false;
  }
}

bool hookInvoke(NPObject* obj, NPIdentifier name, const NPVariant* args, uint32_t count,
                NPVariant* result) {
  BrowserCallDepth depth;
  try {
    return obj && self(obj)->Invoke(name, args, count, result);
  } catch (...) {
    return false;
  }
}

bool hookInvokeDefault(NPObject* obj, const NPVariant* args, uint32_t count, NPVariant* result) {
  BrowserCallDepth depth;
  try {
    return obj && self(obj)->InvokeDefault(args, count, result);
  } catch (...) {
    return false;
  }
}

bool hookHasProperty(NPObject* obj, NPIdentifier name) {
  BrowserCallDepth depth;
  try {
    return obj && self(obj)->HasProperty(name);
  } catch (...) {
    return false;
  }
}

bool hookGetProperty(NPObject* obj, NPIdentifier name, NPVariant* result) {
  BrowserCallDepth depth;
  try {
    return obj && self(obj)->GetProperty(name, result);
  } catch (...) {
    return false;
  }
}

bool hookSetProperty(NPObject* obj, NPIdentifier name, const NPVariant* value) {
  BrowserCallDepth depth;
  try {
    return obj && self(obj)->SetProperty(name, value);
  } catch (...) {
    return false;
  }
}

bool hookRemoveProperty(NPObject* obj, NPIdentifier name) {
  BrowserCallDepth depth;
  try {
    return obj && self(obj)->RemoveProperty(name);
  } catch (...) {
    return false;
  }
}

bool hookEnumeration(NPObject* obj, NPIdentifier** ids, uint32_t* count) {
  BrowserCallDepth depth;
  try {
    return obj && self(obj)->Enumeration(ids, count);
  } catch (...) {
    return false;
  }
}

bool hookConstruct(NPObject* obj, const NPVariant* args, uint32_t count, NPVariant* result) {
  BrowserCallDepth depth;
  try {
    return obj && self(obj)->Construct(args, count, result);
  } catch (...) {
    return false;
  }
}

}  // namespace

// The order is fixed by NPClass. Several hooks share a signature, such as has-method, has-property
// and remove-property, so swapping them would still compile.
NPClass NpJSObject::NpJSObjectClass = {
    NP_CLASS_STRUCT_VERSION, hookAllocate,       hookDeallocate,  hookInvalidate,
    hookHasMethod,           hookInvoke,         hookInvokeDefault, hookHasProperty,
    hookGetProperty,         hookSetProperty,    hookRemoveProperty, hookEnumeration,
    hookConstruct,
};

NpJSObject::NpJSObject() {
  // NPObject does not initialise its fields; the browser fills in both once the allocate hook has
  // returned.
  _class = nullptr;
  referenceCount = 0;
  ++NpJSObjectCount;
}

NpJSObject::~NpJSObject() { --NpJSObjectCount; }

// False tells the browser that the operation failed or is not there; the output arguments stay
// unwritten.
void NpJSObject::Invalidate() {}
bool NpJSObject::HasMethod(NPIdentifier) { return false; }
bool NpJSObject::Invoke(NPIdentifier, const NPVariant*, uint32_t, NPVariant*) { return false; }
bool NpJSObject::InvokeDefault(const NPVariant*, uint32_t, NPVariant*) { return false; }
bool NpJSObject::HasProperty(NPIdentifier) { return false; }
bool NpJSObject::GetProperty(NPIdentifier, NPVariant*) { return false; }
bool NpJSObject::SetProperty(NPIdentifier, const NPVariant*) { return false; }
bool NpJSObject::RemoveProperty(NPIdentifier) { return false; }
bool NpJSObject::Enumeration(NPIdentifier**, uint32_t*) { return false; }
bool NpJSObject::Construct(const NPVariant*, uint32_t, NPVariant*) { return false; }

}  // namespace Npapi
}  // namespace Orbilan
