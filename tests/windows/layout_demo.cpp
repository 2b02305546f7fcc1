// layout_demo.exe SOURCE [KIND] --dump [--post RECORD]... [--png FILE]:
// builds a widget layout from a file, an "http://" address or XML text (KIND
// in place of the root element's name), prints its widget tree and, with
// --png, saves the drawn top-level widget as a picture; then waits until its
// standard input ends. With --post the layout is shown and each RECORD (a
// line of the replay forms of input_records.h, such as "press 200 100")
// goes through the input provider's pipe, in order, before the tree is
// printed.
// layout_demo.exe --msgbox STYLE TEXT: shows one message box in the
// universe's window, prints "ready" once the window is there, "focused"
// once it is the active window (keys reach it from then on) and then the
// number of the chosen button.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gdi_graphic_universe.h"
#include "gdi_surface_pixels.h"
#include "input_records.h"
#include "layout_dump.h"
#include "Tavlet/tavlet.h"
#include "widget_world_win.h"

int SCREEN_WIDTH = 1024;
int SCREEN_HEIGHT = 600;

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: layout_demo.exe SOURCE [KIND] --dump [--post RECORD]... [--png FILE]\n"
                 "       layout_demo.exe --msgbox STYLE TEXT\n");
    return 2;
}

// Prints "focused" once the universe's window is the active one (a minute
// at most), from beside the box's modal loop.
DWORD WINAPI ReportFocus(LPVOID) {
    for (int i = 0; i < 600; ++i) {
        HWND window = FindWindowW(nullptr, L"GDI Application");
        if (window && GetForegroundWindow() == window) {
            std::printf("focused\n");
            std::fflush(stdout);
            return 0;
        }
        Sleep(100);
    }
    return 1;
}

// The box on the window with the window's keyboard and mouse; its modal loop
// reads the input itself, as nothing else does here.
int ShowMessageBox(const char* styleText, const char* text) {
    char* end = nullptr;
    const unsigned long style = std::strtoul(styleText, &end, 0);
    if (end == styleText || *end) return Usage();

    CComPtr<IOBGraphicUniverse> universe;
    OBCreateGraphicUniverse(&universe);
    if (universe->Open(SCREEN_WIDTH, SCREEN_HEIGHT, 255) != S_OK) {
        std::fprintf(stderr, "layout_demo: no window\n");
        return 1;
    }
    universe->SetCycleTime(66666);
    int status = 1;
    {
        test_support::CWidgetWorld world(universe);
        if (!world.ThemeRead()) std::fprintf(stderr, "layout_demo: the demo theme was not read\n");
        CComPtr<IOBInputProvider> provider;
        OBCreateGraphicInputProvider(universe, &provider);
        provider->Open(world.input);
        world.host->Register(Domain_InputProvider, provider);
        universe->Start();
        std::printf("ready\n");
        std::fflush(stdout);
        HANDLE watcher = CreateThread(nullptr, 0, ReportFocus, nullptr, 0, nullptr);

        CComPtr<ITavletCore> core;
        world.host->Lookup(Domain_TavletCore, IID_ITavletCore, reinterpret_cast<void**>(&core));
        ETavletMessageBoxResult result = ETMBResult_Cancel;
        if (core && SUCCEEDED(core->OBMessageBoxTavlet(world.host, "layout_demo", text,
                                                       (ETavletMessageBoxStyle)style, nullptr, &result))) {
            std::printf("%d\n", (int)result);
            status = 0;
        } else {
            std::fprintf(stderr, "layout_demo: no message box\n");
        }
        std::fflush(stdout);
        if (watcher) {
            WaitForSingleObject(watcher, INFINITE);
            CloseHandle(watcher);
        }
        world.host->Unregister(Domain_InputProvider);
        provider->Close();
        universe->Stop();
    }
    universe->Close();
    return status;
}

// Hands the mouse records to the desktop first, as the programs' screens
// do: it finds the widget under the pointer and keeps a pressed one.
class CDesktopFirst final : public IOBInputFilter {
public:
    explicit CDesktopFirst(ITavletDesktop* desktop) : m_desktop(desktop) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IOBInputFilter) return OBAnswerInterface<IOBInputFilter>(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    HRESULT PreProcess(const char* record) override {
        return OBIsMouseRecord(record) && m_desktop->MouseFilter(record) == S_OK ? S_OK : S_FALSE;
    }
    HRESULT PostProcess(const char*) override { return S_OK; }

private:
    LONG m_nRef = 0;
    ITavletDesktop* m_desktop;
};

// Posts the steps' records through the provider's pipe and has the provider
// hand out each before the next step; false when one was not handed out.
bool PostRecords(test_support::CWidgetWorld& world, const std::vector<input_records::SStep>& steps) {
    CComPtr<CDesktopFirst> filter(new CDesktopFirst(world.desktop));
    world.input->SetInputFilter(filter);
    CComPtr<IOBInputProvider> provider;
    OBCreateGraphicInputProvider(world.universe, &provider);
    provider->Open(world.input);
    CComPtr<IOBInputPipe> pipe;
    provider->QueryInterface(IID_IOBInputPipe, reinterpret_cast<void**>(&pipe));
    bool ok = pipe != nullptr;
    for (const input_records::SStep& step : steps) {
        for (const input_records::Record& r : step.records) ok = ok && pipe->PostInput(r.data()) == S_OK;
        // Queued records are handed out without waiting.
        for (size_t i = 0; ok && i < step.records.size(); ++i) ok = provider->ProcessInput() == S_OK;
    }
    provider->Close();
    world.input->SetInputFilter(nullptr);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--msgbox") == 0) return argc == 4 ? ShowMessageBox(argv[2], argv[3]) : Usage();
    const char* source = nullptr;
    const char* kind = nullptr;
    const char* png = nullptr;
    std::vector<input_records::SStep> posts;
    bool dump = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dump") == 0)
            dump = true;
        else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
            png = argv[++i];
        else if (std::strcmp(argv[i], "--post") == 0 && i + 1 < argc) {
            input_records::SStep step;
            std::string error;
            if (!input_records::ParseStep(argv[++i], &step, &error) || step.kind != input_records::SStep::Post) {
                std::fprintf(stderr, "layout_demo: --post \"%s\": %s\n", argv[i],
                             error.empty() ? "a record to post" : error.c_str());
                return 2;
            }
            posts.push_back(step);
        }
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
    if (!posts.empty()) {
        root->Show(EShowTavlet_Show);
        if (!PostRecords(world, posts)) {
            std::fprintf(stderr, "layout_demo: the provider handed out no record\n");
            root->Destroy();
            return 1;
        }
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
