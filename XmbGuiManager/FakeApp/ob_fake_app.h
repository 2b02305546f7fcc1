// Stands in on the screen for an application that runs outside the shell:
// takes the input focus, fades the menu out, zooms a full-screen picture open
// from the centre and runs a shell command on a thread of its own; when the
// command ends (without one: on Escape or Backspace) it zooms the picture
// shut, gives the focus back, fades the menu in, unregisters itself and
// tells a widget.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "OBGraphic.h"
#include "OBInput.h"
#include "OBXmbGuiManager.h"
#include "Tavlet.h"

class COBLinearStaticGraphicItem;

class CFakeApp : public IOBGraphicObject, public IOBInputConsumer {
public:
    // Creates and starts one; returns Start's result.
    static long CreateOBGraphicFakeAppProc(IOBXmbGuiManager* manager, const char* image, const char* command,
                                           const GUID* domain, ITavlet* tavlet, DWORD message);

    CFakeApp(IOBXmbGuiManager* manager, const char* image, const char* command, const GUID* domain, ITavlet* tavlet,
             DWORD message);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT JoinUniverse(IOBGraphicUniverse* universe) override;
    HRESULT LeaveUniverse() override;
    float GetDepth() override { return -1.0f; }
    HRESULT Clock() override;
    HRESULT Draw(IDirectFBSurface*, const DFBRectangle*) override { return S_OK; }
    HRESULT GetRect(DFBRectangle*) override { return S_OK; }

    HRESULT AttachInputManager(IOBInputManager* mgr) override;
    HRESULT ReleaseInputManager() override;
    HRESULT Process(const char* record) override;
    HRESULT OnFocus() override { return S_OK; }
    HRESULT OnLostFocus() override { return S_OK; }
    virtual BOOL IsClosed() { return FALSE; }
    // Refuses (1) while the command runs and once leaving has begun.
    HRESULT LeaveInputManager() override;

    HRESULT Start();

    // The zoom picture, for owners that look at it (null without one).
    COBLinearStaticGraphicItem* Picture() const { return m_pFake; }
    bool IsLeaving() const { return m_bLeave.load(); }
    bool InUniverse() const { return m_universe != nullptr; }

protected:
    virtual ~CFakeApp();

private:
    void Thread();
    IOBInputConsumer* ConsumerPart() { return static_cast<IOBInputConsumer*>(this); }
    bool HasCommand() const { return m_strCommand.size() > 3; }

    LONG m_nRef = 0;
    GUID m_guidDomain{};
    bool m_bDomain = false;
    IOBInputManager* m_inputMgr = nullptr;
    IOBXmbGuiManager* m_guiMgr = nullptr;
    IOBGraphicUniverse* m_universe = nullptr;
    COBLinearStaticGraphicItem* m_pFake = nullptr;
    std::atomic<int> m_nState{0};
    std::atomic<bool> m_bLeave{false};
    std::atomic<bool> m_bAppEnded{false};
    std::string m_strCommand;
    std::thread m_nThreadId;
    ITavlet* m_pTavlet = nullptr;
    DWORD m_dwMessage = 0;
    std::mutex m_mtxFake;
};
