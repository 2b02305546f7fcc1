// The theme's drawing calls on the graphic universe's surfaces
// (XmbGuiManager/TavletTheme/tavlet_theme_surface.h declares them).
#include "TavletTheme/tavlet_theme_surface.h"

namespace theme_surface {

void AddRef(OBSurface* surface) { surface->AddRef(); }
void AddRef(OBFont* font) { font->AddRef(); }
void Release(OBSurface* surface) { surface->Release(); }
void Release(OBFont* font) { font->Release(); }

// The Windows surfaces blend source-over with no mode to set.
void BlendSourceOver(OBSurface*) {}
void BlendByFlagsOnly(OBSurface*) {}
void SetBlittingFlags(OBSurface* s, DWORD flags) { s->SetBlittingFlags(flags); }
void SetDrawingFlags(OBSurface* s, DWORD flags) { s->SetDrawingFlags(flags); }
void SetColour(OBSurface* s, BYTE r, BYTE g, BYTE b, BYTE a) { s->SetColor(r, g, b, a); }
void ClearTo(OBSurface* s, BYTE r, BYTE g, BYTE b, BYTE a) { s->Clear(r, g, b, a); }
void GetSize(OBSurface* s, int* w, int* h) { s->GetSize(w, h); }
void Blit(OBSurface* s, OBSurface* piece, int x, int y) { s->Blit(piece, nullptr, x, y); }
// Null source: the whole piece.
void StretchBlit(OBSurface* s, OBSurface* piece, const OBRect* target, const OBRect* source) {
    s->StretchBlit(piece, source, target);
}
// The part of the surface in `rc`, one reference, or null.
OBSurface* SubSurface(OBSurface* s, const OBRect& rc) {
    OBSurface* sub = nullptr;
    if (FAILED(s->GetSubSurface(&rc, &sub))) return nullptr;
    return sub;
}
// A new transparent surface of the universe, one reference, or null when
// the size is not allowed. The Windows surfaces are always premultiplied.
OBSurface* NewSurface(IOBGraphicUniverse* universe, int width, int height) {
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
OBSurface* LoadImage(IOBGraphicUniverse* universe, const char* path, int width, int height) {
    OBSurface* image = nullptr;
    if (!universe || FAILED(universe->CreateSurfaceFromFile(path, width, height, &image, FALSE, 1.0f)))
        return nullptr;
    return image;
}
void FillRectangle(OBSurface* s, int x, int y, int w, int h) { s->FillRectangle(x, y, w, h); }
// Null clears the clip.
void SetClip(OBSurface* s, const OBRect* clip) { s->SetClip(clip); }
OBRect GetClip(OBSurface* s) {
    OBRect clip{0, 0, 0, 0};
    s->GetClip(&clip);
    return clip;
}
void SetFont(OBSurface* s, OBFont* font) { s->SetFont(font); }
// bytes -1: up to the terminating zero.
void DrawString(OBSurface* s, const char* text, int bytes, int x, int y, DWORD flags) {
    s->DrawString(text, bytes, x, y, flags);
}
void DrawString(OBSurface* s, const char* text, int x, int y, DWORD flags) { DrawString(s, text, -1, x, y, flags); }
// 0 without a font.
int FontHeight(OBFont* font) {
    int height = 0;
    if (font) font->GetHeight(&height);
    return height;
}
// The width of the first `bytes` bytes; 0 without a font or bytes.
int StringWidth(OBFont* font, const char* text, int bytes) {
    int width = 0;
    if (font && bytes > 0) font->GetStringWidth(text, bytes, &width);
    return width;
}
// The line that starts at `text` within maxWidth: its width, its length in
// characters and where the next one starts (null at the end of the text).
// False when the font cannot tell.
bool StringBreak(OBFont* font, const char* text, int maxWidth, int* lineWidth, int* length, const char** next) {
    return SUCCEEDED(font->GetStringBreak(text, -1, maxWidth, lineWidth, length, next));
}

const DWORD kBlitColorize = EOBBlit_Colorize;
const DWORD kBlitSourcePremultColour = EOBBlit_SrcPremultColor;

}  // namespace theme_surface
