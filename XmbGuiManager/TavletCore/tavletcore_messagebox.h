// CMessageBoxTavlet: the callback of a modal message box. It lays the dialog
// out when the dialog is created, moves the focus between the buttons,
// records the chosen button and runs the modal input loop on the caller's
// thread. The installer's edition reads its theme section as an element,
// with text margins and decorations, and takes the custom button set.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "OBInput.h"
#include "OBXmbGuiManager.h"
#include "Tavlet.h"
#include "TavletCore.h"

class CMessageBoxTavlet final : public ITavletCallback {
public:
    CMessageBoxTavlet(IOBXmbGuiManager* mgr, const char* text, ETavletMessageBoxStyle style);

#ifndef OB_TAVLET_LATER_EDITION
    // Number of buttons of a style's button set; 0 for an unknown set.
    static int ButtonCount(DWORD style);
    // TRUE when the style names a known button set and a default button
    // among its buttons.
    static BOOL IsValidStyle(DWORD style);
#endif

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT OnTavletMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) override;

    HRESULT OnCreate(ITavlet* dialog);
    HRESULT OnDestroy();
    HRESULT OnCommand(DWORD_PTR id, DWORD_PTR value);
    HRESULT OnInput(const char* record);
    // Pumps input until the dialog is gone; the chosen button, or
    // ETMBResult_Cancel when none was chosen.
    ETavletMessageBoxResult ModalLoop();
    // TRUE while the dialog exists.
    BOOL IsOpen() const { return m_pTavlet.load() != nullptr; }

private:
    ~CMessageBoxTavlet();

    // After a refused ProcessInput: waits one pause and tells whether the
    // provider is still the registered one (it is not while it closes).
    bool ProviderStays(IOBInputProvider* provider);

    // The dialog's layout values from the theme's "MessageBoxes" section.
    struct SLayout;
    // Reads the section into `layout`; S_OK without a section, else what
    // reading its last value gave. `section` receives the section element
    // where its children decorate the dialog.
    HRESULT ReadTheme(SLayout* layout, CComPtr<IXmlElement>& section);

    LONG m_nRef = 0;
    std::atomic<ITavlet*> m_pTavlet{nullptr};
    IOBXmbGuiManager* m_guiMgr;
    std::string m_strText;
    std::atomic<ETavletMessageBoxResult> m_result{ETMBResult_Cancel};
    DWORD m_mbStyle;
    std::vector<ITavlet*> m_vxButtons;
    std::mutex m_buttonsMutex;  // m_vxButtons, between the layout and input threads
};
