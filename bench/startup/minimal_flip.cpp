// The least a DirectFB program does to show the shell's screen: the same
// DirectFB options, a full-screen double-buffered ARGB window on the primary
// layer, one cleared frame flipped and made visible. It then writes the
// steady-clock time (nanoseconds) to OB_FIRST_FRAME_FILE, as the shell's
// graphic universe does at its first frame, and ends.
#include <directfb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 600;

int Fail(const char* what) {
    std::fprintf(stderr, "minimal_flip: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (DirectFBInit(&argc, &argv) != DFB_OK) return Fail("DirectFBInit failed");
    DirectFBSetOption("depth", "32");
    DirectFBSetOption("no-vt-switch", nullptr);
    DirectFBSetOption("no-vt-switching", nullptr);
    DirectFBSetOption("graphics-vt", nullptr);
    DirectFBSetOption("desktop-buffer-mode", "backsystem");
    DirectFBSetOption("mode", "1024x600");

    IDirectFB* dfb = nullptr;
    if (DirectFBCreate(&dfb) != DFB_OK) return Fail("DirectFBCreate failed");
    IDirectFBDisplayLayer* layer = nullptr;
    if (dfb->GetDisplayLayer(dfb, DLID_PRIMARY, &layer) != DFB_OK) return Fail("no primary layer");
    layer->SetCooperativeLevel(layer, DLSCL_ADMINISTRATIVE);
    layer->SetBackgroundMode(layer, DLBM_DONTCARE);

    DFBWindowDescription wdsc;
    wdsc.flags = static_cast<DFBWindowDescriptionFlags>(DWDESC_WIDTH | DWDESC_HEIGHT | DWDESC_PIXELFORMAT |
                                                        DWDESC_POSX | DWDESC_POSY | DWDESC_SURFACE_CAPS);
    wdsc.width = kWidth;
    wdsc.height = kHeight;
    wdsc.pixelformat = DSPF_ARGB;
    wdsc.posx = 0;
    wdsc.posy = 0;
    wdsc.surface_caps = DSCAPS_DOUBLE;
    IDirectFBWindow* window = nullptr;
    IDirectFBSurface* surface = nullptr;
    if (layer->CreateWindow(layer, &wdsc, &window) != DFB_OK) return Fail("no window");
    if (window->GetSurface(window, &surface) != DFB_OK) return Fail("no window surface");

    surface->Clear(surface, 0x20, 0x40, 0x80, 0xff);
    surface->Flip(surface, nullptr, DSFLIP_BLIT);
    window->SetOpacity(window, 255);

    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    if (const char* path = std::getenv("OB_FIRST_FRAME_FILE")) {
        if (FILE* f = std::fopen(path, "w")) {
            std::fprintf(f, "%lld\n", (long long)std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
            std::fclose(f);
        }
    }

    surface->Release(surface);
    window->Destroy(window);
    window->Release(window);
    layer->Release(layer);
    dfb->Release(dfb);
    return 0;
}
