// The library's module object: the browser's function table, the plug-in's
// entry table and the per-instance record kept in NPP::pdata.
#pragma once

#include <npfunctions.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>

#include "npapi/np_export.h"

namespace Orbilan {
namespace Npapi {

class NppPlugin;
class NpnBrowser;

// Raised by an instance's initialisation to refuse the instance.
class PluginCreateError : public std::exception {
 public:
  const char* what() const noexcept override { return "plug-in instance refused"; }
};

class NPP_Module {
 public:
  NPP_Module();
  virtual ~NPP_Module();
  NPP_Module(const NPP_Module&) = delete;
  NPP_Module& operator=(const NPP_Module&) = delete;

  void Version(int* pluginMajor, int* pluginMinor, int* browserMajor, int* browserMinor) const;
  void* MemAlloc(uint32_t size) const;
  void MemFree(void* ptr) const;
  uint32_t MemFlush(uint32_t size) const;
  void ReloadPlugins(bool reloadPages) const;
  void ReleaseVariantValue(NPVariant* variant) const;
  NPIdentifier GetStringIdentifier(const NPUTF8* name) const;
  void GetStringIdentifiers(const NPUTF8** names, int32_t count, NPIdentifier* ids) const;
  NPIdentifier GetIntIdentifier(int32_t value) const;
  bool IdentifierIsString(NPIdentifier id) const;
  NPUTF8* UTF8FromIdentifier(NPIdentifier id) const;
  int32_t IntFromIdentifier(NPIdentifier id) const;
  NPObject* RetainObject(NPObject* obj) const;
  void ReleaseObject(NPObject* obj) const;
  std::string StringFromIdentifier(NPIdentifier id) const;

  void getPluginFuncs(NPPluginFuncs* funcs) const;
  void setNetscapeFuncs(const NPNetscapeFuncs* funcs);
  const NPNetscapeFuncs& browserFuncs() const { return m_funcs; }

  static NPP_Module* Default;
  NP_EXPORT static std::atomic<int32_t> NPP_ModuleObjectCount;

  // Test seam: how NPP_New makes the instance object (a LumeraPI unless set).
  using InstanceFactory = NppPlugin* (*)();
  static void setInstanceFactory(InstanceFactory factory);

 private:
  NPNetscapeFuncs m_funcs;
};

struct NpPData {
  NpPData(NppPlugin* plugin, NpnBrowser* browser);
  ~NpPData();
  NpPData(const NpPData&) = delete;
  NpPData& operator=(const NpPData&) = delete;

  NppPlugin* m_plugin;
  NpnBrowser* m_browser;
  // NPP_Destroy is under way: a page may destroy again from a call the
  // shutdown makes into it (a hosted player's destroy calling the page).
  bool m_destroying = false;

  NP_EXPORT static std::atomic<int32_t> NpPDataObjectCount;
};

// The identity strings of the plug-in.
extern const char kMimeDescription[];
extern const char kPluginName[];
extern const char kPluginDescription[];
extern const char kPluginVersion[];

}  // namespace Npapi
}  // namespace Orbilan

extern "C" {
NP_EXPORT extern Orbilan::Npapi::NPP_Module* module;
NP_EXPORT void initPluginModule(void);
NP_EXPORT const char* NP_GetMIMEDescription(void);
NP_EXPORT const char* NP_GetPluginVersion(void);
NP_EXPORT NPError NP_GetValue(void* future, NPPVariable variable, void* value);
NP_EXPORT NPError NP_Initialize(NPNetscapeFuncs* browserFuncs, NPPluginFuncs* pluginFuncs);
NP_EXPORT NPError NP_Shutdown(void);
}
