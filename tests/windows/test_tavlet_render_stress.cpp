// Widgets under a running render thread: the graphic universe's render
// thread clocks and draws 50 playing animations in two windows while another
// thread moves, hides, shows, reparents and destroys them for 10 seconds.
// Nothing may deadlock or crash, the render thread keeps clocking, and every
// widget is freed exactly when its last reference goes, also those whose
// only references left were the render thread's and their parent's.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "wait_until.h"
#include "widget_fixture_win.h"

int SCREEN_WIDTH = 1024;
int SCREEN_HEIGHT = 600;

namespace {

// Counts the clocks and draws that the widgets report to their owner.
class CCountingOwner final : public ITavletCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_ITavletCallback) return OBAnswerInterface<ITavletCallback>(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    HRESULT OnTavletMessage(ETavletMessage msg, DWORD_PTR, DWORD_PTR) override {
        if (msg == ETavletMessage_Clock) ++clocks;
        if (msg == ETavletMessage_Draw) ++draws;
        return S_FALSE;
    }

    std::atomic<long> clocks{0};
    std::atomic<long> draws{0};

private:
    ~CCountingOwner() = default;
    LONG m_nRef = 0;
};

class RenderStress : public test_support::WidgetFixture {
protected:
    void SetUp() override {
        ASSERT_EQ(S_OK, universe->Open(SCREEN_WIDTH, SCREEN_HEIGHT, 255));
        opened = true;
        universe->SetCycleTime(15000);
        owner = new CCountingOwner();
        frames = {Solid(40, 40, 255, 0, 0), Solid(40, 40, 0, 255, 0), Solid(40, 40, 0, 0, 255)};
        for (int i = 0; i < 2; ++i) {
            ITavlet* window = nullptr;
            CTavlet::CreateInstance(host, ETavletClass_PopUp, ETavletStyle_Visible, nullptr, i * 500, 0, 500, 600,
                                    1.0f + i, nullptr, 0, owner, &window);
            ASSERT_NE(window, nullptr);
            windows.push_back(window);
        }
        ASSERT_EQ(S_OK, universe->Start());
    }
    void TearDown() override {
        if (opened) {
            universe->Stop();
            universe->Close();
        }
        for (ITavlet* window : windows) {
            window->Destroy();
            window->Release();
        }
    }

    // A playing animation in window w, held with one reference of the test.
    ITavlet* NewAnimation(int w, std::mt19937& random) {
        ITavlet* t = nullptr;
        CTavlet::CreateInstance(host, ETavletClass_Anime, ETavletStyle_Visible | ETavletStyle_Child, nullptr,
                                random() % 440, random() % 540, 40 + random() % 40, 40 + random() % 40, 0.0f,
                                windows[w], 0, owner, &t);
        ITavletAnime* anime = Face<ITavletAnime>(t, IID_ITavletAnime);
        for (IOBGraphicSurface* frame : frames) anime->AddFrame(frame);
        anime->SetInterval(66);
        anime->Play();
        return t;
    }

    CComPtr<CCountingOwner> owner;
    std::vector<IOBGraphicSurface*> frames;
    std::vector<ITavlet*> windows;
    bool opened = false;
};

TEST_F(RenderStress, WidgetsChangedAndDestroyedWhileTheRenderThreadClocksThem) {
    const unsigned seed = (unsigned)std::chrono::steady_clock::now().time_since_epoch().count();
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);

    struct Animation {
        ITavlet* widget;
        int window;
    };
    std::vector<Animation> live;
    for (int i = 0; i < 50; ++i) live.push_back({NewAnimation(i % 2, random), i % 2});

    // Destroyed widgets the test still holds, to count their last reference.
    std::vector<ITavlet*> kept;
    std::atomic<bool> done{false};
    long changes = 0, destroyed = 0;
    std::thread input([&] {
        // Ten seconds, longer where a slow machine has not yet destroyed a
        // hundred widgets in them.
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::seconds(10), latest = start + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < latest &&
               (std::chrono::steady_clock::now() < end || destroyed < 100)) {
            Animation& a = live[random() % live.size()];
            switch (random() % 6) {
            case 0:  // an animated move, stepped by the render thread's clocks
                a.widget->Move(random() % 440, random() % 540, 0.5f + (random() % 10) / 10.0f, random() % 256, FALSE);
                break;
            case 1:
                a.widget->Move(random() % 440, random() % 540, 1.0f, 255, TRUE);
                break;
            case 2:
                a.widget->Show(random() % 2 ? EShowTavlet_Hide : EShowTavlet_Show);
                break;
            case 3:
                a.window = 1 - a.window;
                a.widget->SetParent(windows[a.window]);
                break;
            default: {
                // Destroyed and replaced; every other one is let go at once,
                // so that only the render thread's and its parent's copies
                // hold it while they use it.
                a.widget->Destroy();
                if (destroyed++ % 2) a.widget->Release();
                else kept.push_back(a.widget);
                a.widget = NewAnimation(a.window, random);
                break;
            }
            }
            ++changes;
        }
        done = true;
    });

    // The render thread clocks on while the other thread works.
    const long clocksBefore = owner->clocks;
    EXPECT_TRUE(test_support::WaitUntil([&] { return owner->clocks > clocksBefore + 1000; }, 70));
    if (!test_support::WaitUntil([&] { return done.load(); }, 120)) {
        ADD_FAILURE() << "the changing thread did not finish: a deadlock";
        std::fflush(stdout);
        std::_Exit(1);
    }
    input.join();
    std::printf("%ld changes, %ld widgets destroyed\n", changes, destroyed);
    EXPECT_GE(destroyed, 100);
    const long clocksAfter = owner->clocks, drawsAfter = owner->draws;
    EXPECT_TRUE(test_support::WaitUntil([&] { return owner->clocks > clocksAfter + 100; }, 70))
        << "the render thread still clocks";
    for (ITavlet* window : windows) window->Redraw(nullptr, TRUE);
    EXPECT_GT(owner->draws.load(), drawsAfter) << "and the windows still draw";

    // Once the render thread stops it holds nothing: the test's reference
    // is the last one of every widget.
    universe->Stop();
    for (Animation& a : live) a.widget->Destroy();
    int notLast = 0;
    for (Animation& a : live) notLast += a.widget->Release() != 0;
    for (ITavlet* t : kept) notLast += t->Release() != 0;
    EXPECT_EQ(notLast, 0) << "widgets still referenced after they were destroyed";
}

}  // namespace
