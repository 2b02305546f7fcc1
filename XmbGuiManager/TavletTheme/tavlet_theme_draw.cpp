// Drawing with the theme: nine-piece frames, button looks, the active,
// selection and hover frames, window titles, and the metrics widgets take
// at creation.
#include "TavletTheme/tavlet_theme.h"

#include "TavletTheme/tavlet_theme_surface.h"
#include "TavletTheme/tavlet_theme_values.h"

namespace ts = theme_surface;

namespace {

// A null piece is skipped, so a theme that lacks some images still gets the pieces it has.
void BlitAt(OBSurface* surface, OBSurface* piece, int x, int y) {
    if (piece) ts::Blit(surface, piece, x, y);
}

// Stretches the piece into the rectangle; nothing for an empty target.
void StretchInto(OBSurface* surface, OBSurface* piece, int x, int y, int w, int h) {
    // A negative size arises when the borders of a frame add up to more than the frame itself; the
    // stretched piece is then left out.
    if (!piece || w <= 0 || h <= 0) return;
    OBRect target = {x, y, w, h};
    ts::StretchBlit(surface, piece, &target);
}

// Wraps a theme number into 0..255 instead of clamping it. The remainder of a negative number is
// negative in C++, so 256 is added before the second remainder: 300 gives 44 and -1 gives 255.
BYTE ColourByte(int value) { return (BYTE)(((value % 256) + 256) % 256); }

// Takes four ints in the order red, green, blue, alpha.
void SetColour(OBSurface* surface, const int* rgba) {
    ts::SetColour(surface, ColourByte(rgba[0]), ColourByte(rgba[1]), ColourByte(rgba[2]), ColourByte(rgba[3]));
}

}  // namespace

// Sets the state the frame blits rely on. It stays on the surface after the frame is drawn, so
// drawing that needs other flags has to set them itself.
void CTavletTheme::PrepareFrameDrawing(OBSurface* surface) {
    ts::SetBlittingFlags(surface, ts::kBlitBlendAlpha);
    ts::SetColour(surface, 170, 170, 170, 255);
    ts::BlendSourceOver(surface);
}

// Takes nine pieces row by row from the top left; a null entry leaves its place undrawn. Of
// vborders and of each row of hborders only entries 0 and 2 are read, the middle one is ignored.
// With w 200 and scaled borders 10 and 20 in the top row, the top edge starts at x + 10 and is 170
// wide.
void CTavletTheme::DrawNineGridFrame(OBSurface* surface, int x, int y, int w, int h, OBSurface* const* pieces,
                                     const int* vborders, const int (*hborders)[3]) {
    PrepareFrameDrawing(surface);
    // Borders are in design units while w and h are pixels, so they are scaled first: on a screen
    // 512 wide a left border of 10 becomes 5.
    int top = ThemeScaleY(vborders[0]);
    int bottom = ThemeScaleY(vborders[2]);
    int left[3], right[3];
    // Each row has its own left and right widths, so the corners may be wider or narrower than the
    // side edges between them.
    for (int row = 0; row < 3; row++) {
        left[row] = ThemeScaleX(hborders[row][0]);
        right[row] = ThemeScaleX(hborders[row][2]);
    }
    // Negative when the frame is lower than its two borders. StretchInto then drops the middle
    // row, while the corners are still drawn and overlap.
    int middle = h - top - bottom;

    // Corners keep the size they were loaded at; edges and centre stretch.
    BlitAt(surface, pieces[0], x, y);
    StretchInto(surface, pieces[1], x + left[0], y, w - left[0] - right[0], top);
    BlitAt(surface, pieces[2], x + w - right[0], y);
    StretchInto(surface, pieces[3], x, y + top, left[1], middle);
    StretchInto(surface, pieces[4], x + left[1], y + top, w - left[1] - right[1], middle);
    StretchInto(surface, pieces[5], x + w - right[1], y + top, right[1], middle);
    BlitAt(surface, pieces[6], x, y + h - bottom);
    StretchInto(surface, pieces[7], x + left[2], y + h - bottom, w - left[2] - right[2], bottom);
    BlitAt(surface, pieces[8], x + w - right[2], y + h - bottom);
}

// The plain, active and selected looks share these borders, so the images of all three have to be
// cut alike.
void CTavletTheme::DrawWindowFrame(OBSurface* surface, OBSurface* const* pieces, int width, int height) {
    DrawNineGridFrame(surface, 0, 0, width, height, pieces, m_frameVBorders, m_frameHBorders);
}

// Fills the whole surface, whose size stands for the size of the widget. A kind without a case
// here draws nothing and still returns S_OK, with the blending state already changed.
HRESULT CTavletTheme::DrawFrame(OBSurface* surface, ETavletClass kind, DWORD style, DWORD state) {
    if (!surface) return E_INVALIDARG;
    PrepareFrameDrawing(surface);
    int width = 0, height = 0;
    ts::GetSize(surface, &width, &height);

    switch (kind) {
    // Focus wins over selection, and a look whose first piece is missing falls through to the next
    // one, ending at the plain frame.
    case ETavletClass_PopUp:
        // Drawn here, under the children, unless DrawActiveFrame draws it
        // over them.
        if (!m_bActiveFrameOverChildren && (style & ETavletStyle_Focused) && Pieces(m_surfaceFrameActive)[0])
            DrawWindowFrame(surface, Pieces(m_surfaceFrameActive), width, height);
        else if (!m_bActiveFrameOverChildren && (style & ETavletStyle_Selected) && Pieces(m_surfaceFrameSelect)[0])
            DrawWindowFrame(surface, Pieces(m_surfaceFrameSelect), width, height);
        else
            DrawWindowFrame(surface, Pieces(m_surfaceFrame), width, height);
        break;
    case ETavletClass_Menu:
        DrawNineGridFrame(surface, 0, 0, width, height, Pieces(m_surfaceFrameMenu), m_frameMenuVBorders,
                          m_frameMenuHBorders);
        break;
    case ETavletClass_Button: {
        OBSurface* const* look = Pieces(m_surfaceFrameButton);
        // The normal look is the precondition for the others: without it nothing is drawn, even if
        // the theme has hover or pressed images.
        if (!look[0]) break;
        bool hovered = (state & ETavletState_Hovered) != 0;
        bool pressed = (state & ETavletState_Pressed) != 0;
        // Whether the other looks exist is only asked when they would be drawn.
        auto have = [this](SPieceSet& set) { return Pieces(set)[0] != nullptr; };
        // A checked button shows the down look at rest and the hover look under the pointer; being
        // pressed makes no difference to it. If the wanted image is missing, the hover look gives
        // way to the down look and that to the normal one.
        if (state & ETavletState_CheckMask) {
            if (hovered && have(m_surfaceFrameButtonHover))
                look = Pieces(m_surfaceFrameButtonHover);
            else if (have(m_surfaceFrameButtonDown))
                look = Pieces(m_surfaceFrameButtonDown);
        } else if (pressed && have(m_surfaceFrameButtonDown)) {
            look = Pieces(m_surfaceFrameButtonDown);
        } else if (hovered && have(m_surfaceFrameButtonHover)) {
            look = Pieces(m_surfaceFrameButtonHover);
        }
        // The second piece tells the two forms of a button look apart: with it the set is a
        // nine-piece frame, without it the first piece is one picture stretched over the whole
        // button.
        if (look[1])
            DrawNineGridFrame(surface, 0, 0, width, height, look, m_frameButtonVBorders, m_frameButtonHBorders);
        else
            StretchInto(surface, look[0], 0, 0, width, height);
        break;
    }
    default:
        break;
    }
    return S_OK;
}

// Counterpart of DrawFrame for themes that set m_bActiveFrameOverChildren. DrawFrame has then
// drawn the plain frame below, so there is no fallback here: without a matching look nothing more
// is drawn.
HRESULT CTavletTheme::DrawActiveFrame(OBSurface* surface, ETavletClass kind, DWORD style) {
    if (!surface) return E_INVALIDARG;
    PrepareFrameDrawing(surface);
    int width = 0, height = 0;
    ts::GetSize(surface, &width, &height);
    if (kind != ETavletClass_PopUp || !(style & ETavletStyle_Frame) || !m_bActiveFrameOverChildren) return S_OK;

    bool focused = (style & ETavletStyle_Focused) != 0;
    if (focused && Pieces(m_surfaceFrameActive)[0])
        DrawWindowFrame(surface, Pieces(m_surfaceFrameActive), width, height);
    // The later edition tries no selected frame for a focused window.
    else if ((style & ETavletStyle_Selected) && !(focused && kThemeLaterEdition) && Pieces(m_surfaceFrameSelect)[0])
        DrawWindowFrame(surface, Pieces(m_surfaceFrameSelect), width, height);
    return S_OK;
}

// Draws the frame images if the first piece exists, else a rectangle in the given colour. The
// borders matter only for the images, the colour only for the rectangle.
void CTavletTheme::DrawHighlight(OBSurface* surface, int x, int y, int w, int h, OBSurface* const* pieces,
                                 const int* vborders, const int (*hborders)[3], const int* colour) {
    if (pieces[0]) {
        DrawNineGridFrame(surface, x, y, w, h, pieces, vborders, hborders);
        return;
    }
    // Filling obeys the drawing flags, not the blitting flags used for frames. Without the blend
    // flag the alpha of the colour would not let the content below show through.
    ts::SetDrawingFlags(surface, ts::kDrawBlend);
    ts::BlendSourceOver(surface);
    SetColour(surface, colour);
    ts::FillRectangle(surface, x, y, w, h);
}

HRESULT CTavletTheme::DrawSelectionFrame(OBSurface* surface, int x, int y, int w, int h) {
    if (!surface) return E_INVALIDARG;
    DrawHighlight(surface, x, y, w, h, Pieces(m_surfaceSelFrame), m_frameSelVBorders, m_frameSelHBorders, m_clrSelFrame);
    return S_OK;
}

HRESULT CTavletTheme::DrawHotFrame(OBSurface* surface, int x, int y, int w, int h) {
    if (!surface) return E_INVALIDARG;
    DrawHighlight(surface, x, y, w, h, Pieces(m_surfaceHotFrame), m_frameHotVBorders, m_frameHotHBorders, m_clrHotFrame);
    return S_OK;
}

// Hands out the borders in the order left, top, right, bottom, as stored and not scaled to pixels;
// DrawTitle scales the same top border itself. Without the frame style, or for a kind other than
// pop-up and menu, all four are 0.
HRESULT CTavletTheme::GetClientBorders(ETavletClass kind, DWORD style, int* left, int* top, int* right,
                                       int* bottom) {
    if (!left || !top || !right || !bottom) return E_INVALIDARG;
    static const int kNone[4] = {0, 0, 0, 0};
    const int* borders = kNone;
    if (style & ETavletStyle_Frame) {
        if (kind == ETavletClass_PopUp) borders = m_rgnClientBorder;
        if (kind == ETavletClass_Menu) borders = m_rgnMenuClientBorder;
    }
    *left = borders[0];
    *top = borders[1];
    *right = borders[2];
    *bottom = borders[3];
    return S_OK;
}

#ifdef OB_THEME_LATER_EDITION
HRESULT CTavletTheme::DrawText(OBSurface* surface, ETavletClass kind, DWORD style, DWORD /*state*/,
                               const BYTE* colour, OBFont* font, const char* text) {
    return DrawTitle(surface, kind, style, colour, font, text);
}
#else
HRESULT CTavletTheme::DrawText(OBSurface* surface, ETavletClass kind, DWORD style, DWORD /*state*/, OBFont* font,
                               const char* text) {
    return DrawTitle(surface, kind, style, nullptr, font, text);
}
#endif

// Only pop-ups have titles; other kinds and empty texts return S_OK with the surface untouched.
// The title is placed inside the top client border, so it also needs the frame style.
HRESULT CTavletTheme::DrawTitle(OBSurface* surface, ETavletClass kind, DWORD style, const BYTE* colour,
                                OBFont* font, const char* text) {
    if (!surface) return E_INVALIDARG;
    if (kind != ETavletClass_PopUp || !text || !*text) return S_OK;

    int width = 0, height = 0;
    ts::GetSize(surface, &width, &height);
    ts::SetDrawingFlags(surface, ts::kDrawBlend);
    ts::BlendSourceOver(surface);
    if (!font) font = m_fontTitle;
    // tamboro titles its windows in the text font when the theme has no title font.
    if (!font && !kThemeLaterEdition) font = m_fontText;
    if (!font) return S_OK;
    // The font is set before the frame style is tested, so a frameless pop-up with a text also
    // leaves here with this font on its surface.
    ts::SetFont(surface, font);
    int fontHeight = ts::FontHeight(font);
    if (!(style & ETavletStyle_Frame)) return S_OK;

    DWORD flags = ts::kTextTop;
    int x;
    // Left is tested first and wins if both bits are set; with neither the title is centred. The
    // meaning of x follows the flag: left edge, right edge or centre of the text.
    if (m_alignTitle & ETavletTitleAlign_Left) {
        x = ThemeScaleX(5);
    } else if (m_alignTitle & ETavletTitleAlign_Right) {
        flags |= ts::kTextRight;
        x = width - ThemeScaleX(5);
    } else {
        flags |= ts::kTextCenter;
        x = width / 2;
    }
    // Centres the line in the top border; y is the top of the text because of kTextTop. On a
    // screen 600 high, a border of 40 and a font 16 high give 20 - 8 = 12.
    int y = ThemeScaleY(m_rgnClientBorder[1] / 2) - fontHeight / 2;
    // The shadow goes first so that the title covers it where they overlap.
    if (m_bTitleDropShadow) {
        SetColour(surface, m_clrTitleDropShadow);
        // Both offsets are added before scaling, so rounding can swallow a small shadow. With a
        // title offset of 2 and a shadow offset of 1 on a screen 512 wide, 3 and 2 both scale to 1
        // and the two texts share the same x.
        ts::DrawString(surface, text, x + ThemeScaleX(m_nTitleOffsetX + m_nTitleDropShadowOffsetX),
                       y + ThemeScaleY(m_nTitleOffsetY + m_nTitleDropShadowOffsetY), flags);
        if (colour) ts::SetColour(surface, colour[0], colour[1], colour[2], colour[3]);
    }
    ts::DrawString(surface, text, x + ThemeScaleX(m_nTitleOffsetX), y + ThemeScaleY(m_nTitleOffsetY), flags);
    return S_OK;
}

// The caller gets its own reference and has to release it. S_OK with a null font is possible when
// the theme has none, so the result needs a test; an unknown type leaves *out unwritten.
HRESULT CTavletTheme::GetDefaultFont(ETavletFontType type, OBFont** out) {
    if (!out) return E_INVALIDARG;
    OBFont* font = nullptr;
    switch (type) {
    case ETavletFontType_PopUpTitle:
        // tamboro's theme without a title font titles its windows in the text font.
        font = m_fontTitle || kThemeLaterEdition ? m_fontTitle : m_fontText;
        break;
    case ETavletFontType_Text:
        font = m_fontText;
        break;
    default:
        return E_INVALIDARG;
    }
    if (font) ts::AddRef(font);
    *out = font;
    return S_OK;
}

#ifdef OB_THEME_LATER_EDITION
// The check image carries a reference for the caller and is null when the theme has none. Sizes
// and margins are passed on as stored, without scaling.
HRESULT CTavletTheme::GetMenuItemConfig(SMenuItemConfig* config) {
    if (!config) return E_INVALIDARG;
    config->nItemHeight = m_nMenuItemHeight;
    config->nIconWidth = m_nMenuIconWidth;
    config->pCheckImage = ts::Retain(Pieces(m_surfaceMenuCheck)[0]);
    config->nSeparatorHeight = m_nSeparatorHeight;
    for (int i = 0; i < 4; i++) {
        config->clrSeparator[i] = m_clrSeparator[i];
        config->rgnSeparatorMargins[i] = m_rgnSeparatorMargins[i];
    }
    return S_OK;
}
#else
// The check image comes with a reference the caller has to release, or as null when the theme has
// none.
HRESULT CTavletTheme::GetMenuItemConfig(int* itemHeight, int* iconWidth, OBSurface** check) {
    if (!itemHeight || !iconWidth || !check) return E_INVALIDARG;
    *itemHeight = m_nMenuItemHeight;
    *iconWidth = m_nMenuIconWidth;
    *check = ts::Retain(Pieces(m_surfaceMenuCheck)[0]);
    return S_OK;
}
#endif

// Builds one picture of the scroll thumb from two end pieces and a stretched middle; on success
// the surface belongs to the caller. On failure after the pointer test *out is null.
HRESULT CTavletTheme::CreateScrollButtonSurfaces(DWORD style, float fullness, int length, OBSurface** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    bool horizontal = (style & ETavletScrollStyle_Horizontal) != 0;
    OBSurface* const* pieces = Pieces(horizontal ? m_surfaceFrameHScrollButton : m_surfaceFrameVScrollButton);
    const int* borders = horizontal ? m_nHScrollButtonBorders : m_nVScrollButtonBorders;
    // Borders 0 and 2 are the lengths of the two ends along the bar, so they scale by X for a
    // horizontal bar and by Y for a vertical one. The thickness below scales by the other axis.
    int b0 = horizontal ? ThemeScaleX(borders[0]) : ThemeScaleY(borders[0]);
    int b2 = horizontal ? ThemeScaleX(borders[2]) : ThemeScaleY(borders[2]);
    int minimum = b0 + b2;
    // The ends are fixed and only the rest grows with fullness: length 200, ends 10 and 10 and
    // fullness 0.5 give 180 * 0.5 + 20 = 110. Without a middle piece there is nothing to stretch,
    // so the thumb stays at the two ends.
    int thumb = pieces[1] ? (int)((double)(length - minimum) * fullness + minimum) : minimum;
    int across = horizontal ? ThemeScaleY(m_nHScrollButtonHeight) : ThemeScaleX(m_nVScrollButtonWidth);
    if (thumb <= 0 || across <= 0) return E_FAIL;

    OBSurface* surface = NewSurface(horizontal ? thumb : across, horizontal ? across : thumb);
    if (!surface) return E_FAIL;

    // Copies the pixels together with their alpha, so the transparent parts of the pieces stay
    // transparent in the finished thumb.
    ts::SetBlittingFlags(surface, ts::kBlitNoEffect);
    BlitAt(surface, pieces[0], 0, 0);
    // A bar shorter than the two ends can make thumb smaller than minimum; StretchInto then skips
    // the negative size and the end pieces overlap.
    if (thumb != minimum && pieces[1]) {
        if (horizontal)
            StretchInto(surface, pieces[1], b0, 0, thumb - minimum, across);
        else
            StretchInto(surface, pieces[1], 0, b0, across, thumb - minimum);
    }
    if (horizontal)
        BlitAt(surface, pieces[2], thumb - b2, 0);
    else
        BlitAt(surface, pieces[2], 0, thumb - b2);
    *out = surface;
    return S_OK;
}
