// Drawing with the theme: nine-piece frames, button looks, the active,
// selection and hover frames, window titles, and the metrics widgets take
// at creation.
#include "tavlet_theme.h"

#include "tavlet_theme_values.h"
#include "ob_image_load.h"

namespace {

// A missing piece is skipped, so an incomplete set still draws the pieces it has.
void BlitAt(IDirectFBSurface* surface, IDirectFBSurface* piece, int x, int y) {
    if (piece) surface->Blit(surface, piece, nullptr, x, y);
}

// Stretches the piece into the rectangle; nothing for an empty target.
void StretchInto(IDirectFBSurface* surface, IDirectFBSurface* piece, int x, int y, int w, int h) {
    if (!piece || w <= 0 || h <= 0) return;
    DFBRectangle target = {x, y, w, h};
    surface->StretchBlit(surface, piece, nullptr, &target);
}

// Wraps a value into 0 to 255. The remainder alone would keep the sign: -1 gives -1 + 256 = 255,
// and 300 gives 44.
int ColourByte(int value) { return ((value % 256) + 256) % 256; }

}  // namespace

// Lays each blitted pixel over the surface by its own alpha. These settings stay on a DirectFB
// surface between calls, so DrawNineGridFrame sets them again instead of relying on what earlier
// drawing left.
void CTavletTheme::PrepareFrameDrawing(IDirectFBSurface* surface) {
    surface->SetBlittingFlags(surface, DSBLIT_BLEND_ALPHACHANNEL);
    surface->SetColor(surface, 170, 170, 170, 255);
    surface->SetPorterDuff(surface, DSPD_SRC_OVER);
}

// The pieces run row by row from the top left, 0 to 8. vborders holds row heights, and hborders
// holds column widths for each row, so the rows may be split at different places. Just the outer
// entries are read; the middle takes what is left. Borders are scaled here, while x, y, w and h
// are already surface pixels.
void CTavletTheme::DrawNineGridFrame(IDirectFBSurface* surface, int x, int y, int w, int h,
                                     IDirectFBSurface* const* pieces, const int* vborders,
                                     const int (*hborders)[3]) {
    PrepareFrameDrawing(surface);
    int top = ThemeScaleY(vborders[0]);
    int bottom = ThemeScaleY(vborders[2]);
    int left[3], right[3];
    for (int row = 0; row < 3; row++) {
        left[row] = ThemeScaleX(hborders[row][0]);
        right[row] = ThemeScaleX(hborders[row][2]);
    }
    // With a height of 100 and scaled borders of 10 and 20, the middle row is 70 high. When the
    // borders use up the whole height this is zero or less, and StretchInto leaves the middle row
    // out.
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

// A class without a case below gets S_OK with no frame drawn.
HRESULT CTavletTheme::DrawFrame(IDirectFBSurface* surface, ETavletClass kind, DWORD /*style*/, DWORD state) {
    if (!surface) return E_INVALIDARG;
    PrepareFrameDrawing(surface);
    int width = 0, height = 0;
    surface->GetSize(surface, &width, &height);

    switch (kind) {
    case ETavletClass_PopUp:
        DrawNineGridFrame(surface, 0, 0, width, height, m_surfaceFrame, m_frameVBorders, m_frameHBorders);
        break;
    case ETavletClass_Menu:
        DrawNineGridFrame(surface, 0, 0, width, height, m_surfaceFrameMenu, m_frameMenuVBorders,
                          m_frameMenuHBorders);
        break;
    case ETavletClass_Button: {
        // The normal look decides whether a button is drawn at all: without its first piece the
        // hover and pressed looks are not tried.
        if (!m_surfaceFrameButton[0]) break;
        bool hovered = (state & ETavletState_Hovered) != 0;
        bool pressed = (state & ETavletState_Pressed) != 0;
        bool haveHover = m_surfaceFrameButtonHover[0] != nullptr;
        bool haveDown = m_surfaceFrameButtonDown[0] != nullptr;
        IDirectFBSurface** look = m_surfaceFrameButton;
        // With a check bit set, the button rests in the pressed look and hover wins over it;
        // without one, pressed wins over hover. A look whose first piece is missing is passed
        // over: a checked, hovered button without a hover set takes the pressed look, or the
        // normal one if that is missing too.
        if (state & ETavletState_CheckMask) {
            if (haveHover && hovered)
                look = m_surfaceFrameButtonHover;
            else if (haveDown)
                look = m_surfaceFrameButtonDown;
        } else if (haveDown && pressed) {
            look = m_surfaceFrameButtonDown;
        } else if (haveHover && hovered) {
            look = m_surfaceFrameButtonHover;
        }
        // A look with a second piece is a nine-piece frame; otherwise its first piece is one
        // picture stretched over the whole button.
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

HRESULT CTavletTheme::DrawActiveFrame(IDirectFBSurface* surface, ETavletClass kind, DWORD style) {
    if (!surface) return E_INVALIDARG;
    PrepareFrameDrawing(surface);
    int width = 0, height = 0;
    surface->GetSize(surface, &width, &height);
    if (kind != ETavletClass_PopUp || !(style & ETavletStyle_Frame)) return S_OK;

    // Focus wins over selection, but a widget with both bits still gets the selected frame when
    // the focused set is not loaded. Both sets are laid out with the borders of the plain window
    // frame, so their pieces have to fit those.
    if ((style & ETavletStyle_Focused) && m_surfaceFrameActive[0])
        DrawNineGridFrame(surface, 0, 0, width, height, m_surfaceFrameActive, m_frameVBorders, m_frameHBorders);
    else if ((style & ETavletStyle_Selected) && m_surfaceFrameSelect[0])
        DrawNineGridFrame(surface, 0, 0, width, height, m_surfaceFrameSelect, m_frameVBorders, m_frameHBorders);
    return S_OK;
}

// The first piece decides between the two ways of drawing: with it the frame is drawn, without it
// the rectangle is filled with the colour. The fourth colour value is the alpha of that fill, so
// what lies beneath can show through.
void CTavletTheme::DrawHighlight(IDirectFBSurface* surface, int x, int y, int w, int h,
                                 IDirectFBSurface* const* pieces, const int* vborders, const int (*hborders)[3],
                                 const int* colour) {
    if (pieces[0]) {
        DrawNineGridFrame(surface, x, y, w, h, pieces, vborders, hborders);
        return;
    }
    surface->SetDrawingFlags(surface, DSDRAW_BLEND);
    surface->SetPorterDuff(surface, DSPD_SRC_OVER);
    surface->SetColor(surface, (u8)ColourByte(colour[0]), (u8)ColourByte(colour[1]), (u8)ColourByte(colour[2]),
                      (u8)ColourByte(colour[3]));
    surface->FillRectangle(surface, x, y, w, h);
}

HRESULT CTavletTheme::DrawSelectionFrame(IDirectFBSurface* surface, int x, int y, int w, int h) {
    if (!surface) return E_INVALIDARG;
    DrawHighlight(surface, x, y, w, h, m_surfaceSelFrame, m_frameSelVBorders, m_frameSelHBorders, m_clrSelFrame);
    return S_OK;
}

HRESULT CTavletTheme::DrawHotFrame(IDirectFBSurface* surface, int x, int y, int w, int h) {
    if (!surface) return E_INVALIDARG;
    DrawHighlight(surface, x, y, w, h, m_surfaceHotFrame, m_frameHotVBorders, m_frameHotHBorders, m_clrHotFrame);
    return S_OK;
}

// The borders are returned in the theme's own units, unscaled; DrawText scales the same top border
// itself. They are all 0 without the frame style or for a class other than pop-up and menu.
HRESULT CTavletTheme::GetClientBorders(ETavletClass kind, DWORD style, int* left, int* top, int* right,
                                       int* bottom) {
    if (!left || !top || !right || !bottom) return E_INVALIDARG;
    DFBRegion borders = {0, 0, 0, 0};
    if (style & ETavletStyle_Frame) {
        if (kind == ETavletClass_PopUp) borders = m_rgnClientBorder;
        if (kind == ETavletClass_Menu) borders = m_rgnMenuClientBorder;
    }
    *left = borders.x1;
    *top = borders.y1;
    *right = borders.x2;
    *bottom = borders.y2;
    return S_OK;
}

HRESULT CTavletTheme::DrawText(IDirectFBSurface* surface, ETavletClass kind, DWORD style, DWORD /*state*/,
                               IDirectFBFont* font, const char* text) {
    if (!surface) return E_INVALIDARG;
    if (kind != ETavletClass_PopUp || !text || !*text) return S_OK;

    int width = 0, height = 0;
    surface->GetSize(surface, &width, &height);
    surface->SetDrawingFlags(surface, DSDRAW_BLEND);
    surface->SetPorterDuff(surface, DSPD_SRC_OVER);
    // The caller's font comes first, then the title font, then the text font; with none of them
    // the title is left out and the call still succeeds.
    if (!font) font = m_fontTitle ? m_fontTitle : m_fontText;
    if (!font) return S_OK;
    surface->SetFont(surface, font);
    int fontHeight = 0;
    font->GetHeight(font, &fontHeight);
    if (!(style & ETavletStyle_Frame)) return S_OK;

    int flags = DSTF_TOP;
    int x;
    // The left bit is tested first, so it wins when both are set, and with neither the title is
    // centred. The meaning of x changes with the flag: left edge, right edge or middle of the
    // text.
    if (m_alignTitle & ETavletTitleAlign_Left) {
        x = ThemeScaleX(5);
    } else if (m_alignTitle & ETavletTitleAlign_Right) {
        flags |= DSTF_RIGHT;
        x = width - ThemeScaleX(5);
    } else {
        flags |= DSTF_CENTER;
        x = width / 2;
    }
    // Centres the text in the top border. Unscaled, a border of 40 and a font 16 high give 20 - 8
    // = 12; half the font height comes off because DSTF_TOP makes y the top of the text.
    int y = ThemeScaleY(m_rgnClientBorder.y1 / 2) - fontHeight / 2 + ThemeScaleY(m_nTitleOffsetY);
    x += ThemeScaleX(m_nTitleOffsetX);
    surface->DrawString(surface, text, -1, x, y, (DFBSurfaceTextFlags)flags);
    return S_OK;
}

HRESULT CTavletTheme::GetDefaultFont(ETavletFontType type, IDirectFBFont** out) {
    if (!out) return E_INVALIDARG;
    IDirectFBFont* font = nullptr;
    switch (type) {
    case ETavletFontType_PopUpTitle:
        // A theme without a title font titles its windows in the text font.
        font = m_fontTitle ? m_fontTitle : m_fontText;
        break;
    case ETavletFontType_Text:
        font = m_fontText;
        break;
    default:
        return E_INVALIDARG;
    }
    // The caller has to release this reference. A theme with neither font gives S_OK with a null
    // font, so success alone does not mean there is one.
    if (font) font->AddRef(font);
    *out = font;
    return S_OK;
}

HRESULT CTavletTheme::GetMenuItemConfig(int* itemHeight, int* iconWidth, IDirectFBSurface** check) {
    if (!itemHeight || !iconWidth || !check) return E_INVALIDARG;
    *itemHeight = m_nMenuItemHeight;
    *iconWidth = m_nMenuIconWidth;
    // The check picture is optional: the caller gets a reference to release, or null with S_OK.
    if (m_surfaceMenuCheck) m_surfaceMenuCheck->AddRef(m_surfaceMenuCheck);
    *check = m_surfaceMenuCheck;
    return S_OK;
}

HRESULT CTavletTheme::CreateScrollButtonSurfaces(DWORD style, float fullness, int length, IDirectFBSurface** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    bool horizontal = (style & ETavletScrollStyle_Horizontal) != 0;
    IDirectFBSurface* const* pieces = horizontal ? m_surfaceFrameHScrollButton : m_surfaceFrameVScrollButton;
    const int* borders = horizontal ? m_nHScrollButtonBorders : m_nVScrollButtonBorders;
    int b0 = horizontal ? ThemeScaleX(borders[0]) : ThemeScaleY(borders[0]);
    int b2 = horizontal ? ThemeScaleX(borders[2]) : ThemeScaleY(borders[2]);
    int minimum = b0 + b2;
    // The ends are fixed and the middle grows with fullness: a length of 200, ends of 10 each and
    // a fullness of 0.5 give 180 * 0.5 + 20 = 110. Without a middle piece there is nothing to
    // stretch, so the thumb stays at its ends alone.
    int thumb = pieces[1] ? (int)((double)(length - minimum) * fullness + minimum) : minimum;
    int across = horizontal ? ThemeScaleY(m_nHScrollButtonHeight) : ThemeScaleX(m_nVScrollButtonWidth);
    if (thumb <= 0 || across <= 0) return E_FAIL;

    IDirectFB* dfb = DirectFBOf(m_mgr);
    if (!dfb) return E_FAIL;
    // The pieces are premultiplied and copied as they are.
    IDirectFBSurface* surface = OBCreateArgbSurface(dfb, horizontal ? thumb : across, horizontal ? across : thumb);
    dfb->Release(dfb);
    if (!surface) return E_FAIL;

    surface->SetBlittingFlags(surface, DSBLIT_NOFX);
    BlitAt(surface, pieces[0], 0, 0);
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
