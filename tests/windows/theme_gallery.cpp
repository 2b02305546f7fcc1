// Draws what the theme of FILE.uix gives the widgets onto one picture and
// saves it as OUT.png: window frames normal, focused and selected with
// their (shadowed) titles, buttons in four states, a menu frame with the
// selection and hot frames, and scroll thumbs. Runs without a window.
//   theme_gallery.exe FILE.uix OUT.png
#include <cstdio>
#include <vector>

#include "OBGraphic.h"
#include "gdi_surface_pixels.h"
#include "TavletTheme/tavlet_theme.h"
#include "theme_host_win.h"

// Everything is drawn off screen onto one 640 by 330 canvas. The main function sets up the
// graphics, fonts, host and theme, checks that the theme answers, and then has CGallery place
// sample after sample at fixed positions. Each sample has a surface of its own that is
// alpha-blended onto the canvas, so the canvas has to be cleared before the first sample and saved
// after the last. The exit code is 0 for a written picture, 1 for an unusable theme or output file
// and 2 for wrong arguments.
int SCREEN_WIDTH = 1024;
int SCREEN_HEIGHT = 600;

namespace {

const BYTE kTitleColour[4] = {255, 255, 255, 255};

class CGallery {
public:
    // The three pointers are stored without taking references, so their owners must outlive the
    // gallery. In main it is declared after them and is destroyed first.
    CGallery(IOBGraphicUniverse* universe, ITavletTheme* theme, IOBGraphicSurface* canvas)
        : m_universe(universe), m_theme(theme), m_canvas(canvas) {}

    // A panel of its own (a frame covers its whole surface), copied onto
    // the canvas at (x, y) once drawn.
    template <class Draw>
    void Panel(int x, int y, int w, int h, Draw draw) {
        SOBSurfaceDescription desc = {EOBSurfaceDescription_Width | EOBSurfaceDescription_Height, w, h,
                                      EOBSurfacePixelFormat_ARGB};
        CComPtr<IOBGraphicSurface> panel;
        // A panel that gets no surface is left out and the rest of the picture is still drawn.
        if (FAILED(m_universe->CreateSurface(&desc, &panel))) return;
        // Starting fully transparent lets the canvas show through wherever the theme draws
        // nothing, such as around rounded corners or under a shadow.
        panel->Clear(0, 0, 0, 0);
        draw(panel.p);
        m_canvas->SetBlittingFlags(EOBBlit_BlendAlphaChannel);
        m_canvas->Blit(panel, nullptr, x, y);
    }

    // The frame must come first because it covers the whole surface and would hide a title drawn
    // earlier. The style goes to all three calls, so the theme alone decides how focused and
    // selected windows differ.
    void Window(int x, int y, DWORD style, const char* title) {
        Panel(x, y, 200, 110, [&](IOBGraphicSurface* s) {
            m_theme->DrawFrame(s, ETavletClass_PopUp, style, 0);
            m_theme->DrawText(s, ETavletClass_PopUp, style, 0, kTitleColour, nullptr, title);
            m_theme->DrawActiveFrame(s, ETavletClass_PopUp, style);
        });
    }

    void Button(int x, int y, DWORD state) {
        Panel(x, y, 140, 40, [&](IOBGraphicSurface* s) { m_theme->DrawFrame(s, ETavletClass_Button, 0, state); });
    }

    // The theme creates this surface itself, so no Panel is needed; a thumb it cannot make is
    // skipped.
    void Thumb(int x, int y, DWORD style, float fullness, int length) {
        CComPtr<IOBGraphicSurface> thumb;
        if (FAILED(m_theme->CreateScrollButtonSurfaces(style, fullness, length, &thumb))) return;
        m_canvas->SetBlittingFlags(EOBBlit_BlendAlphaChannel);
        m_canvas->Blit(thumb, nullptr, x, y);
    }

private:
    IOBGraphicUniverse* m_universe;
    ITavletTheme* m_theme;
    IOBGraphicSurface* m_canvas;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: theme_gallery.exe FILE.uix OUT.png\n");
        return 2;
    }
    CComPtr<IOBGraphicUniverse> universe;
    OBCreateGraphicUniverse(&universe);
    test_support::CThemeFonts* fonts = new test_support::CThemeFonts(universe, {{"TextType", 16}, {"TitleType", 18}});
    CComPtr<IOBXmbGuiManager> host;
    host = new test_support::CThemeHost(universe, fonts);
    CComPtr<ITavletTheme> theme;
    theme = new CTavletTheme(host, argv[1]);
    CComPtr<IXmlElement> windows;
    // The constructor returns no result, so asking for the "Windows" part is how an unreadable
    // theme file is noticed. The element itself is not used further.
    if (FAILED(theme->GetCustomTheme("Windows", &windows))) {
        std::fprintf(stderr, "theme_gallery: %s gives no theme with windows\n", argv[1]);
        return 1;
    }

    SOBSurfaceDescription desc = {EOBSurfaceDescription_Width | EOBSurfaceDescription_Height, 640, 330,
                                  EOBSurfacePixelFormat_ARGB};
    CComPtr<IOBGraphicSurface> canvas;
    universe->CreateSurface(&desc, &canvas);
    canvas->Clear(24, 24, 32, 255);
    CGallery gallery(universe, theme, canvas);

    gallery.Window(10, 10, ETavletStyle_Frame, "Normal");
    gallery.Window(220, 10, ETavletStyle_Frame | ETavletStyle_Focused, "Focused");
    gallery.Window(430, 10, ETavletStyle_Frame | ETavletStyle_Selected, "Selected");

    const DWORD states[4] = {0, ETavletState_Hovered, ETavletState_Pressed | ETavletState_Hovered, 0x1};
    // Buttons are 140 wide at a step of 155, which leaves gaps of 15; the last starts at 10 + 155
    // * 3 = 475 and ends at 615, inside the canvas.
    for (int i = 0; i < 4; i++) gallery.Button(10 + 155 * i, 135, states[i]);

    gallery.Panel(10, 190, 200, 130, [&](IOBGraphicSurface* s) {
        theme->DrawFrame(s, ETavletClass_Menu, ETavletStyle_Frame, 0);
        // Both bars are 176 wide from x = 12, which leaves 12 on each side of the 200 wide menu.
        theme->DrawSelectionFrame(s, 12, 20, 176, 24);
        theme->DrawHotFrame(s, 12, 50, 176, 24);
    });
    // The vertical thumbs, then the horizontal ones, cover the fullness range with both ends, 0
    // and 1, and a value between.
    gallery.Thumb(230, 190, 0, 0.5f, 130);
    gallery.Thumb(250, 190, 0, 0.0f, 130);
    gallery.Thumb(270, 190, 0, 1.0f, 130);
    gallery.Thumb(300, 190, ETavletScrollStyle_Horizontal, 0.0f, 320);
    gallery.Thumb(300, 215, ETavletScrollStyle_Horizontal, 0.4f, 320);
    gallery.Thumb(300, 240, ETavletScrollStyle_Horizontal, 1.0f, 320);

    theme->Close();
    if (!test_support::SavePng(canvas, argv[2])) {
        std::fprintf(stderr, "theme_gallery: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
