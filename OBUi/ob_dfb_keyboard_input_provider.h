// The DirectFB input provider: turns keyboard, mouse and user events of
// DirectFB into input records, synthesises clicks and double clicks, and
// dispatches every record through the input manager. Records posted through
// IOBInputPipe are turned back into DirectFB events so that they travel the
// same road as real input.
#pragma once

#include <directfb.h>

#include <atomic>
#include <mutex>

#include "OBGraphic.h"
#include "OBInput.h"
#include "OBInputCodes.h"

class COBDfbKeyboardInputProvider : public IOBInputProvider, public IOBInputPipe {
public:
    // Builds a provider on `dfb` (the universe's DirectFB when null). Fails
    // with E_FAIL, and hands out nothing, when DirectFB, the primary layer or
    // the event buffer cannot be had. `out` receives one reference.
    static HRESULT Create(IOBGraphicUniverse* universe, IDirectFB* dfb, COBDfbKeyboardInputProvider** out);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    // IOBInputProvider
    HRESULT Open(IOBInputManager* mgr) override;
    HRESULT Close() override;
    // S_OK: a record was dispatched; S_FALSE: the event yielded no record;
    // E_FAIL: closing, another thread is reading already, or no event could
    // be read.
    HRESULT ProcessInput() override;
    BOOL IsBusy() override;

    // IOBInputPipe
    // E_NOTIMPL for a record that has no DirectFB form; nothing is posted then.
    HRESULT PostInput(const char* record) override;
    HRESULT PeekInput(char* buffer, ULONG* size) override;
    HRESULT GetInput(char* buffer, ULONG* size) override;
    HRESULT ClearInput() override;
    BOOL HasInput() override;

    // Posts one DirectFB event into the provider's own buffer; it is read by
    // a later ProcessInput like any device event.
    HRESULT PostEvent(const DFBEvent& event);

private:
    // One record under construction, with what it completed.
    struct SRecord {
        char bytes[32];
        bool bClick;
        bool bDoubleClick;
    };

    COBDfbKeyboardInputProvider() = default;
    virtual ~COBDfbKeyboardInputProvider();

    HRESULT Init(IOBGraphicUniverse* universe, IDirectFB* dfb);
    void ReleaseAll();

    HRESULT TranslateUserEvent(const DFBUserEvent& ev, SRecord& rec);
    HRESULT TranslateKey(const DFBInputEvent& ev, SRecord& rec);
    HRESULT TranslateButton(const DFBInputEvent& ev, SRecord& rec);
    HRESULT TranslateMotion(const DFBInputEvent& ev, SRecord& rec);
    // Applies one X or Y motion to the pointer position; the wheel value of a
    // Z motion goes to `wheel`. False for an axis beyond Z.
    bool ApplyMotion(const DFBInputEvent& ev, int& wheel);
    void ReadPointer();
    // Left-button release at the current pointer position and time `t`.
    void CompleteClick(uint32_t t, SRecord& rec);
    void Dispatch(const SRecord& rec);

    HRESULT PostKey(const char* record);
    HRESULT PostUnicode(const char* record);
    HRESULT PostMouse(const char* record);
    HRESULT PostButton(bool bPress, int button, uint32_t buttons);

    LONG m_nRef = 0;
    IOBInputManager* m_mgr = nullptr;
    std::atomic<BOOL> m_keyFlag{FALSE};
    IDirectFB* m_dfb = nullptr;
    IOBGraphicUniverse* m_universe = nullptr;
    IDirectFBEventBuffer* m_events = nullptr;
    IDirectFBDisplayLayer* m_layer = nullptr;
    int m_mouseX = 0, m_mouseY = 0;
    int m_mouseDownX = 0, m_mouseDownY = 0;
    int m_mouseClickX = 0, m_mouseClickY = 0;
    int m_mouseDblClickX = 0, m_mouseDblClickY = 0;
    uint32_t m_mouseDownTime = 0;
    uint32_t m_mouseClickTime = 0;
    std::atomic<bool> m_bQuit{false};

    // A first click has nothing to pair with for a double click.
    bool m_bHaveClick = false;
    // Relative motion is clamped to the screen.
    int m_nScreenW = 1024, m_nScreenH = 600;
    // Guards the manager, the buffer and the universe against Close from
    // another thread; ProcessInput itself is entered through the busy flag.
    std::mutex m_mutex;
    // Held from reading an event to the end of its dispatch, so that records
    // reach the manager in the order they came. Recursive: a handler may read
    // on (a box shown from a key runs its own loop).
    std::recursive_mutex m_dispatchOrder;
};

// Creates the provider on the universe's DirectFB with one reference for the
// caller; E_FAIL (and a null `out`) when it cannot read input.
HRESULT OBCreateGraphicInputProvider(IOBGraphicUniverse* universe, IOBInputProvider** out);
