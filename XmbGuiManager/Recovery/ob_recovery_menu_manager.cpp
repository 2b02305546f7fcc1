/*
 * Runs the recovery screen: it opens a pop-up window, fills it with a text, a percentage label and
 * a progress bar, and runs scripts at two points of the update. Populate creates the window, and
 * OnCreate builds its contents and passes the parts that change later to KeepWidgets. Message
 * boxes block the thread that shows them, so ShowBox publishes the open box in m_box, where
 * StopTasks can end it from another thread. m_boxLock guards both that pointer and the stop flag.
 */
#include "Recovery/ob_recovery_menu_manager.h"

#include <chrono>
#include <cstdio>

#include <thread>

#include "TavletCore.h"
#include "dfb_util.h"
#include "Tavlet/tavlet.h"

namespace {

const char kCheckScript[] = "sh ./Scripts/CheckOrblDataReady.sh";
const char kRecoverScript[] = "sh ./Scripts/StartRecover.sh";

// How long shut-down keeps ending a box before it gives up waiting.
constexpr int kEndBoxTimeoutMs = 10000;

// The progress bar and its label in the progress window's client area.
constexpr int kBarX = 25, kBarY = 175, kBarW = 450, kBarH = 35;
constexpr int kLabelOffsetX = 405, kLabelH = 25;

// Design units to screen pixels.
int ScaleX(int v) { return (int)(v / (1024.0 / SCREEN_WIDTH)); }
// On a screen 1200 pixels high the divisor is 0.5, so 35 units become 70 pixels.
int ScaleY(int v) { return (int)(v / (600.0 / SCREEN_HEIGHT)); }

}  // namespace

CRecoveryMenuManager::CRecoveryMenuManager()
    : COBUpdateScreen("sh Scripts/RecoveryUpdate.sh", SOBProgressLine::Recovery) {}

// Stops the work while the members it uses still exist.
CRecoveryMenuManager::~CRecoveryMenuManager() { StopTasks(); }

HRESULT CRecoveryMenuManager::StopTasks() {
    {
        std::lock_guard<std::mutex> lock(m_boxLock);
        // Set under the same lock with which ShowBox tests the flag and publishes its box. So
        // either ShowBox sees the stop and opens nothing, or the loop below finds its box.
        m_bStopping = true;
    }
    m_scripts.Stop();
    // The worker may wait in a box: end it until the worker has let it go.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndBoxTimeoutMs);
    bool workerFree = true;
    // End is repeated every 100 ms because a box is published before its Run begins, and a single
    // call could come too early. The lock is dropped while sleeping so that ShowBox can clear
    // m_box.
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_boxLock);
            if (!m_box) break;
            m_box->End();
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            fprintf(stderr, "tamboro: a message box does not close\n");
            workerFree = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    m_updateReader.Stop();

    // A worker held by a box that does not close is not waited for.
    if (!workerFree) return S_FALSE;
    // S_FALSE tells the caller that the scheduler was not stopped because its worker may still be
    // in the box.
    if (m_scheduler) m_scheduler->Stop();
    return S_OK;
}

HRESULT CRecoveryMenuManager::Populate() {
    ITavlet* window = nullptr;
    OBCreateTavlet(static_cast<IOBXmbGuiManager*>(this), ETavletClass_PopUp, 0x23, Text("Processing_Message_Title"),
                   256, 100, 512, 300, 3.0f, nullptr, (DWORD)-1, static_cast<ITavletCallback*>(this), &window);
    if (!window) return E_FAIL;
    window->SetFocus();
    window->Release();
    return S_OK;
}

// The references to the window, label and scroll interface are still held when they go to
// KeepWidgets; the other widgets' references are released here. Label and scroll may be null if
// their creation failed.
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
    // Without a usable client size the width is taken as 450 + 2 * 25 = 500, which puts the bar at
    // 25.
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
        // The scroll interface carries its own reference, so the bar's can go right after.
        if (FAILED(bar->QueryInterface(IID_ITavletScroll, reinterpret_cast<void**>(&scroll)))) scroll = nullptr;
        bar->Release();
    }
    if (scroll) {
        scroll->SetScrollRange(0, 100);
        scroll->SetProgressImage(full, FALSE, FALSE);
    }
    if (full) full->Release(full);

    KeepWidgets(window, label, scroll);
    m_nInstallCount = 0;
    return S_OK;
}

void CRecoveryMenuManager::BeforeConfirmation() { m_scripts.Run(kCheckScript); }

void CRecoveryMenuManager::AfterStartAction() { m_scripts.Run(kRecoverScript); }

// Takes the lock because StopTasks sets the flag from another thread.
bool CRecoveryMenuManager::Stopping() {
    std::lock_guard<std::mutex> lock(m_boxLock);
    return m_bStopping;
}

// Blocks until the box closes. A stop in progress or a failed Run counts as Cancel. m_box holds
// one box, so calls must not overlap.
ETavletMessageBoxResult CRecoveryMenuManager::ShowBox(const char* titleKey, const char* messageKey, DWORD style) {
    const std::string title = Text(titleKey);
    const std::string message = Text(messageKey);
    COBModalBox* box = new COBModalBox(static_cast<IOBXmbGuiManager*>(this));
    {
        std::lock_guard<std::mutex> lock(m_boxLock);
        if (m_bStopping) {
            delete box;
            return ETMBResult_Cancel;
        }
        m_box = box;
    }
    ETavletMessageBoxResult result = ETMBResult_Cancel;
    // Runs without the lock; holding it would keep StopTasks from reaching the box to end it.
    if (FAILED(box->Run(title.c_str(), message.c_str(), style, ProcessingWindow(), &result))) result = ETMBResult_Cancel;
    std::lock_guard<std::mutex> lock(m_boxLock);
    // Cleared and deleted under the lock, so StopTasks cannot call End on a deleted box.
    m_box = nullptr;
    delete box;
    return result;
}
