// layout_demo.exe SOURCE [KIND] --dump [--png FILE]: builds a widget layout
// from a file, an "http://" address or XML text (KIND in place of the root
// element's name), prints its widget tree and, with --png, saves the drawn
// top-level widget as a picture; then waits until its standard input ends.
#include <cstdio>
#include <cstring>
#include <string>

#include "gdi_surface_pixels.h"
#include "layout_dump.h"
#include "tavlet.h"
#include "widget_world_win.h"

int SCREEN_WIDTH = 1024;
int SCREEN_HEIGHT = 600;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: layout_demo.exe SOURCE [KIND] --dump [--png FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* source = nullptr;
    const char* kind = nullptr;
    const char* png = nullptr;
    bool dump = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dump") == 0)
            dump = true;
        else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
            png = argv[++i];
        else if (!source)
            source = argv[i];
        else if (!kind)
            kind = argv[i];
        else
            return Usage();
    }
    if (!source || !dump) return Usage();

    test_support::CWidgetWorld world;
    if (!world.ThemeRead()) std::fprintf(stderr, "layout_demo: the demo theme was not read\n");
    CComPtr<ITavletCore> core;
    world.host->Lookup(Domain_TavletCore, IID_ITavletCore, reinterpret_cast<void**>(&core));
    CComPtr<ITavlet> root;
    if (!core || FAILED(core->OBCreateTavlet(world.host, source, kind, nullptr, &root)) || !root) {
        std::fprintf(stderr, "layout_demo: no layout from %s\n", source);
        return 1;
    }
    std::fputs(DumpWidgetTree(root).c_str(), stdout);
    std::fflush(stdout);

    int status = 0;
    if (png) {
        root->Show(EShowTavlet_Show);
        root->Redraw(nullptr, FALSE);
        IOBGraphicSurface* surface = CTavlet::FromTavlet(root)->m_surface;
        if (!surface || !test_support::SavePng(surface, png)) {
            std::fprintf(stderr, "layout_demo: cannot write %s\n", png);
            status = 1;
        }
    }
    while (std::fgetc(stdin) != EOF) {
    }
    root->Destroy();
    return status;
}
