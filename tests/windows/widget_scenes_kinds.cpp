// Scenes of the kinds' own looks: a checked button showing its first checked
// image beside the same button unchecked, and a view scrolled into its plane
// with both bars.
#include <string>

#include "TavletTheme/tavlet_theme_surface.h"
#include "widget_demo.h"

namespace {

// An image of one colour for a button's state; the button keeps its own
// reference.
struct SStateImage {
    explicit SStateImage(IOBGraphicUniverse* universe, BYTE r, BYTE g, BYTE b)
        : surface(theme_surface::NewSurface(universe, 120, 28)) {
        if (surface) theme_surface::ClearTo(surface, r, g, b, 255);
    }
    ~SStateImage() {
        if (surface) surface->Release();
    }
    OBSurface* surface;
};

}  // namespace

// Two buttons with the same images: grey normal, dark pressed, light hover,
// and while checked green, teal and lime. The checked one, not hovered,
// shows the green first checked image.
WIDGET_DEMO_SCENE(checked) {
    ITavlet* window = stage.TopLevel("window", ETavletClass_PopUp, ETavletStyle_Visible, nullptr, 20, 20, 300, 60);
    if (!window) return;
    window->SetBgColor(40, 40, 40, 255);
    IOBGraphicUniverse* universe = stage.world.universe;
    SStateImage normal(universe, 128, 128, 128), down(universe, 64, 64, 64), hover(universe, 200, 200, 200);
    SStateImage checkedDown(universe, 0, 160, 0), checkedNormal(universe, 0, 128, 128),
        checkedHover(universe, 160, 255, 0);
    const char* texts[2] = {"Unchecked", "Checked"};
    for (int i = 0; i < 2; ++i) {
        ITavlet* t = stage.Child(window, ETavletClass_Button, ETavletStyle_Visible, texts[i], 10 + i * 145, 10,
                                 135, 40);
        ITavletButton* button = stage.Face<ITavletButton>(t, IID_ITavletButton);
        if (!button) return;
        t->SetTextColor(255, 255, 255, 255);
        t->SetStateImages(normal.surface, down.surface, hover.surface);
        button->SetCheckedStateImages(checkedDown.surface, checkedNormal.surface, checkedHover.surface);
        if (i == 1) button->SetCheck(ETButtonState_Checked);
    }
}

// A view of 300 x 200 on a plane of 600 x 400 tiled with numbered boxes of
// 100 x 100, scrolled to (100, 50): the second column shows from the view's
// left edge and the first row's lower half at its top, both bars over them.
WIDGET_DEMO_SCENE(view) {
    ITavlet* window = stage.TopLevel("window", ETavletClass_PopUp, ETavletStyle_Visible, nullptr, 20, 20, 320, 220);
    if (!window) return;
    window->SetBgColor(40, 40, 40, 255);
    ITavlet* t = stage.Child(window, ETavletClass_View, ETavletStyle_Visible, nullptr, 10, 10, 300, 200);
    ITavletView* view = stage.Face<ITavletView>(t, IID_ITavletView);
    if (!view) return;
    t->SetBgColor(0, 0, 0, 255);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 6; ++column) {
            const std::string number = std::to_string(row * 6 + column + 1);
            ITavlet* box = stage.Child(t, ETavletClass_Static, ETavletStyle_Visible | ETavletStaticStyle_Center |
                                                                   ETavletStaticStyle_VCenter,
                                       number.c_str(), column * 100 + 2, row * 100 + 2, 96, 96);
            if (!box) return;
            box->SetBgColor((BYTE)(60 + column * 35), (BYTE)(200 - row * 45), (BYTE)(90 + row * 40), 255);
            box->SetTextColor(255, 255, 255, 255);
        }
    }
    view->SetViewRange(600, 400);
    view->SetViewPoint(100, 50);
    int x = -1, y = -1;
    view->GetViewPoint(&x, &y);
    if (x != 100 || y != 50) stage.Fail("the view point is " + std::to_string(x) + "," + std::to_string(y));
}
