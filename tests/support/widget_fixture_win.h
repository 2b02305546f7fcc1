// Widgets on the Windows surfaces for the widget tests: the real graphic
// universe, the gallery theme read by the real XML parser service and a GUI
// manager that registers what the test gives it. Widgets made with Make and
// images made with Solid live until the end of the test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "OBGuids.h"
#include "Tavlet/tavlet.h"
#include "tavlet_face.h"
#include "TavletTheme/tavlet_theme.h"
#include "TavletTheme/tavlet_theme_surface.h"
#include "theme_host_win.h"
#include "win_test_paths.h"

namespace test_support {

class WidgetFixture : public ::testing::Test {
protected:
    WidgetFixture() {
        OBCreateGraphicUniverse(&universe);
        fonts = new CThemeFonts(universe, {{"TextType", 16}, {"TitleType", 18}});
        host = new CThemeHost(universe, fonts);
        theme = new CTavletTheme(host, TestFile("windows/fixtures/theme/gallery.uix").c_str());
        host->Register(Domain_Theme, theme);
    }
    ~WidgetFixture() override {
        for (ITavlet* t : widgets) {
            t->Destroy();
            t->Release();
        }
        for (IOBGraphicSurface* s : images) s->Release();
        host->Unregister(Domain_Theme);
        theme->Close();
        SCREEN_WIDTH = 1024;
        SCREEN_HEIGHT = 600;
    }

    ITavlet* Make(ETavletClass kind, DWORD style, const char* text, int x, int y, int w, int h,
                  ITavlet* parent = nullptr, DWORD id = 0, ITavletCallback* cb = nullptr, float depth = 0.0f) {
        ITavlet* t = nullptr;
        CTavlet::CreateInstance(host, kind, style, text, x, y, w, h, depth, parent, id, cb, &t);
        if (t) widgets.push_back(t);
        return t;
    }

    // The widget list keeps the widget alive.
    template <class I>
    static I* Face(ITavlet* t, REFIID iid) {
        return TavletFace<I>(t, iid);
    }

    static CTavlet* Obj(ITavlet* t) { return CTavlet::FromTavlet(t); }
    static IOBGraphicSurface* SurfaceOf(ITavlet* t) { return Obj(t)->m_surface; }

    // An image of one colour.
    IOBGraphicSurface* Solid(int w, int h, BYTE r, BYTE g, BYTE b) {
        IOBGraphicSurface* s = theme_surface::NewSurface(universe, w, h);
        theme_surface::ClearTo(s, r, g, b, 255);
        images.push_back(s);
        return s;
    }

    CComPtr<IOBGraphicUniverse> universe;
    CThemeFonts* fonts = nullptr;
    CComPtr<CThemeHost> host;
    CComPtr<CTavletTheme> theme;
    std::vector<ITavlet*> widgets;
    std::vector<IOBGraphicSurface*> images;
};

}  // namespace test_support
