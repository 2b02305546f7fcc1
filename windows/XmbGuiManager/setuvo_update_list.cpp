// The update list's task.
#include "OBGlobalService.h"
#include "setuvo_menu_manager.h"
#include "util_win.h"

// A failed lookup, a failed read and a missing root share one path: Failed goes through
// ReportListProgress, which also queues the screen's next work.
HRESULT CSetuvoMenuManager::CUpdateList::Work() {
    CComPtr<IXmlParser> parser;
    CComPtr<IXmlElement> root;
    if (FAILED(m_pManager->Lookup(Domain_GlobalService, IID_IXmlParser, reinterpret_cast<void**>(&parser))) ||
        !parser || FAILED(parser->Read(m_pManager->m_strUpdateByXml.c_str(), &root)) || !root) {
        // A list that cannot be read installed nothing.
        SOBProgressLine failed;
        failed.kind = SOBProgressLine::Failed;
        m_pManager->ReportListProgress(failed);
        return E_FAIL;
    }
    // The walk gets two callbacks, one to run a command and one to show progress on the manager's
    // widgets.
    return OBWalkUpdateList(
        root,
        [](const char* command) {
#ifdef WELKARA
            RunHidden(command);
#else
            RunCommand(command);
#endif
        },
        [this](const SOBProgressLine& read) { m_pManager->ReportListProgress(read); });
}
