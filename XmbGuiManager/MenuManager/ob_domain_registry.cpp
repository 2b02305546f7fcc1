/*
 * Keeps one counted reference per registered object and gives it back through Unregister or Clear.
 * Each method takes or copies what it needs from m_entries under m_lock and makes its Release or
 * QueryInterface call after the inner scope has dropped the lock, because std::mutex is not
 * recursive.
 */
#include "MenuManager/ob_domain_registry.h"

#include <algorithm>

COBDomainRegistry::~COBDomainRegistry() { Clear(); }

HRESULT COBDomainRegistry::Register(REFGUID domain, IUnknown* object) {
    if (!object) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& entry : m_entries)
        if (entry.first == domain) return E_FAIL;
    object->AddRef();
    m_entries.emplace_back(domain, object);
    return S_OK;
}

HRESULT COBDomainRegistry::Unregister(REFGUID domain) {
    IUnknown* object = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        auto it = std::find_if(m_entries.begin(), m_entries.end(),
                               [&](const std::pair<GUID, IUnknown*>& e) { return e.first == domain; });
        if (it == m_entries.end()) return S_FALSE;
        object = it->second;
        m_entries.erase(it);
    }
    object->Release();
    return S_OK;
}

HRESULT COBDomainRegistry::Lookup(REFGUID domain, REFIID iid, void** out) {
    // The CComPtr adds its own reference under the lock, so an Unregister on another thread cannot
    // destroy the object before QueryInterface runs.
    CComPtr<IUnknown> object;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (const auto& entry : m_entries)
            if (entry.first == domain) object = entry.second;
    }
    if (!object) return E_FAIL;
    return object->QueryInterface(iid, out);
}

void COBDomainRegistry::Clear() {
    std::vector<std::pair<GUID, IUnknown*>> entries;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        entries.swap(m_entries);
    }
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) it->second->Release();
}
