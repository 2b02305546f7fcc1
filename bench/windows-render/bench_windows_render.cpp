// bench_windows_render.exe [CYCLES]: the universe's render cycle with a
// full-screen invalid rectangle and 20 alpha surfaces, against a bare loop
// that clears a memory device context and AlphaBlends the same 20 bitmaps
// into it, in the same wine. Prints the median time of each and the ratio
// (goal: at most 1.5).
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gdi_graphic_object.h"
#include "gdi_graphic_universe.h"
#include "win_bench.h"

namespace {

// Times the same stack of half-transparent layers drawn two ways and prints both medians and their
// ratio. The bare side blends memory bitmaps in a plain loop; the universe side adds one object
// per layer and lets the render cycle call them. Those objects share a start time, a list of
// durations and a counter, which the waiting function polls to know when enough cycles are in.
// Both sides use the same pixels and positions, so the ratio shows what the universe adds.
const int kWidth = 800, kHeight = 600;
const int kLayers = 20;
const int kLayerWidth = 400, kLayerHeight = 300;

// Where layer i goes, and its premultiplied pixels: a colour at half alpha
// that fades to transparent across the layer.
SOBRect LayerRect(int i) { return {(i * 20) % (kWidth - kLayerWidth), (i * 15) % (kHeight - kLayerHeight), kLayerWidth, kLayerHeight}; }

void FillLayer(int i, uint8_t* pixels, int pitch) {
    BenchFillFade(i, 128, pixels, pitch, kLayerWidth, kLayerHeight);
}

double BareMedian(int cycles) {
    void* bits = nullptr;
    HDC target = BenchBitmapContext(kWidth, kHeight, &bits);
    std::vector<HDC> layers;
    for (int i = 0; i < kLayers; ++i) {
        void* layerBits = nullptr;
        HDC dc = BenchBitmapContext(kLayerWidth, kLayerHeight, &layerBits);
        FillLayer(i, static_cast<uint8_t*>(layerBits), kLayerWidth * 4);
        layers.push_back(dc);
    }
    // Constant alpha 255 leaves the blending to the bitmap's own alpha, which AlphaBlend expects
    // premultiplied.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    std::vector<double> times;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        const double start = BenchNow();
        PatBlt(target, 0, 0, kWidth, kHeight, BLACKNESS);
        for (int i = 0; i < kLayers; ++i) {
            // Layer 19 lands at 380, 285 and ends at 780, 585, so every layer lies whole inside
            // the target.
            const SOBRect to = LayerRect(i);
            AlphaBlend(target, to.x, to.y, to.w, to.h, layers[i], 0, 0, kLayerWidth, kLayerHeight, blend);
        }
        // GDI may batch calls; without the flush the clock could stop before the blends are done.
        GdiFlush();
        times.push_back(BenchNow() - start);
    }
    for (HDC dc : layers) BenchDeleteBitmapContext(dc);
    BenchDeleteBitmapContext(target);
    return BenchMedian(times);
}

// A layer of the universe; the first one opens each cycle's measurement and
// invalidates the whole screen, the last one closes it.
class CLayer : public CGraphicObjectBase {
public:
    CLayer(int index, IOBGraphicSurface* picture, std::vector<double>* times, std::atomic<int>* cycles)
        : CGraphicObjectBase((float)index, LayerRect(index)),
          m_index(index),
          m_picture(picture),
          m_times(times),
          m_cycles(cycles) {}
    HRESULT Clock() override {
        if (m_index != 0) return S_OK;
        SOBRect whole = {0, 0, kWidth, kHeight};
        m_universe->InvalidateRect(&whole);
        // Taken after InvalidateRect, so that call itself is not in the measured time.
        s_start = BenchNow();
        return S_OK;
    }
    HRESULT Draw(IOBGraphicSurface* target, const SOBRect*) override {
        const SOBRect to = LayerRect(m_index);
        target->SetBlittingFlags(EOBBlit_BlendAlphaChannel);
        target->Blit(m_picture, nullptr, to.x, to.y);
        if (m_index == kLayers - 1) {
            GdiFlush();
            // The time is stored before the counter rises, so a count of n means at least n
            // entries.
            m_times->push_back(BenchNow() - s_start);
            ++*m_cycles;
        }
        return S_OK;
    }

private:
    // Static because layer 0 writes it and the last layer reads it.
    static double s_start;
    int m_index;
    CComPtr<IOBGraphicSurface> m_picture;
    std::vector<double>* m_times;
    std::atomic<int>* m_cycles;
};

double CLayer::s_start = 0;

double UniverseMedian(int cycles) {
    CComPtr<IOBGraphicUniverse> universe;
    OBCreateGraphicUniverse(&universe);
    if (universe->Open(kWidth, kHeight, 255) != S_OK) return 0;
    universe->SetCycleTime(1);
    std::vector<double> times;
    // Cycles go on until Stop, so more than the wanted number may be stored; the spare room keeps
    // push_back from reallocating for that long.
    times.reserve((size_t)cycles * 2);
    std::atomic<int> done{0};
    for (int i = 0; i < kLayers; ++i) {
        SOBSurfaceDescription desc = {EOBSurfaceDescription_Width | EOBSurfaceDescription_Height, kLayerWidth,
                                      kLayerHeight, EOBSurfacePixelFormat_ARGB};
        CComPtr<IOBGraphicSurface> picture;
        universe->CreateSurface(&desc, &picture);
        void* pixels = nullptr;
        int pitch = 0;
        picture->Lock(&pixels, &pitch);
        FillLayer(i, static_cast<uint8_t*>(pixels), pitch);
        picture->Unlock();
        CComPtr<IOBGraphicObject> layer(new CLayer(i, picture, &times, &done));
        universe->AddObject(layer);
    }
    universe->Start();
    while (done < cycles) Sleep(10);
    // Stopped before the times are read, and before the locals that the layers point to go away.
    universe->Stop();
    universe->Close();
    // Drops the surplus: if 203 cycles ran for 200 wanted, the last 3 are left out.
    return BenchMedian(std::vector<double>(times.begin(), times.begin() + cycles));
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number gives 0 and is raised to 1, so the medians have a value to work
    // on.
    const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const double bare = BareMedian(cycles);
    const double drawn = UniverseMedian(cycles);
    // Exactly 0 is what UniverseMedian returns when Open fails.
    if (drawn == 0) {
        std::fprintf(stderr, "bench_windows_render: no window (is there a display?)\n");
        return 1;
    }
    std::printf("%d alpha surfaces of %dx%d into %dx%d, median of %d cycles\n", kLayers, kLayerWidth, kLayerHeight,
                kWidth, kHeight, cycles);
    std::printf("bare AlphaBlend:  %.3f ms\n", bare * 1000);
    std::printf("universe cycle:   %.3f ms\n", drawn * 1000);
    std::printf("ratio: %.2f (goal: at most 1.5)\n", bare > 0 ? drawn / bare : 0.0);
    return 0;
}
