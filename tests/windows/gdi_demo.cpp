// gdi_demo.exe [--dump DIR] [--every N] [--cycles M] [--drop D]
//              [--cycle-time MICROSECONDS] [--linger MILLISECONDS] [--address URL]
// Shows a 400 x 320 scene in the universe's window: two rectangles of equal
// depth (the later one in front), the picture fitted into 100 x 100 keeping
// its proportions, at its own size and squeezed to 50 rows, a sub-surface
// that blits at its origin but fills unmoved, centred text on a baseline at
// the bottom, the picture of an "http://" address, and a square that moves
// for 20 cycles, invalidating where it was and where it goes.
// Every cycle that draws prints "cycle C drew X Y W H" (the invalid
// rectangle); with --dump every N-th cycle saves the back buffer as
// DIR\frame-CCC.png and prints "cycle C frame", or "cycle C no frame" while
// nothing was drawn yet. After M cycles (default 40) it prints "done",
// keeps the window for the lingering time and ends.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gdi_graphic_object.h"
#include "gdi_graphic_universe.h"
#include "gdi_surface_pixels.h"
#include "ob_win_text.h"

namespace {

const char kPicture[] = "fixtures/red_blue_200x100.png";
const int kMoverSteps = 20;

struct Options {
    std::string dumpDir;
    int every = 10;
    int cycles = 40;
    DWORD drop = 0;
    DWORD cycleTime = 66666;
    DWORD linger = 0;
    std::string address = "http://demo.test/picture.png";
};

// An object of the scene: its depth, its rectangle and how it draws.
class CSceneObject : public CGraphicObjectBase {
public:
    using DrawFunction = std::function<void(IOBGraphicSurface*, const SOBRect*)>;
    CSceneObject(float depth, SOBRect rect, DrawFunction draw) : CGraphicObjectBase(depth, rect), m_draw(draw) {}

    HRESULT Draw(IOBGraphicSurface* target, const SOBRect* rc) override {
        m_draw(target, rc);
        return S_OK;
    }

private:
    DrawFunction m_draw;
};

// The square that moves 4 pixels a cycle for kMoverSteps cycles.
class CMover : public CSceneObject {
public:
    CMover()
        : CSceneObject(5.0f, {130, 174, 20, 20}, [this](IOBGraphicSurface* target, const SOBRect*) {
              target->SetDrawingFlags(EOBDraw_Blend);
              target->SetColor(255, 255, 0, 255);
              target->FillRectangle(m_rect.x, m_rect.y, m_rect.w, m_rect.h);
          }) {}
    HRESULT Clock() override {
        if (m_steps == kMoverSteps || !m_universe) return S_OK;
        ++m_steps;
        m_universe->InvalidateRect(&m_rect);
        m_rect.x += 4;
        m_universe->InvalidateRect(&m_rect);
        return S_OK;
    }

private:
    int m_steps = 0;
};

// In front of everything: counts the cycles, writes the frames.
class CRecorder : public CSceneObject {
public:
    explicit CRecorder(const Options& options)
        : CSceneObject(100.0f, {0, 0, 0, 0},
                       [this](IOBGraphicSurface* target, const SOBRect* rc) {
                           m_target = target;
                           std::printf("cycle %d drew %d %d %d %d\n", m_cycles.load(), rc->x, rc->y, rc->w, rc->h);
                           std::fflush(stdout);
                       }),
          m_options(options) {}
    HRESULT Clock() override {
        const int cycle = ++m_cycles;
        if (!m_options.dumpDir.empty() && cycle % m_options.every == 0) {
            char name[32];
            std::snprintf(name, sizeof name, "\\frame-%03d.png", cycle);
            // What the cycles before this one drew.
            if (m_target && test_support::SavePng(m_target, m_options.dumpDir + name))
                std::printf("cycle %d frame\n", cycle);
            else
                std::printf("cycle %d no frame\n", cycle);
            std::fflush(stdout);
        }
        return S_OK;
    }
    int Cycles() const { return m_cycles; }

private:
    const Options& m_options;
    std::atomic<int> m_cycles{0};
    CComPtr<IOBGraphicSurface> m_target;
};

bool ParseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--dump")
            options->dumpDir = value;
        else if (name == "--every")
            options->every = std::atoi(value);
        else if (name == "--cycles")
            options->cycles = std::atoi(value);
        else if (name == "--drop")
            options->drop = (DWORD)std::strtoul(value, nullptr, 10);
        else if (name == "--cycle-time")
            options->cycleTime = (DWORD)std::strtoul(value, nullptr, 10);
        else if (name == "--linger")
            options->linger = (DWORD)std::strtoul(value, nullptr, 10);
        else if (name == "--address")
            options->address = value;
        else
            return false;
    }
    return argc % 2 == 1 && options->every > 0;
}

void Fill(IOBGraphicSurface* target, SOBRect rc, BYTE r, BYTE g, BYTE b) {
    target->SetDrawingFlags(EOBDraw_Blend);
    target->SetColor(r, g, b, 255);
    target->FillRectangle(rc.x, rc.y, rc.w, rc.h);
}

// An object that blits the surface at (x, y).
CSceneObject* Picture(IOBGraphicSurface* picture, int x, int y) {
    int w = 0, h = 0;
    picture->GetSize(&w, &h);
    CComPtr<IOBGraphicSurface> held(picture);
    return new CSceneObject(2.0f, {x, y, w, h}, [held, x, y](IOBGraphicSurface* target, const SOBRect*) {
        target->SetDrawingFlags(EOBDraw_Blend);
        target->SetColor(128, 128, 128, 255);
        int w = 0, h = 0;
        held->GetSize(&w, &h);
        target->DrawRectangle(x - 1, y - 1, w + 1, h + 1);
        target->SetBlittingFlags(EOBBlit_BlendAlphaChannel);
        target->Blit(held, nullptr, x, y);
    });
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fprintf(stderr,
                     "usage: gdi_demo.exe [--dump DIR] [--every N] [--cycles M] [--drop D] "
                     "[--cycle-time MICROSECONDS] [--linger MILLISECONDS] [--address URL]\n");
        return 2;
    }
    if (!options.dumpDir.empty()) CreateDirectoryW(OBWiden(options.dumpDir.c_str()).c_str(), nullptr);
    CComPtr<IOBGraphicUniverse> universe;
    OBCreateGraphicUniverse(&universe);
    if (universe->Open(400, 320, 255) != S_OK) {
        std::fprintf(stderr, "gdi_demo: no window\n");
        return 1;
    }
    universe->SetCycleTime(options.cycleTime);

    std::vector<CComPtr<IOBGraphicObject>> scene;
    auto add = [&](IOBGraphicObject* object) {
        scene.push_back(object);
        universe->AddObject(object);
    };
    // Equal depths: the later one is drawn over the earlier.
    add(new CSceneObject(1.0f, {10, 10, 60, 40}, [](IOBGraphicSurface* t, const SOBRect*) { Fill(t, {10, 10, 60, 40}, 255, 0, 0); }));
    add(new CSceneObject(1.0f, {40, 30, 60, 40}, [](IOBGraphicSurface* t, const SOBRect*) { Fill(t, {40, 30, 60, 40}, 0, 255, 0); }));

    CComPtr<IOBGraphicSurface> fitted, own, squeezed, downloaded;
    universe->CreateSurfaceFromFile(kPicture, 100, 100, &fitted, TRUE, 1.0f);
    universe->CreateSurfaceFromFile(kPicture, 0, 0, &own, FALSE, 1.0f);
    universe->CreateSurfaceFromFile(kPicture, 0, 50, &squeezed, FALSE, 1.0f);
    universe->CreateSurfaceFromFile(options.address.c_str(), 60, 30, &downloaded, FALSE, 1.0f);
    add(Picture(fitted, 130, 10));
    add(Picture(downloaded, 250, 10));
    add(Picture(squeezed, 10, 118));
    add(Picture(own, 10, 200));

    // A sub-surface at (250, 150): its blits and fills move with it.
    CComPtr<IOBGraphicSurface> small;
    universe->CreateSurfaceFromFile(kPicture, 40, 20, &small, FALSE, 1.0f);
    add(new CSceneObject(3.0f, {250, 150, 140, 60}, [small](IOBGraphicSurface* target, const SOBRect*) {
        SOBRect area = {250, 150, 140, 60};
        CComPtr<IOBGraphicSurface> sub;
        if (target->GetSubSurface(&area, &sub) != S_OK) return;
        sub->SetBlittingFlags(EOBBlit_BlendAlphaChannel);
        sub->Blit(small, nullptr, 10, 10);
        Fill(sub, {50, 40, 30, 10}, 0, 255, 255);
    }));

    SOBFontDescription fontDesc = {EOBFontDescription_Height, 20};
    CComPtr<IOBGraphicFont> font;
    universe->CreateFont(nullptr, &fontDesc, &font);
    add(new CSceneObject(4.0f, {220, 250, 180, 70}, [font](IOBGraphicSurface* target, const SOBRect*) {
        target->SetFont(font);
        target->SetColor(255, 255, 255, 255);
        target->DrawString("GDI demo", -1, 310, 310, EOBText_Center | EOBText_Bottom);
    }));
    add(new CMover());
    CRecorder* recorder = new CRecorder(options);
    add(recorder);

    SOBRect whole = {0, 0, 400, 320};
    universe->InvalidateRect(&whole);
    universe->DropFrames(options.drop);
    universe->Start();
    while (recorder->Cycles() < options.cycles) Sleep(10);
    std::printf("done\n");
    std::fflush(stdout);
    Sleep(options.linger);
    universe->Stop();
    universe->Close();
    return 0;
}
