/*
 * Shows a picture zooming open, runs a command on its own thread, and undoes it all when the
 * command ends. Start joins the input manager and the universe and launches the thread. The
 * command's end, or a closing key when there is no command, sets m_bAppEnded and calls
 * LeaveInputManager, which starts the closing zoom and a countdown; Clock runs that down and takes
 * the picture and the object out of the universe. Leaving and Clock can run on different threads,
 * so they share atomics and guard the picture with m_mtxFake.
 */
#include "FakeApp/ob_fake_app.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "OBInputCodes.h"
#include "ob_graphic_items.h"

long CFakeApp::CreateOBGraphicFakeAppProc(IOBXmbGuiManager* manager, const char* image, const char* command,
                                          const GUID* domain, ITavlet* tavlet, DWORD message) {
    // The count starts at 0, so without this reference a passing AddRef and Release during Start
    // would delete the object. After the Release below it lives only by the references others
    // took.
    CFakeApp* app = new CFakeApp(manager, image, command, domain, tavlet, message);
    app->AddRef();
    long result = app->Start();
    app->Release();
    return result;
}

CFakeApp::CFakeApp(IOBXmbGuiManager* manager, const char* image, const char* command, const GUID* domain,
                   ITavlet* tavlet, DWORD message)
    : m_guiMgr(manager), m_strCommand(command ? command : "") {
    if (m_guiMgr) m_guiMgr->AddRef();
    if (tavlet) {
        m_pTavlet = tavlet;
        m_pTavlet->AddRef();
        m_dwMessage = message;
    }
    m_bDomain = domain != nullptr;
    if (domain) m_guidDomain = *domain;
    if (image && std::string(image).size() > 3 && m_guiMgr) {
        CComPtr<IOBGraphicUniverse> universe;
        m_guiMgr->GetUniverse(&universe);
        if (universe) {
            const int w = SCREEN_WIDTH, h = SCREEN_HEIGHT;
            m_pFake = new COBLinearStaticGraphicItem(image, 0, 0, w, h, 1.0f, 0);
            m_pFake->AddRef();
            universe->AddObject(m_pFake);
            // Position and size take the same number of steps: at a width of 720, x covers 360 by
            // 48 and the width 720 by 96, both 7.5 steps, as is 255 by 34.
            m_pFake->SetDelta(-w / 15, -h / 15, 2 * (w / 15), 2 * (h / 15), 34);
            m_pFake->SetPosition(w / 2, h / 2, 0, 0, 0, FALSE);
            m_pFake->SetDestination(0, 0, w, h, 255, 1.0f);
        }
    }
}

CFakeApp::~CFakeApp() {
    // The command thread holds a reference while it runs, so the last one
    // can be dropped on that thread: it is let go there, never joined.
    if (m_nThreadId.joinable()) {
        if (m_nThreadId.get_id() == std::this_thread::get_id())
            m_nThreadId.detach();
        else
            m_nThreadId.join();
    }
    if (m_pFake) m_pFake->Release();
    if (m_pTavlet) m_pTavlet->Release();
    if (m_inputMgr) m_inputMgr->Release();
    if (m_universe) m_universe->Release();
    if (m_guiMgr) m_guiMgr->Release();
}

HRESULT STDMETHODCALLTYPE CFakeApp::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IOBInputConsumer) return OBAnswerInterface<IOBInputConsumer>(this, out);
    // IUnknown is answered through the graphic part every time, so two IUnknown pointers to one
    // object compare equal.
    if (iid == IID_IOBGraphicObject || iid == IID_IUnknown) return OBAnswerInterface<IOBGraphicObject>(this, out);
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CFakeApp::AddRef() { return (ULONG)InterlockedIncrement(&m_nRef); }

ULONG STDMETHODCALLTYPE CFakeApp::Release() {
    LONG n = InterlockedDecrement(&m_nRef);
    if (n == 0) delete this;
    return (ULONG)n;
}

HRESULT CFakeApp::Start() {
    if (!m_guiMgr) return E_FAIL;
    IOBInputManager* input = nullptr;
    m_guiMgr->GetInputManager(&input);
    if (m_inputMgr) m_inputMgr->Release();
    // Kept without an AddRef: the reference handed out by GetInputManager is taken over, and
    // dropped in ReleaseInputManager or the destructor.
    m_inputMgr = input;
    if (m_inputMgr) m_inputMgr->AddConsumer(ConsumerPart(), nullptr);
    CComPtr<IOBGraphicUniverse> universe;
    m_guiMgr->GetUniverse(&universe);
    if (universe) universe->AddObject(this);
    m_guiMgr->Fade(TRUE, TRUE);
    if (!m_nThreadId.joinable() && HasCommand()) {
        AddRef();  // the thread's, dropped when it ends
        try {
            m_nThreadId = std::thread(&CFakeApp::Thread, this);
        } catch (...) {
            // Without a thread the command never ends: end at once instead.
            Release();
            m_bAppEnded = true;
        }
    }
    if (m_bDomain) m_guiMgr->Register(m_guidDomain, ConsumerPart());
    return S_OK;
}

void CFakeApp::Thread() {
    if (system(m_strCommand.c_str()) == -1) perror(m_strCommand.c_str());
    // Must be set before LeaveInputManager, which refuses until then.
    m_bAppEnded = true;
    LeaveInputManager();
    // This can be the last reference and delete the object on this thread, so no member may be
    // touched afterwards.
    Release();
}

HRESULT CFakeApp::Process(const char* record) {
    if (!record) return S_OK;
    unsigned char code = (unsigned char)record[0];
    // Keys do nothing while there is a command. A key release starts with the release mark, so
    // only a press closes.
    if ((code == EInputCode_Escape || code == EInputCode_Backspace) && !HasCommand()) {
        m_bAppEnded = true;
        LeaveInputManager();
    }
    return S_OK;
}

HRESULT CFakeApp::LeaveInputManager() {
    if (!m_bAppEnded.load()) return S_FALSE;
    // The exchange lets one caller through; a second one, on whatever thread, gets S_FALSE and the
    // steps below run once.
    if (m_bLeave.exchange(true)) return S_FALSE;
    CComPtr<IOBXmbGuiManager> manager(m_guiMgr);
    {
        std::lock_guard<std::mutex> lock(m_mtxFake);
        if (m_pFake) {
            const int w = SCREEN_WIDTH, h = SCREEN_HEIGHT;
            m_pFake->SetDelta(w / 15, h / 15, -2 * (w / 15), -2 * (h / 15), -17);
            m_pFake->SetDestination(w / 2, h / 2, 0, 0, 0, 1.0f);
        }
    }
    // Clock lowers this by one per call and does the removal on the call that reaches 0, the 30th.
    m_nState = 30;
    // Holds up the calling thread for a quarter of a second before the focus and the menu change;
    // m_mtxFake is free by now, so Clock is not blocked.
    usleep(250000);
    // A reference of its own keeps the manager alive through RemoveConsumer, even if
    // ReleaseInputManager is called meanwhile.
    CComPtr<IOBInputManager> input(m_inputMgr);
    if (input) input->RemoveConsumer(ConsumerPart());
    if (manager) {
        manager->Fade(FALSE, TRUE);
        if (m_bDomain) manager->Unregister(m_guidDomain);
    }
    if (m_pTavlet) m_pTavlet->SendMessage((ETavletMessage)m_dwMessage, 0, 0);
    return S_OK;
}

HRESULT CFakeApp::Clock() {
    if (!m_bLeave.load()) return S_FALSE;
    int state = m_nState.load();
    if (state > 0) m_nState = --state;
    if (state != 0) return S_FALSE;
    CComPtr<IOBGraphicUniverse> universe(m_universe);
    if (!universe) return S_FALSE;
    {
        // LeaveInputManager may be using the picture on the command's thread; the lock and the
        // null keep it from touching a released one.
        std::lock_guard<std::mutex> lock(m_mtxFake);
        if (m_pFake) {
            universe->RemoveObject(m_pFake);
            m_pFake->Release();
            m_pFake = nullptr;
        }
    }
    // Comes last, as it may drop the final reference to this object; the local `universe` outlives
    // a LeaveUniverse call made from inside.
    universe->RemoveObject(this);
    return S_FALSE;
}

HRESULT CFakeApp::JoinUniverse(IOBGraphicUniverse* universe) {
    // The new reference is taken before the old one is dropped, so joining the same universe again
    // cannot free it in between.
    if (universe) universe->AddRef();
    if (m_universe) m_universe->Release();
    m_universe = universe;
    return S_OK;
}

HRESULT CFakeApp::LeaveUniverse() {
    IOBGraphicUniverse* universe = m_universe;
    m_universe = nullptr;
    if (universe) universe->Release();
    return S_OK;
}

HRESULT CFakeApp::AttachInputManager(IOBInputManager* mgr) {
    if (mgr) mgr->AddRef();
    if (m_inputMgr) m_inputMgr->Release();
    m_inputMgr = mgr;
    return S_OK;
}

HRESULT CFakeApp::ReleaseInputManager() {
    IOBInputManager* mgr = m_inputMgr;
    m_inputMgr = nullptr;
    if (mgr) mgr->Release();
    return S_OK;
}
