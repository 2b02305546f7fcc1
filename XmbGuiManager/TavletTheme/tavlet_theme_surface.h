// The drawing calls of the theme and the widgets over either surface type,
// so that their reading and drawing are written once: DirectFB's surfaces in tamboro,
// the graphic universe's in the Windows programs. The flag values of the
// two are the same numbers.
#pragma once

#include "OBGraphic.h"
#include "OBGraphicTypes.h"
#include "ob_surface_limits.h"
#ifndef _WIN32
#include "dfb_util.h"
#include "ob_image_load.h"
#endif

namespace theme_surface {

#ifdef _WIN32
inline void AddRef(OBSurface* surface) { surface->AddRef(); }
inline void AddRef(OBFont* font) { font->AddRef(); }
inline void Release(OBSurface* surface) { surface->Release(); }
inline void Release(OBFont* font) { font->Release(); }
#else
inline void AddRef(OBSurface* surface) { surface->AddRef(surface); }
inline void AddRef(OBFont* font) { font->AddRef(font); }
inline void Release(OBSurface* surface) { surface->Release(surface); }
inline void Release(OBFont* font) { font->Release(font); }
#endif

// Releases the object and clears the pointer; nothing for null.
template <class T>
void Clear(T*& object) {
    if (object) {
        T* held = object;
        object = nullptr;
        Release(held);
    }
}

// Adds a reference and gives the object back; nothing for null.
template <class T>
T* Retain(T* object) {
    if (object) AddRef(object);
    return object;
}

#ifdef _WIN32
// The Windows surfaces blend source-over with no mode to set.
inline void BlendSourceOver(OBSurface*) {}
inline void BlendByFlagsOnly(OBSurface*) {}
inline void SetBlittingFlags(OBSurface* s, DWORD flags) { s->SetBlittingFlags(flags); }
inline void SetDrawingFlags(OBSurface* s, DWORD flags) { s->SetDrawingFlags(flags); }
inline void SetColour(OBSurface* s, BYTE r, BYTE g, BYTE b, BYTE a) { s->SetColor(r, g, b, a); }
inline void ClearTo(OBSurface* s, BYTE r, BYTE g, BYTE b, BYTE a) { s->Clear(r, g, b, a); }
inline void GetSize(OBSurface* s, int* w, int* h) { s->GetSize(w, h); }
inline void Blit(OBSurface* s, OBSurface* piece, int x, int y) { s->Blit(piece, nullptr, x, y); }
// Null source: the whole piece.
inline void StretchBlit(OBSurface* s, OBSurface* piece, const OBRect* target, const OBRect* source = nullptr) {
    s->StretchBlit(piece, source, target);
}
// The part of the surface in `rc`, one reference, or null.
inline OBSurface* SubSurface(OBSurface* s, const OBRect& rc) {
    OBSurface* sub = nullptr;
    if (FAILED(s->GetSubSurface(&rc, &sub))) return nullptr;
    return sub;
}
// A new transparent surface of the universe, one reference, or null when
// the size is not allowed. The Windows surfaces are always premultiplied.
inline OBSurface* NewSurface(IOBGraphicUniverse* universe, int width, int height) {
    const SOBSurfaceDescription desc = {EOBSurfaceDescription_Width | EOBSurfaceDescription_Height |
                                            EOBSurfaceDescription_PixelFormat,
                                        width, height, EOBSurfacePixelFormat_ARGB};
    OBSurface* surface = nullptr;
    if (!universe || !OBSurfaceSizeAllowed(width, height) || FAILED(universe->CreateSurface(&desc, &surface)))
        return nullptr;
    surface->Clear(0, 0, 0, 0);
    return surface;
}
// An image file stretched to width x height pixels (0 keeps its own size),
// one reference, or null when it does not load.
inline OBSurface* LoadImage(IOBGraphicUniverse* universe, const char* path, int width, int height) {
    OBSurface* image = nullptr;
    if (!universe || FAILED(universe->CreateSurfaceFromFile(path, width, height, &image, FALSE, 1.0f)))
        return nullptr;
    return image;
}
inline void FillRectangle(OBSurface* s, int x, int y, int w, int h) { s->FillRectangle(x, y, w, h); }
// Null clears the clip.
inline void SetClip(OBSurface* s, const OBRect* clip) { s->SetClip(clip); }
inline OBRect GetClip(OBSurface* s) {
    OBRect clip{0, 0, 0, 0};
    s->GetClip(&clip);
    return clip;
}
inline void SetFont(OBSurface* s, OBFont* font) { s->SetFont(font); }
// bytes -1: up to the terminating zero.
inline void DrawString(OBSurface* s, const char* text, int bytes, int x, int y, DWORD flags) {
    s->DrawString(text, bytes, x, y, flags);
}
inline void DrawString(OBSurface* s, const char* text, int x, int y, DWORD flags) { DrawString(s, text, -1, x, y, flags); }
// 0 without a font.
inline int FontHeight(OBFont* font) {
    int height = 0;
    if (font) font->GetHeight(&height);
    return height;
}
// The width of the first `bytes` bytes; 0 without a font or bytes.
inline int StringWidth(OBFont* font, const char* text, int bytes) {
    int width = 0;
    if (font && bytes > 0) font->GetStringWidth(text, bytes, &width);
    return width;
}
// The line that starts at `text` within maxWidth: its width, its length in
// characters and where the next one starts (null at the end of the text).
// False when the font cannot tell.
inline bool StringBreak(OBFont* font, const char* text, int maxWidth, int* lineWidth, int* length, const char** next) {
    return SUCCEEDED(font->GetStringBreak(text, -1, maxWidth, lineWidth, length, next));
}
#else
inline void BlendSourceOver(OBSurface* s) { s->SetPorterDuff(s, DSPD_SRC_OVER); }
// No Porter-Duff rule: the blitting flags alone say how to blend.
inline void BlendByFlagsOnly(OBSurface* s) { s->SetPorterDuff(s, DSPD_NONE); }
inline void SetBlittingFlags(OBSurface* s, DWORD flags) { s->SetBlittingFlags(s, (DFBSurfaceBlittingFlags)flags); }
inline void SetDrawingFlags(OBSurface* s, DWORD flags) { s->SetDrawingFlags(s, (DFBSurfaceDrawingFlags)flags); }
inline void SetColour(OBSurface* s, BYTE r, BYTE g, BYTE b, BYTE a) { s->SetColor(s, r, g, b, a); }
inline void ClearTo(OBSurface* s, BYTE r, BYTE g, BYTE b, BYTE a) { s->Clear(s, r, g, b, a); }
inline void GetSize(OBSurface* s, int* w, int* h) { s->GetSize(s, w, h); }
inline void Blit(OBSurface* s, OBSurface* piece, int x, int y) { s->Blit(s, piece, nullptr, x, y); }
inline void StretchBlit(OBSurface* s, OBSurface* piece, const OBRect* target, const OBRect* source = nullptr) {
    s->StretchBlit(s, piece, source, target);
}
inline OBSurface* SubSurface(OBSurface* s, const OBRect& rc) {
    OBSurface* sub = nullptr;
    if (s->GetSubSurface(s, &rc, &sub) != DFB_OK) return nullptr;
    return sub;
}
// Premultiplied ARGB, as the widgets' blits take it.
inline OBSurface* NewSurface(IOBGraphicUniverse* universe, int width, int height) {
    IDirectFB* dfb = nullptr;
    if (!universe || FAILED(universe->GetDirectFB(&dfb)) || !dfb) return nullptr;
    OBSurface* surface = OBCreateArgbSurface(dfb, width, height);
    dfb->Release(dfb);
    return surface;
}
inline OBSurface* LoadImage(IOBGraphicUniverse* universe, const char* path, int width, int height) {
    IDirectFB* dfb = nullptr;
    if (!universe || FAILED(universe->GetDirectFB(&dfb)) || !dfb) return nullptr;
    OBSurface* image = nullptr;
    if (!CreateImageSurface(dfb, path, width, height, &image)) image = nullptr;
    dfb->Release(dfb);
    return image;
}
inline void FillRectangle(OBSurface* s, int x, int y, int w, int h) { s->FillRectangle(s, x, y, w, h); }
// DirectFB's clip is a region of inclusive corners.
inline void SetClip(OBSurface* s, const OBRect* clip) {
    if (!clip) {
        s->SetClip(s, nullptr);
        return;
    }
    const DFBRegion region{clip->x, clip->y, clip->x + clip->w - 1, clip->y + clip->h - 1};
    s->SetClip(s, &region);
}
inline OBRect GetClip(OBSurface* s) {
    DFBRegion region{0, 0, -1, -1};
    s->GetClip(s, &region);
    return OBRect{region.x1, region.y1, region.x2 - region.x1 + 1, region.y2 - region.y1 + 1};
}
inline void SetFont(OBSurface* s, OBFont* font) { s->SetFont(s, font); }
inline void DrawString(OBSurface* s, const char* text, int bytes, int x, int y, DWORD flags) {
    s->DrawString(s, text, bytes, x, y, (DFBSurfaceTextFlags)flags);
}
inline void DrawString(OBSurface* s, const char* text, int x, int y, DWORD flags) { DrawString(s, text, -1, x, y, flags); }
inline int FontHeight(OBFont* font) {
    int height = 0;
    if (font) font->GetHeight(font, &height);
    return height;
}
inline int StringWidth(OBFont* font, const char* text, int bytes) {
    int width = 0;
    if (font && bytes > 0) font->GetStringWidth(font, text, bytes, &width);
    return width;
}
inline bool StringBreak(OBFont* font, const char* text, int maxWidth, int* lineWidth, int* length, const char** next) {
    if (font->GetStringBreak(font, text, -1, maxWidth, lineWidth, length, next) != DFB_OK) return false;
    // DirectFB 1.0 counts one character too few on the last line.
    if (directfb_major_version == 1 && directfb_minor_version == 0 && !*next) ++*length;
    return true;
}
#endif

// The flag words of both systems.
constexpr DWORD kBlitNoEffect = 0;
constexpr DWORD kBlitBlendAlpha = 1;  // DSBLIT_BLEND_ALPHACHANNEL, EOBBlit_BlendAlphaChannel
constexpr DWORD kBlitBlendColourAlpha = 2;  // DSBLIT_BLEND_COLORALPHA, EOBBlit_BlendColorAlpha
// Colorizing and the colour-alpha premultiplication are the flags the two
// systems number differently.
#ifdef _WIN32
constexpr DWORD kBlitColorize = EOBBlit_Colorize;
constexpr DWORD kBlitSourcePremultColour = EOBBlit_SrcPremultColor;
#else
constexpr DWORD kBlitColorize = DSBLIT_COLORIZE;
constexpr DWORD kBlitSourcePremultColour = DSBLIT_SRC_PREMULTCOLOR;
#endif
constexpr DWORD kDrawBlend = 1;       // DSDRAW_BLEND, EOBDraw_Blend
constexpr DWORD kTextCenter = 1;      // DSTF_CENTER, EOBText_Center
constexpr DWORD kTextRight = 2;
constexpr DWORD kTextTop = 4;

#ifndef _WIN32
static_assert(DSBLIT_NOFX == kBlitNoEffect && DSBLIT_BLEND_ALPHACHANNEL == kBlitBlendAlpha &&
                  DSBLIT_BLEND_COLORALPHA == kBlitBlendColourAlpha &&
                  DSDRAW_BLEND == kDrawBlend && DSTF_CENTER == kTextCenter && DSTF_RIGHT == kTextRight &&
                  DSTF_TOP == kTextTop,
              "the flag words of DirectFB and of the graphic universe are one numbering");
#endif

}  // namespace theme_surface
