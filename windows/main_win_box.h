// The screen of message-box mode: one modal box from the settings __MbTitle,
// __MbMessage and __MbStyle (string ids of the language table, or text as it
// stands), shown over the theme and the widget factory without any installer
// course. The chosen button is kept as the setting _MbResult, -1 when no box
// could be shown; then the screen leaves the input manager, which ends the
// program.
#pragma once

#include <thread>

#include "TavletDesktop.h"
#include "ob_base_menu_manager.h"

class CWinMessageBoxScreen final : public CBaseMenuManager {
public:
    CWinMessageBoxScreen() = default;

    HRESULT Open(IOBGraphicUniverse* universe, IOBInputManager* inputManager) override;
    HRESULT Close() override;
    // Mouse records go to the desktop, which hands them to the box.
    HRESULT PreProcess(const char* record) override;
    // Console consumer: the box takes the keys; the screen ignores the rest.
    HRESULT Process(const char*) override { return S_OK; }
    HRESULT Populate() override { return S_OK; }

private:
    ~CWinMessageBoxScreen() override;
    void ShowBox();

    ITavletDesktop* m_pDesktop = nullptr;
    std::thread m_boxThread;
};
