// One render cycle of the universe at 1024 x 600 with 1, 20 and 100
// full-screen alpha-blended picture items: a full redraw (the bottom item
// changed, so every item is blended again), the redraw of a caret-sized
// invalidation (the top item changed), a static screen (nothing changed,
// the whole screen invalid); then 20 items fading at half opacity. Beside
// each, the same frame drawn by a plain DirectFB program (clip, clear, the
// blends, the flip of the region) and by a plain C loop blending the same
// premultiplied pictures in memory of its own, and the ratios. Then the
// cycle of the menu screen's background alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "ob_graphic_items.h"
#include "ob_graphic_universe.h"
#include "MenuManager/ob_wallpaper.h"
#include "plain_screen.h"

// The screen size the menu screen's wallpaper draws at.
int SCREEN_WIDTH = 1024;
int SCREEN_HEIGHT = 600;

namespace {

constexpr int kWidth = 1024, kHeight = 600;

IDirectFBSurface* CreateAlphaPicture(IDirectFB* dfb, unsigned char shade, int w = kWidth, int h = kHeight) {
    DFBSurfaceDescription dsc;
    dsc.flags = static_cast<DFBSurfaceDescriptionFlags>(DSDESC_CAPS | DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
    dsc.caps = DSCAPS_PREMULTIPLIED;
    dsc.width = w;
    dsc.height = h;
    dsc.pixelformat = DSPF_ARGB;
    IDirectFBSurface* picture = nullptr;
    dfb->CreateSurface(dfb, &dsc, &picture);
    picture->Clear(picture, shade / 2, shade / 4, shade / 8, 0x80);
    return picture;
}

// The plain DirectFB program: the universe's window (full screen, ARGB,
// double-buffered, source-over, shown after its first frame) and the same
// pictures, drawn with the blending state set once a frame: the alpha
// channel alone at full opacity, else with the colour's alpha too.
class CPlainScene {
public:
    CPlainScene(int objects, int alpha) : m_alpha((unsigned char)alpha) {
        m_screen.Open(kWidth, kHeight, "dummy");
        m_surface = m_screen.surface;
        m_surface->SetPorterDuff(m_surface, DSPD_SRC_OVER);
        for (int i = 0; i < objects; i++)
            m_pictures.push_back(CreateAlphaPicture(m_screen.dfb, (unsigned char)(i * 7)));
    }
    ~CPlainScene() {
        for (IDirectFBSurface* picture : m_pictures) picture->Release(picture);
        m_screen.Close();
    }
    void Cycle(const DFBRectangle& rc) {
        const DFBRegion region = {rc.x, rc.y, rc.x + rc.w + 1, rc.y + rc.h + 1};
        m_surface->SetClip(m_surface, &region);
        m_surface->Clear(m_surface, 0, 0, 0, 0);
        m_surface->SetColor(m_surface, 0, 0, 0, m_alpha);
        m_surface->SetBlittingFlags(m_surface, m_alpha == 0xFF ? DSBLIT_BLEND_ALPHACHANNEL
                                                               : (DFBSurfaceBlittingFlags)(DSBLIT_BLEND_ALPHACHANNEL |
                                                                                           DSBLIT_BLEND_COLORALPHA |
                                                                                           DSBLIT_SRC_PREMULTCOLOR));
        for (IDirectFBSurface* picture : m_pictures) m_surface->Blit(m_surface, picture, nullptr, 0, 0);
        m_surface->Flip(m_surface, &region, DSFLIP_BLIT);
        if (!m_bShown) m_screen.window->SetOpacity(m_screen.window, 255);
        m_bShown = true;
    }

private:
    unsigned char m_alpha;
    SPlainScreen m_screen;
    IDirectFBSurface* m_surface = nullptr;  // the screen's window surface
    std::vector<IDirectFBSurface*> m_pictures;
    bool m_bShown = false;
};

// Pixels in a mapping of their own, with the pages a program of its own
// gets: the shell's scenes of the same process leave their heap with large
// pages (the blend asks for them), which vectors allocated afterwards would
// reuse.
class CMappedPixels {
public:
    CMappedPixels(size_t count, uint32_t pixel) : m_count(count) {
        void* memory = mmap(nullptr, count * 4, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            std::perror("mmap");
            std::abort();
        }
        m_pixels = static_cast<uint32_t*>(memory);
        std::fill(m_pixels, m_pixels + count, pixel);
    }
    CMappedPixels(CMappedPixels&& other) noexcept : m_pixels(other.m_pixels), m_count(other.m_count) {
        other.m_pixels = nullptr;
    }
    CMappedPixels(const CMappedPixels&) = delete;
    CMappedPixels& operator=(const CMappedPixels&) = delete;
    ~CMappedPixels() {
        if (m_pixels) munmap(m_pixels, m_count * 4);
    }
    uint32_t* data() const { return m_pixels; }
    uint32_t& operator[](size_t i) const { return m_pixels[i]; }

private:
    uint32_t* m_pixels;
    size_t m_count;
};

// The plain C loop: the frame cleared, then each premultiplied picture
// blended over it source-over, pixel by pixel (red and blue, then alpha and
// green, in one multiply each), as fast as the memory allows: the compiler
// may vectorise it with every instruction this processor has (AVX2). The
// pictures' pixels are those of CreateAlphaPicture; what is drawn is not
// shown.
class CLoopScene {
public:
    CLoopScene(int objects, int alpha) : m_scale((unsigned)alpha + 1), m_frame((size_t)kWidth * kHeight, 0) {
        for (int i = 0; i < objects; i++) {
            const unsigned shade = (unsigned)(i * 7) & 0xFF;
            const uint32_t pixel = 0x80000000u | ((shade / 2 * 0x80 / 0xFF) << 16) | ((shade / 4 * 0x80 / 0xFF) << 8) |
                                   (shade / 8 * 0x80 / 0xFF);
            m_pictures.emplace_back((size_t)kWidth * kHeight, pixel);
        }
    }
    void Cycle(const DFBRectangle& rc) {
        const int right = std::min(rc.x + rc.w + 2, kWidth), bottom = std::min(rc.y + rc.h + 2, kHeight);
        for (int y = rc.y; y < bottom; y++)
            std::memset(&m_frame[(size_t)y * kWidth + rc.x], 0, (size_t)(right - rc.x) * 4);
        for (const CMappedPixels& picture : m_pictures)
            for (int y = rc.y; y < bottom; y++)
                BlendRow(&m_frame[(size_t)y * kWidth + rc.x], &picture[(size_t)y * kWidth + rc.x], right - rc.x,
                         m_scale);
        benchmark::DoNotOptimize(m_frame.data());
        benchmark::ClobberMemory();
    }

private:
    __attribute__((target("avx2"), optimize("O3"))) static void BlendRow(uint32_t* __restrict d,
                                                                         const uint32_t* __restrict s, int n,
                                                                         unsigned scale) {
        if (scale == 256)
            for (int x = 0; x < n; x++) d[x] = Over(s[x], d[x]);
        else
            for (int x = 0; x < n; x++) d[x] = Over(Scale(s[x], scale), d[x]);
    }
    __attribute__((always_inline)) static uint32_t Scale(uint32_t p, unsigned scale) {
        return (((p & 0x00FF00FF) * scale >> 8) & 0x00FF00FF) | ((((p >> 8) & 0x00FF00FF) * scale) & 0xFF00FF00);
    }
    __attribute__((always_inline)) static uint32_t Over(uint32_t s, uint32_t d) {
        const unsigned inverse = 256 - (s >> 24);
        return s + ((((d & 0x00FF00FF) * inverse >> 8) & 0x00FF00FF) | ((((d >> 8) & 0x00FF00FF) * inverse) & 0xFF00FF00));
    }

    unsigned m_scale;
    CMappedPixels m_frame;
    std::vector<CMappedPixels> m_pictures;
};

// A frame copied, as a compositor that keeps the frame does at the least
// for a static screen.
class CFrameCopyScene {
public:
    CFrameCopyScene(int, int) : m_from((size_t)kWidth * kHeight, 0x80402010u), m_to(m_from.size()) {}
    void Cycle(const DFBRectangle&) {
        std::memcpy(m_to.data(), m_from.data(), m_from.size() * 4);
        benchmark::DoNotOptimize(m_to.data());
        benchmark::ClobberMemory();
    }

private:
    std::vector<uint32_t> m_from, m_to;
};

// A universe on the dummy system holding n full-screen picture items at
// the given opacity, or the menu screen's background with the sample's
// pictures.
class CScene {
public:
    CScene(int objects, int alpha) {
        Open();
        void* dfb = nullptr;
        m_universe->GetImpl(&dfb);
        for (int i = 0; i < objects; i++) {
            IDirectFBSurface* picture = CreateAlphaPicture(static_cast<IDirectFB*>(dfb), (unsigned char)(i * 7));
            m_items.push_back(new COBStaticGraphicItem(picture, 0, 0, kWidth, kHeight, (float)i, alpha));
            m_universe->AddObject(m_items.back());
            picture->Release(picture);
        }
    }
    // Before each cycle, the bottom item changes: its opacity is set again,
    // which draws the same and invalidates the whole screen.
    void ChangeEveryCycle() {
        if (m_items.empty()) return;
        m_changing = m_items[0];
        m_changing->GetCurrent(nullptr, nullptr, nullptr, nullptr, &m_alpha);
    }
    // A caret on top of the pictures (an opaque item of its size) that
    // changes before each cycle.
    void AddChangingCaret(const DFBRectangle& rc) {
        void* dfb = nullptr;
        m_universe->GetImpl(&dfb);
        IDirectFBSurface* picture = CreateAlphaPicture(static_cast<IDirectFB*>(dfb), 0xFF, rc.w, rc.h);
        m_items.push_back(new COBStaticGraphicItem(picture, rc.x, rc.y, rc.w, rc.h, (float)m_items.size(), 0xFF));
        m_universe->AddObject(m_items.back());
        picture->Release(picture);
        m_changing = m_items.back();
        m_alpha = 0xFF;
    }
    struct SMenuBackground {};
    explicit CScene(SMenuBackground) {
        Open();
        // The wallpaper finds its pictures below the working folder.
        if (chdir(TAMBORO_SAMPLE_DIR) != 0) std::perror(TAMBORO_SAMPLE_DIR);
        m_universe->AddObject(new COBWallpaper(0.0f));
    }
    ~CScene() {
        m_universe->Close();
        m_universe->Release();
    }
    void Cycle(const DFBRectangle& invalid) {
        if (m_changing) m_changing->SetAlpha((int)m_alpha, TRUE);
        m_universe->InvalidateRect(&invalid);
        m_impl->RunCycle();
    }

private:
    void Open() {
        OBCreateGraphicUniverse(&m_universe);
        m_universe->SetOption("System", "dummy");
        m_universe->Open(kWidth, kHeight, 0);
        m_impl = static_cast<COBGraphicUniverse*>(m_universe);
    }

    IOBGraphicUniverse* m_universe = nullptr;
    COBGraphicUniverse* m_impl = nullptr;
    std::vector<COBStaticGraphicItem*> m_items;  // held by the universe
    COBStaticGraphicItem* m_changing = nullptr;
    float m_alpha = 0;
};

// The measured cycle; callgrind.sh counts the instructions inside it.
template <class Scene>
__attribute__((noinline)) void MeasuredCycle(Scene& scene, const DFBRectangle& invalid) {
    scene.Cycle(invalid);
}

const DFBRectangle kFullScreen = {0, 0, kWidth, kHeight};
const DFBRectangle kCaret = {400, 300, 2, 20};

template <class Scene>
void RunCycles(benchmark::State& state, Scene& scene, const DFBRectangle& invalid) {
    // Steady state: the first frame drawn and shown, and a pending flip of
    // the measured size.
    scene.Cycle(kFullScreen);
    scene.Cycle(invalid);
    for (auto _ : state) MeasuredCycle(scene, invalid);
}

// The first argument is the number of objects.
template <class Scene>
void Run(benchmark::State& state, const DFBRectangle& invalid, int alpha = 0xFF) {
    Scene scene((int)state.range(0), alpha);
    RunCycles(state, scene, invalid);
}

// What changes in the shell's scene before each cycle.
enum class EChange { kNothing, kBottom, kCaret };
void RunShell(benchmark::State& state, const DFBRectangle& invalid, EChange change, int alpha = 0xFF) {
    CScene scene((int)state.range(0), alpha);
    if (change == EChange::kBottom) scene.ChangeEveryCycle();
    if (change == EChange::kCaret) scene.AddChangingCaret(invalid);
    RunCycles(state, scene, invalid);
}

// A full redraw: the bottom item changed, every item is blended again.
void BM_FullRedraw(benchmark::State& state) { RunShell(state, kFullScreen, EChange::kBottom); }
// A caret over the pictures changed.
void BM_CaretRedraw(benchmark::State& state) { RunShell(state, kCaret, EChange::kCaret); }
// The second argument is the objects' opacity; the bottom one changes.
void BM_FadeRedraw(benchmark::State& state) {
    RunShell(state, kFullScreen, EChange::kBottom, (int)state.range(1));
}
// Nothing changed, the whole screen invalid.
void BM_StaticScreen(benchmark::State& state) { RunShell(state, kFullScreen, EChange::kNothing); }
void BM_PlainFullRedraw(benchmark::State& state) { Run<CPlainScene>(state, kFullScreen); }
void BM_PlainCaretRedraw(benchmark::State& state) { Run<CPlainScene>(state, kCaret); }
void BM_PlainFadeRedraw(benchmark::State& state) { Run<CPlainScene>(state, kFullScreen, (int)state.range(1)); }
void BM_PlainStaticScreen(benchmark::State& state) { Run<CPlainScene>(state, kFullScreen); }
void BM_LoopFullRedraw(benchmark::State& state) { Run<CLoopScene>(state, kFullScreen); }
void BM_LoopCaretRedraw(benchmark::State& state) { Run<CLoopScene>(state, kCaret); }
void BM_LoopFadeRedraw(benchmark::State& state) { Run<CLoopScene>(state, kFullScreen, (int)state.range(1)); }
void BM_CopyStaticScreen(benchmark::State& state) { Run<CFrameCopyScene>(state, kFullScreen); }
// The menu screen's background redraws the whole screen every cycle (its
// spotlight moves).
void BM_MenuBackground(benchmark::State& state) {
    CScene scene{CScene::SMenuBackground{}};
    RunCycles(state, scene, kFullScreen);
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

#define OB_COUNTS(bm) BENCHMARK(bm)->Arg(1)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Min)
OB_COUNTS(BM_FullRedraw);
OB_COUNTS(BM_PlainFullRedraw);
OB_COUNTS(BM_LoopFullRedraw);
OB_COUNTS(BM_CaretRedraw);
OB_COUNTS(BM_PlainCaretRedraw);
OB_COUNTS(BM_LoopCaretRedraw);
OB_COUNTS(BM_StaticScreen);
OB_COUNTS(BM_PlainStaticScreen);
OB_COUNTS(BM_CopyStaticScreen);
BENCHMARK(BM_FadeRedraw)->Args({20, 128})->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Min);
BENCHMARK(BM_PlainFadeRedraw)->Args({20, 128})->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Min);
BENCHMARK(BM_LoopFadeRedraw)->Args({20, 128})->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Min);
BENCHMARK(BM_MenuBackground)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Min);

// The usual console output, then each shell benchmark beside each of its
// peers (the plain DirectFB program, the C loop, the frame copy): median and
// minimum of the repetitions and the ratio of the medians.
class CSideBySideReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate) continue;
            const double ms = run.GetAdjustedRealTime();  // in the benchmark's unit, milliseconds
            if (run.aggregate_name == "median") {
                if (!m_median.count(run.run_name.str())) m_order.push_back(run.run_name.str());
                m_median[run.run_name.str()] = ms;
            }
            if (run.aggregate_name == "min") m_min[run.run_name.str()] = ms;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nshell against its peers, real time in ms (median, min), ratio of the medians\n");
        // Interleaved runs finish in any order: by benchmark, then by the
        // number of objects.
        std::sort(m_order.begin(), m_order.end(), [](const std::string& a, const std::string& b) {
            const size_t sa = a.find('/'), sb = b.find('/');
            if (a.compare(0, sa, b, 0, sb) != 0) return a.compare(0, sa, b, 0, sb) > 0;
            return std::atoi(a.c_str() + sa + 1) < std::atoi(b.c_str() + sb + 1);
        });
        const std::pair<const char*, const char*> peers[] = {
            {"BM_Plain", "DirectFB"}, {"BM_Loop", "C loop"}, {"BM_Copy", "copy"}};
        for (const std::string& name : m_order) {
            bool isPeer = false;
            for (const auto& peer : peers) isPeer = isPeer || name.rfind(peer.first, 0) == 0;
            if (isPeer) continue;
            for (const auto& peer : peers) {
                const std::string other = peer.first + name.substr(3);
                if (!m_median.count(other)) continue;
                std::printf("  %-20s shell %8.3f %8.3f   %-8s %8.3f %8.3f   ratio %5.2f\n", name.c_str() + 3,
                            m_median[name], m_min[name], peer.second, m_median[other], m_min[other],
                            m_median[name] / m_median[other]);
            }
        }
    }

private:
    std::vector<std::string> m_order;  // shell and plain names as first reported
    std::map<std::string, double> m_median, m_min;
};

}  // namespace

int main(int argc, char** argv) {
    // Headless unless the caller chose otherwise.
    setenv("DFBARGS", "system=dummy,disable-module=gl,quiet,no-banner", 0);
    // Seven repetitions of each, shell and plain runs interleaved, unless
    // the caller chose otherwise; the side-by-side table only beside the
    // console output.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=7", interleaving = "--benchmark_enable_random_interleaving=true";
    bool ownRepetitions = false, console = true;
    for (int i = 1; i < argc; i++) {
        if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) ownRepetitions = true;
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0) console = std::strcmp(argv[i] + 19, "console") == 0;
    }
    if (!ownRepetitions) {
        args.push_back(&repetitions[0]);
        args.push_back(&interleaving[0]);
    }
    int count = (int)args.size();
    benchmark::Initialize(&count, args.data());
    CSideBySideReporter reporter;
    if (console)
        benchmark::RunSpecifiedBenchmarks(&reporter);
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
