// The drawing calls of the theme and the widgets over either surface type,
// so that their reading and drawing are written once: DirectFB's surfaces in
// tamboro (theme_surface_dfb.cpp), the graphic universe's in the Windows
// programs (windows/tavlet/theme_surface_gdi.cpp). Each build links its half
// (library obthemesurface). The flag values of the two are the same numbers
// but for the two each half defines.
#pragma once

#include "OBGraphic.h"
#include "OBGraphicTypes.h"
#include "ob_surface_limits.h"

namespace theme_surface {

void AddRef(OBSurface* surface);
void AddRef(OBFont* font);
void Release(OBSurface* surface);
void Release(OBFont* font);

// Blending: source-over, or as the blitting flags alone say (the Windows
// surfaces blend source-over with no mode to set).
void BlendSourceOver(OBSurface* s);
void BlendByFlagsOnly(OBSurface* s);
void SetBlittingFlags(OBSurface* s, DWORD flags);
void SetDrawingFlags(OBSurface* s, DWORD flags);
void SetColour(OBSurface* s, BYTE r, BYTE g, BYTE b, BYTE a);
void ClearTo(OBSurface* s, BYTE r, BYTE g, BYTE b, BYTE a);
void GetSize(OBSurface* s, int* w, int* h);
void Blit(OBSurface* s, OBSurface* piece, int x, int y);
// Null source: the whole piece.
void StretchBlit(OBSurface* s, OBSurface* piece, const OBRect* target, const OBRect* source = nullptr);
// The part of the surface in `rc`, one reference, or null.
OBSurface* SubSurface(OBSurface* s, const OBRect& rc);
// A new transparent premultiplied ARGB surface of the universe, one
// reference, or null when the size is not allowed.
OBSurface* NewSurface(IOBGraphicUniverse* universe, int width, int height);
// An image file stretched to width x height pixels (0 keeps its own size),
// one reference, or null when it does not load.
OBSurface* LoadImage(IOBGraphicUniverse* universe, const char* path, int width, int height);
void FillRectangle(OBSurface* s, int x, int y, int w, int h);
// Null clears the clip.
void SetClip(OBSurface* s, const OBRect* clip);
OBRect GetClip(OBSurface* s);
void SetFont(OBSurface* s, OBFont* font);
// bytes -1: up to the terminating zero.
void DrawString(OBSurface* s, const char* text, int bytes, int x, int y, DWORD flags);
void DrawString(OBSurface* s, const char* text, int x, int y, DWORD flags);
// 0 without a font.
int FontHeight(OBFont* font);
// The width of the first `bytes` bytes; 0 without a font or bytes.
int StringWidth(OBFont* font, const char* text, int bytes);
// The line that starts at `text` within maxWidth: its width, its length in
// characters and where the next one starts (null at the end of the text).
// False when the font cannot tell.
bool StringBreak(OBFont* font, const char* text, int maxWidth, int* lineWidth, int* length, const char** next);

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

// The flag words of both systems.
constexpr DWORD kBlitNoEffect = 0;
constexpr DWORD kBlitBlendAlpha = 1;  // DSBLIT_BLEND_ALPHACHANNEL, EOBBlit_BlendAlphaChannel
constexpr DWORD kBlitBlendColourAlpha = 2;  // DSBLIT_BLEND_COLORALPHA, EOBBlit_BlendColorAlpha
constexpr DWORD kDrawBlend = 1;       // DSDRAW_BLEND, EOBDraw_Blend
constexpr DWORD kTextCenter = 1;      // DSTF_CENTER, EOBText_Center
constexpr DWORD kTextRight = 2;
constexpr DWORD kTextTop = 4;
// Colorizing and the colour-alpha premultiplication are the flags the two
// systems number differently.
extern const DWORD kBlitColorize;
extern const DWORD kBlitSourcePremultColour;

}  // namespace theme_surface
