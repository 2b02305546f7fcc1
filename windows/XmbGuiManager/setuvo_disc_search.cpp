// The start action: the installation disc's setup (the earlier build's setup
// script), then the processing window and, with an update list, its task.
#include <io.h>

#include <cstring>
#include <string>

#include "OBWindows.h"
#include "setuvo_menu_manager.h"
#include "util_win.h"

#ifndef WELKARA
namespace {

const char kCancelScript[] = "Scripts\\TaskCancel.cmd";
const char kSetupArguments[] = " /unattend:X:\\unattend.xml";

// Whether the folder lists and yields a first entry.
bool Readable(const std::string& folder) {
    _finddata_t entry;
    const intptr_t listing = _findfirst((folder + "/*").c_str(), &entry);
    if (listing == -1) return false;
    _findclose(listing);
    return true;
}

// A disc holds an installation image and names no Vista installation in its
// "sources" folder. The names are compared case by case, anywhere in a name.
bool IsInstallationDisc(const std::string& root) {
    _finddata_t entry;
    const intptr_t listing = _findfirst((root + "sources/*").c_str(), &entry);
    if (listing == -1) return false;
    bool image = false, refused = false;
    do {
        if (std::strstr(entry.name, "install_Windows Vista")) {
            refused = true;
            break;
        }
        if (std::strstr(entry.name, "install.wim")) image = true;
    } while (_findnext(listing, &entry) == 0);
    _findclose(listing);
    return image && !refused;
}

}  // namespace

// Passes over the drives until a disc is accepted and its setup has run, or
// the user cancels. False when the program is to end.
bool CSetuvoMenuManager::FindDiscAndRunSetup() {
    for (;;) {
        bool readable = false;
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            const std::string root = std::string(1, letter) + ":\\";
            if (GetDriveTypeA(root.c_str()) != DRIVE_CDROM) continue;
            if (Readable(root)) readable = true;
            if (!IsInstallationDisc(root)) continue;
            // The disc's own setup, as a file of its root: nothing is searched for.
            const std::string setup = root + "setup.exe";
            RunProgram(setup.c_str(), (setup + kSetupArguments).c_str());
            RunCommand(kCancelScript);
            return true;
        }
        const char* text = Text(readable ? "Find_Not_Win7_Disc" : "Not_Find_Disc");
        if (ShowBox("", text, ETMBStyle_OkCancel) == ETMBResult_Cancel) {
            RunCommand(kCancelScript);
            LeaveInputManager();
            return false;
        }
    }
}
#else
void CSetuvoMenuManager::RunHidden(const char* commandLine) {
    std::string line = commandLine;
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION started;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) return;
    WaitForSingleObject(started.hProcess, INFINITE);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
}

// The earlier build's setup script, hidden and waited for.
bool CSetuvoMenuManager::FindDiscAndRunSetup() {
    RunHidden("Scripts\\setup.cmd");
    return true;
}
#endif

HRESULT CSetuvoMenuManager::Populate() {
#ifndef WELKARA
    if (!FindDiscAndRunSetup()) return S_OK;
#endif
    ITavlet* window = nullptr;
    OBCreateTavlet(static_cast<IOBXmbGuiManager*>(this), ETavletClass_PopUp, 0x23, Text("Processing_Message_Title"),
                   256, 100, 512, 300, 3.0f, nullptr, (DWORD)-1, static_cast<ITavletCallback*>(this), &window);
    if (window) {
        window->SetFocus();
        window->Release();
    }
#ifdef WELKARA
    FindDiscAndRunSetup();
#endif
    if (!m_bUpdateByXml || !m_scheduler) return S_OK;
    if (m_pUpdateList) m_pUpdateList->Release();
    m_pUpdateList = new CUpdateList(this);
    m_pUpdateList->AddRef();
    m_scheduler->AddTask(m_pUpdateList);
    return S_OK;
}
