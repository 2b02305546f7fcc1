#include "gdi_graphic_surface.h"

#include <cstdint>
#include <cstring>

#include "gdi_graphic_font.h"

namespace {

// AlphaBlend repeats a whole-source stretch that failed at most this often.
const int kStretchRetries = 500;

SOBRect Moved(const SOBRect& rc, const SOBRect& by) { return {rc.x + by.x, rc.y + by.y, rc.w, rc.h}; }

}  // namespace

CGDIGraphicSurface::CGDIGraphicSurface() = default;

CGDIGraphicSurface::~CGDIGraphicSurface() {
    if (m_hClipRgn) DeleteObject(m_hClipRgn);
    DeleteOwnedContext();
}

void CGDIGraphicSurface::DeleteOwnedContext() {
    if (!m_hDC || m_bSubSurface || m_bSharedDC) return;
    HGDIOBJ bitmap = GetCurrentObject(m_hDC, OBJ_BITMAP);
    DeleteDC(m_hDC);
    // The bitmap was the context's alone (a stock one is not deleted).
    if (bitmap) DeleteObject(bitmap);
}

void CGDIGraphicSurface::Bind(HDC dc, bool shared) {
    COBWinLock hold(m_hMutex);
    DeleteOwnedContext();
    m_hDC = dc;
    m_bSharedDC = shared;
    m_bitmap = BITMAP();
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    if (bitmap) GetObjectW(bitmap, sizeof m_bitmap, &m_bitmap);
}

HRESULT CGDIGraphicSurface::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IOBGraphicSurface || iid == IID_IUnknown) return OBAnswerInterface<IOBGraphicSurface>(this, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT CGDIGraphicSurface::SetClip(const SOBRect* rc) {
    COBWinLock hold(m_hMutex);
    if (!rc) {
        SelectClipRgn(m_hDC, nullptr);
        return S_OK;
    }
    if (!m_bSubSurface) {
        HRGN region = CreateRectRgn(rc->x, rc->y, rc->x + rc->w, rc->y + rc->h);
        SelectClipRgn(m_hDC, region);
        DeleteObject(region);
        return S_OK;
    }
    // A sub-surface's clip is applied to its blits only, inside its rectangle.
    if (m_hClipRgn) DeleteObject(m_hClipRgn);
    const SOBRect& sub = m_rcSub;
    m_hClipRgn = CreateRectRgn(sub.x + rc->x, sub.y + rc->y, std::min(sub.x + sub.w, sub.x + rc->x + rc->w),
                               std::min(sub.y + sub.h, sub.y + rc->y + rc->h));
    m_bClipRgn = TRUE;
    return S_OK;
}

HRESULT CGDIGraphicSurface::GetClip(SOBRect* out) {
    if (!out) return E_INVALIDARG;
    COBWinLock hold(m_hMutex);
    RECT box = {};
    if (m_bClipRgn)
        GetRgnBox(m_hClipRgn, &box);
    else
        GetClipBox(m_hDC, &box);
    *out = {box.left, box.top, box.right - box.left, box.bottom - box.top};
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
    if (!m_bitmap.bmBits || m_bitmap.bmBitsPixel != 32) {
        Gdiplus::Graphics graphics(m_hDC);
        graphics.Clear(OBGdiColor(r, g, b, a));
        return S_OK;
    }
    // Written straight into the rows of the clip box: GDI+'s Clear on a
    // device context costs several times more than every blit of a frame.
    RECT box = {};
    GetClipBox(m_hDC, &box);
    const int left = std::max(0, (int)box.left), top = std::max(0, (int)box.top);
    const int right = std::min((int)m_bitmap.bmWidth, (int)box.right);
    const int bottom = std::min((int)m_bitmap.bmHeight, (int)box.bottom);
    const auto premultiplied = [a](BYTE c) { return (uint32_t)((c * a + 127) / 255); };
    const uint32_t pixel = (uint32_t)a << 24 | premultiplied(r) << 16 | premultiplied(g) << 8 | premultiplied(b);
    GdiFlush();  // GDI may still be drawing into the bitmap
    uint8_t* rows = static_cast<uint8_t*>(m_bitmap.bmBits);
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
    return (m_dwBlittingFlags & EOBBlit_BlendColorAlpha) ? m_color[3] : 255;
}

bool CGDIGraphicSurface::Blend(HDC source, const SOBRect& from, const SOBRect& to) {
    if (m_bClipRgn) SelectClipRgn(m_hDC, m_hClipRgn);
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, BlitAlpha(), AC_SRC_ALPHA};
    bool done = AlphaBlend(m_hDC, to.x, to.y, to.w, to.h, source, from.x, from.y, from.w, from.h, blend) != FALSE;
    if (m_bClipRgn) {
        HRGN sub = CreateRectRgn(m_rcSub.x, m_rcSub.y, m_rcSub.x + m_rcSub.w, m_rcSub.y + m_rcSub.h);
        SelectClipRgn(m_hDC, sub);
        DeleteObject(sub);
    }
    return done;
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
    for (int attempt = 0; attempt <= kStretchRetries && !Blend(from, part, to); ++attempt) {
    }
    return S_OK;
}

Gdiplus::Color CGDIGraphicSurface::DrawingColor() const {
    Gdiplus::Color color = OBGdiColor(255, 255, 255, 255);
    if (m_dwDrawingFlags & EOBDraw_Blend) color = OBGdiColor(m_color[0], m_color[1], m_color[2], m_color[3]);
    if (m_dwDrawingFlags & EOBDraw_Xor) color = OBGdiColor(m_color[0], m_color[1], m_color[2], 128);
    return color;
}

HRESULT CGDIGraphicSurface::FillRectangle(int x, int y, int w, int h) {
    COBWinLock hold(m_hMutex);
    Gdiplus::Graphics graphics(m_hDC);
    Gdiplus::SolidBrush brush(DrawingColor());
    graphics.FillRectangle(&brush, x, y, w, h);
    return S_OK;
}

HRESULT CGDIGraphicSurface::DrawRectangle(int x, int y, int w, int h) {
    COBWinLock hold(m_hMutex);
    Gdiplus::Graphics graphics(m_hDC);
    Gdiplus::Pen pen(DrawingColor(), 1.0f);
    graphics.DrawRectangle(&pen, x, y, w, h);
    return S_OK;
}

HRESULT CGDIGraphicSurface::SetFont(IOBGraphicFont* font) {
    if (!font) return S_OK;
    Gdiplus::Font* gdiFont = nullptr;
    font->GetImpl((void**)&gdiFont);
    m_pFont = gdiFont;
    return S_OK;
}

HRESULT CGDIGraphicSurface::GetFont(IOBGraphicFont** out) {
    if (!out) return E_INVALIDARG;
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
    Gdiplus::Graphics graphics(m_hDC);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    Gdiplus::SolidBrush brush(OBGdiColor(m_color[0], m_color[1], m_color[2], m_color[3]));
    Gdiplus::StringFormat format;
    format.SetAlignment((flags & EOBText_Center)  ? Gdiplus::StringAlignmentCenter
                        : (flags & EOBText_Right) ? Gdiplus::StringAlignmentFar
                                                  : Gdiplus::StringAlignmentNear);
    format.SetLineAlignment((flags & EOBText_Top)      ? Gdiplus::StringAlignmentNear
                            : (flags & EOBText_Bottom) ? Gdiplus::StringAlignmentFar
                                                       : Gdiplus::StringAlignmentCenter);
    Gdiplus::RectF layout((Gdiplus::REAL)x, (Gdiplus::REAL)y, 0, 0);
    graphics.DrawString(wide.c_str(), (INT)wide.size(), m_pFont, layout, &format, &brush);
    return S_OK;
}

HRESULT CGDIGraphicSurface::GetSubSurface(const SOBRect* rc, IOBGraphicSurface** out) {
    if (!rc || !out) return E_INVALIDARG;
    COBWinLock hold(m_hMutex);
    CGDIGraphicSurface* sub = new CGDIGraphicSurface();
    sub->m_hDC = m_hDC;
    sub->m_bitmap = m_bitmap;
    sub->m_bSharedDC = TRUE;
    sub->m_bSubSurface = TRUE;
    sub->m_pFont = m_pFont;
    sub->m_rcSub = {std::max(rc->x, 0), std::max(rc->y, 0), rc->w, rc->h};
    return OBAnswerInterface<IOBGraphicSurface>(sub, (void**)out);
}

HRESULT CGDIGraphicSurface::Lock(void** pixels, int* pitch) {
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
        DeleteObject(bitmap);
        return E_FAIL;
    }
    SelectObject(dc, bitmap);
    CGDIGraphicSurface* surface = new CGDIGraphicSurface();
    surface->Bind(dc, false);
    return OBAnswerInterface<IOBGraphicSurface>(surface, (void**)out);
}
