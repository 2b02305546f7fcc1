/*
 * Turns picture files into DirectFB surfaces, with two one-place slots for work started early.
 * Decoded() holds raw pixels that need no DirectFB, and Prepared() holds a surface being rendered
 * on another thread. OBRenderPictureFile takes a matching prepared surface or else calls
 * RenderPictureFile, which in turn takes matching decoded pixels or else uses an image provider.
 * Each slot has its own mutex, and waiting for a worker happens after that mutex is released.
 * OBDropPreparedPicture must empty both slots while the universe is still open.
 */
#include <png.h>
#include <sched.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "ob_ahead.h"
#include "ob_image_load.h"
#include "MenuManager/ob_decoded_picture_provider.h"
#include "MenuManager/ob_menu_pictures_dfb.h"

namespace {

// The universe's DirectFB object with one reference, or null.
IDirectFB* DirectFBOf(IOBGraphicUniverse* universe) {
    IDirectFB* dfb = nullptr;
    if (universe) universe->GetDirectFB(&dfb);
    return dfb;
}

// libpng leaves a failing read by longjmp: these steps stand apart so that
// no C++ object lives between the jump and its target.
bool ReadPngInfo(png_structp png, png_infop info, FILE* file) {
    // setjmp returns 0 when first called; an error inside the libpng calls below comes back to
    // this line with a nonzero value.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    return true;
}

bool ReadPngRows(png_structp png, png_bytep* rows) {
    // Sets a jump target of its own, because the one ReadPngInfo set went stale when that function
    // returned.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

// The pixels (0xAARRGGBB, row by row) of an 8-bit RGB or RGBA PNG file of
// exactly width x height whose pixels are all opaque: what DirectFB's PNG
// provider renders of it, straight or premultiplied alike. Empty for any
// other file, which the provider then renders. Closes the file.
std::vector<uint32_t> DecodeOpaquePng(FILE* file, int width, int height) {
    std::vector<uint32_t> pixels;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info && ReadPngInfo(png, info, file)) {
        const int type = png_get_color_type(png, info);
        // Accepts only files whose rows libpng can write into the buffer in one pass with no more
        // than a byte reorder and a filler. Since the size must match exactly, no scaling is ever
        // needed here.
        if (png_get_bit_depth(png, info) == 8 && (type == PNG_COLOR_TYPE_RGB || type == PNG_COLOR_TYPE_RGBA) &&
            !png_get_valid(png, info, PNG_INFO_tRNS) && png_get_interlace_type(png, info) == PNG_INTERLACE_NONE &&
            width > 0 && height > 0 && png_get_image_width(png, info) == (png_uint_32)width &&
            png_get_image_height(png, info) == (png_uint_32)height && OBSurfaceSizeAllowed(width, height)) {
            // With blue first, a pixel of red 0x12, green 0x34, blue 0x56 is stored as bytes 56 34
            // 12 FF, which a little-endian machine reads as 0xFF123456.
            png_set_bgr(png);
            // Widens RGB to four bytes per pixel, so that a row fills exactly width entries of
            // `pixels`; the 0xFF also lets such files pass the opacity test below.
            if (type == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            pixels.resize((size_t)width * height);
            std::vector<png_bytep> rows((size_t)height);
            // libpng writes straight into `pixels` through these pointers, so the vector must not
            // be resized until the rows are read.
            for (int y = 0; y < height; y++) rows[y] = reinterpret_cast<png_bytep>(&pixels[(size_t)y * width]);
            // ANDing all pixels keeps the top byte at 0xFF only if every alpha is 0xFF; a single
            // alpha of 0x80 leaves 0x80. A failed read sets 0, so half-read pixels are discarded
            // by the same test.
            uint32_t all = 0xFF000000u;
            if (ReadPngRows(png, rows.data()))
                for (uint32_t p : pixels) all &= p;
            else
                all = 0;
            if ((all & 0xFF000000u) != 0xFF000000u) pixels.clear();
        }
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    std::fclose(file);
    return pixels;
}

// The picture decoded before the universe opened, with what it was asked for.
struct SDecodedPicture {
    std::mutex lock;
    std::string path;
    int width = 0, height = 0;
    std::shared_future<std::vector<uint32_t>> pixels;  // valid while nobody has taken it
};

SDecodedPicture& Decoded() {
    // Made on first use, which C++ guards against two threads arriving together.
    static SDecodedPicture decoded;
    return decoded;
}

// The pixels decoded ahead for this path and size, taken out; not valid
// when there are none.
std::shared_future<std::vector<uint32_t>> TakeDecoded(const char* path, int width, int height) {
    SDecodedPicture& decoded = Decoded();
    std::shared_future<std::vector<uint32_t>> pixels;
    std::lock_guard<std::mutex> hold(decoded.lock);
    // The size is compared as asked for: a request for 0 x 0, the picture's own size, does not
    // match pixels decoded for 1280 x 720.
    if (decoded.pixels.valid() && decoded.path == path && decoded.width == width && decoded.height == height) {
        // Moving the future out makes the slot invalid, so only one rendering gets the pixels.
        pixels = std::move(decoded.pixels);
    }
    return pixels;
}

// A new ARGB surface for a picture, or null when the size is not allowed.
IDirectFBSurface* NewPictureSurface(IDirectFB* dfb, int width, int height, bool premultiplied) {
    DFBSurfaceDescription desc;
    memset(&desc, 0, sizeof desc);
    desc.flags = (DFBSurfaceDescriptionFlags)(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT | DSDESC_CAPS);
    desc.caps = premultiplied ? DSCAPS_PREMULTIPLIED : DSCAPS_NONE;
    desc.width = width;
    desc.height = height;
    desc.pixelformat = DSPF_ARGB;
    IDirectFBSurface* surface = nullptr;
    if (!OBSurfaceSizeAllowed(width, height) || dfb->CreateSurface(dfb, &desc, &surface) != DFB_OK) return nullptr;
    return surface;
}

// `pixels` must hold width x height opaque entries. At alpha 255 premultiplied and straight
// colours are equal, so the flag changes the surface's capability but not the data copied.
IDirectFBSurface* SurfaceOfPixels(IDirectFB* dfb, const std::vector<uint32_t>& pixels, int width, int height,
                                  bool premultiplied) {
    IDirectFBSurface* surface = NewPictureSurface(dfb, width, height, premultiplied);
    if (!surface) return nullptr;
    void* data = nullptr;
    int pitch = 0;
    if (surface->Lock(surface, DSLF_WRITE, &data, &pitch) != DFB_OK) {
        surface->Release(surface);
        return nullptr;
    }
    // Copied row by row because the surface's pitch may be larger than width x 4 bytes, while
    // `pixels` has no gaps.
    for (int y = 0; y < height; y++)
        memcpy(static_cast<char*>(data) + (size_t)y * pitch, &pixels[(size_t)y * width], (size_t)width * 4);
    surface->Unlock(surface);
    return surface;
}

IDirectFBSurface* RenderPictureFile(IOBGraphicUniverse* universe, const char* path, int width, int height,
                                    const OBRect* where, bool premultiplied) {
    IDirectFB* dfb = DirectFBOf(universe);
    if (!dfb) return nullptr;
    IDirectFBSurface* surface = nullptr;
    // Decoded pixels cover the whole surface, so they cannot serve a request that places the
    // picture in a part of it.
    if (path && !where) {
        const std::shared_future<std::vector<uint32_t>> decoded = TakeDecoded(path, width, height);
        // get() waits for the decoding thread. An empty result means the file was not one
        // DecodeOpaquePng accepts; then, or when the surface cannot be made, the provider below
        // does the work.
        if (decoded.valid() && !decoded.get().empty())
            surface = SurfaceOfPixels(dfb, decoded.get(), width, height, premultiplied);
        if (surface) {
            dfb->Release(dfb);
            return surface;
        }
    }
    DFBSurfaceDescription picture;
    if (IDirectFBImageProvider* provider = path && *path ? OBOpenPicture(dfb, path, &picture) : nullptr) {
        // Each side is filled in by itself: 0 x 300 for a 640 x 480 picture gives a 640 x 300
        // surface, so the proportions are not kept.
        if (width == 0) width = picture.width;
        if (height == 0) height = picture.height;
        surface = NewPictureSurface(dfb, width, height, premultiplied);
        // The provider draws only inside `where`; without the clear the rest would hold whatever
        // the new surface's memory contained.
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
    // The move leaves the slot's future invalid, which is the sign that nothing is prepared.
    std::future<IDirectFBSurface*> surface = std::move(prepared.surface);
    prepared.universe = nullptr;
    return surface;
}

void ReleaseFuture(std::future<IDirectFBSurface*> surface) {
    // get() may be called only on a valid future. It blocks until the worker ends and gives null
    // when the rendering failed.
    if (!surface.valid()) return;
    if (IDirectFBSurface* s = surface.get()) s->Release(s);
}

}  // namespace

void OBPreparePictureFile(IOBGraphicUniverse* universe, const char* path, int width, int height,
                          bool premultiplied) {
    // Returns before the slot is touched, so a call without a universe or path leaves an earlier
    // preparation in place.
    if (!universe || !path || !*path) return;
    SPreparedPicture& prepared = Prepared();
    std::future<IDirectFBSurface*> before;
    {
        std::lock_guard<std::mutex> hold(prepared.lock);
        // Taken out before the new one is stored: assigning over a running std::async future would
        // block here with the lock held, and its surface would never be released.
        before = TakePrepared(prepared);
        prepared.universe = universe;
        prepared.path = path;
        prepared.width = width;
        prepared.height = height;
        prepared.premultiplied = premultiplied;
        // Away from this thread's core, so that what this thread starts next
        // (the start-up script, the settings, the theme) does not take turns with the copy.
        prepared.surface = std::async(std::launch::async, [universe, file = prepared.path, width, height,
                                                           premultiplied, cpu = sched_getcpu()] {
            // `cpu` was read in the capture, on the caller's thread; sched_getcpu() called here
            // would name the worker's own core. The path is captured as a string since the
            // caller's buffer may be gone by now, but the universe is a bare pointer and must
            // outlive this work.
            OBStartAwayFrom(cpu);
            return RenderPictureFile(universe, file.c_str(), width, height, nullptr, premultiplied);
        });
    }
    ReleaseFuture(std::move(before));
}

void OBDecodePictureAhead(const char* path, int width, int height) {
    // Opened here: what is decoded is the file as it was when asked for.
    FILE* file = path && *path ? std::fopen(path, "rb") : nullptr;
    SDecodedPicture& decoded = Decoded();
    std::shared_future<std::vector<uint32_t>> before;
    {
        std::lock_guard<std::mutex> hold(decoded.lock);
        // Emptied even if the new file did not open, so a failed request leaves no older picture
        // behind.
        before = std::move(decoded.pixels);
        if (file) {
            decoded.path = path;
            decoded.width = width;
            decoded.height = height;
            // It decodes while DirectFB starts on this thread.
            decoded.pixels = std::async(std::launch::async, [file, width, height, cpu = sched_getcpu()] {
                OBStartAwayFrom(cpu);
                // The worker owns the open file from here on; DecodeOpaquePng closes it on every
                // path.
                return DecodeOpaquePng(file, width, height);
            }).share();
        }
    }
    if (before.valid()) before.wait();
}

// Lending copies the shared_future instead of moving it, so the same pixels remain in the slot for
// a later RenderPictureFile. If they have already been taken, or `lend` is false, any lending
// still open is ended.
void OBLendDecodedPicture(bool lend) {
    SDecodedPicture& decoded = Decoded();
    std::lock_guard<std::mutex> hold(decoded.lock);
    if (lend && decoded.pixels.valid())
        OBLendPicturePixels(decoded.path.c_str(), decoded.width, decoded.height, decoded.pixels);
    else
        OBTakeBackPicturePixels();
}

void OBDropPreparedPicture() {
    SPreparedPicture& prepared = Prepared();
    std::future<IDirectFBSurface*> surface;
    std::shared_future<std::vector<uint32_t>> pixels;
    {
        std::lock_guard<std::mutex> hold(prepared.lock);
        surface = TakePrepared(prepared);
    }
    OBTakeBackPicturePixels();
    {
        std::lock_guard<std::mutex> hold(Decoded().lock);
        pixels = std::move(Decoded().pixels);
    }
    // Both waits come after the locks are released. The surface came from the universe's DirectFB,
    // which is why it has to be released before that closes.
    ReleaseFuture(std::move(surface));
    if (pixels.valid()) pixels.wait();
}

bool OBPictureFileSize(IOBGraphicUniverse* universe, const char* path, int* width, int* height) {
    IDirectFB* dfb = DirectFBOf(universe);
    DFBSurfaceDescription picture;
    IDirectFBImageProvider* provider = dfb && path && *path ? OBOpenPicture(dfb, path, &picture) : nullptr;
    // The outputs are written only on success; on failure the caller's values stay as they were.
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
        // Any difference, even 0 against the picture's real size, renders afresh below and leaves
        // the preparation waiting for its own request.
        if (prepared.surface.valid() && universe == prepared.universe && path && prepared.path == path &&
            width == prepared.width && height == prepared.height && !where && premultiplied == prepared.premultiplied)
            surface = TakePrepared(prepared);
    }
    // Waits for the worker outside the lock. If the preparation failed, its null is returned as it
    // is, with no second attempt.
    if (surface.valid()) return surface.get();
    return RenderPictureFile(universe, path, width, height, where, premultiplied);
}

OBFont* OBCreateFontOfFile(IOBGraphicUniverse* universe, const char* path, int height) {
    IDirectFB* dfb = DirectFBOf(universe);
    if (!dfb) return nullptr;
    DFBFontDescription desc;
    memset(&desc, 0, sizeof desc);
    // The flags tell DirectFB which fields count; here only the height does.
    desc.flags = DFDESC_HEIGHT;
    desc.height = height;
    IDirectFBFont* font = nullptr;
    if (dfb->CreateFont(dfb, path, &desc, &font) != DFB_OK) font = nullptr;
    dfb->Release(dfb);
    return font;
}

// Reads each pixel as 32 bits with alpha in the top byte, so the surface must have such a format.
// One that cannot be locked counts as not opaque. The scan stops after the first row containing a
// lower alpha.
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
