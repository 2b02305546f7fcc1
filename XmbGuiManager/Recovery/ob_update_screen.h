// What the recovery screen of the shell and the installer screen of the
// Windows programs have in common: the one menu manager of the program that
// opens the scheduler, theme, widget framework and wallpaper, runs its course
// as the scheduler's task (settings files, confirmation, the start action),
// follows the progress script in the processing window every 15 render
// clocks and ends with a Done or Failed box, or in message-box mode shows one
// box and keeps its answer.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "OBFifoScheduler.h"
#include "Tavlet.h"
#include "TavletCore.h"
#include "TavletDesktop.h"
#include "MenuManager/ob_base_menu_manager.h"
#include "Recovery/ob_update_progress.h"

class COBUpdateScreen : public CBaseMenuManager, public ITavletCallback, public IOBTask {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return CBaseMenuManager::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return CBaseMenuManager::Release(); }

    // IOBXmbGuiManager
    HRESULT Open(IOBGraphicUniverse* universe, IOBInputManager* inputManager) override;
    HRESULT Fade(BOOL fadeOut, BOOL wallpaper) override;
    HRESULT Activate(BOOL active) override;
    HRESULT Close() override;
    HRESULT PushWallpaper(OBSurface* surface) override;
    HRESULT PopWallpaper() override;

    // Console consumer: the screen takes no input of its own.
    HRESULT Process(const char*) override { return S_OK; }
    // IOBInputFilter
    HRESULT PreProcess(const char* record) override;
    // IOBGraphicObject
    HRESULT Clock() override;
    HRESULT Draw(OBSurface*, const OBRect*) override { return S_OK; }

    HRESULT SetItemDestination() override { return S_OK; }

    // IOBTask
    HRESULT Work() override;
    // ITavletCallback
    HRESULT OnTavletMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) override;

    // Before Open: show one box from the settings __MbTitle, __MbMessage and
    // __MbStyle instead of the course and keep the chosen button in
    // _MbResult.
    void SetMessageBoxMode(BOOL on) { m_bMessageBoxMode = on != FALSE; }

    EOBUpdateStatus GetUpdateStatus() const { return m_updateStatus.load(); }
    // What the processing window shows: the bar's position and the label's
    // text. E_FAIL while there is no bar.
    HRESULT GetProgress(int* position, std::string* label);

protected:
    // The progress script's command line and how its lines read.
    COBUpdateScreen(const char* progressScript, SOBProgressLine::ERules rules);
    virtual ~COBUpdateScreen();

    // The processing window's Create message: lays it out, keeps the window,
    // the bar and the label, and sets m_nInstallCount to 0.
    virtual HRESULT OnCreate(ITavlet* window) = 0;
    // After the theme is registered in Open.
    virtual void OnThemeOpened() {}
    // First in Close: ends what may still run. False when the scheduler's
    // worker is held and cannot be stopped.
    virtual bool EndTasks();
    // Whether Clock reads the progress script.
    virtual bool FollowsProgressScript() { return true; }
    // The course's steps around the confirmation and the start action.
    virtual void BeforeConfirmation() {}
    virtual void AfterStartAction() {}
    // A modal box on the worker (texts are language ids) over the processing
    // window; the result, Cancel when none could be shown.
    virtual ETavletMessageBoxResult ShowBox(const char* title, const char* message, DWORD style) = 0;
    // The style a "--mb_style" name gives; false for an unknown name.
    virtual bool MessageBoxStyle(const char* name, DWORD* style) = 0;
    // True once shut-down began: a box that returned then was ended, not answered.
    virtual bool Stopping() { return false; }

    // The layout's widgets, kept under the widget lock against Clock.
    void KeepWidgets(ITavlet* window, ITavlet* label, ITavletScroll* scroll);
    // The processing window with one reference, or null.
    CComPtr<ITavlet> ProcessingWindow();
    const char* Text(const char* key);
    // Queues the screen's task again, which shows the last box.
    void QueueWork();

    ITavletDesktop* m_pDesktop = nullptr;
    ITavlet* m_tavletManager = nullptr;
    ITavlet* m_labelUpdate = nullptr;
    ITavletScroll* m_scroll = nullptr;
    std::atomic<int> m_nInstallCount{-1};
    std::atomic<EOBUpdateStatus> m_updateStatus{EOBUpdateStatus_None};
    BOOL m_bConfirmMessage = TRUE;
    BOOL m_bDoneMessage = TRUE;
    BOOL m_bFailedMessage = TRUE;
    IOBFifoScheduler* m_scheduler = nullptr;  // one reference from Open to Close
    std::mutex m_widgetLock;                  // the widgets against Clock on the render thread
    COBProgressReader m_updateReader;

private:
    void RunCourse();
    void RunMessageBoxMode();
    // Takes the progress line the reader handed over: shows it, and queues
    // the task when it finishes or fails.
    void ReadUpdateProgress(const std::string& line);

    const SOBProgressLine::ERules m_progressRules;
    bool m_bMessageBoxMode = false;
};
