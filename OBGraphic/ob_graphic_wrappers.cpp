/*
 * Puts the IOBGraphic surface, font and image decoder interfaces on top of DirectFB, each wrapper
 * holding one counted DirectFB object. A call first checks that object and the pointers it needs,
 * then translates rectangles and flag words and passes them on. Calls that take another wrapper
 * reach the DirectFB object behind it through GetImpl, so they work with the interface and not
 * with a particular class. Objects that DirectFB hands back, such as a font or a sub-surface,
 * leave through OBWrapDirectFB. For the plain forwarding calls S_OK says that the wrapped object
 * was there, not that DirectFB succeeded.
 */
#include "ob_graphic_wrappers.h"

#include "dfb_util.h"

namespace {

// Replaces the held DirectFB object by another, holding one reference on it.
template <class DfbObject>
void Rebind(DfbObject*& held, DfbObject* object) {
    // Rebinding to null stops after this step, which is how the destructors give up their
    // reference.
    if (held) held->Release(held);
    held = object;
    // The caller's own reference is not used up; a caller that is done with the object still has
    // to release it.
    if (held) held->AddRef(held);
}

DFBRectangle ToDfb(const SOBRect& rc) { return DFBRectangle{rc.x, rc.y, rc.w, rc.h}; }

// The DirectFB surface behind one of our surfaces, or null.
IDirectFBSurface* ImplOf(IOBGraphicSurface* surface) {
    // Stays null both for a null surface and for a wrapper that holds nothing, so callers need a
    // single test. The result is borrowed, as no reference is added here.
    void* impl = nullptr;
    if (surface) surface->GetImpl(&impl);
    // The cast is unchecked: it relies on GetImpl of a surface having stored an IDirectFBSurface
    // pointer.
    return static_cast<IDirectFBSurface*>(impl);
}

}  // namespace

// ---- surface ----

COBGraphicSurface::~COBGraphicSurface() { Rebind<IDirectFBSurface>(m_surface, nullptr); }

HRESULT STDMETHODCALLTYPE COBGraphicSurface::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IOBGraphicSurface || iid == IID_IUnknown) return OBAnswerInterface<IOBGraphicSurface>(this, out);
    return E_NOINTERFACE;
}

HRESULT COBGraphicSurface::Bind(IDirectFBSurface* surface) {
    Rebind(m_surface, surface);
    return S_OK;
}

DFBSurfaceBlittingFlags COBGraphicSurface::TranslateBlittingFlags(DWORD flags) {
    // Collected in an int because or-ing enum values gives an integer in C++. Bits without a line
    // below are dropped: EOBBlit_BlendAlphaChannel | EOBBlit_Colorize gives
    // DSBLIT_BLEND_ALPHACHANNEL | DSBLIT_COLORIZE.
    int dfb = DSBLIT_NOFX;
    if (flags & EOBBlit_BlendAlphaChannel) dfb |= DSBLIT_BLEND_ALPHACHANNEL;
    if (flags & EOBBlit_BlendColorAlpha) dfb |= DSBLIT_BLEND_COLORALPHA;
    if (flags & EOBBlit_SrcPremultColor) dfb |= DSBLIT_SRC_PREMULTCOLOR;
    if (flags & EOBBlit_Colorize) dfb |= DSBLIT_COLORIZE;
    return static_cast<DFBSurfaceBlittingFlags>(dfb);
}

DFBSurfaceDrawingFlags COBGraphicSurface::TranslateDrawingFlags(DWORD flags) {
    int dfb = DSDRAW_NOFX;
    if (flags & EOBDraw_Blend) dfb |= DSDRAW_BLEND;
    if (flags & EOBDraw_Xor) dfb |= DSDRAW_XOR;
    return static_cast<DFBSurfaceDrawingFlags>(dfb);
}

DFBSurfaceTextFlags COBGraphicSurface::TranslateTextFlags(DWORD flags) {
    int dfb = DSTF_LEFT;
    // The two directions are chosen separately, and within each the first test wins: Center with
    // Right gives centred text, Top with Bottom gives top. With neither horizontal flag the text
    // starts at x.
    if (flags & EOBText_Center)
        dfb |= DSTF_CENTER;
    else if (flags & EOBText_Right)
        dfb |= DSTF_RIGHT;
    // With neither vertical flag nothing is added, and DirectFB then takes y as the baseline of
    // the text.
    if (flags & EOBText_Top)
        dfb |= DSTF_TOP;
    else if (flags & EOBText_Bottom)
        dfb |= DSTF_BOTTOM;
    return static_cast<DFBSurfaceTextFlags>(dfb);
}

HRESULT COBGraphicSurface::SetClip(const SOBRect* rc) {
    if (!m_surface) return E_FAIL;
    if (!rc) {
        // A null region lifts the clip, so the whole surface can be drawn on again.
        m_surface->SetClip(m_surface, nullptr);
        return S_OK;
    }
    DFBRegion region = {rc->x, rc->y, rc->x + rc->w, rc->y + rc->h};
    m_surface->SetClip(m_surface, &region);
    return S_OK;
}

HRESULT COBGraphicSurface::GetClip(SOBRect* out) {
    if (!m_surface || !out) return E_FAIL;
    DFBRegion region = {0, 0, 0, 0};
    m_surface->GetClip(m_surface, &region);
    *out = SOBRect{region.x1, region.y1, region.x2 - region.x1, region.y2 - region.y1};
    return S_OK;
}

HRESULT COBGraphicSurface::SetColor(BYTE r, BYTE g, BYTE b, BYTE a) {
    if (!m_surface) return E_FAIL;
    m_surface->SetColor(m_surface, r, g, b, a);
    return S_OK;
}

HRESULT COBGraphicSurface::Clear(BYTE r, BYTE g, BYTE b, BYTE a) {
    if (!m_surface) return E_FAIL;
    m_surface->Clear(m_surface, r, g, b, a);
    return S_OK;
}

HRESULT COBGraphicSurface::GetSize(int* width, int* height) {
    if (!m_surface || !width || !height) return E_FAIL;
    m_surface->GetSize(m_surface, width, height);
    return S_OK;
}

HRESULT COBGraphicSurface::SetBlittingFlags(DWORD flags) {
    if (!m_surface) return E_FAIL;
    m_surface->SetBlittingFlags(m_surface, TranslateBlittingFlags(flags));
    // The blend rule is state of the DirectFB surface, separate from the flags. Setting it along
    // with them makes blended blits put the source over the destination, whatever rule was set
    // before.
    m_surface->SetPorterDuff(m_surface, DSPD_SRC_OVER);
    return S_OK;
}

HRESULT COBGraphicSurface::Blit(IOBGraphicSurface* source, const SOBRect* srcRect, int x, int y) {
    IDirectFBSurface* src = ImplOf(source);
    if (!m_surface || !src) return E_FAIL;
    DFBRectangle rect;
    if (srcRect) rect = ToDfb(*srcRect);
    // The local rectangle is filled only when srcRect is given, so its address may be passed only
    // then; null makes DirectFB copy the whole source.
    m_surface->Blit(m_surface, src, srcRect ? &rect : nullptr, x, y);
    return S_OK;
}

HRESULT COBGraphicSurface::StretchBlit(IOBGraphicSurface* source, const SOBRect* srcRect, const SOBRect* dstRect) {
    IDirectFBSurface* src = ImplOf(source);
    if (!m_surface || !src) return E_FAIL;
    DFBRectangle s, d;
    if (srcRect) s = ToDfb(*srcRect);
    if (dstRect) d = ToDfb(*dstRect);
    // The two rectangles are optional independently: a null source means the whole picture, a null
    // destination the whole of this surface.
    m_surface->StretchBlit(m_surface, src, srcRect ? &s : nullptr, dstRect ? &d : nullptr);
    return S_OK;
}

HRESULT COBGraphicSurface::SetDrawingFlags(DWORD flags) {
    if (!m_surface) return E_FAIL;
    m_surface->SetDrawingFlags(m_surface, TranslateDrawingFlags(flags));
    // Blits and drawing share this one rule, so both flag setters choose the same one and their
    // order does not matter.
    m_surface->SetPorterDuff(m_surface, DSPD_SRC_OVER);
    return S_OK;
}

HRESULT COBGraphicSurface::FillRectangle(int x, int y, int w, int h) {
    if (!m_surface) return E_FAIL;
    m_surface->FillRectangle(m_surface, x, y, w, h);
    return S_OK;
}

HRESULT COBGraphicSurface::DrawRectangle(int x, int y, int w, int h) {
    if (!m_surface) return E_FAIL;
    m_surface->DrawRectangle(m_surface, x, y, w, h);
    return S_OK;
}

HRESULT COBGraphicSurface::SetFont(IOBGraphicFont* font) {
    if (!m_surface) return E_FAIL;
    void* impl = nullptr;
    if (font) font->GetImpl(&impl);
    // With a null font, or a wrapper that holds none, impl is still null and the surface's font is
    // unset.
    m_surface->SetFont(m_surface, static_cast<IDirectFBFont*>(impl));
    return S_OK;
}

HRESULT COBGraphicSurface::GetFont(IOBGraphicFont** out) {
    if (!m_surface) return E_FAIL;
    IDirectFBFont* font = nullptr;
    if (m_surface->GetFont(m_surface, &font) != DFB_OK || !font) return E_FAIL;
    // DirectFB added a reference for us, which the helper takes over. A new wrapper is made on
    // each call, so two calls give different pointers even for the same font.
    return OBWrapDirectFB<COBGraphicFont>(font, out);
}

HRESULT COBGraphicSurface::DrawString(const char* text, int bytes, int x, int y, DWORD flags) {
    if (!m_surface || !text) return E_FAIL;
    // The byte count goes to DirectFB as it is, where -1 means that the text runs to its
    // terminating zero.
    m_surface->DrawString(m_surface, text, bytes, x, y, TranslateTextFlags(flags));
    return S_OK;
}

HRESULT COBGraphicSurface::GetSubSurface(const SOBRect* rc, IOBGraphicSurface** out) {
    if (!m_surface) return E_FAIL;
    DFBRectangle rect;
    if (rc) rect = ToDfb(*rc);
    IDirectFBSurface* sub = nullptr;
    // A failed call becomes a null object. The caller still gets S_OK and a wrapper, but one that
    // holds nothing and answers drawing calls with E_FAIL.
    if (m_surface->GetSubSurface(m_surface, rc ? &rect : nullptr, &sub) != DFB_OK) sub = nullptr;
    return OBWrapDirectFB<COBGraphicSurface>(sub, out);
}

HRESULT COBGraphicSurface::Lock(void** pixels, int* pitch) {
    if (!m_surface || !pixels || !pitch) return E_FAIL;
    // Asks for reading and writing at once, as the interface has no way to choose. The pixels may
    // be used only until Unlock, and the pitch is the length of a row in bytes.
    if (m_surface->Lock(m_surface, static_cast<DFBSurfaceLockFlags>(DSLF_READ | DSLF_WRITE), pixels, pitch) != DFB_OK)
        return E_FAIL;
    return S_OK;
}

HRESULT COBGraphicSurface::Unlock() {
    if (!m_surface) return E_FAIL;
    m_surface->Unlock(m_surface);
    return S_OK;
}

HRESULT COBGraphicSurface::GetImpl(void** out) {
    if (!out) return E_INVALIDARG;
    *out = m_surface;
    return S_OK;
}

// ---- font ----

COBGraphicFont::~COBGraphicFont() { Rebind<IDirectFBFont>(m_font, nullptr); }

HRESULT STDMETHODCALLTYPE COBGraphicFont::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IOBGraphicFont || iid == IID_IUnknown) return OBAnswerInterface<IOBGraphicFont>(this, out);
    return E_NOINTERFACE;
}

HRESULT COBGraphicFont::Bind(IDirectFBFont* font) {
    Rebind(m_font, font);
    return S_OK;
}

HRESULT COBGraphicFont::GetHeight(int* out) {
    if (!m_font || !out) return E_FAIL;
    m_font->GetHeight(m_font, out);
    return S_OK;
}

HRESULT COBGraphicFont::GetStringWidth(const char* text, int bytes, int* width) {
    if (!m_font || !text || !width) return E_FAIL;
    m_font->GetStringWidth(m_font, text, bytes, width);
    return S_OK;
}

HRESULT COBGraphicFont::GetStringBreak(const char* text, int bytes, int maxWidth, int* lineWidth, int* lineLength,
                                       const char** nextLine) {
    if (!m_font || !text) return E_FAIL;
    // Results go to locals first because each of the three outputs may be null, and the zeros
    // stand if DirectFB writes nothing.
    int width = 0, length = 0;
    const char* next = nullptr;
    m_font->GetStringBreak(m_font, text, bytes, maxWidth, &width, &length, &next);
    // Applies to the last line only, where no next line is reported: a length of 4 becomes 5 when
    // the correction is needed. A length of 0 stays 0, so text that yields nothing does not seem
    // to hold a character.
    if (length != 0 && !next && OBDirectFBNeedsBreakCorrection()) length++;
    if (lineWidth) *lineWidth = width;
    if (lineLength) *lineLength = length;
    if (nextLine) *nextLine = next;
    return S_OK;
}

HRESULT COBGraphicFont::GetImpl(void** out) {
    if (!out) return E_INVALIDARG;
    *out = m_font;
    return S_OK;
}

// ---- image decoder ----

COBGraphicImageDecoder::~COBGraphicImageDecoder() { Rebind<IDirectFBImageProvider>(m_provider, nullptr); }

HRESULT STDMETHODCALLTYPE COBGraphicImageDecoder::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IOBGraphicImageDecoder || iid == IID_IUnknown)
        return OBAnswerInterface<IOBGraphicImageDecoder>(this, out);
    return E_NOINTERFACE;
}

HRESULT COBGraphicImageDecoder::Bind(IDirectFBImageProvider* provider) {
    Rebind(m_provider, provider);
    return S_OK;
}

HRESULT COBGraphicImageDecoder::GetSurfaceDescription(SOBSurfaceDescription* out) {
    if (!m_provider || !out) return E_FAIL;
    DFBSurfaceDescription dsc;
    // Cleared first so that the tests below see no stray bits if the provider fills in nothing;
    // the caller then gets flags of 0.
    dsc.flags = DSDESC_NONE;
    m_provider->GetSurfaceDescription(m_provider, &dsc);
    out->flags = 0;
    // Only fields whose flag is set are written, so the caller must look at out->flags before
    // using width or height.
    if (dsc.flags & DSDESC_WIDTH) {
        out->flags |= EOBSurfaceDescription_Width;
        out->width = dsc.width;
    }
    if (dsc.flags & DSDESC_HEIGHT) {
        out->flags |= EOBSurfaceDescription_Height;
        out->height = dsc.height;
    }
    if (dsc.flags & DSDESC_PIXELFORMAT) {
        out->flags |= EOBSurfaceDescription_PixelFormat;
        // Reports ARGB whatever format the provider names; the provider's own value is not passed
        // on.
        out->pixelFormat = EOBSurfacePixelFormat_ARGB;
    }
    return S_OK;
}

HRESULT COBGraphicImageDecoder::RenderTo(IOBGraphicSurface* target, const SOBRect* rc) {
    IDirectFBSurface* dst = ImplOf(target);
    if (!m_provider || !dst) return E_FAIL;
    // An empty place draws nothing; DirectFB's BMP and GIF loaders crash on it.
    if (rc && (rc->w <= 0 || rc->h <= 0)) return S_OK;
    DFBRectangle rect;
    if (rc) rect = ToDfb(*rc);
    // Without a rectangle the picture is scaled to the whole target surface.
    m_provider->RenderTo(m_provider, dst, rc ? &rect : nullptr);
    return S_OK;
}

HRESULT COBGraphicImageDecoder::GetImpl(void** out) {
    if (!out) return E_INVALIDARG;
    *out = m_provider;
    return S_OK;
}
