// The component registry: objects under domain GUIDs, in registration order.
// Used from the main, input, render, scheduler and command threads, so every
// operation takes the lock; no call leaves the registry while it is held
// other than AddRef, so a registered object may itself use the registry from
// its QueryInterface or destructor.
#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "OBUnknown.h"

class COBDomainRegistry {
public:
    COBDomainRegistry() = default;
    COBDomainRegistry(const COBDomainRegistry&) = delete;
    COBDomainRegistry& operator=(const COBDomainRegistry&) = delete;
    // Releases what is still registered, last registered first.
    ~COBDomainRegistry();

    // E_FAIL when the domain is taken, E_INVALIDARG for a NULL object.
    HRESULT Register(REFGUID domain, IUnknown* object);
    // S_FALSE when the domain is not registered.
    HRESULT Unregister(REFGUID domain);
    // E_FAIL when the domain is not registered, else the object's answer.
    HRESULT Lookup(REFGUID domain, REFIID iid, void** out);
    void Clear();

private:
    std::mutex m_lock;
    std::vector<std::pair<GUID, IUnknown*>> m_entries;
};
