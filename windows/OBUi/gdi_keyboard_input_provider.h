// The input provider of the Windows programs: the records the universe's
// window posts (and anyone holding its input pipe), handed out one per
// ProcessInput with the clicks and double clicks their releases make.
#pragma once

#include <atomic>
#include <mutex>

#include "OBGraphic.h"
#include "OBInput.h"
#include "OBWindows.h"
#include "ob_window_input.h"

class CGDIKeyboardInputProvider : public IOBInputProvider {
public:
    // Holds the universe it serves (may be null) until Close.
    explicit CGDIKeyboardInputProvider(IOBGraphicUniverse* universe);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    HRESULT Open(IOBInputManager* mgr) override;
    HRESULT Close() override;
    // E_FAIL after Close or while another call takes a record; S_FALSE when
    // Close came while it waited; S_OK after dispatching one record.
    HRESULT ProcessInput() override;
    BOOL IsBusy() override;

private:
    virtual ~CGDIKeyboardInputProvider();

    class XOBInputPipe : public IOBInputPipe {
    public:
        explicit XOBInputPipe(CGDIKeyboardInputProvider* owner) : m_owner(owner) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
            return m_owner->QueryInterface(iid, out);
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return m_owner->AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return m_owner->Release(); }
        HRESULT PostInput(const char* record) override;
        HRESULT PeekInput(char*, ULONG*) override { return E_NOTIMPL; }
        HRESULT GetInput(char*, ULONG*) override { return E_NOTIMPL; }
        HRESULT ClearInput() override { return S_OK; }
        BOOL HasInput() override { return FALSE; }

    private:
        CGDIKeyboardInputProvider* m_owner;
    };

    // Filter, then consumers; the result tells whether a mouse filter
    // declined the record.
    HRESULT Dispatch(const char* record, bool mouse);
    // The taken record with the click and double click its release makes.
    void DispatchTaken(COBInputQueue::Record& record, uint32_t postedAt);

    LONG m_nRef = 0;
    IOBInputManager* m_mgr = nullptr;
    std::atomic<bool> m_keyFlag{false};
    std::recursive_mutex m_dispatchOrder;
    IOBGraphicUniverse* m_universe;
    COBInputQueue m_queue;
    // Set by a post while a ProcessInput waits for the queue, and by Close.
    HANDLE m_posted;
    std::atomic<int> m_waiting{0};
    // Records dispatched so far: a waiting call ends when another ends one.
    std::atomic<uint32_t> m_dispatched{0};
    COBClickTracker m_clicks;
    std::atomic<bool> m_bQuit{false};
    XOBInputPipe m_xInputPipe{this};
};

// Turns a key or left-button message of the window into a record and posts
// it to the pipe: WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN and WM_SYSKEYUP (Alt
// and F10 come as those) with the key state read now, WM_MOUSEMOVE,
// WM_LBUTTONDOWN and WM_LBUTTONUP. True when the message was one of them.
bool OBPostWindowInput(IOBInputPipe* pipe, UINT message, WPARAM wParam, LPARAM lParam);
