// A surface of the Windows programs: a view on a memory device context that
// holds a 32-bit bitmap with premultiplied alpha. Blits blend per pixel
// (GdiAlphaBlend); fills, frames, clears and text go through GDI+. A
// sub-surface draws into its parent's context, moved by its origin and
// clipped to its rectangle (and the clip set on it).
#pragma once

#include "gdi_plus.h"

class CGDIGraphicSurface : public IOBGraphicSurface {
public:
    CGDIGraphicSurface();

    // Binds the surface to a device context and the bitmap selected into
    // it; a shared context is not deleted with the surface.
    void Bind(HDC dc, bool shared);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    HRESULT SetClip(const SOBRect* rc) override;
    HRESULT GetClip(SOBRect* out) override;
    HRESULT SetColor(BYTE r, BYTE g, BYTE b, BYTE a) override;
    HRESULT Clear(BYTE r, BYTE g, BYTE b, BYTE a) override;
    HRESULT GetSize(int* width, int* height) override;
    HRESULT SetBlittingFlags(DWORD flags) override;
    HRESULT Blit(IOBGraphicSurface* source, const SOBRect* srcRect, int x, int y) override;
    HRESULT StretchBlit(IOBGraphicSurface* source, const SOBRect* srcRect, const SOBRect* dstRect) override;
    HRESULT SetDrawingFlags(DWORD flags) override;
    HRESULT FillRectangle(int x, int y, int w, int h) override;
    HRESULT DrawRectangle(int x, int y, int w, int h) override;
    HRESULT SetFont(IOBGraphicFont* font) override;
    HRESULT GetFont(IOBGraphicFont** out) override;
    HRESULT DrawString(const char* text, int bytes, int x, int y, DWORD flags) override;
    HRESULT GetSubSurface(const SOBRect* rc, IOBGraphicSurface** out) override;
    HRESULT Lock(void** pixels, int* pitch) override;
    HRESULT Unlock() override;
    HRESULT GetImpl(void** out) override;

protected:
    virtual ~CGDIGraphicSurface();

private:
    // Deletes the context and its bitmap when the surface owns them.
    void DeleteOwnedContext();
    // The constant alpha of a blit.
    BYTE BlitAlpha() const;
    // The colour of a fill or a frame under the drawing flags.
    Gdiplus::Color DrawingColor() const;
    // Blends the source's rectangle into the destination's (device
    // context coordinates), through a sub-surface's clip region.
    bool Blend(HDC source, const SOBRect& from, const SOBRect& to);

    LONG m_nRef = 0;
    HDC m_hDC = nullptr;
    BITMAP m_bitmap = {};
    DWORD m_dwBlittingFlags = 0;
    DWORD m_dwDrawingFlags = 0;
    BYTE m_color[4] = {0, 0, 0, 0};
    COBWinMutex m_hMutex;
    Gdiplus::Font* m_pFont = nullptr;
    // A sub-surface's rectangle in the parent (zero for a surface of its own).
    SOBRect m_rcSub = {0, 0, 0, 0};
    BOOL m_bSubSurface = FALSE;
    BOOL m_bSharedDC = FALSE;
    // A sub-surface's clip in the parent's coordinates, inside m_rcSub.
    HRGN m_hClipRgn = nullptr;
};

// A new surface of width x height over a 32-bit premultiplied bitmap of its
// own, cleared to transparent black; one reference for the caller. E_FAIL
// when the bitmap cannot be made.
HRESULT OBCreateGDISurface(int width, int height, IOBGraphicSurface** out);

// Draws the picture's rectangle `from` stretched over `to` of a surface that
// is still transparent black everywhere (a new one), leaving what a blend of
// the picture would leave there, at a small part of a blend's cost.
void OBCopyOntoTransparentSurface(IOBGraphicSurface* target, IOBGraphicSurface* picture, const SOBRect& from,
                                  const SOBRect& to);
