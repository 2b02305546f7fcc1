/*
 * Runs the recovery screen on three threads that share state under three locks. The scheduler's
 * worker calls Work, which shows the boxes and starts the recovery; a reader thread runs the
 * update script; the render thread's Clock takes over each line read and moves the progress bar. A
 * line that says done or failed makes Clock queue the screen as a task again, and Work then shows
 * the last box and leaves the input manager. StopTasks has to end boxes, scripts and threads
 * before Close takes the widgets apart.
 */
#include "ob_recovery_menu_manager.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OBGlobalService.h"
#include "OBInputCodes.h"
#include "TavletCore.h"
#include "TavletTheme.h"
#include "dfb_util.h"
#include "ob_fifo_scheduler.h"
#include "ob_progress_line.h"
#include "ob_wallpaper.h"
#include "tavlet.h"
#include "tavlet_theme.h"

namespace {

const char kCheckScript[] = "sh ./Scripts/CheckOrblDataReady.sh";
const char kRecoverScript[] = "sh ./Scripts/StartRecover.sh";
const char kUpdateScript[] = "sh Scripts/RecoveryUpdate.sh";

// How long shut-down keeps ending a box before it gives up waiting.
constexpr int kEndBoxTimeoutMs = 10000;

// The progress bar and its label in the progress window's client area.
constexpr int kBarX = 25, kBarY = 175, kBarW = 450, kBarH = 35;
// The label spans 405 to 505 units from the bar's left edge and the bar ends at 450, so the label
// straddles that end. Its top is 175 - 25 = 150, which sets its bottom on the bar's top edge.
constexpr int kLabelOffsetX = 405, kLabelH = 25;

// Design units to screen pixels.
int ScaleX(int v) { return (int)(v / (1024.0 / SCREEN_WIDTH)); }
// The cast drops the fraction: on a screen 768 pixels high, 35 units come to 44.8 and give 44.
int ScaleY(int v) { return (int)(v / (600.0 / SCREEN_HEIGHT)); }

}  // namespace

// StopTasks comes first because the reader thread uses these members, and destroying a std::thread
// that is still joinable ends the process.
CRecoveryMenuManager::~CRecoveryMenuManager() {
    StopTasks();
    if (m_scheduler) m_scheduler->Release();
    if (m_pDesktop) m_pDesktop->Release();
    if (m_tavletManager) m_tavletManager->Release();
    if (m_labelUpdate) m_labelUpdate->Release();
    if (m_scroll) m_scroll->Release();
}

HRESULT CRecoveryMenuManager::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IOBTask) return OBAnswerInterface<IOBTask>(this, out);
    if (iid == IID_ITavletCallback) return OBAnswerInterface<ITavletCallback>(this, out);
    return CBaseMenuManager::QueryInterface(iid, out);
}

// ---- Life cycle ------------------------------------------------------------

HRESULT CRecoveryMenuManager::Open(IOBGraphicUniverse* universe, IOBInputManager* inputManager) {
    if (!universe || !inputManager) return E_INVALIDARG;
    LoadLanguage();

    CFifoScheduler* scheduler = new CFifoScheduler;
    scheduler->AddRef();
    // The screen queues itself as the first task, but the worker is started only at the end of
    // Open, when theme, desktop and wallpaper are in place. The reference taken above passes to
    // m_scheduler.
    scheduler->AddTask(static_cast<IOBTask*>(this));
    Register(Domain_Scheduler, static_cast<IOBFifoScheduler*>(scheduler));
    if (m_scheduler) m_scheduler->Release();
    m_scheduler = scheduler;  // kept for Clock, which must not walk the registry

    // From here on Clock may be called. On a first Open m_nInstallCount is still -1, which makes
    // Clock return at once until OnCreate has built the widgets.
    universe->AddObject(static_cast<IOBGraphicObject*>(this));

    OBRegisterScreenTheme(static_cast<IOBXmbGuiManager*>(this));

    OBTavletInitialize(static_cast<IOBXmbGuiManager*>(this));
    if (m_pDesktop) m_pDesktop->Release();
    m_pDesktop = nullptr;
    if (FAILED(Lookup(Domain_Desktop, IID_ITavletDesktop, reinterpret_cast<void**>(&m_pDesktop))))
        m_pDesktop = nullptr;

    CNorvikWallpaper* wallpaper = new CNorvikWallpaper(static_cast<IOBXmbGuiManager*>(this), 0.0f);
    wallpaper->AddRef();
    if (m_wallpaper) m_wallpaper->Release();
    m_wallpaper = nullptr;
    wallpaper->QueryInterface(IID_IOBWallpaperControl, reinterpret_cast<void**>(&m_wallpaper));
    universe->AddObject(static_cast<IOBGraphicObject*>(wallpaper));
    Register(Domain_Wallpaper, static_cast<IOBGraphicObject*>(wallpaper));
    wallpaper->Release();

    if (!m_mgr) AttachInputManager(inputManager);

    {
        std::lock_guard<std::mutex> lock(m_updateLock);
        // An earlier StopTasks leaves this set, and a new reader would then return as soon as it
        // started.
        m_bUpdateStop = false;
    }
    if (!m_updateThread.joinable()) m_updateThread = std::thread(&CRecoveryMenuManager::UpdateReaderThread, this);
    scheduler->Start();
    return S_OK;
}

// Stops in an order that lets each wait end: the flag that bars new boxes, the scripts, the open
// box the worker may wait in, the reader, and the scheduler last. After a full stop a second call
// finds no box and no joinable thread, so Close and the destructor can both make it.
HRESULT CRecoveryMenuManager::StopTasks() {
    {
        std::lock_guard<std::mutex> lock(m_boxLock);
        m_bStopping = true;
    }
    m_scripts.Stop();
    // The worker may wait in a box: end it until the worker has let it go.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndBoxTimeoutMs);
    bool workerFree = true;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_boxLock);
            if (!m_box) break;
            // Called under the lock because ShowBox deletes the box under the same one. The box is
            // published before its Run begins, so an End may come early and is repeated every 100
            // ms.
            m_box->End();
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            fprintf(stderr, "tamboro: a message box does not close\n");
            workerFree = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    {
        std::lock_guard<std::mutex> lock(m_updateLock);
        m_bUpdateStop = true;
    }
    m_updateWake.notify_all();
    // The wake-up reaches only a reader waiting on the condition. One inside ReadFirstLine is held
    // by its script, so that is stopped before the join.
    m_updateScript.Stop();
    if (m_updateThread.joinable()) m_updateThread.join();

    // A worker held by a box that does not close is not waited for.
    if (!workerFree) return S_FALSE;
    if (m_scheduler) m_scheduler->Stop();
    return S_OK;
}

HRESULT CRecoveryMenuManager::Close() {
    StopTasks();
    Unregister(Domain_Scheduler);
    if (m_scheduler) m_scheduler->Release();
    m_scheduler = nullptr;

    if (m_pDesktop) m_pDesktop->Release();
    m_pDesktop = nullptr;

    ITavlet* window;
    ITavlet* label;
    ITavletScroll* scroll;
    {
        // The pointers are emptied under the lock, so a later Clock finds no m_scroll and leaves
        // the widgets alone. Destroy runs outside it: the mutex is not recursive, and a callback
        // that reached ProgressWindow would block for good.
        std::lock_guard<std::mutex> lock(m_widgetLock);
        window = m_tavletManager;
        label = m_labelUpdate;
        scroll = m_scroll;
        m_tavletManager = nullptr;
        m_labelUpdate = nullptr;
        m_scroll = nullptr;
    }
    for (ITavlet* tavlet : {window, label, static_cast<ITavlet*>(scroll)}) {
        if (!tavlet) continue;
        tavlet->Destroy();
        tavlet->Release();
    }

    CBaseMenuManager::Close();

    // Path and style are saved while the wallpaper is still registered, since Lookup has to find
    // it.
    CComPtr<IOBWallpaperControl> wallpaper;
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
    // Let go by hand: the CComPtr would otherwise hold the theme until after OBTavletUninitialize
    // has run.
    theme = nullptr;
    Unregister(Domain_Theme);
    return OBTavletUninitialize();
}

// ---- Screen ----------------------------------------------------------------

HRESULT CRecoveryMenuManager::Fade(BOOL fadeOut, BOOL wallpaper) {
    bool out = fadeOut != FALSE;
    if (out == m_bFadeOut) return S_OK;
    m_bFadeOut = out;
    // Fading in shows the window only while the screen is active, so Fade cannot bring back one
    // that Activate has hidden.
    CComPtr<ITavlet> window = ProgressWindow();
    if (window) {
        if (out) {
            window->Show(EShowTavlet_Hide);
        } else if (m_bActive) {
            window->Show(EShowTavlet_Show);
            window->SetFocus();
        }
    }
    if (m_wallpaper) m_wallpaper->SetAlpha(out && wallpaper ? 0 : 255, TRUE);
    return S_OK;
}

HRESULT CRecoveryMenuManager::Activate(BOOL active) {
    CBaseMenuManager::Activate(active);
    m_bActive = active != FALSE;
    CComPtr<ITavlet> window = ProgressWindow();
    if (!window) return S_OK;
    if (m_bActive) {
        window->Show(EShowTavlet_Show);
        window->SetFocus();
    } else {
        window->Show(EShowTavlet_Hide);
    }
    return S_OK;
}

HRESULT CRecoveryMenuManager::PushWallpaper(IDirectFBSurface* surface) {
    if (m_wallpaper) m_wallpaper->PushWallpaper(surface);
    return S_OK;
}

HRESULT CRecoveryMenuManager::PopWallpaper() {
    if (m_wallpaper) m_wallpaper->PopWallpaper();
    return S_OK;
}

HRESULT CRecoveryMenuManager::Process(const char*) { return S_OK; }

HRESULT CRecoveryMenuManager::PreProcess(const char* record) {
    if (!record) return S_FALSE;
    const uint8_t code = (uint8_t)record[0];
    if (code == EInputCode_MainMenu) {
        // The screen never pops the input stack.
        NotifyInputFilters(record);
        return S_OK;
    }
    // The range test relies on the mouse codes lying between these two. The input filters are
    // asked first, then the desktop; S_OK from either ends the record's way, and anything else
    // goes on to the base class.
    if (code >= EInputCode_MouseMove && code <= EInputCode_DoubleClick) {
        if (NotifyInputFilters(record) == S_OK) return S_OK;
        if (m_pDesktop && m_pDesktop->MouseFilter(record) == S_OK) return S_OK;
    }
    return CBaseMenuManager::PreProcess(record);
}

// Creates the progress window with this object as its callback, so the widgets inside are made by
// OnCreate. The reference received here is dropped again; the lasting one is taken there.
HRESULT CRecoveryMenuManager::Populate() {
    ITavlet* window = nullptr;
    OBCreateTavlet(static_cast<IOBXmbGuiManager*>(this), ETavletClass_PopUp, 0x23, Text("Processing_Message_Title"),
                   256, 100, 512, 300, 3.0f, nullptr, (DWORD)-1, static_cast<ITavletCallback*>(this), &window);
    if (!window) return E_FAIL;
    window->SetFocus();
    window->Release();
    return S_OK;
}

// Builds the contents in local variables and publishes them in one step at the end, so Clock never
// sees a half-made set. Without a bar Clock does nothing; without a label only the text is left
// out.
HRESULT CRecoveryMenuManager::OnCreate(ITavlet* window) {
    IOBXmbGuiManager* mgr = static_cast<IOBXmbGuiManager*>(this);
    window->AddRef();

    ITavlet* text = nullptr;
    OBCreateTavlet(mgr, ETavletClass_Static, 0x41, Text("Processing_Message_Content"), 50, 60, 400, 100, 4.0f, window,
                   0, nullptr, &text);
    if (text) text->Release();

    // The bar sits in the middle of the client area (25 units in from the
    // left in a 500-unit client area), and the label stands on the bar's
    // right end without reaching into it.
    DFBRectangle client = {0, 0, 0, 0};
    window->GetClientRect(&client);
    // A width of 0 falls back to 450 + 2 * 25 = 500 units and so to barX 25; a client of 520 units
    // would give 35.
    const int clientW = client.w > 0 ? CTavlet::UnscaleX(client.w) : kBarW + 2 * kBarX;
    const int barX = (clientW - kBarW) / 2;

    ITavlet* label = nullptr;
    OBCreateTavlet(mgr, ETavletClass_Static, 0x41, "", barX + kLabelOffsetX, kBarY - kLabelH, 100, kLabelH, 4.0f,
                   window, 0, nullptr, &label);

    IDirectFBSurface* full = nullptr;
    IDirectFB* dfb = nullptr;
    if (m_pUniverse && SUCCEEDED(m_pUniverse->GetDirectFB(&dfb)) && dfb) {
        if (!CreateImageSurface(dfb, "Tarnwick/ProgressBar_full.png", ScaleX(500), ScaleY(35), &full)) full = nullptr;
        dfb->Release(dfb);
    }

    ITavlet* empty = nullptr;
    OBCreateImageTavlet(mgr, "Tarnwick/ProgressBar_empty.png", barX, kBarY, kBarW, kBarH, window, &empty);
    if (empty) empty->Release();

    ITavlet* bar = nullptr;
    OBCreateTavlet(mgr, ETavletClass_Scroll, 0x14041, nullptr, barX, kBarY, kBarW, kBarH, 5.0f, window, 0, nullptr,
                   &bar);
    ITavletScroll* scroll = nullptr;
    if (bar) {
        if (FAILED(bar->QueryInterface(IID_ITavletScroll, reinterpret_cast<void**>(&scroll)))) scroll = nullptr;
        bar->Release();
    }
    if (scroll) {
        scroll->SetScrollRange(0, 100);
        scroll->SetProgressImage(full, FALSE, FALSE);
    }
    if (full) full->Release(full);

    {
        std::lock_guard<std::mutex> lock(m_widgetLock);
        if (m_tavletManager) m_tavletManager->Release();
        if (m_labelUpdate) m_labelUpdate->Release();
        if (m_scroll) m_scroll->Release();
        m_tavletManager = window;
        m_labelUpdate = label;
        m_scroll = scroll;
    }
    m_nInstallCount = 0;
    return S_OK;
}

HRESULT CRecoveryMenuManager::OnTavletMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR) {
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
        break;
    }
    return S_OK;
}

// The reference is taken under the lock, so the window stays valid for the caller even if Close
// releases the member meanwhile.
CComPtr<ITavlet> CRecoveryMenuManager::ProgressWindow() {
    std::lock_guard<std::mutex> lock(m_widgetLock);
    return CComPtr<ITavlet>(m_tavletManager);
}

// A key without a string comes back as itself, so plain text can be passed through ShowBox, as
// message-box mode does.
const char* CRecoveryMenuManager::Text(const char* key) {
    const char* text = nullptr;
    LoadString(key, &text);
    return text ? text : key;
}

// ---- Progress --------------------------------------------------------------

HRESULT CRecoveryMenuManager::Clock() {
    if (m_nInstallCount < 0) return S_FALSE;
    const UpdateStatus status = m_updateStatus;
    // Done and Failed are final: no further line is applied, so the closing task is queued only
    // once.
    if (status == UpdateStatus_Done || status == UpdateStatus_Failed) return S_FALSE;
    std::string line;
    bool haveLine = false;
    {
        // The line is taken under the update lock and applied under the widget lock. The two are
        // not held together, so the reader need not wait while the widgets change.
        std::lock_guard<std::mutex> lock(m_updateLock);
        if (m_bLineReady) {
            line.swap(m_updateLine);
            m_bLineReady = false;
            haveLine = true;
        }
    }
    std::lock_guard<std::mutex> lock(m_widgetLock);
    if (!m_scroll) return S_FALSE;
    if (haveLine) ApplyUpdateLine(line.c_str());
    if (++m_nInstallCount % kUpdateInterval == 0) RequestUpdateLine();
    return S_FALSE;
}

// Leaves a request for the reader, because running the script here would hold up the render
// thread. A refused request is not kept: a script asked for at clock 15 that runs for 40 clocks is
// asked for again at 60, as 30 and 45 are turned down.
void CRecoveryMenuManager::RequestUpdateLine() {
    {
        std::lock_guard<std::mutex> lock(m_updateLock);
        // A read still running (a slow script) is not stacked up.
        if (m_bReadRequested || m_bLineReady || m_bUpdateStop) return;
        m_bReadRequested = true;
    }
    m_updateWake.notify_all();
}

void CRecoveryMenuManager::UpdateReaderThread() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_updateLock);
            m_updateWake.wait(lock, [&] { return m_bReadRequested || m_bUpdateStop; });
            if (m_bUpdateStop) return;
        }
        char buffer[256];
        // Runs without the lock, so Clock can go on looking for a line however long the script
        // takes.
        int n = m_updateScript.ReadFirstLine(kUpdateScript, buffer, sizeof buffer);
        std::lock_guard<std::mutex> lock(m_updateLock);
        // Cleared even when nothing was read, or no later request would get through. A line that
        // arrives after the stop is dropped.
        m_bReadRequested = false;
        if (n > 0 && !m_bUpdateStop) {
            m_updateLine.assign(buffer, (size_t)n);
            m_bLineReady = true;
        }
    }
}

// Called by Clock with m_widgetLock held and m_scroll already tested. A line "42" moves the bar to
// 42, sets the label to "42%" and puts the status at Processing.
void CRecoveryMenuManager::ApplyUpdateLine(const char* line) {
    const SOBProgressLine read = OBReadProgressLine(line);
    switch (read.kind) {
    case SOBProgressLine::Nothing:
        return;
    case SOBProgressLine::Failed:
        m_updateStatus = UpdateStatus_Failed;
        break;
    case SOBProgressLine::Done:
    case SOBProgressLine::Percentage:
        m_scroll->SetScrollPos(read.percent, TRUE);
        if (m_labelUpdate) m_labelUpdate->SetName(read.label.c_str());
        m_updateStatus = read.kind == SOBProgressLine::Done ? UpdateStatus_Done : UpdateStatus_Processing;
        break;
    }
    // The status is set before the task is queued, because Work reads it to choose the box.
    if (read.kind != SOBProgressLine::Percentage && m_scheduler) m_scheduler->AddTask(static_cast<IOBTask*>(this));
}

// ---- Task ------------------------------------------------------------------

HRESULT CRecoveryMenuManager::Work() {
    if (m_bMessageBoxMode) {
        RunMessageBoxMode();
        return S_OK;
    }
    // The first run finds None and starts the recovery; the run queued by ApplyUpdateLine finds
    // Done or Failed.
    switch (m_updateStatus.load()) {
    case UpdateStatus_Done: {
        CComPtr<ITavlet> window = ProgressWindow();
        if (window) window->Show(EShowTavlet_Hide);
        ShowBox("Done_Message_Title", "Done_Message_Content", ETMBStyle_Ok, window);
        LeaveInputManager();
        break;
    }
    case UpdateStatus_Failed: {
        CComPtr<ITavlet> window = ProgressWindow();
        ShowBox("Failed_Message_Title", "Failed_Message_Content", ETMBStyle_Ok, window);
        LeaveInputManager();
        break;
    }
    default:
        RunRecovery();
        break;
    }
    return S_OK;
}

void CRecoveryMenuManager::RunRecovery() {
    m_scripts.Run(kCheckScript);
    LoadConfiguration();
    ETavletMessageBoxResult result =
        ShowBox("Confirm_Message_Title", "Confirm_Message_Content", ETMBStyle_OkCancel, nullptr);
    {
        std::lock_guard<std::mutex> lock(m_boxLock);
        // A stop makes ShowBox return Cancel as well; the flag tells it from the user's own
        // Cancel, which leaves the input manager.
        if (m_bStopping) return;
    }
    if (result != ETMBResult_Ok) {
        LeaveInputManager();
        return;
    }
    Populate();
    m_scripts.Run(kRecoverScript);
}

// Without settings a box is still asked for, with an empty title and message and the OK style, but
// its result is not kept.
void CRecoveryMenuManager::RunMessageBoxMode() {
    std::string title, message, styleName = "ok";
    CComPtr<IOBAppSettingsEx> settings;
    if (FAILED(Lookup(Domain_GlobalService, IID_IOBAppSettingsEx, reinterpret_cast<void**>(&settings))))
        settings = nullptr;
    if (settings) {
        title = settings->GetString("__MbTitle", "");
        message = settings->GetString("__MbMessage", "");
        styleName = settings->GetString("__MbStyle", "ok");
    }
    DWORD style = ETMBStyle_Ok;
    if (!OBMessageBoxStyleFromName(styleName.c_str(), &style))
        fprintf(stderr, "tamboro: unknown message box style \"%s\"; an OK box is shown\n", styleName.c_str());
    ETavletMessageBoxResult result = ShowBox(title.c_str(), message.c_str(), style, nullptr);
    if (settings) settings->SetDWORD("_MbResult", (DWORD)result);
    LeaveInputManager();
}

// Returns the chosen button, or Cancel for a failed Run or a stop. The box belongs to this
// function; m_box only lends it to StopTasks.
ETavletMessageBoxResult CRecoveryMenuManager::ShowBox(const char* titleKey, const char* messageKey, DWORD style,
                                                      ITavlet* parent) {
    const std::string title = Text(titleKey);
    const std::string message = Text(messageKey);
    COBModalBox* box = new COBModalBox(static_cast<IOBXmbGuiManager*>(this));
    {
        std::lock_guard<std::mutex> lock(m_boxLock);
        // Testing the flag and publishing the box under one lock leaves no gap: either StopTasks
        // finds the box, or the flag is seen here and the box never opens.
        if (m_bStopping) {
            delete box;
            return ETMBResult_Cancel;
        }
        m_box = box;
    }
    ETavletMessageBoxResult result = ETMBResult_Cancel;
    if (FAILED(box->Run(title.c_str(), message.c_str(), style, parent, &result))) result = ETMBResult_Cancel;
    // Clearing and deleting under the lock keeps StopTasks from calling End on a deleted box; the
    // null also tells it that the worker has let go.
    std::lock_guard<std::mutex> lock(m_boxLock);
    m_box = nullptr;
    delete box;
    return result;
}
