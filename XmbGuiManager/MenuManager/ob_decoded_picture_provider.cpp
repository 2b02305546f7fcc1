#include "MenuManager/ob_decoded_picture_provider.h"

#include <directfb.h>
#include <direct/interface.h>
#include <sched.h>

#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "ob_ahead.h"

namespace {

// What DirectFB's interface loader hands an image provider's probe.
struct SProbeContext {
    unsigned char header[32];
    const char* filename;  // set when the data comes from a file
};

struct SLent {
    std::mutex lock;
    bool registered = false;
    std::string path;
    int width = 0, height = 0;
    std::shared_future<std::vector<uint32_t>> pixels;  // valid while lent
};

SLent& Lent() {
    static SLent lent;
    return lent;
}

// DirectFB's own providers begin their data so, and DirectFB writes into
// it: ours begins the same.
struct SProviderHead {
    int ref;
    IDirectFBDataBuffer* buffer;
    void* core;
    IDirectFB* idirectfb;
    DIRenderCallback render_callback;
    void* render_callback_context;
    void (*Destruct)(IDirectFBImageProvider* thiz);
};

// A provider's state: DirectFB's own provider of the file, which does all
// but the rendering of the lent pixels.
struct SProvider {
    SProviderHead head = {};
    int refs = 1;
    IDirectFBImageProvider* real = nullptr;
    int width = 0, height = 0;
    std::shared_future<std::vector<uint32_t>> pixels;
    bool callback = false;
};

SProvider* Of(IDirectFBImageProvider* thiz) { return static_cast<SProvider*>(thiz->priv); }

DirectResult AddRef(IDirectFBImageProvider* thiz) {
    Of(thiz)->refs++;
    return DR_OK;
}

void Destroy(IDirectFBImageProvider* thiz) {
    SProvider* data = Of(thiz);
    if (data->real) data->real->Release(data->real);
    delete data;
    thiz->priv = nullptr;
    DIRECT_DEALLOCATE_INTERFACE(thiz);
}

DirectResult Release(IDirectFBImageProvider* thiz) {
    if (--Of(thiz)->refs == 0) Destroy(thiz);
    return DR_OK;
}

DFBResult GetSurfaceDescription(IDirectFBImageProvider* thiz, DFBSurfaceDescription* desc) {
    return Of(thiz)->real->GetSurfaceDescription(Of(thiz)->real, desc);
}

DFBResult GetImageDescription(IDirectFBImageProvider* thiz, DFBImageDescription* desc) {
    return Of(thiz)->real->GetImageDescription(Of(thiz)->real, desc);
}

DFBResult SetRenderCallback(IDirectFBImageProvider* thiz, DIRenderCallback callback, void* context) {
    Of(thiz)->callback = callback != nullptr;
    return Of(thiz)->real->SetRenderCallback(Of(thiz)->real, callback, context);
}

DFBResult SetRenderFlags(IDirectFBImageProvider* thiz, DIRenderFlags flags) {
    return Of(thiz)->real->SetRenderFlags(Of(thiz)->real, flags);
}

DFBResult WriteBack(IDirectFBImageProvider* thiz, IDirectFBSurface* surface, const DFBRectangle_C* rect,
                    const char* filename) {
    return Of(thiz)->real->WriteBack(Of(thiz)->real, surface, rect, filename);
}

// Whether DirectFB's provider would write the pixels unchanged: a surface
// of the picture's size, drawn whole, in ARGB or RGB32 (into which it writes
// an opaque pixel's word as it is).
bool TakesPixelsAsTheyAre(IDirectFBSurface* dest, const DFBRectangle_C* rect, int width, int height) {
    int w = 0, h = 0;
    DFBSurfacePixelFormat format = DSPF_UNKNOWN;
    DFBRegion clip = {0, 0, 0, 0};
    if (dest->GetSize(dest, &w, &h) != DFB_OK || dest->GetPixelFormat(dest, &format) != DFB_OK ||
        dest->GetClip(dest, &clip) != DFB_OK)
        return false;
    const bool whole = !rect || (rect->x == 0 && rect->y == 0 && rect->w == width && rect->h == height);
    return (format == DSPF_ARGB || format == DSPF_RGB32) && w == width && h == height && whole && clip.x1 == 0 && clip.y1 == 0 &&
           clip.x2 == width - 1 && clip.y2 == height - 1;
}

bool WritePixels(IDirectFBSurface* dest, const std::vector<uint32_t>& pixels, int width, int height) {
    void* data = nullptr;
    int pitch = 0;
    if (dest->Lock(dest, DSLF_WRITE, &data, &pitch) != DFB_OK) return false;
    auto copyRows = [&](int from, int to) {
        if (from >= to) return;
        char* first = static_cast<char*>(data) + (size_t)from * pitch;
        OBPopulateForWriting(first, (size_t)(to - from - 1) * pitch + (size_t)width * 4);
        for (int y = from; y < to; y++)
            std::memcpy(first + (size_t)(y - from) * pitch, &pixels[(size_t)y * width], (size_t)width * 4);
    };
    // The surface is fresh memory, most of whose cost is the kernel making
    // its pages: DirectFB's start waits for the copy, so the lower half is
    // made and written on another core at the same time.
    const int half = height / 2;
    std::thread lower;
    try {
        lower = std::thread([&copyRows, half, height, cpu = sched_getcpu()] {
            OBStartAwayFrom(cpu);
            copyRows(half, height);
        });
    } catch (const std::system_error&) {
        copyRows(half, height);
    }
    copyRows(0, half);
    if (lower.joinable()) lower.join();
    dest->Unlock(dest);
    return true;
}

// DirectFB's C++ header makes DFBRectangle a class; the interface takes the C one.
DFBResult RenderTo(IDirectFBImageProvider* thiz, IDirectFBSurface* dest, const DFBRectangle_C* rect) {
    SProvider* data = Of(thiz);
    std::shared_future<std::vector<uint32_t>> pixels = std::move(data->pixels);
    if (!dest) return DFB_INVARG;
    // A render callback sees the provider's own rows.
    if (pixels.valid() && !data->callback && TakesPixelsAsTheyAre(dest, rect, data->width, data->height)) {
        const std::vector<uint32_t>& decoded = pixels.get();
        if (decoded.size() == (size_t)data->width * data->height && WritePixels(dest, decoded, data->width, data->height))
            return DFB_OK;
    }
    return data->real->RenderTo(data->real, dest, rect);
}

// DirectFB's interface loader asks each provider whether it reads a file.
DirectResult Probe(void* ctx, ...) {
    const auto* probe = static_cast<const SProbeContext*>(ctx);
    SLent& lent = Lent();
    std::lock_guard<std::mutex> hold(lent.lock);
    return lent.pixels.valid() && probe->filename && lent.path == probe->filename ? DR_OK : DR_UNSUPPORTED;
}

DirectResult Construct(void* iface, ...) {
    auto* thiz = static_cast<IDirectFBImageProvider*>(iface);
    va_list args;
    va_start(args, iface);
    IDirectFBDataBuffer* buffer = va_arg(args, IDirectFBDataBuffer*);
    va_end(args);

    SProvider* data = new SProvider;
    {
        SLent& lent = Lent();
        std::lock_guard<std::mutex> hold(lent.lock);
        data->pixels = std::move(lent.pixels);
        data->width = lent.width;
        data->height = lent.height;
    }
    // Lent no more, so the buffer's provider is DirectFB's own.
    const DFBResult made = buffer ? buffer->CreateImageProvider(buffer, &data->real) : DFB_INVARG;
    thiz->priv = data;
    if (made != DFB_OK) {
        data->real = nullptr;
        Destroy(thiz);
        return static_cast<DirectResult>(made);
    }
    thiz->AddRef = AddRef;
    thiz->Release = Release;
    thiz->GetSurfaceDescription = GetSurfaceDescription;
    thiz->GetImageDescription = GetImageDescription;
    thiz->RenderTo = RenderTo;
    thiz->SetRenderCallback = SetRenderCallback;
    thiz->SetRenderFlags = SetRenderFlags;
    thiz->WriteBack = WriteBack;
    return DR_OK;
}

const char* GetType() { return "IDirectFBImageProvider"; }

const char* GetImplementation() { return "DecodedAhead"; }

DirectResult Allocate(void** iface) {
    IDirectFBImageProvider* thiz = nullptr;
    DIRECT_ALLOCATE_INTERFACE(thiz, IDirectFBImageProvider);
    *iface = thiz;
    return thiz ? DR_OK : DR_NOLOCALMEMORY;
}

DirectResult Deallocate(void* iface) {
    auto* thiz = static_cast<IDirectFBImageProvider*>(iface);
    DIRECT_DEALLOCATE_INTERFACE(thiz);
    return DR_OK;
}

DirectInterfaceFuncs g_funcs = {GetType, GetImplementation, Allocate, Deallocate, Probe, Construct};

}  // namespace

void OBLendPicturePixels(const char* path, int width, int height, std::shared_future<std::vector<uint32_t>> pixels) {
    SLent& lent = Lent();
    std::lock_guard<std::mutex> hold(lent.lock);
    // Providers already registered are asked before DirectFB loads its own.
    if (!lent.registered) DirectRegisterInterface(&g_funcs);
    lent.registered = true;
    lent.path = path ? path : "";
    lent.width = width;
    lent.height = height;
    lent.pixels = path && *path ? std::move(pixels) : std::shared_future<std::vector<uint32_t>>();
}

void OBTakeBackPicturePixels() {
    SLent& lent = Lent();
    std::lock_guard<std::mutex> hold(lent.lock);
    lent.pixels = {};
}
