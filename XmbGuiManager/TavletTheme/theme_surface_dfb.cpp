// The theme's drawing calls on DirectFB's surfaces (tavlet_theme_surface.h
// declares them).
#include "TavletTheme/tavlet_theme_surface.h"

#include "dfb_util.h"
#include "ob_image_load.h"

namespace theme_surface {

// DirectFB objects are C structs of function pointers, so each call passes the object to itself.
// Null is not tested here; Retain and Clear test it before they call.
void AddRef(OBSurface* surface) { surface->AddRef(surface); }
void AddRef(OBFont* font) { font->AddRef(font); }
void Release(OBSurface* surface) { surface->Release(surface); }
void Release(OBFont* font) { font->Release(font); }

// The rule stays on the surface until another is set, so it also governs later blits and fills.
void BlendSourceOver(OBSurface* s) { s->SetPorterDuff(s, DSPD_SRC_OVER); }
// No Porter-Duff rule: the blitting flags alone say how to blend.
void BlendByFlagsOnly(OBSurface* s) { s->SetPorterDuff(s, DSPD_NONE); }
// The plain cast is right only because the flag words carry DirectFB's own values, which the
// static_assert further down checks.
void SetBlittingFlags(OBSurface* s, DWORD flags) { s->SetBlittingFlags(s, (DFBSurfaceBlittingFlags)flags); }
void SetDrawingFlags(OBSurface* s, DWORD flags) { s->SetDrawingFlags(s, (DFBSurfaceDrawingFlags)flags); }
void SetColour(OBSurface* s, BYTE r, BYTE g, BYTE b, BYTE a) { s->SetColor(s, r, g, b, a); }
void ClearTo(OBSurface* s, BYTE r, BYTE g, BYTE b, BYTE a) { s->Clear(s, r, g, b, a); }
void GetSize(OBSurface* s, int* w, int* h) { s->GetSize(s, w, h); }
void Blit(OBSurface* s, OBSurface* piece, int x, int y) { s->Blit(s, piece, nullptr, x, y); }
// DirectFB takes the source before the target, the reverse of this function's order. A null source
// passes through and means the whole piece.
void StretchBlit(OBSurface* s, OBSurface* piece, const OBRect* target, const OBRect* source) {
    s->StretchBlit(s, piece, source, target);
}
// A sub-surface shares the pixels of its parent, so drawing into it shows in the parent. The
// caller releases it.
OBSurface* SubSurface(OBSurface* s, const OBRect& rc) {
    OBSurface* sub = nullptr;
    if (s->GetSubSurface(s, &rc, &sub) != DFB_OK) return nullptr;
    return sub;
}
// Premultiplied ARGB, as the widgets' blits take it.
OBSurface* NewSurface(IOBGraphicUniverse* universe, int width, int height) {
    IDirectFB* dfb = nullptr;
    // GetDirectFB hands over a reference, which is given back once the surface is made.
    if (!universe || FAILED(universe->GetDirectFB(&dfb)) || !dfb) return nullptr;
    OBSurface* surface = OBCreateArgbSurface(dfb, width, height);
    dfb->Release(dfb);
    return surface;
}
OBSurface* LoadImage(IOBGraphicUniverse* universe, const char* path, int width, int height) {
    IDirectFB* dfb = nullptr;
    if (!universe || FAILED(universe->GetDirectFB(&dfb)) || !dfb) return nullptr;
    OBSurface* image = nullptr;
    // The pointer is reset on failure, so the caller sees either a loaded image or null.
    if (!CreateImageSurface(dfb, path, width, height, &image)) image = nullptr;
    dfb->Release(dfb);
    return image;
}
void FillRectangle(OBSurface* s, int x, int y, int w, int h) { s->FillRectangle(s, x, y, w, h); }
// DirectFB's clip is a region of inclusive corners.
void SetClip(OBSurface* s, const OBRect* clip) {
    if (!clip) {
        s->SetClip(s, nullptr);
        return;
    }
    // Hence the - 1: x 10 and w 5 cover the columns 10 to 14.
    const DFBRegion region{clip->x, clip->y, clip->x + clip->w - 1, clip->y + clip->h - 1};
    s->SetClip(s, &region);
}
OBRect GetClip(OBSurface* s) {
    // Starts as an empty region: if GetClip leaves it unwritten, the result is a rectangle of
    // width and height 0.
    DFBRegion region{0, 0, -1, -1};
    s->GetClip(s, &region);
    return OBRect{region.x1, region.y1, region.x2 - region.x1 + 1, region.y2 - region.y1 + 1};
}
void SetFont(OBSurface* s, OBFont* font) { s->SetFont(s, font); }
void DrawString(OBSurface* s, const char* text, int bytes, int x, int y, DWORD flags) {
    s->DrawString(s, text, bytes, x, y, (DFBSurfaceTextFlags)flags);
}
void DrawString(OBSurface* s, const char* text, int x, int y, DWORD flags) { DrawString(s, text, -1, x, y, flags); }
int FontHeight(OBFont* font) {
    int height = 0;
    if (font) font->GetHeight(font, &height);
    return height;
}
int StringWidth(OBFont* font, const char* text, int bytes) {
    int width = 0;
    if (font && bytes > 0) font->GetStringWidth(font, text, bytes, &width);
    return width;
}
// Unlike FontHeight and StringWidth this needs a font that is not null.
bool StringBreak(OBFont* font, const char* text, int maxWidth, int* lineWidth, int* length, const char** next) {
    if (font->GetStringBreak(font, text, -1, maxWidth, lineWidth, length, next) != DFB_OK) return false;
    // DirectFB 1.0 counts one character too few on the last line.
    if (directfb_major_version == 1 && directfb_minor_version == 0 && !*next) ++*length;
    return true;
}

// Stops the build if a shared flag differs from DirectFB's, since the setters above cast the words
// without translating them.
static_assert(DSBLIT_NOFX == kBlitNoEffect && DSBLIT_BLEND_ALPHACHANNEL == kBlitBlendAlpha &&
                  DSBLIT_BLEND_COLORALPHA == kBlitBlendColourAlpha && DSDRAW_BLEND == kDrawBlend &&
                  DSTF_CENTER == kTextCenter && DSTF_RIGHT == kTextRight && DSTF_TOP == kTextTop,
              "the flag words of DirectFB and of the graphic universe are one numbering");

// A const at namespace scope is normally private to its source file; the extern declarations in
// the included header are what make these two visible to the linker.
const DWORD kBlitColorize = DSBLIT_COLORIZE;
const DWORD kBlitSourcePremultColour = DSBLIT_SRC_PREMULTCOLOR;

}  // namespace theme_surface
