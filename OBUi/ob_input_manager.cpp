/*
 * Keeps the stack of input consumers, whose front entry has the focus, and one optional filter.
 * One mutex guards both, and the stack owns a reference to each entry. Consumer callbacks run with
 * the mutex released, since they may call back into the manager and the mutex is not recursive.
 */
#include "ob_input_manager.h"

#include <algorithm>

HRESULT STDMETHODCALLTYPE COBInputManager::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IOBInputManager || iid == IID_IUnknown) return OBAnswerInterface<IOBInputManager>(this, out);
    return E_NOINTERFACE;
}

HRESULT COBInputManager::Open() { return S_OK; }

// Takes consumers off one by one and tests for an empty stack each time, so one added during a
// callback is removed too.
HRESULT COBInputManager::Close() {
    for (;;) {
        IOBInputConsumer* top;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_vxCsmrs.empty()) break;
            top = m_vxCsmrs.front();
            m_vxCsmrs.erase(m_vxCsmrs.begin());
        }
        top->ReleaseInputManager();
        top->Release();
    }
    SetInputFilter(nullptr);
    return S_OK;
}

HRESULT COBInputManager::SetInputFilter(IOBInputFilter* filter) {
    // Taking the new reference before dropping the old one keeps the filter alive when the same
    // one is set again.
    if (filter) filter->AddRef();
    IOBInputFilter* old;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        old = m_filter;
        m_filter = filter;
    }
    if (old) old->Release();
    return S_OK;
}

// Succeeds with a null pointer when no filter is set, so callers must test the pointer.
HRESULT COBInputManager::GetInputFilter(IOBInputFilter** out) {
    std::lock_guard<std::mutex> hold(m_lock);
    *out = m_filter;
    if (m_filter) m_filter->AddRef();
    return S_OK;
}

// The caller must hold m_lock.
int COBInputManager::Find(IOBInputConsumer* consumer) const {
    auto it = std::find(m_vxCsmrs.begin(), m_vxCsmrs.end(), consumer);
    return it == m_vxCsmrs.end() ? -1 : (int)(it - m_vxCsmrs.begin());
}

HRESULT COBInputManager::AddConsumer(IOBInputConsumer* consumer, IOBInputConsumer* after) {
    if (!consumer) return E_INVALIDARG;
    // Inserting below another consumer leaves the focus alone, so no callback runs: C after A
    // turns [A, B] into [A, C, B].
    if (after) {
        std::lock_guard<std::mutex> hold(m_lock);
        int at = Find(after);
        if (at < 0) return E_FAIL;
        m_vxCsmrs.insert(m_vxCsmrs.begin() + at + 1, consumer);
        consumer->AddRef();
        return S_OK;
    }
    {
        // The old top hears of the loss while it is still at the front.
        CComPtr<IOBInputConsumer> oldTop;
        if (SUCCEEDED(GetFocusedConsumer(&oldTop))) oldTop->OnLostFocus();
    }
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_vxCsmrs.insert(m_vxCsmrs.begin(), consumer);
        consumer->AddRef();
    }
    consumer->OnFocus();
    return S_OK;
}

HRESULT COBInputManager::RemoveConsumer(IOBInputConsumer* consumer) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (Find(consumer) < 0) return E_FAIL;
    }
    consumer->ReleaseInputManager();
    IOBInputConsumer* newTop = nullptr;
    {
        // The consumer may have changed the stack in its callback, and another
        // thread may have removed it meanwhile: look again.
        std::lock_guard<std::mutex> hold(m_lock);
        int at = Find(consumer);
        // Whoever took it off meanwhile has also released the stack's reference, so releasing
        // again would be one too many.
        if (at < 0) return S_OK;
        m_vxCsmrs.erase(m_vxCsmrs.begin() + at);
        // Only removing the front moves the focus: from [A, B, C], removing A focuses B, while
        // removing B notifies nobody. The extra reference keeps the new top alive through its
        // callback outside the lock.
        if (at == 0 && !m_vxCsmrs.empty()) {
            newTop = m_vxCsmrs.front();
            newTop->AddRef();
        }
    }
    consumer->Release();
    if (newTop) {
        newTop->OnFocus();
        newTop->Release();
    }
    return S_OK;
}

HRESULT COBInputManager::GetConsumerCount(ULONG* out) {
    std::lock_guard<std::mutex> hold(m_lock);
    *out = (ULONG)m_vxCsmrs.size();
    return S_OK;
}

HRESULT COBInputManager::GetFocusedConsumer(IOBInputConsumer** out) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_vxCsmrs.empty()) return E_FAIL;
    *out = m_vxCsmrs.front();
    (*out)->AddRef();
    return S_OK;
}

HRESULT COBInputManager::GetConsumer(ULONG index, IOBInputConsumer** out) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (index >= m_vxCsmrs.size()) return E_FAIL;
    *out = m_vxCsmrs[index];
    (*out)->AddRef();
    return S_OK;
}

HRESULT COBInputManager::MoveToTop(IOBInputConsumer* consumer) {
    IOBInputConsumer* oldTop;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        int at = Find(consumer);
        if (at < 0) return E_FAIL;
        if (at == 0) return S_FALSE;
        oldTop = m_vxCsmrs.front();
        oldTop->AddRef();
        // The stack's reference moves along with the entry, so the count stays unchanged: raising
        // C turns [A, B, C] into [C, A, B].
        m_vxCsmrs.erase(m_vxCsmrs.begin() + at);
        m_vxCsmrs.insert(m_vxCsmrs.begin(), consumer);
    }
    oldTop->OnLostFocus();
    oldTop->Release();
    consumer->OnFocus();
    return S_OK;
}

// Asks each top consumer to leave until the target is on top; taking itself off the stack is the
// consumer's own job. S_OK does not prove that the target was reached, as a refusal also ends the
// loop. A target that is not on the stack lets the loop go on until the stack is empty or a
// consumer stays.
HRESULT COBInputManager::PopConsumerTo(IOBInputConsumer* target) {
    CComPtr<IOBInputConsumer> top;
    if (FAILED(GetFocusedConsumer(&top)) || top.p == target) return S_FALSE;
    while (top.p != target) {
        if (top->LeaveInputManager() == S_FALSE) break;
        // A consumer that claims to leave but stays on top would loop forever.
        CComPtr<IOBInputConsumer> next;
        if (FAILED(GetFocusedConsumer(&next)) || next.p == top.p) break;
        top = next;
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
