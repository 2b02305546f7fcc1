/*
 * Measures and renders picture files, opens fonts and tests surfaces for full opacity, all on
 * DirectFB. The functions that take a universe borrow its DirectFB object for the length of the
 * call and release it before they return, so the caller owns only the surface or font handed back.
 * Without a DirectFB object they report failure as false or null.
 */
#include <cstdint>
#include <cstring>

#include "ob_image_load.h"
#include "ob_menu_pictures.h"

namespace {

// The universe's DirectFB object with one reference, or null.
IDirectFB* DirectFBOf(IOBGraphicUniverse* universe) {
    IDirectFB* dfb = nullptr;
    if (universe) universe->GetDirectFB(&dfb);
    return dfb;
}

}  // namespace

bool OBPictureFileSize(IOBGraphicUniverse* universe, const char* path, int* width, int* height) {
    IDirectFB* dfb = DirectFBOf(universe);
    DFBSurfaceDescription picture;
    IDirectFBImageProvider* provider = dfb && path && *path ? OBOpenPicture(dfb, path, &picture) : nullptr;
    if (provider) {
        *width = picture.width;
        *height = picture.height;
        provider->Release(provider);
    }
    if (dfb) dfb->Release(dfb);
    return provider != nullptr;
}

// A zero width or height is replaced on its own by the picture's: for a 640x480 file, 320 and 0
// give 320x480, so proportions are not kept. With a null rectangle the picture fills the whole
// surface.
OBSurface* OBRenderPictureFile(IOBGraphicUniverse* universe, const char* path, int width, int height,
                               const OBRect* where, bool premultiplied) {
    IDirectFB* dfb = DirectFBOf(universe);
    if (!dfb) return nullptr;
    IDirectFBSurface* surface = nullptr;
    DFBSurfaceDescription picture;
    if (IDirectFBImageProvider* provider = path && *path ? OBOpenPicture(dfb, path, &picture) : nullptr) {
        if (width == 0) width = picture.width;
        if (height == 0) height = picture.height;
        DFBSurfaceDescription desc;
        memset(&desc, 0, sizeof desc);
        desc.flags = (DFBSurfaceDescriptionFlags)(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT | DSDESC_CAPS);
        desc.caps = premultiplied ? DSCAPS_PREMULTIPLIED : DSCAPS_NONE;
        desc.width = width;
        desc.height = height;
        desc.pixelformat = DSPF_ARGB;
        if (!OBSurfaceSizeAllowed(width, height) || dfb->CreateSurface(dfb, &desc, &surface) != DFB_OK)
            surface = nullptr;
        // RenderTo writes only inside the rectangle, so the rest is made transparent first.
        if (surface && where) surface->Clear(surface, 0, 0, 0, 0);
        if (surface && provider->RenderTo(provider, surface, where) != DFB_OK) {
            surface->Release(surface);
            surface = nullptr;
        }
        provider->Release(provider);
    }
    dfb->Release(dfb);
    return surface;
}

OBFont* OBCreateFontOfFile(IOBGraphicUniverse* universe, const char* path, int height) {
    IDirectFB* dfb = DirectFBOf(universe);
    if (!dfb) return nullptr;
    DFBFontDescription desc;
    memset(&desc, 0, sizeof desc);
    desc.flags = DFDESC_HEIGHT;
    desc.height = height;
    IDirectFBFont* font = nullptr;
    if (dfb->CreateFont(dfb, path, &desc, &font) != DFB_OK) font = nullptr;
    dfb->Release(dfb);
    return font;
}

bool OBSurfaceIsOpaque(OBSurface* surface) {
    int w = 0, h = 0;
    void* data = nullptr;
    int pitch = 0;
    if (!surface || surface->GetSize(surface, &w, &h) != DFB_OK ||
        surface->Lock(surface, DSLF_READ, &data, &pitch) != DFB_OK)
        return false;
    bool opaque = true;
    for (int y = 0; y < h && opaque; y++) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const char*>(data) + (size_t)y * pitch);
        // The AND keeps an alpha bit only if every pixel of the row has it: alphas FF and 80 leave
        // 80, which is not opaque. Pixels are read as 32 bits with alpha on top.
        uint32_t all = 0xFF000000u;
        for (int x = 0; x < w; x++) all &= row[x];
        opaque = (all & 0xFF000000u) == 0xFF000000u;
    }
    surface->Unlock(surface);
    return opaque;
}
