// The drawing calls of the theme and the widgets over either surface type,
// so that their reading and drawing are written once: DirectFB's surfaces in tamboro,
// the graphic universe's in the Windows programs. The flag values of the
// two are the same numbers.
#pragma once

#include "OBGraphicTypes.h"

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
        Release(object);
        object = nullptr;
    }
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
inline void StretchBlit(OBSurface* s, OBSurface* piece, const OBRect* target) {
    s->StretchBlit(piece, nullptr, target);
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
inline void DrawString(OBSurface* s, const char* text, int x, int y, DWORD flags) {
    s->DrawString(text, -1, x, y, flags);
}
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
inline void StretchBlit(OBSurface* s, OBSurface* piece, const OBRect* target) {
    s->StretchBlit(s, piece, nullptr, target);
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
inline void DrawString(OBSurface* s, const char* text, int x, int y, DWORD flags) {
    s->DrawString(s, text, -1, x, y, (DFBSurfaceTextFlags)flags);
}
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
#endif

// The flag words of both systems.
constexpr DWORD kBlitNoEffect = 0;
constexpr DWORD kBlitBlendAlpha = 1;  // DSBLIT_BLEND_ALPHACHANNEL, EOBBlit_BlendAlphaChannel
constexpr DWORD kBlitBlendColourAlpha = 2;  // DSBLIT_BLEND_COLORALPHA, EOBBlit_BlendColorAlpha
// Colorizing is the one flag the two systems number differently.
#ifdef _WIN32
constexpr DWORD kBlitColorize = EOBBlit_Colorize;
#else
constexpr DWORD kBlitColorize = DSBLIT_COLORIZE;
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
