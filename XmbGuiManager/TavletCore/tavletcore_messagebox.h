// CMessageBoxTavlet: the callback of a modal message box. It lays the dialog
// out when the dialog is created, moves the focus between the buttons,
// records the chosen button and runs the modal input loop on the caller's
// thread. The installer's edition reads its theme section as an element,
// with text margins and decorations, and takes the custom button set.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "OBInput.h"
#include "OBXmbGuiManager.h"
#include "Tavlet.h"
#include "TavletCore.h"
#include "TavletCore/tavletcore_messagebox_button.h"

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

    // FALSE when a box of the style could not be shown (each edition file
    // defines it).
    static bool AcceptsStyle(DWORD style);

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
    // Returns once a choice made on another thread has taken the box off the
    // screen: the loop ends as soon as the dialog goes, which is before the
    // rest of the box is destroyed.
    void WaitForChoiceDone();
    // TRUE while the dialog exists.
    BOOL IsOpen() const { return m_pTavlet.load() != nullptr; }

private:
    ~CMessageBoxTavlet();

    // How long the loop waits while another thread is inside the provider.
    static constexpr std::chrono::milliseconds kBusyWait{200};
    // After a refused ProcessInput: waits one pause and tells whether the
    // provider is still the registered one (it is not while it closes).
    bool ProviderStays(IOBInputProvider* provider);

    // The dialog's layout values from the theme's "MessageBoxes" section.
    struct SLayout {
        int width = 400, height = 300;
        int buttonWidth = 113, buttonHeight = 34;
        std::string align;
        // Around the message text: left, top, right, bottom.
        int margins[4] = {10, 10, 10, 10};
    };
    // Reads the section into `layout`; S_OK without a section, else what
    // reading its last value gave. `section` receives the section element
    // where its children decorate the dialog.
    HRESULT ReadTheme(SLayout* layout, CComPtr<IXmlElement>& section);
    // The steps each edition defines (tavletcore_first.cpp and
    // windows/tavlet/tavletcore_messagebox_later.cpp, the theme section and
    // the loop of the editions without the installer's in
    // tavletcore_messagebox.cpp): the buttons of the style's set, left to
    // right, the custom set taking its labels off the head of `text`; the
    // text a button shows; the end of OnCreate, which decorates the dialog
    // from the theme section, focuses the default button and answers; and
    // the pumping of input until the dialog is gone.
    static std::vector<SMessageBoxButton> StyleButtons(DWORD style, std::string* text);
    static std::string ButtonCaption(IOBXmbGuiManager* mgr, const SMessageBoxButton& button);
    HRESULT FinishLayout(ITavlet* dialog, IXmlElement* section, const std::vector<ITavlet*>& buttons,
                         int defaultButton, HRESULT themeResult);
    void PumpInput(IOBInputProvider* provider);

    LONG m_nRef = 0;
    std::atomic<ITavlet*> m_pTavlet{nullptr};
    IOBXmbGuiManager* m_guiMgr;
    std::string m_strText;
    std::atomic<ETavletMessageBoxResult> m_result{ETMBResult_Cancel};
    DWORD m_mbStyle;
    std::vector<ITavlet*> m_vxButtons;
    std::mutex m_buttonsMutex;  // m_vxButtons, between the layout and input threads
    std::mutex m_choiceMutex;  // held while a choice destroys the box
};
