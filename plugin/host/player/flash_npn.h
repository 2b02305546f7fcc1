// The browser table the hosted player library gets: each member forwards
// to the real browser in the name of the gallery instance whose hosted
// instance called, registers its requests, paints locally, or reports that
// it is not implemented.
#pragma once

#include <npfunctions.h>

namespace Orbilan {
namespace Npapi {

// The members are static because the table holds plain function pointers with no room for an
// object. The calling player is found from the NPP argument, through the ndata that FlashNPP sets
// in its hosted instance; members without an NPP depend on m_pNPNFuncs alone.
class FlashNPN {
 public:
  // Resets the table to forward to: none until a player has initialised
  // its library.
  FlashNPN();

  // Fills the 48 slots; size and version come from `browser`.
  static void fillTable(NPNetscapeFuncs* table, const NPNetscapeFuncs& browser);

  // Makes no request record, so unlike NPN_GetURLNotify it does not hold back the player's
  // destruction until it completes.
  static NPError NPN_GetURL(NPP npp, const char* url, const char* target);
  static NPError NPN_PostURL(NPP npp, const char* url, const char* target, uint32_t len,
                             const char* buf, NPBool file);
  static NPError NPN_RequestRead(NPStream* stream, NPByteRange* ranges);
  static NPError NPN_NewStream(NPP npp, NPMIMEType type, const char* target, NPStream** stream);
  static int32_t NPN_Write(NPP npp, NPStream* stream, int32_t len, void* buffer);
  static NPError NPN_DestroyStream(NPP npp, NPStream* stream, NPReason reason);
  static void NPN_Status(NPP npp, const char* message);
  // The string belongs to the browser; the caller must not free it.
  static const char* NPN_UserAgent(NPP npp);
  // Null when the browser table or its slot is missing, as well as when the browser has no memory.
  // Give the block back with NPN_MemFree, not free().
  static void* NPN_MemAlloc(uint32_t size);
  static void NPN_MemFree(void* ptr);
  static uint32_t NPN_MemFlush(uint32_t size);
  static void NPN_ReloadPlugins(NPBool reload);
  static void* NPN_GetJavaEnv();
  static void* NPN_GetJavaPeer(NPP npp);
  // NPERR_GENERIC_ERROR without a browser table or once the player is inactive,
  // NPERR_INVALID_INSTANCE_ERROR for an NPP of no live player.
  static NPError NPN_GetURLNotify(NPP npp, const char* url, const char* target, void* notifyData);
  // A target of "_blank" or "_new" opens a window, so FlashNPP::request leaves that request out of
  // those the player waits for before it is destroyed. The same goes for NPN_GetURLNotify.
  static NPError NPN_PostURLNotify(NPP npp, const char* url, const char* target, uint32_t len,
                                   const char* buf, NPBool file, void* notifyData);
  // What `value` must point to depends on `variable`; it is not written when the call cannot be
  // forwarded.
  static NPError NPN_GetValue(NPP npp, NPNVariable variable, void* value);
  static NPError NPN_SetValue(NPP npp, NPPVariable variable, void* value);
  static void NPN_InvalidateRect(NPP npp, NPRect* rect);
  static void NPN_InvalidateRegion(NPP npp, NPRegion region);
  static void NPN_ForceRedraw(NPP npp);
  static NPIdentifier NPN_GetStringIdentifier(const NPUTF8* name);
  static void NPN_GetStringIdentifiers(const NPUTF8** names, int32_t count, NPIdentifier* ids);
  static NPIdentifier NPN_GetIntIdentifier(int32_t value);
  static bool NPN_IdentifierIsString(NPIdentifier id);
  // The caller owns the returned string and frees it with NPN_MemFree.
  static NPUTF8* NPN_UTF8FromIdentifier(NPIdentifier id);
  static int32_t NPN_IntFromIdentifier(NPIdentifier id);
  // The new object comes with one reference, which the caller gives up with NPN_ReleaseObject.
  static NPObject* NPN_CreateObject(NPP npp, NPClass* aClass);
  static NPObject* NPN_RetainObject(NPObject* obj);
  static void NPN_ReleaseObject(NPObject* obj);
  // A result the browser wrote is the caller's to release with NPN_ReleaseVariantValue; so are
  // those of NPN_Evaluate and NPN_GetProperty.
  static bool NPN_Invoke(NPP npp, NPObject* obj, NPIdentifier method, const NPVariant* args,
                         uint32_t count, NPVariant* result);
  static bool NPN_InvokeDefault(NPP npp, NPObject* obj, const NPVariant* args, uint32_t count,
                                NPVariant* result);
  static bool NPN_Evaluate(NPP npp, NPObject* obj, NPString* script, NPVariant* result);
  static bool NPN_GetProperty(NPP npp, NPObject* obj, NPIdentifier name, NPVariant* result);
  static bool NPN_SetProperty(NPP npp, NPObject* obj, NPIdentifier name, const NPVariant* value);
  static bool NPN_RemoveProperty(NPP npp, NPObject* obj, NPIdentifier name);
  static bool NPN_HasProperty(NPP npp, NPObject* obj, NPIdentifier name);
  static bool NPN_HasMethod(NPP npp, NPObject* obj, NPIdentifier name);
  // Frees the string or drops the object reference the variant holds, not the NPVariant itself.
  static void NPN_ReleaseVariantValue(NPVariant* variant);
  static void NPN_SetException(NPObject* obj, const NPUTF8* message);
  // Each push needs its own NPN_PopPopupsEnabledState, as the browser keeps these states on a
  // stack.
  static void NPN_PushPopupsEnabledState(NPP npp, NPBool enabled);
  static void NPN_PopPopupsEnabledState(NPP npp);
  static bool NPN_Enumerate(NPP npp, NPObject* obj, NPIdentifier** ids, uint32_t* count);
  static void NPN_PluginThreadAsyncCall(NPP npp, void (*func)(void*), void* userData);
  static bool NPN_Construct(NPP npp, NPObject* obj, const NPVariant* args, uint32_t count,
                            NPVariant* result);
  static NPError NPN_GetValueForURL(NPP npp, NPNURLVariable variable, const char* url,
                                    char** value, uint32_t* len);
  static NPError NPN_SetValueForURL(NPP npp, NPNURLVariable variable, const char* url,
                                    const char* value, uint32_t len);
  static NPError NPN_GetAuthenticationInfo(NPP npp, const char* protocol, const char* host,
                                           int32_t port, const char* scheme, const char* realm,
                                           char** username, uint32_t* ulen, char** password,
                                           uint32_t* plen);

  // The real browser table; null while no player has initialised its library.
  static const NPNetscapeFuncs* m_pNPNFuncs;
};

}  // namespace Npapi
}  // namespace Orbilan
