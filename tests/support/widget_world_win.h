// The widget framework as the Windows programs start it, for the scenes of
// widget_demo.exe and its operation tests: a graphic universe without a
// window, the fonts of the language file's font table, the XML parser, an
// input manager, a theme under Domain_Theme and the framework started with
// OBTavletInitialize (factory, desktop, tool tips).
#pragma once

#include "OBGuids.h"
#include "TavletCore.h"
#include "TavletDesktop.h"
#include "ob_input_manager.h"
#include "TavletTheme/tavlet_theme.h"
#include "theme_host_win.h"

namespace test_support {

// The theme host with the world's input manager.
class CWidgetHost final : public CThemeHost {
public:
    CWidgetHost(IOBGraphicUniverse* universe, CThemeFonts* fonts, IOBInputManager* input)
        : CThemeHost(universe, fonts), m_input(input) {}
    HRESULT GetInputManager(IOBInputManager** out) override {
        *out = m_input;
        m_input->AddRef();
        return S_OK;
    }

private:
    CComPtr<IOBInputManager> m_input;
};

class CWidgetWorld {
public:
    // The theme is read from the working folder (tests/windows), the demo
    // theme unless another is named. The widgets draw on `shown` when it is
    // given, else on a new universe.
    explicit CWidgetWorld(IOBGraphicUniverse* shown = nullptr, const char* themePath = "theme/demo.uix") {
        if (shown)
            universe = shown;
        else
            OBCreateGraphicUniverse(&universe);
        auto* fonts = new CThemeFonts(
            universe, {{"SmallType", 16}, {"MiddleType", 20}, {"LargeType", 26}, {"TitleType", 20}});
        input = new COBInputManager();
        input->Open();
        host = new CWidgetHost(universe, fonts, input);
        theme = new CTavletTheme(host, themePath);
        host->Register(Domain_Theme, theme);
        OBTavletInitialize(host);
        host->Lookup(Domain_Desktop, IID_ITavletDesktop, reinterpret_cast<void**>(&desktop));
        host->Lookup(Domain_ToolTips, IID_ITavletToolTips, reinterpret_cast<void**>(&tips));
    }
    ~CWidgetWorld() {
        tips = nullptr;
        desktop = nullptr;
        OBTavletUninitialize();
        host->Unregister(Domain_Theme);
        theme->Close();
        input->Close();
    }
    CWidgetWorld(const CWidgetWorld&) = delete;
    CWidgetWorld& operator=(const CWidgetWorld&) = delete;

    // Whether the theme file was read.
    bool ThemeRead() {
        CComPtr<IXmlElement> windows;
        return SUCCEEDED(theme->GetCustomTheme("Windows", &windows)) && windows;
    }

    // The service registered under the domain, or null.
    template <class I>
    CComPtr<I> Lookup(REFGUID domain, REFIID iid) {
        CComPtr<I> service;
        host->Lookup(domain, iid, reinterpret_cast<void**>(&service));
        return service;
    }

    // A widget through the framework's entry point, one reference, or null.
    ITavlet* Create(ETavletClass kind, DWORD style, const char* text, int x, int y, int w, int h,
                    ITavlet* parent = nullptr, float depth = 0.0f, DWORD id = 0, ITavletCallback* cb = nullptr) {
        ITavlet* t = nullptr;
        if (FAILED(OBCreateTavlet(host, kind, style, text, x, y, w, h, depth, parent, id, cb, &t))) return nullptr;
        return t;
    }

    CComPtr<IOBGraphicUniverse> universe;
    CComPtr<CWidgetHost> host;
    CComPtr<IOBInputManager> input;
    CComPtr<CTavletTheme> theme;
    CComPtr<ITavletDesktop> desktop;
    CComPtr<ITavletToolTips> tips;
};

}  // namespace test_support
