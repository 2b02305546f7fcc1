/*
 * Draws into a device context that a surface owns, shares or, as a sub-surface, borrows from its
 * parent. Size and direct pixel access rest on the BITMAP record that Bind reads or GetSubSurface
 * copies. The drawing methods take the surface's mutex, select a sub-surface's region through
 * ScopedClip, shift the coordinates they are given by m_rcSub, and then use GdiAlphaBlend, GDI+
 * or, for most clears, the pixels themselves. Colour, flags and font are only stored by their
 * setters and take effect in later calls; a sub-surface inherits the font but starts with its own
 * colour and flags.
 */
#include "gdi_graphic_surface.h"

#include <cstdint>
#include <cstring>

#include "gdi_graphic_font.h"

namespace {

// The blend repeats a whole-source stretch that failed at most this often.
const int kStretchRetries = 500;

// Turns sub-surface coordinates into those of the parent's context: (5, 5) in a sub-surface at
// (100, 40) becomes (105, 45). The size of `by` plays no part.
SOBRect Moved(const SOBRect& rc, const SOBRect& by) { return {rc.x + by.x, rc.y + by.y, rc.w, rc.h}; }

// Selects a region into a context for one drawing call and gives the
// context its former clip back afterwards; no region changes nothing.
class ScopedClip {
public:
    ScopedClip(HDC dc, HRGN region) : m_dc(region ? dc : nullptr) {
        if (!m_dc) return;
        // GetClipRgn fills an existing region instead of returning one, hence the empty region.
        // Without a former clip m_saved ends up null, and selecting null in the destructor removes
        // the temporary clip.
        m_saved = CreateRectRgn(0, 0, 0, 0);
        if (GetClipRgn(dc, m_saved) != 1) {  // the context had no clip
            DeleteObject(m_saved);
            m_saved = nullptr;
        }
        SelectClipRgn(dc, region);
    }
    ~ScopedClip() {
        if (!m_dc) return;
        // The context takes a copy of the region, so the saved handle still has to be deleted
        // here.
        SelectClipRgn(m_dc, m_saved);
        if (m_saved) DeleteObject(m_saved);
    }

    ScopedClip(const ScopedClip&) = delete;
    ScopedClip& operator=(const ScopedClip&) = delete;

private:
    HDC m_dc;
    HRGN m_saved = nullptr;
};

}  // namespace

CGDIGraphicSurface::CGDIGraphicSurface() = default;

CGDIGraphicSurface::~CGDIGraphicSurface() {
    if (m_hClipRgn) DeleteObject(m_hClipRgn);
    DeleteOwnedContext();
}

// Leaves m_hDC as it is, so a caller other than the destructor must replace the handle at once, as
// Bind does.
void CGDIGraphicSurface::DeleteOwnedContext() {
    if (!m_hDC || m_bSubSurface || m_bSharedDC) return;
    HGDIOBJ bitmap = GetCurrentObject(m_hDC, OBJ_BITMAP);
    DeleteDC(m_hDC);
    // The bitmap was the context's alone (a stock one is not deleted).
    if (bitmap) DeleteObject(bitmap);
}

void CGDIGraphicSurface::Bind(HDC dc, bool shared) {
    COBWinLock hold(m_hMutex);
    // This runs before m_bSharedDC changes, because the flag must still describe the old context.
    // `dc` must not be the context the surface already owns, which is deleted here.
    DeleteOwnedContext();
    m_hDC = dc;
    m_bSharedDC = shared;
    // Cleared first, so a context without a bitmap gives a size of 0 x 0 and null bits.
    m_bitmap = BITMAP();
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    if (bitmap) GetObjectW(bitmap, sizeof m_bitmap, &m_bitmap);
}

HRESULT STDMETHODCALLTYPE CGDIGraphicSurface::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IOBGraphicSurface || iid == IID_IUnknown) return OBAnswerInterface<IOBGraphicSurface>(this, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT CGDIGraphicSurface::SetClip(const SOBRect* rc) {
    COBWinLock hold(m_hMutex);
    if (m_bSubSurface) {
        // The parent's context keeps its own clip; this one is selected
        // around each drawing call.
        const SOBRect& sub = m_rcSub;
        // The request is moved to the parent's coordinates and then cut to the sub-surface. With
        // m_rcSub {100, 40, 50, 50}, a request of {-10, 0, 30, 20} moves to {90, 40, 30, 20}, and
        // the region spans x 100 to 120 and y 40 to 60.
        const SOBRect want = rc ? Moved(*rc, sub) : sub;
        if (m_hClipRgn) DeleteObject(m_hClipRgn);
        m_hClipRgn = CreateRectRgn(std::max(sub.x, want.x), std::max(sub.y, want.y),
                                   std::min(sub.x + sub.w, want.x + want.w), std::min(sub.y + sub.h, want.y + want.h));
        return S_OK;
    }
    if (!rc) {
        SelectClipRgn(m_hDC, nullptr);
        return S_OK;
    }
    HRGN region = CreateRectRgn(rc->x, rc->y, rc->x + rc->w, rc->y + rc->h);
    SelectClipRgn(m_hDC, region);
    // SelectClipRgn keeps a copy, so the region can go at once.
    DeleteObject(region);
    return S_OK;
}

HRESULT CGDIGraphicSurface::GetClip(SOBRect* out) {
    if (!out) return E_INVALIDARG;
    COBWinLock hold(m_hMutex);
    RECT box = {};
    if (m_bSubSurface)
        GetRgnBox(m_hClipRgn, &box);
    else
        GetClipBox(m_hDC, &box);
    // A sub-surface tells its clip in its own coordinates.
    *out = {box.left - m_rcSub.x, box.top - m_rcSub.y, box.right - box.left, box.bottom - box.top};
    return S_OK;
}

HRESULT CGDIGraphicSurface::SetColor(BYTE r, BYTE g, BYTE b, BYTE a) {
    m_color[0] = r;
    m_color[1] = g;
    m_color[2] = b;
    m_color[3] = a;
    return S_OK;
}

HRESULT CGDIGraphicSurface::Clear(BYTE r, BYTE g, BYTE b, BYTE a) {
    COBWinLock hold(m_hMutex);
    ScopedClip clip(m_hDC, m_hClipRgn);
    // Only a 32-bit bitmap whose bits are reachable can be filled by hand. bmBits is null for a
    // bitmap that is not a DIB section.
    if (!m_bitmap.bmBits || m_bitmap.bmBitsPixel != 32) {
        Gdiplus::Graphics graphics(m_hDC);
        graphics.Clear(OBGdiColor(r, g, b, a));
        return S_OK;
    }
    // Written straight into the rows of the clip box: GDI+'s Clear on a
    // device context costs several times more than every blit of a frame.
    RECT box = {};
    // Asked after ScopedClip has selected the region, so a sub-surface clears only its own part.
    GetClipBox(m_hDC, &box);
    const int left = std::max(0, (int)box.left), top = std::max(0, (int)box.top);
    const int right = std::min((int)m_bitmap.bmWidth, (int)box.right);
    const int bottom = std::min((int)m_bitmap.bmHeight, (int)box.bottom);
    // Adding 127 rounds to the nearest value: 201 at alpha 128 gives 25728 + 127 = 25855, and /
    // 255 is 101, where plain division would give 100.
    const auto premultiplied = [a](BYTE c) { return (uint32_t)((c * a + 127) / 255); };
    const uint32_t pixel = (uint32_t)a << 24 | premultiplied(r) << 16 | premultiplied(g) << 8 | premultiplied(b);
    GdiFlush();  // GDI may still be drawing into the bitmap
    uint8_t* rows = static_cast<uint8_t*>(m_bitmap.bmBits);
    // Rows are counted from bmBits downwards, which relies on a bitmap stored top row first.
    for (int y = top; y < bottom && left < right; ++y)
        std::fill_n(reinterpret_cast<uint32_t*>(rows + (size_t)y * m_bitmap.bmWidthBytes) + left, right - left, pixel);
    return S_OK;
}

HRESULT CGDIGraphicSurface::GetSize(int* width, int* height) {
    if (width) *width = m_bSubSurface ? m_rcSub.w : m_bitmap.bmWidth;
    if (height) *height = m_bSubSurface ? m_rcSub.h : m_bitmap.bmHeight;
    return S_OK;
}

// The flags replace the ones set before, as DirectFB's do, so that shared
// drawing code draws alike on both systems.
HRESULT CGDIGraphicSurface::SetBlittingFlags(DWORD flags) {
    m_dwBlittingFlags = flags;
    return S_OK;
}

HRESULT CGDIGraphicSurface::SetDrawingFlags(DWORD flags) {
    m_dwDrawingFlags = flags & (EOBDraw_Blend | EOBDraw_Xor);
    return S_OK;
}

BYTE CGDIGraphicSurface::BlitAlpha() const {
    // The blend multiplies this with each pixel's own alpha, so 255 leaves the source as it is.
    return (m_dwBlittingFlags & EOBBlit_BlendColorAlpha) ? m_color[3] : 255;
}

bool CGDIGraphicSurface::Blend(HDC source, const SOBRect& from, const SOBRect& to) {
    ScopedClip clip(m_hDC, m_hClipRgn);
    // AC_SRC_ALPHA makes GDI read the source as 32-bit pixels with premultiplied alpha.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, BlitAlpha(), AC_SRC_ALPHA};
    // gdi32's own entry: msimg32's AlphaBlend only forwards to it, and its
    // DLL would be one more to load at start-up.
    return GdiAlphaBlend(m_hDC, to.x, to.y, to.w, to.h, source, from.x, from.y, from.w, from.h, blend) != FALSE;
}

HRESULT CGDIGraphicSurface::Blit(IOBGraphicSurface* source, const SOBRect* srcRect, int x, int y) {
    if (!source) return E_FAIL;
    COBWinLock hold(m_hMutex);
    HDC from = nullptr;
    source->GetImpl((void**)&from);
    SOBRect part = {0, 0, 0, 0};
    if (srcRect)
        part = *srcRect;
    else
        source->GetSize(&part.w, &part.h);
    SOBRect to = {x, y, part.w, part.h};
    if (m_bSubSurface) to = Moved(to, m_rcSub);
    Blend(from, part, to);
    return S_OK;
}

HRESULT CGDIGraphicSurface::StretchBlit(IOBGraphicSurface* source, const SOBRect* srcRect, const SOBRect* dstRect) {
    if (!source) return E_FAIL;
    COBWinLock hold(m_hMutex);
    HDC from = nullptr;
    source->GetImpl((void**)&from);
    SOBRect whole = {0, 0, 0, 0};
    GetSize(&whole.w, &whole.h);
    // Without a destination the whole surface is meant, in its own coordinates, which the next
    // step shifts for a sub-surface.
    SOBRect to = dstRect ? *dstRect : whole;
    if (m_bSubSurface) to = Moved(to, m_rcSub);
    SOBRect part = {0, 0, 0, 0};
    if (srcRect) {
        part = *srcRect;
        Blend(from, part, to);
        return S_OK;
    }
    source->GetSize(&part.w, &part.h);
    if (m_bSubSurface || !dstRect) {
        Blend(from, part, to);
        return S_OK;
    }
    // One try and up to 500 repeats, 501 in all, ending at the first success. If every try fails
    // the method still returns S_OK, as the other blits do.
    for (int attempt = 0; attempt <= kStretchRetries && !Blend(from, part, to); ++attempt) {
    }
    return S_OK;
}

Gdiplus::Color CGDIGraphicSurface::DrawingColor() const {
    Gdiplus::Color color = OBGdiColor(255, 255, 255, 255);
    if (m_dwDrawingFlags & EOBDraw_Blend) color = OBGdiColor(m_color[0], m_color[1], m_color[2], m_color[3]);
    // Tested last, so Xor wins when both flags are set; it paints the colour at alpha 128 and
    // inverts nothing. With neither flag the result is opaque white, whatever SetColor stored.
    if (m_dwDrawingFlags & EOBDraw_Xor) color = OBGdiColor(m_color[0], m_color[1], m_color[2], 128);
    return color;
}

HRESULT CGDIGraphicSurface::FillRectangle(int x, int y, int w, int h) {
    COBWinLock hold(m_hMutex);
    ScopedClip clip(m_hDC, m_hClipRgn);
    Gdiplus::Graphics graphics(m_hDC);
    Gdiplus::SolidBrush brush(DrawingColor());
    // m_rcSub is all zero for a surface of its own, so the shift needs no test.
    graphics.FillRectangle(&brush, x + m_rcSub.x, y + m_rcSub.y, w, h);
    return S_OK;
}

HRESULT CGDIGraphicSurface::DrawRectangle(int x, int y, int w, int h) {
    COBWinLock hold(m_hMutex);
    ScopedClip clip(m_hDC, m_hClipRgn);
    Gdiplus::Graphics graphics(m_hDC);
    Gdiplus::Pen pen(DrawingColor(), 1.0f);
    // GDI+ draws the right and bottom edges at x + w and y + h, so a frame reaches one pixel
    // further than a fill with the same numbers.
    graphics.DrawRectangle(&pen, x + m_rcSub.x, y + m_rcSub.y, w, h);
    return S_OK;
}

HRESULT CGDIGraphicSurface::SetFont(IOBGraphicFont* font) {
    // Null keeps the font set before. Otherwise only the GDI+ pointer is stored, with no reference
    // on the font object, so the GDI+ font must outlive its use here.
    if (!font) return S_OK;
    Gdiplus::Font* gdiFont = nullptr;
    font->GetImpl((void**)&gdiFont);
    m_pFont = gdiFont;
    return S_OK;
}

HRESULT CGDIGraphicSurface::GetFont(IOBGraphicFont** out) {
    if (!out) return E_INVALIDARG;
    // Each call makes a new wrapper, even around a null font, and never returns the object given
    // to SetFont.
    return OBWrapGDIFont(m_pFont, out);
}

HRESULT CGDIGraphicSurface::DrawString(const char* text, int bytes, int x, int y, DWORD flags) {
    if (!text) return S_OK;
    COBWinLock hold(m_hMutex);
    if (!m_pFont) return S_OK;
#ifdef WELKARA
    // The earlier build hands GDI+ every converted unit, NULs included.
    int length = bytes < 0 ? (int)std::strlen(text) + 1 : bytes;
    int units = MultiByteToWideChar(CP_UTF8, 0, text, length, nullptr, 0);
    std::wstring wide((size_t)(units > 0 ? units : 0), L'\0');
    if (units > 0) MultiByteToWideChar(CP_UTF8, 0, text, length, &wide[0], units);
#else
    std::wstring wide = OBWidenText(text, bytes);
#endif
    if (wide.empty()) return S_OK;
    ScopedClip clip(m_hDC, m_hClipRgn);
    Gdiplus::Graphics graphics(m_hDC);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    Gdiplus::SolidBrush brush(OBGdiColor(m_color[0], m_color[1], m_color[2], m_color[3]));
    Gdiplus::StringFormat format;
    // Center wins over Right, and Top over Bottom, when both flags are set. With no vertical flag
    // the text is centred on y.
    format.SetAlignment((flags & EOBText_Center)  ? Gdiplus::StringAlignmentCenter
                        : (flags & EOBText_Right) ? Gdiplus::StringAlignmentFar
                                                  : Gdiplus::StringAlignmentNear);
    format.SetLineAlignment((flags & EOBText_Top)      ? Gdiplus::StringAlignmentNear
                            : (flags & EOBText_Bottom) ? Gdiplus::StringAlignmentFar
                                                       : Gdiplus::StringAlignmentCenter);
    // A layout of zero size makes (x, y) an anchor point: centred text extends to both sides of x,
    // right-aligned text ends there, and no width forces a wrap.
    Gdiplus::RectF layout((Gdiplus::REAL)(x + m_rcSub.x), (Gdiplus::REAL)(y + m_rcSub.y), 0, 0);
    graphics.DrawString(wide.c_str(), (INT)wide.size(), m_pFont, layout, &format, &brush);
    return S_OK;
}

HRESULT CGDIGraphicSurface::GetSubSurface(const SOBRect* rc, IOBGraphicSurface** out) {
    if (!rc || !out) return E_INVALIDARG;
    COBWinLock hold(m_hMutex);
    CGDIGraphicSurface* sub = new CGDIGraphicSurface();
    // The context is borrowed without a reference on the parent, so the parent must outlive the
    // sub-surface and keep its context meanwhile.
    sub->m_hDC = m_hDC;
    sub->m_bitmap = m_bitmap;
    sub->m_bSharedDC = TRUE;
    sub->m_bSubSurface = TRUE;
    sub->m_pFont = m_pFont;
    // A negative origin stays, so that what lies left of or above the
    // surface is cut off rather than moved into it (a scrolled view's plane).
    sub->m_rcSub = *rc;
    // Must follow the lines that set m_bSubSurface and m_rcSub: it then builds a region covering
    // the whole rectangle, where otherwise it would remove the clip of the parent's context.
    sub->SetClip(nullptr);
    return OBAnswerInterface<IOBGraphicSurface>(sub, (void**)out);
}

HRESULT CGDIGraphicSurface::Lock(void** pixels, int* pitch) {
    // The mutex stays held after the return, so each Lock needs its Unlock. On a sub-surface the
    // pointer is that of the parent's bitmap, not of the sub-surface's origin.
    m_hMutex.Lock();
    GdiFlush();  // GDI may still be drawing into the bitmap
    if (pixels) *pixels = m_bitmap.bmBits;
    if (pitch) *pitch = m_bitmap.bmWidthBytes;
    return S_OK;
}

HRESULT CGDIGraphicSurface::Unlock() {
    m_hMutex.Unlock();
    return S_OK;
}

HRESULT CGDIGraphicSurface::GetImpl(void** out) {
    if (!out) return E_INVALIDARG;
    *out = m_hDC;
    return S_OK;
}

HRESULT OBCreateGDISurface(int width, int height, IOBGraphicSurface** out) {
    if (!out || width <= 0 || height <= 0) return E_FAIL;
    void* bits = nullptr;
    HBITMAP bitmap = OBCreateArgbBitmap(width, height, &bits);
    if (!bitmap) return E_FAIL;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) {
        // Nothing owns the bitmap before Bind, so this way out has to delete it.
        DeleteObject(bitmap);
        return E_FAIL;
    }
    // Selected before Bind, which reads the bitmap from the context; passing false then makes the
    // surface the owner of both.
    SelectObject(dc, bitmap);
    CGDIGraphicSurface* surface = new CGDIGraphicSurface();
    surface->Bind(dc, false);
    return OBAnswerInterface<IOBGraphicSurface>(surface, (void**)out);
}

void OBCopyOntoTransparentSurface(IOBGraphicSurface* target, IOBGraphicSurface* picture, const SOBRect& from,
                                  const SOBRect& to) {
    HDC targetDC = nullptr, pictureDC = nullptr;
    target->GetImpl((void**)&targetDC);
    picture->GetImpl((void**)&pictureDC);
    // StretchBlt mirrors a picture when the signs of the sizes differ, so negative sizes are
    // turned away along with empty ones.
    if (!targetDC || !pictureDC || from.w <= 0 || from.h <= 0 || to.w <= 0 || to.h <= 0) return;
    // A premultiplied pixel blended onto transparent black is that pixel, and
    // the blender stretches by the nearest pixel, as this mode does.
    const int mode = SetStretchBltMode(targetDC, COLORONCOLOR);
    // Both rectangles reach the contexts unshifted, so they are in device context coordinates.
    StretchBlt(targetDC, to.x, to.y, to.w, to.h, pictureDC, from.x, from.y, from.w, from.h, SRCCOPY);
    // The context lives on with the target, so its former mode is put back.
    SetStretchBltMode(targetDC, mode);
}
