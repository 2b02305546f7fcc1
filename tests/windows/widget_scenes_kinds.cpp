// Scenes of the kinds' own looks: a checked button showing its first checked
// image beside the same button unchecked.
#include "tavlet_theme_surface.h"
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
