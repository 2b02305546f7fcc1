#include <cstdint>
#include <cstring>
#include <future>
#include <mutex>
#include <string>

#include "ob_image_load.h"
#include "MenuManager/ob_menu_pictures_dfb.h"

namespace {

// The universe's DirectFB object with one reference, or null.
IDirectFB* DirectFBOf(IOBGraphicUniverse* universe) {
    IDirectFB* dfb = nullptr;
    if (universe) universe->GetDirectFB(&dfb);
    return dfb;
}

IDirectFBSurface* RenderPictureFile(IOBGraphicUniverse* universe, const char* path, int width, int height,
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

// The picture being rendered ahead, with what it was asked for.
struct SPreparedPicture {
    std::mutex lock;
    IOBGraphicUniverse* universe = nullptr;
    std::string path;
    int width = 0, height = 0;
    bool premultiplied = false;
    std::future<IDirectFBSurface*> surface;  // valid while nobody has taken it
};

SPreparedPicture& Prepared() {
    static SPreparedPicture prepared;
    return prepared;
}

// The prepared picture's surface, once rendered, taken out of `prepared`
// (locked by the caller); null when there is none.
std::future<IDirectFBSurface*> TakePrepared(SPreparedPicture& prepared) {
    std::future<IDirectFBSurface*> surface = std::move(prepared.surface);
    prepared.universe = nullptr;
    return surface;
}

void ReleaseFuture(std::future<IDirectFBSurface*> surface) {
    if (!surface.valid()) return;
    if (IDirectFBSurface* s = surface.get()) s->Release(s);
}

}  // namespace

void OBPreparePictureFile(IOBGraphicUniverse* universe, const char* path, int width, int height,
                          bool premultiplied) {
    if (!universe || !path || !*path) return;
    SPreparedPicture& prepared = Prepared();
    std::future<IDirectFBSurface*> before;
    {
        std::lock_guard<std::mutex> hold(prepared.lock);
        before = TakePrepared(prepared);
        prepared.universe = universe;
        prepared.path = path;
        prepared.width = width;
        prepared.height = height;
        prepared.premultiplied = premultiplied;
        prepared.surface = std::async(std::launch::async, [universe, file = prepared.path, width, height,
                                                           premultiplied] {
            return RenderPictureFile(universe, file.c_str(), width, height, nullptr, premultiplied);
        });
    }
    ReleaseFuture(std::move(before));
}

void OBDropPreparedPicture() {
    SPreparedPicture& prepared = Prepared();
    std::future<IDirectFBSurface*> surface;
    {
        std::lock_guard<std::mutex> hold(prepared.lock);
        surface = TakePrepared(prepared);
    }
    ReleaseFuture(std::move(surface));
}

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

OBSurface* OBRenderPictureFile(IOBGraphicUniverse* universe, const char* path, int width, int height,
                               const OBRect* where, bool premultiplied) {
    SPreparedPicture& prepared = Prepared();
    std::future<IDirectFBSurface*> surface;
    {
        std::lock_guard<std::mutex> hold(prepared.lock);
        if (prepared.surface.valid() && universe == prepared.universe && path && prepared.path == path &&
            width == prepared.width && height == prepared.height && !where && premultiplied == prepared.premultiplied)
            surface = TakePrepared(prepared);
    }
    if (surface.valid()) return surface.get();
    return RenderPictureFile(universe, path, width, height, where, premultiplied);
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
        uint32_t all = 0xFF000000u;
        for (int x = 0; x < w; x++) all &= row[x];
        opaque = (all & 0xFF000000u) == 0xFF000000u;
    }
    surface->Unlock(surface);
    return opaque;
}
