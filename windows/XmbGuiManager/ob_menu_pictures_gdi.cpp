/*
 * Loads picture files as surfaces, measures them, draws them at a wanted size, creates fonts from
 * files and tests surfaces for full opacity. Measuring and drawing load the file through one
 * helper, which turns an undecodable file into null. Surfaces and fonts returned here carry a
 * reference that the caller must release.
 */
#include "MenuManager/ob_menu_pictures.h"

#include "OBUnknown.h"
#include "gdi_graphic_surface.h"

namespace {

// The picture at its own size, or null. For a file that does not decode the
// universe gives a surface all the same: at its own size, one without
// pixels of its own.
CComPtr<IOBGraphicSurface> Picture(IOBGraphicUniverse* universe, const char* path) {
    CComPtr<IOBGraphicSurface> picture;
    if (!universe || !path || !*path || universe->CreateSurfaceFromFile(path, 0, 0, &picture, FALSE, 1.0f) != S_OK ||
        !picture)
        return nullptr;
    // Starts null, so a Lock that fails without setting it also counts as no picture.
    void* pixels = nullptr;
    picture->Lock(&pixels, nullptr);
    picture->Unlock();
    if (!pixels) picture = nullptr;
    return picture;
}

}  // namespace

bool OBPictureFileSize(IOBGraphicUniverse* universe, const char* path, int* width, int* height) {
    CComPtr<IOBGraphicSurface> picture = Picture(universe, path);
    return picture && picture->GetSize(width, height) == S_OK;
}

OBSurface* OBRenderPictureFile(IOBGraphicUniverse* universe, const char* path, int width, int height,
                               const OBRect* where, bool) {
    CComPtr<IOBGraphicSurface> picture = Picture(universe, path);
    if (!picture) return nullptr;
    SOBRect own = {0, 0, 0, 0};
    picture->GetSize(&own.w, &own.h);
    // Zero stands for the picture's own measure: a 64 x 32 picture asked for at 0 x 16 gets a 64 x
    // 16 surface.
    if (width == 0) width = own.w;
    if (height == 0) height = own.h;
    // With nothing to scale or place, the loaded surface itself is handed over; Detach keeps the
    // smart pointer from releasing it.
    if (!where && width == own.w && height == own.h) return picture.Detach();

    const SOBSurfaceDescription desc = {EOBSurfaceDescription_Width | EOBSurfaceDescription_Height, width, height,
                                        EOBSurfacePixelFormat_ARGB};
    IOBGraphicSurface* surface = nullptr;
    if (universe->CreateSurface(&desc, &surface) != S_OK || !surface) return nullptr;
    // The new surface is transparent: the picture's blend onto it is a copy.
    OBCopyOntoTransparentSurface(surface, picture, own, where ? *where : SOBRect{0, 0, width, height});
    return surface;
}

OBFont* OBCreateFontOfFile(IOBGraphicUniverse* universe, const char* path, int height) {
    const SOBFontDescription desc = {EOBFontDescription_Height, height};
    IOBGraphicFont* font = nullptr;
    if (!universe || universe->CreateFont(path, &desc, &font) != S_OK) return nullptr;
    return font;
}

bool OBSurfaceIsOpaque(OBSurface* surface) {
    int w = 0, h = 0;
    void* data = nullptr;
    int pitch = 0;
    if (!surface || surface->GetSize(&w, &h) != S_OK || surface->Lock(&data, &pitch) != S_OK) return false;
    bool opaque = data != nullptr;
    for (int y = 0; y < h && opaque; y++) {
        const DWORD* row = reinterpret_cast<const DWORD*>(static_cast<const char*>(data) + (size_t)y * pitch);
        // Alpha bits survive only if each pixel of the row has them: 0xFF102030 leaves 0xFF000000,
        // a following 0x80FFFFFF leaves 0x80000000, and the outer loop ends after that row.
        DWORD all = 0xFF000000u;
        for (int x = 0; x < w; x++) all &= row[x];
        opaque = (all & 0xFF000000u) == 0xFF000000u;
    }
    surface->Unlock();
    return opaque;
}
