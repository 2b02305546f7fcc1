// The recovery and update screen, the one screen of the shell: it checks the
// data, asks for confirmation, starts the recovery script, follows the update
// script's progress lines in a progress window and ends with a Done or Failed
// box. In message-box mode it shows one box instead and keeps its result.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "OBFifoScheduler.h"
#include "Tavlet.h"
#include "TavletDesktop.h"
#include "main_box.h"
#include "main_command.h"
#include "ob_base_menu_manager.h"

class CRecoveryMenuManager : public CBaseMenuManager, public ITavletCallback, public IOBTask {
public:
    enum UpdateStatus {
        UpdateStatus_None = 0,
        UpdateStatus_Processing = 1,
        UpdateStatus_Done = 2,
        UpdateStatus_Failed = 3,
    };

    // Interval of the update script, in render clocks.
    static constexpr int kUpdateInterval = 15;

    CRecoveryMenuManager() = default;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return CBaseMenuManager::AddRef(); }
    ULONG Release() override { return CBaseMenuManager::Release(); }

    // IOBXmbGuiManager
    HRESULT Open(IOBGraphicUniverse* universe, IOBInputManager* inputManager) override;
    HRESULT Fade(BOOL fadeOut, BOOL wallpaper) override;
    HRESULT Activate(BOOL active) override;
    HRESULT Close() override;
    HRESULT PushWallpaper(IDirectFBSurface* surface) override;
    HRESULT PopWallpaper() override;

    // Console consumer: the screen takes no input of its own.
    HRESULT Process(const char* record) override;
    // IOBInputFilter
    HRESULT PreProcess(const char* record) override;
    // IOBGraphicObject
    HRESULT Clock() override;
    HRESULT Draw(IDirectFBSurface*, const DFBRectangle*) override { return S_OK; }

    HRESULT Populate() override;
    HRESULT SetItemDestination() override { return S_OK; }

    // IOBTask
    HRESULT Work() override;
    // ITavletCallback
    HRESULT OnTavletMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) override;

    // Before Open: show one box from the settings __MbTitle, __MbMessage and
    // __MbStyle and keep the chosen button in _MbResult.
    void SetMessageBoxMode(BOOL on) { m_bMessageBoxMode = on != FALSE; }
    // Ends what may still be waiting: the open box, the scripts and the
    // update reader, then stops the scheduler. Call before the input
    // provider closes; Close calls it too. S_FALSE when a box did not close
    // in time: its worker still runs and the scheduler is left as it is.
    HRESULT StopTasks();

    UpdateStatus GetUpdateStatus() const { return m_updateStatus.load(); }

protected:
    virtual ~CRecoveryMenuManager();

private:
    HRESULT OnCreate(ITavlet* window);
    // The task's runs: the recovery road, its last box, or the mode's box.
    void RunRecovery();
    void ShowFinalBox(const char* title, const char* message);
    void RunMessageBoxMode();
    // A modal box on the worker; the result, or Cancel when it was ended.
    ETavletMessageBoxResult ShowBox(const char* titleKey, const char* messageKey, DWORD style, ITavlet* parent);
    const char* Text(const char* key);
    // The progress window with one reference, or null.
    CComPtr<ITavlet> ProgressWindow();

    // The update script is run by the reader thread; Clock asks for a line
    // and applies the one handed back.
    void UpdateReaderThread();
    void RequestUpdateLine();
    void ApplyUpdateLine(const char* line);

    ITavletDesktop* m_pDesktop = nullptr;
    ITavlet* m_tavletManager = nullptr;
    ITavlet* m_labelUpdate = nullptr;
    ITavletScroll* m_scroll = nullptr;
    std::atomic<int> m_nInstallCount{-1};
    std::atomic<UpdateStatus> m_updateStatus{UpdateStatus_None};

    bool m_bMessageBoxMode = false;
    IOBFifoScheduler* m_scheduler = nullptr;  // one reference from Open to Close
    std::mutex m_widgetLock;                  // the widgets against Clock on the render thread

    COBCommandRunner m_scripts;  // check and recovery scripts (worker)
    std::mutex m_boxLock;
    COBModalBox* m_box = nullptr;  // the box the worker shows
    bool m_bStopping = false;

    COBCommandRunner m_updateScript;
    std::thread m_updateThread;
    std::mutex m_updateLock;
    std::condition_variable m_updateWake;
    bool m_bReadRequested = false;
    bool m_bLineReady = false;
    bool m_bUpdateStop = false;
    std::string m_updateLine;
};
