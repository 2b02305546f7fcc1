// The message box's steps in the Windows programs' widgets: the labelled
// button sets with the custom one, labels shown as their keys where no
// language file has them, and a default past the buttons focusing the last
// one. The installer reads its theme section as an element with text margins
// and decorations, and leaves the provider to a busy reader.
#include <algorithm>
#include <thread>

#include "TavletTheme.h"
#include "TavletCore/tavletcore_factory.h"
#include "TavletCore/tavletcore_messagebox.h"
#include "TavletTheme/tavlet_theme_values.h"
#include "tavlet_messagebox_labels.h"

// Every style has buttons: a set without its own shows OK.
bool CMessageBoxTavlet::AcceptsStyle(DWORD) { return true; }

std::vector<SMessageBoxButton> CMessageBoxTavlet::StyleButtons(DWORD style, std::string* text) {
    return MessageBoxButtons(style, text);
}

// A key no language file holds shows as itself.
std::string CMessageBoxTavlet::ButtonCaption(IOBXmbGuiManager* mgr, const SMessageBoxButton& button) {
    return TavletLoadString(mgr, button.label.c_str());
}

HRESULT CMessageBoxTavlet::FinishLayout(ITavlet* dialog, IXmlElement* section, const std::vector<ITavlet*>& buttons,
                                       int defaultButton, HRESULT themeResult) {
    // The section's children decorate the dialog (only the installer's
    // theme gives the section).
    if (section) {
        CComPtr<ITavletCore> core = TavletCore();
        const UINT count = section->GetChildCount();
        for (UINT i = 0; core && i < count; ++i) {
            CComPtr<IXmlElement> decoration;
            if (SUCCEEDED(section->GetChildElement(i, &decoration)) && decoration)
                core->OBCreateTavlet(m_guiMgr, decoration, nullptr, dialog, nullptr);
        }
    }
    // A default beyond the buttons focuses the last one, so the box always
    // has a focused button to close it with.
    defaultButton = std::min(defaultButton, (int)buttons.size() - 1);
    if (defaultButton >= 0) buttons[defaultButton]->SetFocus();
    return themeResult;
}

#ifndef WELKARA
// The theme section as an element: sizes, the buttons' alignment and the
// text margins; its children decorate the dialog.
HRESULT CMessageBoxTavlet::ReadTheme(SLayout* layout, CComPtr<IXmlElement>& section) {
    CComPtr<ITavletTheme> theme;
    CComPtr<IXmlElement> entry;
    if (!m_guiMgr || FAILED(m_guiMgr->Lookup(Domain_Theme, IID_ITavletTheme, reinterpret_cast<void**>(&theme))) ||
        !theme || FAILED(theme->GetCustomTheme("MessageBoxes", &entry)) || !entry)
        return S_OK;
    OBGetUserSize(entry, "size", &layout->width, &layout->height, nullptr);
    OBGetUserSize(entry, "buttonSize", &layout->buttonWidth, &layout->buttonHeight, nullptr);
    const char* value = nullptr;
    if (SUCCEEDED(entry->GetAttribute("buttonAlign", &value)) && value) layout->align = value;
    value = nullptr;
    HRESULT hr = entry->GetAttribute("textMargins", &value);
    if (SUCCEEDED(hr) && !value) hr = E_FAIL;
    if (SUCCEEDED(hr)) ThemeScanInts(value, layout->margins, 4);
    section = entry;
    return hr;
}

// Pumps while the provider is idle. Once another thread is seen waiting in
// it (the console's input thread), that thread dispatches for the box and
// the loop only waits for the dialog to go.
void CMessageBoxTavlet::PumpInput(IOBInputProvider* provider) {
    bool busySeen = false;
    while (IsOpen()) {
        if (!busySeen && !provider->IsBusy()) {
            if (SUCCEEDED(provider->ProcessInput())) continue;
            // Another reader got in first, or the provider is closing: wait,
            // and leave once it has gone.
            if (!ProviderStays(provider)) break;
            continue;
        }
        busySeen = true;
        std::this_thread::sleep_for(kBusyWait);
    }
}
#endif
