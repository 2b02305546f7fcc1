/*
 * Runs the update screen on two threads that meet in m_updateStatus and the widgets. Open builds
 * the services and queues the screen itself as a task; its first Work goes through the course, or
 * shows the single box in message-box mode. Clock then takes the script's lines, and a line that
 * finishes or fails sets the status and queues the task again, so that the next Work shows the
 * closing box. m_widgetLock guards the widget pointers between the threads. Close has to end the
 * tasks before it releases what they use.
 */
#include "Recovery/ob_update_screen.h"

#include <cstdio>

#include "OBGlobalService.h"
#include "OBInputCodes.h"
#include "TavletTheme.h"
#include "Scheduler/ob_fifo_scheduler.h"
#include "MenuManager/ob_wallpaper.h"
#include "TavletTheme/tavlet_theme.h"

COBUpdateScreen::COBUpdateScreen(const char* progressScript, SOBProgressLine::ERules rules)
    : m_updateReader(progressScript), m_progressRules(rules) {}

COBUpdateScreen::~COBUpdateScreen() {
    m_updateReader.Stop();
    if (m_scheduler) m_scheduler->Release();
    if (m_pDesktop) m_pDesktop->Release();
    if (m_tavletManager) m_tavletManager->Release();
    if (m_labelUpdate) m_labelUpdate->Release();
    if (m_scroll) m_scroll->Release();
}

HRESULT STDMETHODCALLTYPE COBUpdateScreen::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IOBTask) return OBAnswerInterface<IOBTask>(this, out);
    if (iid == IID_ITavletCallback) return OBAnswerInterface<ITavletCallback>(this, out);
    return CBaseMenuManager::QueryInterface(iid, out);
}

// ---- Life cycle ------------------------------------------------------------

HRESULT COBUpdateScreen::Open(IOBGraphicUniverse* universe, IOBInputManager* inputManager) {
    if (!universe || !inputManager) return E_INVALIDARG;
    LoadLanguage();

    CFifoScheduler* scheduler = new CFifoScheduler;
    scheduler->AddRef();
    // Queued while the worker does not exist yet: the course waits in the queue until Start at the
    // end of Open.
    scheduler->AddTask(static_cast<IOBTask*>(this));
    Register(Domain_Scheduler, static_cast<IOBFifoScheduler*>(scheduler));
    if (m_scheduler) m_scheduler->Release();
    // Takes over the reference added above, so there is no second AddRef.
    m_scheduler = scheduler;  // kept for Clock, which must not walk the registry

    universe->AddObject(static_cast<IOBGraphicObject*>(this));

    OBRegisterScreenTheme(static_cast<IOBXmbGuiManager*>(this));
    OnThemeOpened();

    OBTavletInitialize(static_cast<IOBXmbGuiManager*>(this));
    if (m_pDesktop) m_pDesktop->Release();
    m_pDesktop = nullptr;
    if (FAILED(Lookup(Domain_Desktop, IID_ITavletDesktop, reinterpret_cast<void**>(&m_pDesktop))))
        m_pDesktop = nullptr;

    CNorvikWallpaper* wallpaper = new CNorvikWallpaper(static_cast<IOBXmbGuiManager*>(this), 0.0f);
    // This reference covers the calls below and is given back after them; m_wallpaper gets its own
    // from QueryInterface.
    wallpaper->AddRef();
    if (m_wallpaper) m_wallpaper->Release();
    m_wallpaper = nullptr;
    wallpaper->QueryInterface(IID_IOBWallpaperControl, reinterpret_cast<void**>(&m_wallpaper));
    universe->AddObject(static_cast<IOBGraphicObject*>(wallpaper));
    Register(Domain_Wallpaper, static_cast<IOBGraphicObject*>(wallpaper));
    wallpaper->Release();

    if (!m_mgr) AttachInputManager(inputManager);

    // Both threads start last. The worker takes the queued course at once, and by then the theme,
    // the widgets and the wallpaper are set up.
    m_updateReader.Start();
    scheduler->Start();
    return S_OK;
}

// Called from outside the worker, the scheduler's Stop returns only when the running task has
// returned. A task that waits in a modal box would hold it up, so an override has to end the box
// first.
bool COBUpdateScreen::EndTasks() {
    m_updateReader.Stop();
    if (m_scheduler) m_scheduler->Stop();
    return true;
}

HRESULT COBUpdateScreen::Close() {
    EndTasks();
    Unregister(Domain_Scheduler);
    if (m_scheduler) m_scheduler->Release();
    m_scheduler = nullptr;

    if (m_pDesktop) m_pDesktop->Release();
    m_pDesktop = nullptr;

    ITavlet* window;
    ITavlet* label;
    ITavletScroll* scroll;
    {
        // The members are emptied under the lock and the widgets destroyed outside it. Clock finds
        // no bar from here on and does nothing, and a call back into the screen during Destroy
        // does not meet a held lock.
        std::lock_guard<std::mutex> lock(m_widgetLock);
        window = m_tavletManager;
        label = m_labelUpdate;
        scroll = m_scroll;
        m_tavletManager = nullptr;
        m_labelUpdate = nullptr;
        m_scroll = nullptr;
    }
    for (ITavlet* tavlet : {window, static_cast<ITavlet*>(scroll), label}) {
        if (!tavlet) continue;
        tavlet->Destroy();
        tavlet->Release();
    }

    CBaseMenuManager::Close();

    CComPtr<IOBWallpaperControl> wallpaper;
    // Has to come before the wallpaper is unregistered, since the lookup goes through the
    // registry. The current picture and style are written to the settings, a null path as an empty
    // string.
    if (SUCCEEDED(Lookup(Domain_Wallpaper, IID_IOBWallpaperControl, reinterpret_cast<void**>(&wallpaper))) &&
        wallpaper) {
        const char* path = nullptr;
        IOBWallpaperControl::EWPStyle style = IOBWallpaperControl::EWPStyle_Stretch;
        CComPtr<IOBAppSettingsEx> settings;
        if (SUCCEEDED(wallpaper->GetWallpaper(&path, &style)) &&
            SUCCEEDED(Lookup(Domain_GlobalService, IID_IOBAppSettingsEx, reinterpret_cast<void**>(&settings))) &&
            settings) {
            settings->SetDWORD("WallpaperStyle", (DWORD)style);
            settings->SetString("Wallpaper", path ? path : "");
        }
    }
    Unregister(Domain_Wallpaper);

    CComPtr<ITavletTheme> theme;
    if (SUCCEEDED(Lookup(Domain_Theme, IID_ITavletTheme, reinterpret_cast<void**>(&theme))) && theme) theme->Close();
    // Drops the local reference before Unregister, so that this function does not keep the theme
    // alive beyond it.
    theme = nullptr;
    Unregister(Domain_Theme);
    return OBTavletUninitialize();
}

// ---- Screen ----------------------------------------------------------------

HRESULT COBUpdateScreen::Fade(BOOL fadeOut, BOOL wallpaper) {
    const bool out = fadeOut != FALSE;
    // Both sides are normalised to bool, so any nonzero fadeOut counts as the same request and a
    // repeated call changes nothing.
    if (out == m_bFadeOut) return S_OK;
    m_bFadeOut = out;
    CComPtr<ITavlet> window = ProcessingWindow();
    if (window) {
        // Fading out hides the window in any case; fading in brings it back only while the screen
        // is active.
        if (out) {
            window->Show(EShowTavlet_Hide);
        } else if (m_bActive) {
            window->Show(EShowTavlet_Show);
            window->SetFocus();
        }
    }
    // Only a fade-out that includes the wallpaper goes to 0. A fade-out without it, like a
    // fade-in, sets 255.
    if (m_wallpaper) m_wallpaper->SetAlpha(out && wallpaper ? 0 : 255, TRUE);
    return S_OK;
}

HRESULT COBUpdateScreen::Activate(BOOL active) {
    CBaseMenuManager::Activate(active);
    // Kept even when there is no window yet, because a later Fade decides by it whether to show
    // one.
    m_bActive = active != FALSE;
    CComPtr<ITavlet> window = ProcessingWindow();
    if (!window) return S_OK;
    if (m_bActive) {
        window->Show(EShowTavlet_Show);
        window->SetFocus();
    } else {
        window->Show(EShowTavlet_Hide);
    }
    return S_OK;
}

HRESULT COBUpdateScreen::PushWallpaper(OBSurface* surface) {
    if (m_wallpaper) m_wallpaper->PushWallpaper(surface);
    return S_OK;
}

HRESULT COBUpdateScreen::PopWallpaper() {
    if (m_wallpaper) m_wallpaper->PopWallpaper();
    return S_OK;
}

HRESULT COBUpdateScreen::PreProcess(const char* record) {
    if (!record) return S_FALSE;
    // The first byte of a record is its input code.
    const uint8_t code = (uint8_t)record[0];
    if (code == EInputCode_MainMenu) {
        // The screen never pops the input stack.
        NotifyInputFilters(record);
        return S_OK;
    }
    // Mouse input goes to the filters, then to the desktop, and the first S_OK ends it. What
    // neither takes falls through to the base class, as other codes do directly.
    if (code >= EInputCode_MouseMove && code <= EInputCode_DoubleClick) {
        if (NotifyInputFilters(record) == S_OK) return S_OK;
        if (m_pDesktop && m_pDesktop->MouseFilter(record) == S_OK) return S_OK;
    }
    return CBaseMenuManager::PreProcess(record);
}

// Create and Custom + 2 are the messages acted on. The other listed ones are accepted silently,
// and only an unlisted one is printed; the answer is S_OK in each case.
HRESULT COBUpdateScreen::OnTavletMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR) {
    switch ((unsigned)msg) {
    case ETavletMessage_Create:
        if (param1) OnCreate(reinterpret_cast<ITavlet*>(param1));
        break;
    case ETavletMessage_Activate:
    case ETavletMessage_Command:
    case ETavletMessage_Input:
    case ETavletMessage_Clock:
    case ETavletMessage_Destroy:
    case ETavletMessage_Draw:
        break;
    case ETavletMessage_Custom + 2:
        LeaveInputManager();
        break;
    default:
        printf("MAIN: Unknown message 0x%08X received\n", (unsigned)msg);
        fflush(stdout);
        break;
    }
    return S_OK;
}

// Takes over one reference to each widget from the caller: nothing is added here, while Close and
// the destructor release them. The old widgets are released first, so passing the same pointer
// again needs a fresh reference.
void COBUpdateScreen::KeepWidgets(ITavlet* window, ITavlet* label, ITavletScroll* scroll) {
    std::lock_guard<std::mutex> lock(m_widgetLock);
    if (m_tavletManager) m_tavletManager->Release();
    if (m_labelUpdate) m_labelUpdate->Release();
    if (m_scroll) m_scroll->Release();
    m_tavletManager = window;
    m_labelUpdate = label;
    m_scroll = scroll;
}

CComPtr<ITavlet> COBUpdateScreen::ProcessingWindow() {
    std::lock_guard<std::mutex> lock(m_widgetLock);
    // The reference is added while the lock is held, so the window stays valid for the caller even
    // if Close empties the member right afterwards.
    return CComPtr<ITavlet>(m_tavletManager);
}

HRESULT COBUpdateScreen::GetProgress(int* position, std::string* label) {
    std::lock_guard<std::mutex> lock(m_widgetLock);
    if (!m_scroll || !position || !label) return E_FAIL;
    m_scroll->GetScrollPos(position);
    const char* text = nullptr;
    if (m_labelUpdate) m_labelUpdate->GetName(&text);
    *label = text ? text : "";
    return S_OK;
}

const char* COBUpdateScreen::Text(const char* key) {
    const char* text = nullptr;
    LoadString(key, &text);
    // A key without a text is shown as it stands, so the result is null only for a null key.
    return text ? text : key;
}

// ---- Progress --------------------------------------------------------------

HRESULT COBUpdateScreen::Clock() {
    // The count is -1 until OnCreate sets it to 0; before that there is nothing to show progress
    // in.
    if (m_nInstallCount < 0) return S_FALSE;
    const EOBUpdateStatus status = m_updateStatus;
    if (status == EOBUpdateStatus_Done || status == EOBUpdateStatus_Failed) return S_FALSE;
    std::string line;
    const bool haveLine = m_updateReader.TakeLine(&line);
    std::lock_guard<std::mutex> lock(m_widgetLock);
    if (!m_scroll) return S_FALSE;
    if (haveLine) ReadUpdateProgress(line);
    // With an interval of 15 the first request comes on the 15th clock after OnCreate, the next on
    // the 30th. The line was taken above, so it does not block a request made in the same clock.
    if (++m_nInstallCount % kOBUpdateInterval == 0 && FollowsProgressScript()) m_updateReader.Request();
    return S_FALSE;
}

// Runs with m_widgetLock held by Clock, so it uses the widget members directly; ProcessingWindow
// would lock the same mutex again. The status is stored before the task is queued, because Work
// picks its branch by it.
void COBUpdateScreen::ReadUpdateProgress(const std::string& line) {
    const SOBProgressLine read = OBReadProgressLine(line.c_str(), m_progressRules);
    if (read.kind == SOBProgressLine::Nothing) return;
    m_updateStatus = OBShowProgressLine(read, m_scroll, m_labelUpdate, m_updateStatus);
    if (read.kind != SOBProgressLine::Percentage) QueueWork();
}

void COBUpdateScreen::QueueWork() {
    if (m_scheduler) m_scheduler->AddTask(static_cast<IOBTask*>(this));
}

// ---- Task ------------------------------------------------------------------

HRESULT COBUpdateScreen::Work() {
    if (m_bMessageBoxMode) {
        RunMessageBoxMode();
        return S_OK;
    }
    switch (m_updateStatus.load()) {
    case EOBUpdateStatus_Done: {
        // A finished update hides the progress window before its box appears; a failed one leaves
        // the window standing behind the box.
        CComPtr<ITavlet> window = ProcessingWindow();
        if (window) window->Show(EShowTavlet_Hide);
        if (m_bDoneMessage) ShowBox("Done_Message_Title", "Done_Message_Content", ETMBStyle_Ok);
        LeaveInputManager();
        break;
    }
    case EOBUpdateStatus_Failed:
        if (m_bFailedMessage) ShowBox("Failed_Message_Title", "Failed_Message_Content", ETMBStyle_Ok);
        LeaveInputManager();
        break;
    default:
        RunCourse();
        break;
    }
    return S_OK;
}

void COBUpdateScreen::RunCourse() {
    BeforeConfirmation();
    LoadConfiguration();
    if (m_bConfirmMessage) {
        const ETavletMessageBoxResult result =
            ShowBox("Confirm_Message_Title", "Confirm_Message_Content", ETMBStyle_OkCancel);
        // A box ended by shut-down also returns a result. It must neither start the update nor
        // count as a refusal, so the course just stops here.
        if (Stopping()) return;
        if (result != ETMBResult_Ok) {
            LeaveInputManager();
            return;
        }
    }
    Populate();
    AfterStartAction();
}

void COBUpdateScreen::RunMessageBoxMode() {
    std::string title, message, styleName = "ok";
    CComPtr<IOBAppSettingsEx> settings;
    if (FAILED(Lookup(Domain_GlobalService, IID_IOBAppSettingsEx, reinterpret_cast<void**>(&settings))))
        settings = nullptr;
    if (settings) {
        title = settings->GetString("__MbTitle", "");
        message = settings->GetString("__MbMessage", "");
        styleName = settings->GetString("__MbStyle", "ok");
    }
    // Without settings the box has no title or text and an OK button, and its result is not kept.
    DWORD style = ETMBStyle_Ok;
    if (!MessageBoxStyle(styleName.c_str(), &style)) {
        fprintf(stderr, "unknown message box style \"%s\"; an OK box is shown\n", styleName.c_str());
        // Set again because MessageBoxStyle was handed the variable and may have changed it before
        // it refused the name.
        style = ETMBStyle_Ok;
    }
    const ETavletMessageBoxResult result = ShowBox(title.c_str(), message.c_str(), style);
    // Stored before the screen leaves the input manager, so the answer is already there when the
    // screen ends.
    if (settings) settings->SetDWORD("_MbResult", (DWORD)result);
    LeaveInputManager();
}
