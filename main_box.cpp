/*
 * Runs a message box on the calling thread and lets another thread take it down by destroying the
 * host widget above it. The two sides meet in m_host and m_bEnded, both guarded by m_lock, while
 * m_bRunning is atomic so that it can be polled without the lock. Style checks and name lookup
 * share one table of button sets.
 */
#include "main_box.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "OBInput.h"
#include "OBInputCodes.h"

COBModalBox::COBModalBox(IOBXmbGuiManager* mgr) : m_mgr(mgr) {
    if (m_mgr) m_mgr->AddRef();
}

COBModalBox::~COBModalBox() {
    if (m_host) m_host->Release();
    if (m_mgr) m_mgr->Release();
}

HRESULT COBModalBox::Run(const char* title, const char* message, DWORD style, ITavlet* parent,
                         ETavletMessageBoxResult* result) {
    if (!OBIsKnownMessageBoxStyle(style)) return E_INVALIDARG;
    style = OBMessageBoxStyleBits(style);
    if (!m_mgr) return E_FAIL;
    ITavlet* host = nullptr;
    if (FAILED(OBCreateTavlet(m_mgr, ETavletClass_PopUp, 0, "MessageBoxHost", 0, 0, 0, 0, 10.0f, parent, 0,
                              nullptr, &host)) ||
        !host)
        return E_FAIL;
    {
        // Testing m_bEnded and publishing m_host under one lock leaves End no gap: it either came
        // earlier and the host is discarded, or comes later and finds the host.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_bEnded) {
            host->Destroy();
            host->Release();
            return E_FAIL;
        }
        m_host = host;
        m_bRunning = true;
    }
    // Preset so that a box torn down without a choice reports Cancel. The early returns above
    // leave *result untouched.
    ETavletMessageBoxResult chosen = ETMBResult_Cancel;
    HRESULT hr = OBMessageBoxTavlet(m_mgr, title, message, (ETavletMessageBoxStyle)style, host, &chosen);
    {
        // Unpublish before destroying, so End cannot pick up a host whose last reference is about
        // to go.
        std::lock_guard<std::mutex> lock(m_lock);
        m_host = nullptr;
    }
    host->Destroy();
    host->Release();
    m_bRunning = false;
    if (result) *result = chosen;
    return hr;
}

void COBModalBox::End() {
    ITavlet* host = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bEnded = true;
        host = m_host;
        // This extra reference keeps the host valid here even if Run releases its own meanwhile.
        if (host) host->AddRef();
    }
    if (!host) return;
    host->Destroy();
    // A box built under the host while it was being destroyed.
    ITavlet* child = nullptr;
    // S_FALSE also passes SUCCEEDED, so it is tested separately; without that break the same child
    // could come back endlessly.
    while (SUCCEEDED(host->GetChildById(0, &child)) && child) {
        HRESULT hr = child->Destroy();
        child->Release();
        child = nullptr;
        if (hr == S_FALSE) break;
    }
    host->Release();

    // The box's loop waits inside the input provider: a Shift release wakes
    // it without meaning anything to a widget.
    CComPtr<IOBInputPipe> pipe;
    if (SUCCEEDED(m_mgr->Lookup(Domain_InputProvider, IID_IOBInputPipe, reinterpret_cast<void**>(&pipe))) && pipe) {
        const char wake[3] = {(char)EInputCode_Release, (char)EInputCode_Shift, 0};
        pipe->PostInput(wake);
    }
}

// The deadline is tested after End, so even a timeout of 0 makes one attempt. With 250 and a box
// that stays, attempts fall at about 0, 100, 200 and 300 ms, then it returns false.
bool OBEndModalBox(COBModalBox* box, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        box->End();
        if (!box->IsRunning()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

namespace {

struct SStyleName {
    const char* name;
    DWORD style;
    int buttons;
};

const SStyleName kStyles[] = {
    {"ok", ETMBStyle_Ok, 1},
    {"okcancel", ETMBStyle_OkCancel, 2},
    {"abortretryignore", ETMBStyle_AbortRetryIgnore, 3},
    {"yesnocancel", ETMBStyle_YesNoCancel, 3},
    {"yesno", ETMBStyle_YesNo, 2},
    {"retrycancel", ETMBStyle_RetryCancel, 2},
};

}  // namespace

DWORD OBMessageBoxStyleBits(DWORD style) {
    return style & (DWORD)(ETMBStyle_BasicStyleMask | ETMBStyle_DefaultButtonMask);
}

// The default button is a zero-based index: for okcancel, with 2 buttons, 0x100 shifts down to 1
// and passes, while 0x200 gives 2 and fails.
bool OBIsKnownMessageBoxStyle(DWORD style) {
    style = OBMessageBoxStyleBits(style);
    const DWORD set = style & ETMBStyle_BasicStyleMask;
    const DWORD button = (style & ETMBStyle_DefaultButtonMask) >> 8;
    for (const SStyleName& s : kStyles)
        if (s.style == set) return button < (DWORD)s.buttons;
    return false;
}

// The match is exact and case-sensitive; *style is written only on success.
bool OBMessageBoxStyleFromName(const char* name, DWORD* style) {
    if (!name) return false;
    for (const SStyleName& s : kStyles) {
        if (strcmp(s.name, name) == 0) {
            *style = s.style;
            return true;
        }
    }
    return false;
}
