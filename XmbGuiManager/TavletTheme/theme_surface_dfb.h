// The theme's drawing calls on DirectFB's surfaces; tavlet_theme_surface.h
// includes it.
#pragma once

#include "OBGraphic.h"
#include "OBGraphicTypes.h"
#include "dfb_util.h"
#include "ob_image_load.h"
#include "ob_surface_limits.h"

namespace theme_surface {

// Inline, so that several source files can include these definitions without clashing at link
// time. The object is used untested, so a null pointer must be kept out by the caller.
inline void AddRef(OBSurface* surface) { surface->AddRef(surface); }
inline void AddRef(OBFont* font) { font->AddRef(font); }
inline void Release(OBSurface* surface) { surface->Release(surface); }
inline void Release(OBFont* font) { font->Release(font); }

// Sets a lasting state of the surface, to be changed with BlendByFlagsOnly when the flags alone
// should count.
inline void BlendSourceOver(OBSurface* s) { s->SetPorterDuff(s, DSPD_SRC_OVER); }
// No Porter-Duff rule: the blitting flags alone say how to blend.
inline void BlendByFlagsOnly(OBSurface* s) { s->SetPorterDuff(s, DSPD_NONE); }
// The flag word goes to DirectFB unchanged, so its bits have to be DirectFB's own numbers.
inline void SetBlittingFlags(OBSurface* s, DWORD flags) { s->SetBlittingFlags(s, (DFBSurfaceBlittingFlags)flags); }
inline void SetDrawingFlags(OBSurface* s, DWORD flags) { s->SetDrawingFlags(s, (DFBSurfaceDrawingFlags)flags); }
inline void SetColour(OBSurface* s, BYTE r, BYTE g, BYTE b, BYTE a) { s->SetColor(s, r, g, b, a); }
inline void ClearTo(OBSurface* s, BYTE r, BYTE g, BYTE b, BYTE a) { s->Clear(s, r, g, b, a); }
inline void GetSize(OBSurface* s, int* w, int* h) { s->GetSize(s, w, h); }
// The null is the source rectangle and stands for the whole piece, drawn at its own size.
inline void Blit(OBSurface* s, OBSurface* piece, int x, int y) { s->Blit(s, piece, nullptr, x, y); }
// Target comes first here and source first in DirectFB, so the two change places in the call.
// Leaving the source out stretches the whole piece.
inline void StretchBlit(OBSurface* s, OBSurface* piece, const OBRect* target, const OBRect* source = nullptr) {
    s->StretchBlit(s, piece, source, target);
}
// The result is a window onto the same pixels, not a copy, with a reference of its own to release.
inline OBSurface* SubSurface(OBSurface* s, const OBRect& rc) {
    OBSurface* sub = nullptr;
    if (s->GetSubSurface(s, &rc, &sub) != DFB_OK) return nullptr;
    return sub;
}
// Premultiplied ARGB, as the widgets' blits take it.
inline OBSurface* NewSurface(IOBGraphicUniverse* universe, int width, int height) {
    IDirectFB* dfb = nullptr;
    // Without a universe or its DirectFB object there is nothing to create the surface with, and
    // the caller gets null. The reference taken here is released again below.
    if (!universe || FAILED(universe->GetDirectFB(&dfb)) || !dfb) return nullptr;
    OBSurface* surface = OBCreateArgbSurface(dfb, width, height);
    dfb->Release(dfb);
    return surface;
}
inline OBSurface* LoadImage(IOBGraphicUniverse* universe, const char* path, int width, int height) {
    IDirectFB* dfb = nullptr;
    if (!universe || FAILED(universe->GetDirectFB(&dfb)) || !dfb) return nullptr;
    OBSurface* image = nullptr;
    // Whatever a failed load left in the pointer is dropped, so null is the one sign of failure.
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
    // Converts origin and size to the last column and row inside: y 20 and h 10 end at row 29.
    // GetClip adds the 1 back.
    const DFBRegion region{clip->x, clip->y, clip->x + clip->w - 1, clip->y + clip->h - 1};
    s->SetClip(s, &region);
}
inline OBRect GetClip(OBSurface* s) {
    // These corners convert to width 0 and height 0, the answer if DirectFB writes nothing.
    DFBRegion region{0, 0, -1, -1};
    s->GetClip(s, &region);
    return OBRect{region.x1, region.y1, region.x2 - region.x1 + 1, region.y2 - region.y1 + 1};
}
inline void SetFont(OBSurface* s, OBFont* font) { s->SetFont(s, font); }
inline void DrawString(OBSurface* s, const char* text, int bytes, int x, int y, DWORD flags) {
    s->DrawString(s, text, bytes, x, y, (DFBSurfaceTextFlags)flags);
}
// The length -1 makes DirectFB read up to the terminating zero.
inline void DrawString(OBSurface* s, const char* text, int x, int y, DWORD flags) { DrawString(s, text, -1, x, y, flags); }
inline int FontHeight(OBFont* font) {
    int height = 0;
    if (font) font->GetHeight(font, &height);
    return height;
}
inline int StringWidth(OBFont* font, const char* text, int bytes) {
    int width = 0;
    // Guards the count because a negative one would make DirectFB measure the whole string; here
    // it gives 0.
    if (font && bytes > 0) font->GetStringWidth(font, text, bytes, &width);
    return width;
}
// The font is used untested. On false the output values are not to be used.
inline bool StringBreak(OBFont* font, const char* text, int maxWidth, int* lineWidth, int* length, const char** next) {
    if (font->GetStringBreak(font, text, -1, maxWidth, lineWidth, length, next) != DFB_OK) return false;
    // DirectFB 1.0 counts one character too few on the last line.
    if (directfb_major_version == 1 && directfb_minor_version == 0 && !*next) ++*length;
    return true;
}

// Colorizing and the colour-alpha premultiplication are the flags the two
// systems number differently.
constexpr DWORD kBlitColorize = DSBLIT_COLORIZE;
// As a constexpr in a header the value is known wherever it is included and needs no definition in
// a source file.
constexpr DWORD kBlitSourcePremultColour = DSBLIT_SRC_PREMULTCOLOR;

}  // namespace theme_surface
