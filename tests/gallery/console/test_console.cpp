// The console: frame pacing with an injected clock, the render thread's
// start and dispose on a real GLX window, listeners that throw, and the
// rows the wall takes.
#include <gtest/gtest.h>
// After gtest: its names clash with Xlib's macros.
#include <X11/Xlib.h>

#include <atomic>
#include <stdexcept>

#include "GlTestContext.h"
#include "console/GalleryConsole.h"
#include "glx/GlxContext.h"
#include "interfaces/GalleryEventListener.h"
#include "wait_until.h"
#include "wall/GlWallComposer.h"
#include "gl_driver_pin.h"

using namespace orbilan::gallery;
using test_support::WaitUntil;

namespace {

// A clock that moves only when told.
struct StepClock {
    int64_t now = 1000;
    FramePacer::Clock clock() {
        return [this] { return now; };
    }
};

class CountingListener : public GalleryEventListener {
public:
    explicit CountingListener(bool throws = false) : m_throws(throws) {}
    void windowXEventDispatched(const _XEvent&) override {}
    void mediaSourceActivated(const MediaSource*, const MediaSource*) override {}
    void backgroundImageLoadFailed(MediaInformation*) override {}
    void propertyChanged(const std::string&, const std::string&) override {
        ++changes;
        if (m_throws) throw std::runtime_error("listener failed");
    }
    void slideShowModeChanged(unsigned char) override {}
    std::atomic<int> changes{0};

private:
    bool m_throws;
};

}  // namespace

TEST(FramePacing, QuickFramesRiseOneFrameASecondToTheLimit) {
    StepClock time;
    FramePacer pacer(60.0, time.clock());
    EXPECT_DOUBLE_EQ(pacer.beginFrame(), 0.0);
    time.now += 1000000;  // 1 ms of drawing
    // The sleep is the interval less the drawing time.
    EXPECT_EQ(pacer.endFrame(), static_cast<int64_t>(1e9 / 60 - 1000000));
    EXPECT_DOUBLE_EQ(pacer.getRate(), 61.0);
    for (int i = 0; i < 100; ++i) {
        time.now += 4000000;
        pacer.beginFrame();
        time.now += 1000000;
        pacer.endFrame();
    }
    EXPECT_DOUBLE_EQ(pacer.getRate(), FramePacer::kMaxRate);
}

TEST(FramePacing, SlowFramesFallToTenAndLongPausesCountAsAQuarterSecond) {
    StepClock time;
    FramePacer pacer(30.0, time.clock());
    pacer.beginFrame();
    for (int i = 0; i < 40; ++i) {
        time.now += 200000000;  // 200 ms of drawing
        EXPECT_EQ(pacer.endFrame(), 0);
        EXPECT_NEAR(pacer.beginFrame(), 0.2, 1e-9);
    }
    EXPECT_DOUBLE_EQ(pacer.getRate(), FramePacer::kMinRate);
    time.now += 3600LL * 1000000000LL;
    EXPECT_DOUBLE_EQ(pacer.beginFrame(), FramePacer::kMaxElapsedSeconds);
    // Between a quarter and the whole interval left: the rate stays.
    const double rate = pacer.getRate();
    time.now += static_cast<int64_t>(1e9 / rate * 0.9);
    pacer.endFrame();
    EXPECT_DOUBLE_EQ(pacer.getRate(), rate);
}

TEST(ConsoleListeners, AThrowingListenerStopsOnlyThatEvent) {
    GalleryConsole console;
    CountingListener first(true), second;
    // The set's order is the pointers' order.
    GalleryEventListener* low = &first < &second ? static_cast<GalleryEventListener*>(&first) : &second;
    console.addGalleryEventListener(&first);
    console.addGalleryEventListener(&second);
    testing::internal::CaptureStderr();
    console.propertyChanged("k", "v");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Error in dispatch propertiyChanged event"), std::string::npos);
    if (low == &first)
        EXPECT_EQ(second.changes, 0);
    else
        EXPECT_EQ(second.changes, 1);
    EXPECT_EQ(first.changes, 1);
    console.propertyChanged("k", "w");
    EXPECT_EQ(first.changes, 2);
}

TEST(ConsoleRows, TheWallsHeldRowCountComesBack) {
    GalleryConsole console;
    EXPECT_EQ(console.setImageWallRows(3), 3u);
    EXPECT_EQ(console.setImageWallRows(0), GlWallComposer::kMinRows);
    EXPECT_EQ(console.setImageWallRows(40), GlWallComposer::kMaxRows);
    // Without a resource source nothing is asked.
    console.requestResource(7);
}

// A GLX window for a console's context on the test's display.
class ConsoleWindow {
public:
    ConsoleWindow(Display* display, GlxContext* context) : m_display(display) {
        XVisualInfo* visual = context->initVisualInfo(display);
        const Window root = RootWindow(display, visual->screen);
        XSetWindowAttributes attributes{};
        attributes.colormap = m_colormap = XCreateColormap(display, root, visual->visual, AllocNone);
        attributes.event_mask = GlxContext::kEventMask;
        m_window = XCreateWindow(display, root, 0, 0, 64, 48, 0, visual->depth, InputOutput, visual->visual,
                                 CWColormap | CWEventMask, &attributes);
        context->initContext(display, visual, m_window, false);
    }
    ~ConsoleWindow() {
        XDestroyWindow(m_display, m_window);
        XFreeColormap(m_display, m_colormap);
    }

private:
    Display* m_display;
    Colormap m_colormap = 0;
    Window m_window = 0;
};

TEST(ConsoleThread, StartsTwiceDisposesOnceAndDisposeWithoutStartDoesNothing) {
    {
        GalleryConsole idle;
        idle.dispose();
        EXPECT_FALSE(idle.isRunning());
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) GTEST_SKIP() << "no display";
    {
        GalleryConsole console;
        GlxContext* context = console.getGlxContext();
        ConsoleWindow window(display, context);
        console.setTargetFrameRate(60.0);
        console.start();
        ASSERT_TRUE(WaitUntil([&] { return console.getFrameCount() > 5; }));
        console.start();
        const uint64_t before = console.getFrameCount();
        ASSERT_TRUE(WaitUntil([&] { return console.getFrameCount() > before + 5; }));
        test_support::PinGlDriver();
        console.dispose();
        EXPECT_FALSE(console.isRunning());
        EXPECT_TRUE(context->isDisposed());
        console.dispose();
    }
    XCloseDisplay(display);
}

// The render thread can take a dispose request while it is still meant to
// run (the request comes before the stop). The frames after it must not
// touch the wall's icon manager and panels the disposal freed; the
// sanitizer build reports the use if they do.
TEST(ConsoleThread, FramesAfterTheDisposalTouchNothingItFreed) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) GTEST_SKIP() << "no display";
    {
        GalleryConsole console;
        GlxContext* context = console.getGlxContext();
        ConsoleWindow window(display, context);
        console.start();
        ASSERT_TRUE(WaitUntil([&] { return console.getFrameCount() > 2; }));
        test_support::PinGlDriver();
        context->requestDispose();
        ASSERT_TRUE(WaitUntil([&] { return context->isDisposed(); }));
        const uint64_t disposedAt = console.getFrameCount();
        ASSERT_TRUE(WaitUntil([&] { return console.getFrameCount() > disposedAt + 3; }));
        EXPECT_TRUE(console.isRunning());
        console.dispose();
        EXPECT_FALSE(console.isRunning());
    }
    XCloseDisplay(display);
}
