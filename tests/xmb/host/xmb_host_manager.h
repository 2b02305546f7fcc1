// The menu manager of the test host: categories made from a description
// file, a started FIFO scheduler under Domain_Scheduler, the theme, desktop
// and wallpaper, and two small widgets that log the messages they get: the
// one at the bottom of the screen that a tree item hands the focus to, and
// the viewer that receives the photo hand-off and shows the picture.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "XmbItems/OBXmbItem.h"
#include "Tavlet.h"
#include "TavletDesktop.h"
#include "MenuManager/ob_base_menu_manager.h"
#include "xmb_description.h"

class COBPhoto;
class COBXmbBaseMenuItem;
class CFifoScheduler;
class CXmbHostTracer;
class CXmbViewer;
class CXmbLogWidget;

// Registry domain of the placeholder applications the host starts.
OB_DEFINE_GUID(Domain_XmbHostApplication, 0x2C0B7E61, 0x5D3A, 0x4F1E, 0x9A, 0x47, 0x61, 0x0D, 0x3E, 0x58, 0x12, 0xC4);

class CXmbHostMenuManager : public CBaseMenuManager, public ITavletCallback {
public:
    static CXmbHostMenuManager* Create();  // one reference for the caller

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return CBaseMenuManager::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return CBaseMenuManager::Release(); }

    // The description file to read in Open; false with a message when it
    // cannot be read.
    bool LoadDescription(const std::string& path, std::string* error);
    // Log lines go to standard output as well when set.
    void SetEcho(bool echo) { m_bEcho = echo; }
    void SetTrace(bool trace);
    void SetDumpFolder(const std::string& folder);

    HRESULT Open(IOBGraphicUniverse* universe, IOBInputManager* inputManager) override;
    HRESULT Close() override;
    HRESULT Populate() override;
    HRESULT PreProcess(const char* record) override;

    // The photo hand-off (ETavletMessage_Custom + 4) gets the viewer widget.
    HRESULT OnTavletMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) override;

    // What the host and its widgets report, one line each.
    void Log(const std::string& line);
    std::vector<std::string> LogLines();
    // Waits until a log line contains `text`: false after `ms`.
    bool WaitForLog(const std::string& text, int ms);

    CXmbHostTracer* Tracer() const { return m_tracer; }
    bool IsFadedOut() const { return m_bFadeOut; }
    // The categories in row order (no references: they live until Close).
    std::vector<COBXmbBaseMenuItem*> Categories();
    // The picture the viewer shows, with one reference, or null.
    COBPhoto* ShownPhoto();
    // Browse of the focused category's current sub-item, when it is a tree.
    HRESULT BrowseCurrent(const char* path);
    // The placeholder application the next start function call creates.
    void SetPendingApplication(const std::string& picture, const std::string& command);
    // The start function of the application items.
    static long StartApplication(IOBXmbGuiManager* manager);

protected:
    CXmbHostMenuManager() = default;
    ~CXmbHostMenuManager() override;

private:
    void EnsureTracer();
    IOBXmbItem* MakeItem(const SXmbEntry& entry, IOBXmbTreeItemCallback* parent, bool topLevel);

    std::vector<SXmbEntry> m_description;
    CFifoScheduler* m_scheduler = nullptr;
    CXmbHostTracer* m_tracer = nullptr;
    CXmbViewer* m_viewer = nullptr;
    CXmbLogWidget* m_bottom = nullptr;
    ITavlet* m_bottomWidget = nullptr;
    ITavlet* m_viewerWidget = nullptr;
    ITavletDesktop* m_pDesktop = nullptr;
    std::string m_pendingPicture, m_pendingCommand;
    bool m_bEcho = false;
    std::mutex m_traceMutex;  // a trace report runs; Close waits for it
    bool m_bClosing = false;
    std::mutex m_logMutex;
    std::condition_variable m_logChanged;
    std::vector<std::string> m_log;
};
