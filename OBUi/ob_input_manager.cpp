#include "ob_input_manager.h"

#include <algorithm>

HRESULT COBInputManager::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IOBInputManager || iid == IID_IUnknown) return OBAnswerInterface<IOBInputManager>(this, out);
    return E_NOINTERFACE;
}

HRESULT COBInputManager::Open() { return S_OK; }

HRESULT COBInputManager::Close() {
    while (!m_vxCsmrs.empty()) {
        IOBInputConsumer* top = m_vxCsmrs.front();
        m_vxCsmrs.erase(m_vxCsmrs.begin());
        top->ReleaseInputManager();
        top->Release();
    }
    SetInputFilter(nullptr);
    return S_OK;
}

HRESULT COBInputManager::SetInputFilter(IOBInputFilter* filter) {
    IOBInputFilter* old = m_filter;
    m_filter = nullptr;
    if (old) old->Release();
    if (filter) {
        filter->AddRef();
        m_filter = filter;
    }
    return S_OK;
}

HRESULT COBInputManager::GetInputFilter(IOBInputFilter** out) {
    *out = m_filter;
    if (m_filter) m_filter->AddRef();
    return S_OK;
}

int COBInputManager::Find(IOBInputConsumer* consumer) const {
    auto it = std::find(m_vxCsmrs.begin(), m_vxCsmrs.end(), consumer);
    return it == m_vxCsmrs.end() ? -1 : (int)(it - m_vxCsmrs.begin());
}

HRESULT COBInputManager::AddConsumer(IOBInputConsumer* consumer, IOBInputConsumer* after) {
    if (!consumer) return E_INVALIDARG;
    if (after) {
        int at = Find(after);
        if (at < 0) return E_FAIL;
        m_vxCsmrs.insert(m_vxCsmrs.begin() + at + 1, consumer);
        consumer->AddRef();
        return S_OK;
    }
    if (!m_vxCsmrs.empty()) m_vxCsmrs.front()->OnLostFocus();
    m_vxCsmrs.insert(m_vxCsmrs.begin(), consumer);
    consumer->AddRef();
    consumer->OnFocus();
    return S_OK;
}

HRESULT COBInputManager::RemoveConsumer(IOBInputConsumer* consumer) {
    int at = Find(consumer);
    if (at < 0) return E_FAIL;
    consumer->ReleaseInputManager();
    // The consumer may have changed the stack in its callback: look again.
    at = Find(consumer);
    if (at < 0) return S_OK;
    m_vxCsmrs.erase(m_vxCsmrs.begin() + at);
    consumer->Release();
    if (at == 0 && !m_vxCsmrs.empty()) m_vxCsmrs.front()->OnFocus();
    return S_OK;
}

HRESULT COBInputManager::GetConsumerCount(ULONG* out) {
    *out = (ULONG)m_vxCsmrs.size();
    return S_OK;
}

HRESULT COBInputManager::GetFocusedConsumer(IOBInputConsumer** out) {
    if (m_vxCsmrs.empty()) return E_FAIL;
    *out = m_vxCsmrs.front();
    (*out)->AddRef();
    return S_OK;
}

HRESULT COBInputManager::GetConsumer(ULONG index, IOBInputConsumer** out) {
    if (index >= m_vxCsmrs.size()) return E_FAIL;
    *out = m_vxCsmrs[index];
    (*out)->AddRef();
    return S_OK;
}

HRESULT COBInputManager::MoveToTop(IOBInputConsumer* consumer) {
    int at = Find(consumer);
    if (at < 0) return E_FAIL;
    if (at == 0) return S_FALSE;
    IOBInputConsumer* oldTop = m_vxCsmrs.front();
    m_vxCsmrs.erase(m_vxCsmrs.begin() + at);
    m_vxCsmrs.insert(m_vxCsmrs.begin(), consumer);
    oldTop->OnLostFocus();
    consumer->OnFocus();
    return S_OK;
}

HRESULT COBInputManager::PopConsumerTo(IOBInputConsumer* target) {
    if (m_vxCsmrs.empty() || m_vxCsmrs.front() == target) return S_FALSE;
    while (!m_vxCsmrs.empty() && m_vxCsmrs.front() != target) {
        CComPtr<IOBInputConsumer> top(m_vxCsmrs.front());
        if (top->LeaveInputManager() == S_FALSE) break;
        // A consumer that claims to leave but stays on top would loop forever.
        if (!m_vxCsmrs.empty() && m_vxCsmrs.front() == top.p) break;
    }
    return S_OK;
}

HRESULT OBCreateInputManager(IOBInputManager** out) {
    if (!out) return E_INVALIDARG;
    COBInputManager* mgr = new COBInputManager();
    mgr->AddRef();
    *out = mgr;
    return S_OK;
}
