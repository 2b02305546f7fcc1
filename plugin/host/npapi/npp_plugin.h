// Base class of a plug-in instance: one virtual operation per browser call
// into the instance, with harmless defaults.
#pragma once

#include <npfunctions.h>

#include <atomic>
#include <cstdint>

#include "npapi/np_export.h"

namespace Orbilan {
namespace Npapi {

class NpJSObject;
class NpnBrowser;

class NppPlugin {
 public:
  NppPlugin();
  virtual ~NppPlugin();
  NppPlugin(const NppPlugin&) = delete;
  NppPlugin& operator=(const NppPlugin&) = delete;

  virtual NPError init(NPMIMEType type, int16_t argc, char* argn[], char* argv[]);
  virtual void shutdown();
  virtual NPError SetWindow(NPWindow* window);
  virtual NPError NewStream(NPMIMEType type, NPStream* stream, NPBool seekable, uint16_t* stype);
  virtual NPError DestroyStream(NPStream* stream, NPReason reason);
  virtual int32_t WriteReady(NPStream* stream);
  virtual int32_t Write(NPStream* stream, int32_t offset, int32_t len, void* buffer);
  virtual void StreamAsFile(NPStream* stream, const char* fname);
  virtual void Print(NPPrint* print);
  virtual int16_t HandleEvent(void* event);
  virtual void URLNotify(const char* url, NPReason reason, void* notifyData);
  virtual NPError GetValue(NPPVariable variable, void* value);
  virtual NPError SetValue(NPNVariable variable, void* value);

  void setBrowser(NpnBrowser* browser) { m_browser = browser; }
  NpnBrowser* browser() const { return m_browser; }
  // One reference for the caller; null when the browser made no object.
  virtual NPObject* getScriptableObject();

  NP_EXPORT static std::atomic<int32_t> NppPluginCount;

 protected:
  NPObject* createScriptableObject();

  NpJSObject* m_scriptable = nullptr;
  NpnBrowser* m_browser = nullptr;
};

}  // namespace Npapi
}  // namespace Orbilan
