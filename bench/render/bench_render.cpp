// One render cycle of the universe at 1024 x 600 with 1, 20 and 100
// full-screen alpha-blended objects: a full redraw, and the redraw of a
// caret-sized invalidation. Goals on a developer machine: a full redraw of
// 20 objects under 20 ms, a caret redraw under 1 ms.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <vector>

#include "ob_graphic_universe.h"

namespace {

constexpr int kWidth = 1024, kHeight = 600;

// A full-screen picture of half-transparent premultiplied pixels, blended
// over what lies behind it.
class CAlphaObject : public IOBGraphicObject {
public:
    CAlphaObject(IDirectFB* dfb, float depth, unsigned char shade) : m_depth(depth) {
        DFBSurfaceDescription dsc;
        dsc.flags = static_cast<DFBSurfaceDescriptionFlags>(DSDESC_CAPS | DSDESC_WIDTH | DSDESC_HEIGHT |
                                                            DSDESC_PIXELFORMAT);
        dsc.caps = DSCAPS_PREMULTIPLIED;
        dsc.width = kWidth;
        dsc.height = kHeight;
        dsc.pixelformat = DSPF_ARGB;
        dfb->CreateSurface(dfb, &dsc, &m_image);
        m_image->Clear(m_image, shade / 2, shade / 4, shade / 8, 0x80);
    }
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IOBGraphicObject || iid == IID_IUnknown) return OBAnswerInterface<IOBGraphicObject>(this, out);
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    HRESULT JoinUniverse(IOBGraphicUniverse*) override { return S_OK; }
    HRESULT LeaveUniverse() override { return S_OK; }
    float GetDepth() override { return m_depth; }
    HRESULT Clock() override { return S_OK; }
    HRESULT Draw(IDirectFBSurface* target, const DFBRectangle*) override {
        target->SetColor(target, 0, 0, 0, 0xFF);
        target->SetBlittingFlags(target, DSBLIT_BLEND_ALPHACHANNEL);
        target->SetPorterDuff(target, DSPD_SRC_OVER);
        target->Blit(target, m_image, nullptr, 0, 0);
        return S_OK;
    }
    HRESULT GetRect(DFBRectangle* out) override {
        *out = DFBRectangle{0, 0, kWidth, kHeight};
        return S_OK;
    }

private:
    virtual ~CAlphaObject() { m_image->Release(m_image); }
    LONG m_nRef = 0;
    float m_depth;
    IDirectFBSurface* m_image = nullptr;
};

// A universe on the dummy system holding n alpha objects.
class CScene {
public:
    explicit CScene(int objects) {
        OBCreateGraphicUniverse(&m_universe);
        m_universe->SetOption("System", "dummy");
        m_universe->Open(kWidth, kHeight, 0);
        void* dfb = nullptr;
        m_universe->GetImpl(&dfb);
        for (int i = 0; i < objects; i++)
            m_universe->AddObject(new CAlphaObject(static_cast<IDirectFB*>(dfb), (float)i, (unsigned char)(i * 7)));
        m_impl = static_cast<COBGraphicUniverse*>(m_universe);
    }
    ~CScene() {
        m_universe->Close();
        m_universe->Release();
    }
    void Cycle(const DFBRectangle& invalid) {
        m_universe->InvalidateRect(&invalid);
        m_impl->RunCycle();
    }

private:
    IOBGraphicUniverse* m_universe = nullptr;
    COBGraphicUniverse* m_impl = nullptr;
};

// The measured cycle; callgrind.sh counts the instructions inside it.
__attribute__((noinline)) void MeasuredCycle(CScene& scene, const DFBRectangle& invalid) { scene.Cycle(invalid); }

void Run(benchmark::State& state, const DFBRectangle& invalid) {
    CScene scene((int)state.range(0));
    // Steady state: the first frame drawn, and a pending flip of the
    // measured size.
    scene.Cycle(DFBRectangle{0, 0, kWidth, kHeight});
    scene.Cycle(invalid);
    for (auto _ : state) MeasuredCycle(scene, invalid);
}

void BM_FullRedraw(benchmark::State& state) { Run(state, DFBRectangle{0, 0, kWidth, kHeight}); }
void BM_CaretRedraw(benchmark::State& state) { Run(state, DFBRectangle{400, 300, 2, 20}); }

BENCHMARK(BM_FullRedraw)->Arg(1)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaretRedraw)->Arg(1)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Headless unless the caller chose otherwise.
    setenv("DFBARGS", "system=dummy,disable-module=gl,quiet,no-banner", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
