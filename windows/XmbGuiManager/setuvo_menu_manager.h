// The installer and update screen of the Windows programs. On the scheduler's
// worker it loads the settings files, asks for confirmation, finds the
// installation disc and runs its setup (the earlier build runs its setup
// script), opens the processing window and follows the update list or the
// progress script in it, and ends with a Done or Failed box. The layout
// file's "MainMenu" element chooses the boxes and the update list and holds
// the processing window's contents.
#pragma once

#include <string>

#include "Recovery/ob_update_screen.h"

#ifdef WELKARA
// The earlier build names its screen as the shell does.
#define CSetuvoMenuManager CRecoveryMenuManager
#endif

class CSetuvoMenuManager : public COBUpdateScreen {
public:
    class CUpdateList;

    CSetuvoMenuManager();

    // The screen's input filter, as the shell's recovery screen has it with
    // this program's input codes: the main-menu code is swallowed, mouse
    // records go to the GUI filters and the desktop, the rest to the base.
    using COBUpdateScreen::PreProcess;

    HRESULT SetWallpaper(OBSurface*, IOBXmbGuiManager::EWPStyle) override { return E_NOTIMPL; }
    // The disc search and the setup run, then the processing window.
    HRESULT Populate() override;
    virtual HRESULT SetItemPosition() { return S_OK; }

protected:
    virtual ~CSetuvoMenuManager();

    HRESULT OnCreate(ITavlet* window) override;
    // The "MainMenu" attributes: the boxes and the update list.
    void OnThemeOpened() override;
    bool EndTasks() override;
    bool FollowsProgressScript() override { return !m_bUpdateByXml; }
    ETavletMessageBoxResult ShowBox(const char* title, const char* message, DWORD style) override;
    bool MessageBoxStyle(const char* name, DWORD* style) override;

private:
    // The setup run of the start action; false when the program is to end.
    bool FindDiscAndRunSetup();
#ifdef WELKARA
    // Starts the command line with its window hidden and waits for it.
    static void RunHidden(const char* commandLine);
#endif
    // A list entry's progress value, shown as the list reader shows it.
    void ReportListProgress(const SOBProgressLine& read);

    BOOL m_bUpdateByXml = FALSE;
    std::string m_strUpdateByXml;
    CUpdateList* m_pUpdateList = nullptr;
};

// Runs the update list's commands on the scheduler's worker and shows each
// entry's progress value; the first that finishes or fails ends the list.
class CSetuvoMenuManager::CUpdateList : public IOBTask {
public:
    explicit CUpdateList(CSetuvoMenuManager* manager);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    HRESULT Work() override;

protected:
    virtual ~CUpdateList();

private:
    LONG m_nRef = 0;
    CSetuvoMenuManager* m_pManager;
};
