/*
 * Answers the browser calls of the hosted player library, which receives these functions through
 * the table fillTable writes. Calls that carry an instance are turned from the hosted NPP to the
 * gallery's, the one the browser knows, and passed to the same slot of m_pNPNFuncs; memory,
 * identifier and reference calls pass on without one. Requests with notify data go to
 * FlashNPP::request instead, and an invalidated rectangle to FlashNPP::paint. The one m_pNPNFuncs
 * serves every hosted instance and has to be set before a call can reach the browser; until then
 * the forwards just return their fallback.
 */
#include "player/flash_npn.h"

#include <cstdio>

#include "player/flash_npp.h"

namespace Orbilan {
namespace Npapi {

// A borrowed pointer: nothing here copies or frees the table, so it has to stay valid as long as
// hosted code may call.
const NPNetscapeFuncs* FlashNPN::m_pNPNFuncs = nullptr;

namespace {

// Flushed at once, since a redirected stdout is buffered and the line would be lost if the process
// died soon after.
void notImplemented(const char* name) {
  std::printf("********** NOT IMPL -> %s **********\n", name);
  std::fflush(stdout);
}

// The browser-side instance of the hosted instance `npp`, or null; null too
// once the gallery instance it played in is gone (the browser's record of
// that instance went with it).
NPP asGallery(NPP npp) {
  // fromHosted checks the set of live instances, so an NPP whose player was deleted yields null. A
  // closed player is still in that set until its postponed destroy has run, hence the separate
  // test of closed().
  FlashNPP* instance = FlashNPP::fromHosted(npp);
  return instance && !instance->closed() ? instance->browserSide() : nullptr;
}

}  // namespace

// Calls the browser's slot as the gallery instance; `fallback` without a
// browser table, a slot or a live hosted instance.
#define FORWARD_AS_INSTANCE(slot, fallback, npp, ...)                  \
  do {                                                                 \
    NPP gallery = asGallery(npp);                                      \
    if (!m_pNPNFuncs || !m_pNPNFuncs->slot || !gallery) return fallback; \
    return m_pNPNFuncs->slot(gallery, ##__VA_ARGS__);                  \
  } while (0)

// The pointer is static, so constructing one object cuts off the forwards of every hosted instance
// until the table is set again.
FlashNPN::FlashNPN() { m_pNPNFuncs = nullptr; }

// Leaves m_pNPNFuncs alone: filling the hosted table and choosing the table to forward to are
// separate steps. Any field not named here keeps what the caller had in it.
void FlashNPN::fillTable(NPNetscapeFuncs* t, const NPNetscapeFuncs& browser) {
  // The hosted library judges by these two which calls it may use, so it sees the real browser's
  // values.
  t->size = browser.size;
  t->version = browser.version;
  // Every slot gets a function even where the browser's own slot is null; that is tested when the
  // call comes, not here.
  t->geturl = NPN_GetURL;
  t->posturl = NPN_PostURL;
  t->requestread = NPN_RequestRead;
  t->newstream = NPN_NewStream;
  t->write = NPN_Write;
  t->destroystream = NPN_DestroyStream;
  t->status = NPN_Status;
  t->uagent = NPN_UserAgent;
  t->memalloc = NPN_MemAlloc;
  t->memfree = NPN_MemFree;
  t->memflush = NPN_MemFlush;
  t->reloadplugins = NPN_ReloadPlugins;
  t->getJavaEnv = NPN_GetJavaEnv;
  t->getJavaPeer = NPN_GetJavaPeer;
  t->geturlnotify = NPN_GetURLNotify;
  t->posturlnotify = NPN_PostURLNotify;
  t->getvalue = NPN_GetValue;
  t->setvalue = NPN_SetValue;
  t->invalidaterect = NPN_InvalidateRect;
  t->invalidateregion = NPN_InvalidateRegion;
  t->forceredraw = NPN_ForceRedraw;
  t->getstringidentifier = NPN_GetStringIdentifier;
  t->getstringidentifiers = NPN_GetStringIdentifiers;
  t->getintidentifier = NPN_GetIntIdentifier;
  t->identifierisstring = NPN_IdentifierIsString;
  t->utf8fromidentifier = NPN_UTF8FromIdentifier;
  t->intfromidentifier = NPN_IntFromIdentifier;
  t->createobject = NPN_CreateObject;
  t->retainobject = NPN_RetainObject;
  t->releaseobject = NPN_ReleaseObject;
  t->invoke = NPN_Invoke;
  t->invokeDefault = NPN_InvokeDefault;
  t->evaluate = NPN_Evaluate;
  t->getproperty = NPN_GetProperty;
  t->setproperty = NPN_SetProperty;
  t->removeproperty = NPN_RemoveProperty;
  t->hasproperty = NPN_HasProperty;
  t->hasmethod = NPN_HasMethod;
  t->releasevariantvalue = NPN_ReleaseVariantValue;
  t->setexception = NPN_SetException;
  t->pushpopupsenabledstate = NPN_PushPopupsEnabledState;
  t->poppopupsenabledstate = NPN_PopPopupsEnabledState;
  t->enumerate = NPN_Enumerate;
  t->pluginthreadasynccall = NPN_PluginThreadAsyncCall;
  t->construct = NPN_Construct;
  t->getvalueforurl = NPN_GetValueForURL;
  t->setvalueforurl = NPN_SetValueForURL;
  t->getauthenticationinfo = NPN_GetAuthenticationInfo;
}

NPError FlashNPN::NPN_GetURL(NPP npp, const char* url, const char* target) {
  // The macro returns from the function itself. The lock of the instance lookup is already
  // released when the browser is called, so the browser may call back into the player from there.
  FORWARD_AS_INSTANCE(geturl, NPERR_GENERIC_ERROR, npp, url, target);
}

// Also called by FlashNPP::NPP_WriteReady and NPP_Write to cut the streams of an inactive player.
// The cut may complete the last request and delete the instance, so nothing may touch the instance
// after the slot returns.
NPError FlashNPN::NPN_DestroyStream(NPP npp, NPStream* stream, NPReason reason) {
  FORWARD_AS_INSTANCE(destroystream, NPERR_GENERIC_ERROR, npp, stream, reason);
}

// The answer is the gallery's: asked for the window object, the browser gives that of the page the
// gallery is in.
NPError FlashNPN::NPN_GetValue(NPP npp, NPNVariable variable, void* value) {
  FORWARD_AS_INSTANCE(getvalue, NPERR_GENERIC_ERROR, npp, variable, value);
}

NPError FlashNPN::NPN_SetValue(NPP npp, NPPVariable variable, void* value) {
  FORWARD_AS_INSTANCE(setvalue, NPERR_GENERIC_ERROR, npp, variable, value);
}

NPObject* FlashNPN::NPN_CreateObject(NPP npp, NPClass* aClass) {
  FORWARD_AS_INSTANCE(createobject, nullptr, npp, aClass);
}

bool FlashNPN::NPN_Invoke(NPP npp, NPObject* obj, NPIdentifier method, const NPVariant* args,
                          uint32_t count, NPVariant* result) {
  // Script run by this call may destroy the gallery. FlashNPP::closeAllOf then postpones deleting
  // the player, as its hosted code is still on the stack below.
  FORWARD_AS_INSTANCE(invoke, true, npp, obj, method, args, count, result);
}

bool FlashNPN::NPN_Evaluate(NPP npp, NPObject* obj, NPString* script, NPVariant* result) {
  FORWARD_AS_INSTANCE(evaluate, true, npp, obj, script, result);
}

bool FlashNPN::NPN_GetProperty(NPP npp, NPObject* obj, NPIdentifier name, NPVariant* result) {
  FORWARD_AS_INSTANCE(getproperty, true, npp, obj, name, result);
}

// Push and pop each look the gallery up anew, so a pop that comes after the gallery closed is
// dropped.
void FlashNPN::NPN_PushPopupsEnabledState(NPP npp, NPBool enabled) {
  NPP gallery = asGallery(npp);
  if (m_pNPNFuncs && m_pNPNFuncs->pushpopupsenabledstate && gallery) {
    m_pNPNFuncs->pushpopupsenabledstate(gallery, enabled);
  }
}

void FlashNPN::NPN_PopPopupsEnabledState(NPP npp) {
  NPP gallery = asGallery(npp);
  if (m_pNPNFuncs && m_pNPNFuncs->poppopupsenabledstate && gallery) {
    m_pNPNFuncs->poppopupsenabledstate(gallery);
  }
}

const char* FlashNPN::NPN_UserAgent(NPP npp) {
  if (!m_pNPNFuncs || !m_pNPNFuncs->uagent) return nullptr;
  // The user agent may be asked without an instance.
  if (!npp) return m_pNPNFuncs->uagent(nullptr);
  // An NPP that is given but has no live gallery gets null, not the answer for a call without an
  // instance.
  NPP gallery = asGallery(npp);
  return gallery ? m_pNPNFuncs->uagent(gallery) : nullptr;
}

void* FlashNPN::NPN_MemAlloc(uint32_t size) {
  return m_pNPNFuncs && m_pNPNFuncs->memalloc ? m_pNPNFuncs->memalloc(size) : nullptr;
}

// Needs no instance, so the hosted library can still free its memory in a destroy postponed until
// after the gallery went.
void FlashNPN::NPN_MemFree(void* ptr) {
  if (m_pNPNFuncs && m_pNPNFuncs->memfree) m_pNPNFuncs->memfree(ptr);
}

// The identifier is the browser's own, so NPN_Invoke and NPN_GetProperty can hand it back
// unchanged.
NPIdentifier FlashNPN::NPN_GetStringIdentifier(const NPUTF8* name) {
  if (!name) return nullptr;
  return m_pNPNFuncs && m_pNPNFuncs->getstringidentifier ? m_pNPNFuncs->getstringidentifier(name)
                                                         : nullptr;
}

NPUTF8* FlashNPN::NPN_UTF8FromIdentifier(NPIdentifier id) {
  if (!id) return nullptr;
  return m_pNPNFuncs && m_pNPNFuncs->utf8fromidentifier ? m_pNPNFuncs->utf8fromidentifier(id)
                                                        : nullptr;
}

// The count is kept by the browser; a null result for a non-null object means no reference was
// taken.
NPObject* FlashNPN::NPN_RetainObject(NPObject* obj) {
  if (!obj) return nullptr;
  return m_pNPNFuncs && m_pNPNFuncs->retainobject ? m_pNPNFuncs->retainobject(obj) : nullptr;
}

void FlashNPN::NPN_ReleaseObject(NPObject* obj) {
  if (obj && m_pNPNFuncs && m_pNPNFuncs->releaseobject) m_pNPNFuncs->releaseobject(obj);
}

void FlashNPN::NPN_ReleaseVariantValue(NPVariant* variant) {
  if (variant && m_pNPNFuncs && m_pNPNFuncs->releasevariantvalue) {
    m_pNPNFuncs->releasevariantvalue(variant);
  }
}

NPError FlashNPN::NPN_GetURLNotify(NPP npp, const char* url, const char* target,
                                   void* notifyData) {
  // Tested here because FlashNPP::request reads the browser table without a check of its own.
  if (!m_pNPNFuncs) return NPERR_GENERIC_ERROR;
  FlashNPP* instance = FlashNPP::fromHosted(npp);
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  // The browser gets the request's record as notify data, while notifyData is kept in that record;
  // FlashNPP::NPP_URLNotify later gives it back to the hosted plug-in. A closed player needs no
  // test here: request refuses once the instance is inactive.
  return instance->request(url, target, false, 0, nullptr, 0, notifyData);
}

NPError FlashNPN::NPN_PostURLNotify(NPP npp, const char* url, const char* target, uint32_t len,
                                    const char* buf, NPBool file, void* notifyData) {
  if (!m_pNPNFuncs) return NPERR_GENERIC_ERROR;
  FlashNPP* instance = FlashNPP::fromHosted(npp);
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  // Differs from NPN_GetURLNotify only in the post flag and the body, which request passes to the
  // browser's posturlnotify.
  return instance->request(url, target, true, len, buf, file, notifyData);
}

void FlashNPN::NPN_InvalidateRect(NPP npp, NPRect*) {
  if (!m_pNPNFuncs) return;
  // The rectangle is ignored: paint() draws the full width and height, before this call returns. A
  // call made from inside that painting does nothing, as paint() returns while m_painting is set,
  // which stops endless recursion.
  if (FlashNPP* instance = FlashNPP::fromHosted(npp)) instance->paint();
}

// From here on the members touch neither the browser nor their output parameters.
NPError FlashNPN::NPN_PostURL(NPP, const char*, const char*, uint32_t, const char*, NPBool) {
  notImplemented("NPN_PostURL");
  return 0;
}

NPError FlashNPN::NPN_RequestRead(NPStream*, NPByteRange*) {
  notImplemented("NPN_RequestRead");
  return 0;
}

NPError FlashNPN::NPN_NewStream(NPP, NPMIMEType, const char*, NPStream**) {
  notImplemented("NPN_NewStream");
  return 0;
}

int32_t FlashNPN::NPN_Write(NPP, NPStream*, int32_t, void*) {
  notImplemented("NPN_Write");
  return 0;
}

void FlashNPN::NPN_Status(NPP, const char*) { notImplemented("NPN_Status"); }

// 0 is the number of bytes freed.
uint32_t FlashNPN::NPN_MemFlush(uint32_t) {
  notImplemented("NPN_MemFlush");
  return 0;
}

void FlashNPN::NPN_ReloadPlugins(NPBool) { notImplemented("NPN_ReloadPlugins"); }

void* FlashNPN::NPN_GetJavaEnv() {
  notImplemented("NPN_GetJavaEnv");
  return nullptr;
}

void* FlashNPN::NPN_GetJavaPeer(NPP) {
  notImplemented("NPN_GetJavaPeer");
  return nullptr;
}

void FlashNPN::NPN_InvalidateRegion(NPP, NPRegion) { notImplemented("NPN_InvalidateRegion"); }

void FlashNPN::NPN_ForceRedraw(NPP) { notImplemented("NPN_ForceRedraw"); }

void FlashNPN::NPN_GetStringIdentifiers(const NPUTF8**, int32_t, NPIdentifier*) {
  notImplemented("NPN_GetStringIdentifiers");
}

NPIdentifier FlashNPN::NPN_GetIntIdentifier(int32_t) {
  notImplemented("NPN_GetIntIdentifier");
  return nullptr;
}

// Fits the identifiers this table hands out, which come from NPN_GetStringIdentifier alone.
bool FlashNPN::NPN_IdentifierIsString(NPIdentifier) {
  notImplemented("NPN_IdentifierIsString");
  return true;
}

int32_t FlashNPN::NPN_IntFromIdentifier(NPIdentifier) {
  notImplemented("NPN_IntFromIdentifier");
  return 0;
}

bool FlashNPN::NPN_InvokeDefault(NPP, NPObject*, const NPVariant*, uint32_t, NPVariant*) {
  notImplemented("NPN_InvokeDefault");
  return true;
}

bool FlashNPN::NPN_SetProperty(NPP, NPObject*, NPIdentifier, const NPVariant*) {
  notImplemented("NPN_SetProperty");
  return true;
}

bool FlashNPN::NPN_RemoveProperty(NPP, NPObject*, NPIdentifier) {
  notImplemented("NPN_RemoveProperty");
  return true;
}

bool FlashNPN::NPN_HasProperty(NPP, NPObject*, NPIdentifier) {
  notImplemented("NPN_HasProperty");
  return true;
}

bool FlashNPN::NPN_HasMethod(NPP, NPObject*, NPIdentifier) {
  notImplemented("NPN_HasMethod");
  return true;
}

void FlashNPN::NPN_SetException(NPObject*, const NPUTF8*) { notImplemented("NPN_SetException"); }

bool FlashNPN::NPN_Enumerate(NPP, NPObject*, NPIdentifier**, uint32_t*) {
  notImplemented("NPN_Enumerate");
  return true;
}

void FlashNPN::NPN_PluginThreadAsyncCall(NPP, void (*)(void*), void*) {
  notImplemented("NPN_PluginThreadAsyncCall");
}

bool FlashNPN::NPN_Construct(NPP, NPObject*, const NPVariant*, uint32_t, NPVariant*) {
  notImplemented("NPN_Construct");
  return true;
}

NPError FlashNPN::NPN_GetValueForURL(NPP, NPNURLVariable, const char*, char**, uint32_t*) {
  notImplemented("NPN_GetValueForURL");
  return 0;
}

NPError FlashNPN::NPN_SetValueForURL(NPP, NPNURLVariable, const char*, const char*, uint32_t) {
  notImplemented("NPN_SetValueForURL");
  return 0;
}

NPError FlashNPN::NPN_GetAuthenticationInfo(NPP, const char*, const char*, int32_t, const char*,
                                            const char*, char**, uint32_t*, char**, uint32_t*) {
  notImplemented("NPN_GetAuthenticationInfo");
  return 0;
}

}  // namespace Npapi
}  // namespace Orbilan
