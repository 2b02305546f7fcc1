/*
 * Reads the layout's "MainMenu" element twice: first for the attributes that pick the boxes and
 * the update list, then, when the processing window is created, for that window's labels and
 * widgets. OnCreate hands the window, the percentage label and the scroll to KeepWidgets, and
 * ReportListProgress later updates label and scroll as the list task reports. The task holds a
 * reference on the manager and the manager one on the task, so EndTasks has to drop the task
 * before the manager can be destroyed.
 */
#include "setuvo_menu_manager.h"

#include <cstdio>
#include <cstring>

#include "OBWindows.h"
#include "TavletTheme.h"
#include "main_win_startup.h"

namespace {

// Reads "x,y,w,h" over the rectangle; fields that do not parse keep theirs.
void ReadRect(const char* text, int rect[4]) {
    // Scanning into a copy and storing just the n fields read keeps the rest: "40,50" over
    // {50,60,370,100} gives {40,50,370,100}. For an empty text sscanf returns -1 and the loop does
    // not run.
    int v[4] = {rect[0], rect[1], rect[2], rect[3]};
    const int n = std::sscanf(text, "%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3]);
    for (int i = 0; i < n && i < 4; ++i) rect[i] = v[i];
}

}  // namespace

CSetuvoMenuManager::CSetuvoMenuManager() : COBUpdateScreen("Scripts\\TaskUpdate.cmd", SOBProgressLine::Installer) {}

CSetuvoMenuManager::~CSetuvoMenuManager() {
    if (m_pUpdateList) m_pUpdateList->Release();
}

void CSetuvoMenuManager::OnThemeOpened() {
    CComPtr<ITavletTheme> theme;
    if (FAILED(Lookup(Domain_Theme, IID_ITavletTheme, reinterpret_cast<void**>(&theme))) || !theme) return;
    CComPtr<ITreeItem> mainMenu;
    if (FAILED(theme->GetCustomTheme("MainMenu", &mainMenu)) || !mainMenu) return;
    CComPtr<INamedValues> values;
    if (FAILED(mainMenu->QueryContentInterface(IID_INamedValues, reinterpret_cast<void**>(&values))) || !values)
        return;
    const char* text = nullptr;
    if (SUCCEEDED(values->GetString("UpdateByXml", &text)) && text) {
        // An empty UpdateByXml turns the list off, so FollowsProgressScript answers true; a
        // missing attribute leaves the flag as it was.
        m_bUpdateByXml = text[0] != 0;
        if (m_bUpdateByXml) m_strUpdateByXml = text;
    }
    BOOL* flags[] = {&m_bConfirmMessage, &m_bDoneMessage, &m_bFailedMessage};
    const char* names[] = {"ConfirmMessage", "DoneMessage", "FailedMessage"};
    // Just the exact text "1" turns a box on: "0" or "true" turns it off, and a missing attribute
    // keeps the value the flag already had.
    for (int i = 0; i < 3; ++i) {
        text = nullptr;
        if (SUCCEEDED(values->GetString(names[i], &text)) && text) *flags[i] = std::strcmp(text, "1") == 0;
    }
}

bool CSetuvoMenuManager::EndTasks() {
    if (m_pUpdateList) m_pUpdateList->Release();
    // Cleared after the release, so that neither a second call nor the destructor releases the
    // task again.
    m_pUpdateList = nullptr;
    return COBUpdateScreen::EndTasks();
}

HRESULT CSetuvoMenuManager::OnCreate(ITavlet* window) {
    IOBXmbGuiManager* gui = static_cast<IOBXmbGuiManager*>(this);
    // This reference goes to KeepWidgets with the window; label and scroll also go there
    // unreleased, while bar and text are released here.
    window->AddRef();
#ifdef WELKARA
    int processing[4] = {50, 60, 400, 100};
    int percent[4] = {430, 160, 60, 25};
#else
    int processing[4] = {50, 60, 370, 100};
    int percent[4] = {390, 160, 60, 25};
#endif

    // The "MainMenu" children: the two labels' places, and the window's widgets.
    CComPtr<ITavletTheme> theme;
    CComPtr<ITreeItem> mainMenu;
    CComPtr<ITavletCore> core;
    if (SUCCEEDED(Lookup(Domain_Theme, IID_ITavletTheme, reinterpret_cast<void**>(&theme))) && theme &&
        FAILED(theme->GetCustomTheme("MainMenu", &mainMenu)))
        mainMenu = nullptr;
    if (FAILED(Lookup(Domain_TavletCore, IID_ITavletCore, reinterpret_cast<void**>(&core)))) core = nullptr;
    for (UINT i = 0; mainMenu && i < mainMenu->GetChildCount(); ++i) {
        CComPtr<ITreeItem> child;
        if (FAILED(mainMenu->GetChildItem(i, &child)) || !child) continue;
        const char* name = nullptr;
        if (FAILED(child->GetName(&name))) name = nullptr;
        const bool processingLabel = name && std::strcmp(name, "ProcessingLabel") == 0;
        // The two labels only give their places here and are not built from their elements; they
        // are created below, once pos has been read over the defaults.
        if (processingLabel || (name && std::strcmp(name, "PercentLabel") == 0)) {
            CComPtr<INamedValues> values;
            const char* pos = nullptr;
            if (SUCCEEDED(child->QueryContentInterface(IID_INamedValues, reinterpret_cast<void**>(&values))) &&
                values && SUCCEEDED(values->GetString("pos", &pos)) && pos)
                ReadRect(pos, processingLabel ? processing : percent);
            continue;
        }
        CComPtr<IXmlElement> element;
        if (core && SUCCEEDED(child->QueryInterface(IID_IXmlElement, reinterpret_cast<void**>(&element))) && element)
            core->OBCreateTavlet(gui, element.p, nullptr, window, nullptr);
    }

    ITavlet* bar = nullptr;
    ITavletScroll* scroll = nullptr;
    // Looked up after the loop, since the bar can be one of the children created there; without a
    // scroll under id 10, scroll stays null.
    if (SUCCEEDED(window->GetChildById(10, &bar)) && bar) {
        if (FAILED(bar->QueryInterface(IID_ITavletScroll, reinterpret_cast<void**>(&scroll)))) scroll = nullptr;
        bar->Release();
    }

    ITavlet* text = nullptr;
    OBCreateTavlet(gui, ETavletClass_Static, 0x41, Text("Processing_Message_Content"), processing[0], processing[1],
                   processing[2], processing[3], 4.0f, window, 0, nullptr, &text);
    if (text) text->Release();
    ITavlet* label = nullptr;
    OBCreateTavlet(gui, ETavletClass_Static, 0x41, "", percent[0], percent[1], percent[2], percent[3], 4.0f, window, 0,
                   nullptr, &label);

    KeepWidgets(window, label, scroll);
    m_nInstallCount = 0;
    return S_OK;
}

void CSetuvoMenuManager::ReportListProgress(const SOBProgressLine& read) {
    CComPtr<ITavletScroll> bar;
    CComPtr<ITavlet> label;
    {
        // The pointers are copied with references under the lock, so the widgets stay alive while
        // they are updated below without holding it.
        std::lock_guard<std::mutex> lock(m_widgetLock);
        bar = m_scroll;
        label = m_labelUpdate;
    }
    SOBProgressLine shown = read;
    if (read.kind == SOBProgressLine::Percentage) {
        char text[16];
        std::snprintf(text, sizeof text, "%d%%", read.percent);
        shown.label = text;
    }
    m_updateStatus = OBShowProgressLine(shown, bar, label, m_updateStatus);
    // The finished state stays on screen for a second before QueueWork; percentages queue nothing.
    if (read.kind == SOBProgressLine::Done) Sleep(1000);
    if (read.kind != SOBProgressLine::Percentage) QueueWork();
}

bool CSetuvoMenuManager::MessageBoxStyle(const char* name, DWORD* style) {
    const int named = OBMessageBoxStyleFromName(name);
    if (named < 0) return false;
    *style = (DWORD)named;
    return true;
}

ETavletMessageBoxResult CSetuvoMenuManager::ShowBox(const char* title, const char* message, DWORD style) {
    CComPtr<ITavletCore> core;
    // Cancel stands for a box that could not be shown, so the disc search, which repeats until
    // Cancel, ends instead of looping without a box.
    ETavletMessageBoxResult result = ETMBResult_Cancel;
    if (FAILED(Lookup(Domain_TavletCore, IID_ITavletCore, reinterpret_cast<void**>(&core))) || !core) return result;
    const std::string titleText = Text(title);
    const std::string messageText = Text(message);
    if (FAILED(core->OBMessageBoxTavlet(static_cast<IOBXmbGuiManager*>(this), titleText.c_str(), messageText.c_str(),
                                        (ETavletMessageBoxStyle)style, ProcessingWindow(), &result)))
        result = ETMBResult_Cancel;
    return result;
}

// ---- Update list -----------------------------------------------------------

CSetuvoMenuManager::CUpdateList::CUpdateList(CSetuvoMenuManager* manager) : m_pManager(manager) {
    // Work calls back into the manager, so the task keeps it alive for its own lifetime.
    m_pManager->AddRef();
}

CSetuvoMenuManager::CUpdateList::~CUpdateList() { m_pManager->Release(); }

HRESULT STDMETHODCALLTYPE CSetuvoMenuManager::CUpdateList::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IOBTask || iid == IID_IUnknown) return OBAnswerInterface<IOBTask>(this, out);
    return E_NOINTERFACE;
}
