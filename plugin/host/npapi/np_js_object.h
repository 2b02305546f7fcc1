// Bridge from the browser's NPClass hooks to virtual members of a C++ object
// whose NPObject part the browser holds.
#pragma once

#include <npfunctions.h>

#include <atomic>
#include <cstdint>

#include "npapi/np_export.h"

namespace Orbilan {
namespace Npapi {

class NpnBrowser;

// The browser holds only the NPObject part and its reference count; the deallocate hook, not the
// plug-in, ends the object's life.
class NpJSObject : public NPObject {
 public:
  NpJSObject();
  // Virtual because the deallocate hook deletes derived objects through this type.
  virtual ~NpJSObject();
  // A copy would duplicate a reference count that the browser keeps for one address.
  NpJSObject(const NpJSObject&) = delete;
  NpJSObject& operator=(const NpJSObject&) = delete;

  virtual void Invalidate();
  virtual bool HasMethod(NPIdentifier name);
  virtual bool Invoke(NPIdentifier name, const NPVariant* args, uint32_t count, NPVariant* result);
  virtual bool InvokeDefault(const NPVariant* args, uint32_t count, NPVariant* result);
  virtual bool HasProperty(NPIdentifier name);
  virtual bool GetProperty(NPIdentifier name, NPVariant* result);
  virtual bool SetProperty(NPIdentifier name, const NPVariant* value);
  virtual bool RemoveProperty(NPIdentifier name);
  virtual bool Enumeration(NPIdentifier** ids, uint32_t* count);
  virtual bool Construct(const NPVariant* args, uint32_t count, NPVariant* result);

  // The pointer is borrowed: it is null until set, and this class does not free it.
  void setBrowser(NpnBrowser* browser) { m_browser = browser; }
  NpnBrowser* browser() const { return m_browser; }

  // Pass this to CreateObject; its allocate hook makes a LumeraJSObject.
  NP_EXPORT static NPClass NpJSObjectClass;
  NP_EXPORT static std::atomic<int32_t> NpJSObjectCount;

 protected:
  NpnBrowser* m_browser = nullptr;
};

}  // namespace Npapi
}  // namespace Orbilan
