#include "gdi_keyboard_input_provider.h"

#include <cstring>
#include <mutex>

namespace {

// A waiting ProcessInput is woken by a post or by Close; it looks at the
// queue at least this often all the same.
const DWORD kWaitMilliseconds = 100;

// The answer of a consumer or mouse filter that did not take a record.
const HRESULT kNotConsumed = (HRESULT)0x20010001;

bool Down(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

CGDIKeyboardInputProvider::CGDIKeyboardInputProvider(IOBGraphicUniverse* universe)
    : m_universe(universe), m_posted(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    if (m_universe) m_universe->AddRef();
}

CGDIKeyboardInputProvider::~CGDIKeyboardInputProvider() {
    if (m_posted) CloseHandle(m_posted);
    if (m_universe) m_universe->Release();
    if (m_mgr) m_mgr->Release();
}

HRESULT STDMETHODCALLTYPE CGDIKeyboardInputProvider::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IOBInputProvider || iid == IID_IUnknown) return OBAnswerInterface<IOBInputProvider>(this, out);
    if (iid == IID_IOBInputPipe) return OBAnswerInterface<IOBInputPipe>(&m_xInputPipe, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT CGDIKeyboardInputProvider::Open(IOBInputManager* mgr) {
    if (mgr) mgr->AddRef();
    if (m_mgr) m_mgr->Release();
    m_mgr = mgr;
    m_keyFlag = false;
    return S_OK;
}

HRESULT CGDIKeyboardInputProvider::Close() {
    m_bQuit = true;
    // A call waiting for input notices at once.
    SetEvent(m_posted);
    while (m_keyFlag) Sleep(1);
    if (m_universe) m_universe->Release();
    m_universe = nullptr;
    if (m_mgr) m_mgr->Release();
    m_mgr = nullptr;
    return S_OK;
}

BOOL CGDIKeyboardInputProvider::IsBusy() { return m_keyFlag ? TRUE : FALSE; }

HRESULT CGDIKeyboardInputProvider::Dispatch(const char* record, bool mouse) {
    return OBDispatchInputRecord(m_mgr, record, mouse);
}

HRESULT CGDIKeyboardInputProvider::ProcessInput() {
    if (m_bQuit) return E_FAIL;
#ifdef WELKARA
    // The earlier build lets a second caller in.
    m_keyFlag = true;
#else
    if (m_keyFlag.exchange(true)) return E_FAIL;
#endif
    COBInputQueue::Record record;
    uint32_t postedAt = 0;
    // Counted as waiting before the queue is looked at, so that a record
    // posted after that look finds the count and wakes the wait.
    ++m_waiting;
    const uint32_t dispatchedBefore = m_dispatched;
    // A record is taken and dispatched under one lock: with a box's modal
    // loop reading beside the input thread, a key's release could otherwise
    // be dispatched before its press, and the press would stay unanswered.
    // The lock is not held while waiting, so a second reader still gets in.
    std::unique_lock<std::recursive_mutex> order(m_dispatchOrder);
    while (!m_queue.Take(record, &postedAt)) {
        order.unlock();
        // Once another reader's record has been dispatched the caller looks
        // again whether it still waits for input: a box that record closed
        // would otherwise wait here for the next key.
        if (m_bQuit || m_dispatched != dispatchedBefore) {
            --m_waiting;
            m_keyFlag = false;
            return S_FALSE;
        }
        WaitForSingleObject(m_posted, kWaitMilliseconds);
        order.lock();
    }
    --m_waiting;
    m_keyFlag = false;
    if (m_mgr) DispatchTaken(record, postedAt);
    ++m_dispatched;
    if (m_waiting > 0) SetEvent(m_posted);
    return S_OK;
}

void CGDIKeyboardInputProvider::DispatchTaken(COBInputQueue::Record& record, uint32_t postedAt) {
    SOBIPMouseEvent* mouse = reinterpret_cast<SOBIPMouseEvent*>(record.data());
    const bool isMouse = OBIsWindowMouseRecord(record.data());
    COBClickTracker::Result clicks;
    if (isMouse) {
        // Clicks are timed by when the input came, not by when this reader
        // got to it: a busy reader must not turn a click into a slow press.
        const DWORD now = postedAt;
        // Every mouse record tells where the pointer is: a window opened
        // under a pointer that does not move sees no move before its first
        // click.
        m_clicks.Move(mouse->x, mouse->y);
        if (mouse->type == EInputCode_MouseDown)
            m_clicks.Press(mouse->x, mouse->y, now);
        else if (mouse->type == EInputCode_MouseUp && mouse->button == 0)
            clicks = m_clicks.Release(now);
    }
    HRESULT hr = Dispatch(record.data(), isMouse);
    if (clicks.click && hr != kNotConsumed) {
        mouse->type = EInputCode_Click;
        mouse->x = clicks.clickX;
        mouse->y = clicks.clickY;
        hr = Dispatch(record.data(), true);
        if (clicks.doubleClick && hr != kNotConsumed) {
            mouse->type = EInputCode_DoubleClick;
            mouse->x = clicks.doubleX;
            mouse->y = clicks.doubleY;
            Dispatch(record.data(), true);
        }
    }
}

HRESULT CGDIKeyboardInputProvider::XOBInputPipe::PostInput(const char* record) {
    m_owner->m_queue.Post(record, GetTickCount());
    // Only a waiting reader needs the wake (a server call under wine).
    if (m_owner->m_waiting > 0) SetEvent(m_owner->m_posted);
    return S_OK;
}

bool OBPostWindowInput(IOBInputPipe* pipe, UINT message, WPARAM wParam, LPARAM lParam) {
    char record[OB_INPUT_RECORD_MAX_SIZE] = {};
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
        SOBKeyState state;
        state.control = Down(VK_CONTROL);
        state.alt = Down(VK_MENU);
        state.shift = Down(VK_SHIFT);
        state.capsLock = (GetKeyState(VK_CAPITAL) & 1) != 0;
        state.numLock = (GetKeyState(VK_NUMLOCK) & 1) != 0;
        const bool release = message == WM_KEYUP || message == WM_SYSKEYUP;
        if (OBTranslateVirtualKey((unsigned)wParam, release, state, record) && pipe) pipe->PostInput(record);
        return true;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        const uint8_t code = message == WM_MOUSEMOVE     ? EInputCode_MouseMove
                             : message == WM_LBUTTONDOWN ? EInputCode_MouseDown
                                                         : EInputCode_MouseUp;
        SOBIPMouseEvent event = OBMouseRecord(code, (uint32_t)lParam);
        std::memcpy(record, &event, sizeof event);
        if (pipe) pipe->PostInput(record);
        return true;
    }
    }
    return false;
}
