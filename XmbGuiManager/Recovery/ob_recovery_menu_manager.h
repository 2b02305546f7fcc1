// The recovery and update screen, the one screen of the shell: it checks the
// data, asks for confirmation, starts the recovery script, follows the update
// script's progress lines in a progress window and ends with a Done or Failed
// box. In message-box mode it shows one box instead and keeps its result.
#pragma once

#include <mutex>

#include "main_box.h"
#include "main_command.h"
#include "Recovery/ob_update_screen.h"

class CRecoveryMenuManager : public COBUpdateScreen {
public:
    using UpdateStatus = EOBUpdateStatus;

    CRecoveryMenuManager();

    HRESULT Populate() override;

    // Ends what may still be waiting: the open box, the scripts and the
    // update reader, then stops the scheduler. Call before the input
    // provider closes; Close calls it too. S_FALSE when a box did not close
    // in time: its worker still runs and the scheduler is left as it is.
    HRESULT StopTasks();

protected:
    virtual ~CRecoveryMenuManager();

    HRESULT OnCreate(ITavlet* window) override;
    bool EndTasks() override { return StopTasks() == S_OK; }
    // The data check before the confirmation, the recovery script after the
    // progress window opened.
    void BeforeConfirmation() override;
    void AfterStartAction() override;
    ETavletMessageBoxResult ShowBox(const char* title, const char* message, DWORD style) override;
    bool MessageBoxStyle(const char* name, DWORD* style) override { return OBMessageBoxStyleFromName(name, style); }
    bool Stopping() override;

private:
    COBCommandRunner m_scripts;  // check and recovery scripts (worker)
    std::mutex m_boxLock;
    COBModalBox* m_box = nullptr;  // the box the worker shows
    bool m_bStopping = false;
};
