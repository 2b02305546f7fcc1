/*
 * Runs one modal message box on a worker thread while the input thread goes on delivering records.
 * Open registers the screen, attaches it to the input manager and starts the thread. ShowBox then
 * reads the settings, blocks in the core's box call, stores the answer and leaves the input
 * manager. Close joins the thread first, because the box uses the widgets and theme that Close
 * takes down.
 */
#include "main_win_box.h"

#include <cstdio>
#include <string>

#include "OBGlobalService.h"
#include "OBInputCodes.h"
#include "TavletCore.h"
#include "main_win_startup.h"
#include "tavlet_theme.h"

namespace {

// The result kept when no box could be shown: the launcher's "did not start".
constexpr DWORD kNoBoxResult = (DWORD)-1;

}  // namespace

// Destroying a thread that is still joinable would end the process, so the join covers an end
// without Close. After Close both tests find nothing left to do.
CWinMessageBoxScreen::~CWinMessageBoxScreen() {
    if (m_boxThread.joinable()) m_boxThread.join();
    if (m_pDesktop) m_pDesktop->Release();
}

HRESULT CWinMessageBoxScreen::Open(IOBGraphicUniverse* universe, IOBInputManager* inputManager) {
    if (!universe || !inputManager) return E_INVALIDARG;
    LoadLanguage();
    universe->AddObject(static_cast<IOBGraphicObject*>(this));

    OBRegisterScreenTheme(static_cast<IOBXmbGuiManager*>(this));
    OBTavletInitialize(static_cast<IOBXmbGuiManager*>(this));
    if (FAILED(Lookup(Domain_Desktop, IID_ITavletDesktop, reinterpret_cast<void**>(&m_pDesktop))))
        m_pDesktop = nullptr;

    // The attach comes before the thread starts, since ShowBox may fail at once and leave the
    // input manager.
    if (!m_mgr) AttachInputManager(inputManager);
    // The box waits on its own thread while the input thread pumps the
    // records that answer it.
    if (!m_boxThread.joinable()) m_boxThread = std::thread(&CWinMessageBoxScreen::ShowBox, this);
    return S_OK;
}

void CWinMessageBoxScreen::ShowBox() {
    std::string title, message, styleName;
    CComPtr<IOBAppSettingsEx> settings;
    if (FAILED(Lookup(Domain_GlobalService, IID_IOBAppSettingsEx, reinterpret_cast<void**>(&settings))))
        settings = nullptr;
    if (settings) {
        auto text = [&](const char* key) {
            const char* value = settings->GetString(key, "");
            // The pointer starts at the setting's own text, which is what remains if LoadString
            // leaves it alone.
            const char* shown = value;
            LoadString(value, &shown);  // an id of the language table, or the text itself
            return std::string(shown ? shown : "");
        };
        title = text("__MbTitle");
        message = text("__MbMessage");
        const char* style = settings->GetString("__MbStyle", nullptr);
        if (style) styleName = style;
    }
    int style = styleName.empty() ? (int)ETMBStyle_Ok : OBMessageBoxStyleFromName(styleName.c_str());
#ifdef WELKARA
    // This build's boxes have no custom buttons: such a box could not be answered.
    if (style == (int)ETMBStyle_Custom) style = -1;
#endif
    // Names are compared by case, so "YesNo" arrives here as -1 while "yesno" gives 4. An absent
    // or empty style took the OK box above without this warning.
    if (style < 0) {
        fprintf(stderr, "unknown message box style \"%s\"; an OK box is shown\n", styleName.c_str());
        style = ETMBStyle_Ok;
    }

    DWORD answer = kNoBoxResult;
    CComPtr<ITavletCore> core;
    if (SUCCEEDED(Lookup(Domain_TavletCore, IID_ITavletCore, reinterpret_cast<void**>(&core))) && core) {
        // The starting Cancel counts as an answer only if the call succeeds; otherwise answer
        // keeps kNoBoxResult.
        ETavletMessageBoxResult result = ETMBResult_Cancel;
        if (SUCCEEDED(core->OBMessageBoxTavlet(static_cast<IOBXmbGuiManager*>(this), title.c_str(), message.c_str(),
                                               (ETavletMessageBoxStyle)style, nullptr, &result)))
            answer = (DWORD)result;
    }
    if (answer == kNoBoxResult) fprintf(stderr, "the message box cannot be shown\n");
    // The answer is stored before the screen leaves, because leaving lets the program end.
    if (settings) settings->SetDWORD("_MbResult", answer);
    LeaveInputManager();
}

HRESULT CWinMessageBoxScreen::PreProcess(const char* record) {
    if (record && OBIsMouseRecord(record)) {
        if (NotifyInputFilters(record) == S_OK) return S_OK;
        if (m_pDesktop && m_pDesktop->MouseFilter(record) == S_OK) return S_OK;
    }
    return CBaseMenuManager::PreProcess(record);
}

HRESULT CWinMessageBoxScreen::Close() {
    if (m_boxThread.joinable()) m_boxThread.join();
    if (m_pDesktop) m_pDesktop->Release();
    m_pDesktop = nullptr;
    CBaseMenuManager::Close();
    CComPtr<ITavletTheme> theme;
    if (SUCCEEDED(Lookup(Domain_Theme, IID_ITavletTheme, reinterpret_cast<void**>(&theme))) && theme) theme->Close();
    // This reference is dropped before the theme's registration goes, so it does not prolong the
    // theme's life.
    theme = nullptr;
    Unregister(Domain_Theme);
    return OBTavletUninitialize();
}
