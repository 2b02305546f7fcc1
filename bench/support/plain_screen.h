// The screen a plain DirectFB program opens to compare with the shell's: the
// graphic universe's DirectFB options, the primary layer in administrative
// mode and a full-screen double-buffered ARGB window, left invisible.
#pragma once

#include <directfb.h>

#include <cstdio>

struct SPlainScreen {
    IDirectFB* dfb = nullptr;
    IDirectFBDisplayLayer* layer = nullptr;
    IDirectFBWindow* window = nullptr;
    IDirectFBSurface* surface = nullptr;

    // False, with the reason on standard error, when a part is missing.
    // `system` names DirectFB's system when it is not the one of DFBARGS.
    bool Open(int width, int height, const char* system = nullptr) {
        DirectFBInit(nullptr, nullptr);
        if (system) DirectFBSetOption("system", system);
        DirectFBSetOption("depth", "32");
        DirectFBSetOption("no-vt-switch", nullptr);
        DirectFBSetOption("no-vt-switching", nullptr);
        DirectFBSetOption("graphics-vt", nullptr);
        DirectFBSetOption("desktop-buffer-mode", "backsystem");
        char mode[32];
        std::snprintf(mode, sizeof mode, "%dx%d", width, height);
        DirectFBSetOption("mode", mode);
        if (DirectFBCreate(&dfb) != DFB_OK) return Fail("DirectFBCreate failed");
        if (dfb->GetDisplayLayer(dfb, DLID_PRIMARY, &layer) != DFB_OK) return Fail("no primary layer");
        layer->SetCooperativeLevel(layer, DLSCL_ADMINISTRATIVE);
        layer->SetBackgroundMode(layer, DLBM_DONTCARE);
        DFBWindowDescription wdsc;
        wdsc.flags = static_cast<DFBWindowDescriptionFlags>(DWDESC_WIDTH | DWDESC_HEIGHT | DWDESC_PIXELFORMAT |
                                                            DWDESC_POSX | DWDESC_POSY | DWDESC_SURFACE_CAPS);
        wdsc.width = width;
        wdsc.height = height;
        wdsc.pixelformat = DSPF_ARGB;
        wdsc.posx = 0;
        wdsc.posy = 0;
        wdsc.surface_caps = DSCAPS_DOUBLE;
        if (layer->CreateWindow(layer, &wdsc, &window) != DFB_OK) return Fail("no window");
        if (window->GetSurface(window, &surface) != DFB_OK) return Fail("no window surface");
        return true;
    }

    void Close() {
        if (surface) surface->Release(surface);
        if (window) {
            window->Destroy(window);
            window->Release(window);
        }
        if (layer) layer->Release(layer);
        if (dfb) dfb->Release(dfb);
        *this = SPlainScreen();
    }

private:
    static bool Fail(const char* what) {
        std::fprintf(stderr, "plain screen: %s\n", what);
        return false;
    }
};
