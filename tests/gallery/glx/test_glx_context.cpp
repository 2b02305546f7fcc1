// The GLX context on Xvfb: lent pixmaps captured in each capture mode, the
// key table, keys the wall does not handle going to the parent window,
// clicks within a frame, the inbox of render-thread work and the repaints an
// expose asks for.
#include <gtest/gtest.h>
// After gtest: its names clash with Xlib's macros.
#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "GlTestContext.h"
#include "RecordingGalleryEventListener.h"
#include "RecordingRendererListener.h"
#include "glx/GlxContext.h"
#include "gui/PanelFactory.h"
#include "model/IconSet.h"
#include "wait_until.h"
#include "wall/GlWallComposer.h"
#include "gl_driver_pin.h"

using namespace orbilan::gallery;

namespace {

// Both windows and the viewport use this size, and sendButton aims at its middle, (80, 60).
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// A top-level window holding the gallery window as a same-size child.
struct GlxWindow {
    // Without panels no icon is ever waited for, so frames can be empty.
    explicit GlxWindow(const char* captureMode = nullptr, bool withPanels = true) {
        // The mode travels through the environment, so it must be set before the context is built.
        // It is cleared again once the window is set up, so one test's mode does not leak into the
        // next.
        if (captureMode)
            setenv("GALLERY_CAPTURE_MODE", captureMode, 1);
        else
            unsetenv("GALLERY_CAPTURE_MODE");
        display = XOpenDisplay(nullptr);
        // Without a display ok stays false and context stays null. The destructor checks for the
        // same case, and REQUIRE_WINDOW turns it into a skipped test.
        if (!display) return;
        context.reset(new GlxContext(&wall, &icons, &listener, withPanels ? &panels : nullptr));
        XVisualInfo* visual = context->initVisualInfo(display);
        const Window root = RootWindow(display, visual->screen);
        // The visual comes from the context and may differ from the root window's, in which case X
        // refuses a window that has no colormap made for that visual.
        colormap = XCreateColormap(display, root, visual->visual, AllocNone);
        XSetWindowAttributes attributes{};
        attributes.colormap = colormap;
        // The parent selects key presses so that a key forwarded to it arrives in this client's
        // queue, where a test can look for it. The child gets the context's own mask below.
        attributes.event_mask = KeyPressMask;
        parent = XCreateWindow(display, root, 0, 0, kWidth, kHeight, 0, visual->depth, InputOutput,
                               visual->visual, CWColormap | CWEventMask, &attributes);
        attributes.event_mask = GlxContext::kEventMask;
        child = XCreateWindow(display, parent, 0, 0, kWidth, kHeight, 0, visual->depth, InputOutput,
                              visual->visual, CWColormap | CWEventMask, &attributes);
        XMapWindow(display, parent);
        context->initContext(display, visual, child, false);
        ok = context->makeCurrent();
        if (ok) context->gltInitOpenGL();
        unsetenv("GALLERY_CAPTURE_MODE");
    }
    ~GlxWindow() {
        if (!display) return;
        if (ok) {
            std::string none;
            // Disposal is requested and then one more frame is drawn while the context is still
            // current, so GL clean-up done in that frame has a context to work on. The context
            // goes next, then the windows and colormap, and the display connection they all use
            // goes last.
            context->requestDispose();
            context->gltDisplay(0.01, none);
            test_support::PinGlDriver();
        }
        context.reset();
        XDestroyWindow(display, parent);
        XFreeColormap(display, colormap);
        XCloseDisplay(display);
    }
    void frame() {
        std::string none;
        context->gltDisplay(1.0 / 60, none);
    }
    // Frames until the window's first events and their repaints are done.
    void settle() {
        XSync(display, False);
        // Two frames are drawn unconditionally, then up to 18 more while the inbox still holds
        // work. The cap keeps an item that requeues itself forever from hanging the test.
        for (int i = 0; i < 20 && (i < 2 || context->getInboxSize() > 0); ++i) frame();
    }
    // With `to` left at 0 the key goes to the gallery window. The closing XSync makes the server
    // handle the request first, so the event is already on its way back to this connection when
    // the next frame reads events.
    void sendKey(KeySym symbol, Window to = 0) {
        XEvent event{};
        event.type = KeyPress;
        event.xkey.display = display;
        event.xkey.window = to ? to : child;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.keycode = XKeysymToKeycode(display, symbol);
        event.xkey.same_screen = True;
        XSendEvent(display, event.xkey.window, False, KeyPressMask, &event);
        XSync(display, False);
    }

    // A press or release of button 1 at the middle, at `time` ms.
    void sendButton(int type, unsigned long time) {
        XEvent event{};
        event.type = type;
        event.xbutton.display = display;
        event.xbutton.window = child;
        event.xbutton.root = DefaultRootWindow(display);
        event.xbutton.button = Button1;
        event.xbutton.time = time;
        event.xbutton.x = kWidth / 2;
        event.xbutton.y = kHeight / 2;
        event.xbutton.same_screen = True;
        XSendEvent(display, child, False, ButtonPressMask | ButtonReleaseMask, &event);
        XSync(display, False);
    }
    // The release follows the press by 20 ms of event time: a click at 1000 is released at 1020.
    void sendClick(unsigned long time) {
        sendButton(ButtonPress, time);
        sendButton(ButtonRelease, time + 20);
    }

    Display* display = nullptr;
    // Declaration order matters from here on: listener refers to events and wall to icons, so
    // those come first. The context is handed pointers to wall, icons, listener and panels and is
    // declared after all of them.
    IconSet icons;
    gallery_test::RecordingGalleryEventListener events;
    gallery_test::RecordingRendererListener listener{events};
    GalleryPanelFactory panels;
    GlWallComposer wall{&icons};
    std::unique_ptr<GlxContext> context;
    Colormap colormap = 0;
    Window parent = 0, child = 0;
    bool ok = false;
};

// GTEST_SKIP returns from the enclosing function, so this has to stand in the test body itself.
// The window's destructor still runs on that return.
#define REQUIRE_WINDOW(w) \
    if (!(w).ok) GTEST_SKIP() << "no GLX window";

class Throwing : public Runnable {
public:
    void run() override { throw std::runtime_error("out of film"); }
    bool isAutoDelete() override { return true; }
};

// The tests create these with new and never delete them, so the answer of isAutoDelete decides who
// owns the item after a run.
class Counting : public Runnable {
public:
    explicit Counting(int& runs, GlxContext* requeue = nullptr) : m_runs(runs), m_requeue(requeue) {}
    void run() override { ++m_runs; }
    // Queues itself again until it has run three times.
    bool isAutoDelete() override {
        // This relies on being asked after run(). With a requeue target, runs 1 and 2 post the
        // item again and answer false, since an item back in the inbox must not be deleted; run 3
        // answers true.
        if (!m_requeue || m_runs >= 3) return true;
        m_requeue->post(this);
        return false;
    }

private:
    // A reference to the test's own counter, so the count can still be read after the item has
    // been deleted.
    int& m_runs;
    GlxContext* m_requeue;
};

}  // namespace

class GlxCapture : public testing::TestWithParam<const char*> {};

TEST_P(GlxCapture, APaintedPixmapBecomesTheTexture) {
    GlxWindow w(GetParam());
    REQUIRE_WINDOW(w);
    // Confirms that the mode asked for is the one in use; a silent fallback would otherwise test
    // another mode under this name.
    ASSERT_EQ(w.context->getCaptureMode(), std::atoi(GetParam()));
    void* drawable = w.context->createDrawable(32, 16);
    ASSERT_NE(drawable, nullptr);
    // The handle carries the X pixmap id itself in a pointer-sized value. It must not be
    // dereferenced.
    const Pixmap pixmap = reinterpret_cast<unsigned long>(drawable);
    GC gc = XCreateGC(w.display, pixmap, 0, nullptr);
    XSetForeground(w.display, gc, 0x3366cc);
    XFillRectangle(w.display, pixmap, gc, 0, 0, 32, 16);
    XFreeGC(w.display, gc);
    // Xlib buffers requests, so the fill has to reach the server before the pixmap is captured.
    XSync(w.display, False);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    w.context->bindDrawable(nullptr, drawable, 1, texture);
    glViewport(0, 0, kWidth, kHeight);
    // The matrices and switches are set afresh so that nothing left by the context's set-up can
    // affect the result. The unit-square projection makes one quad cover the whole window.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor4f(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_QUADS);
    // Texture row 0 goes to the top of the window, as X counts rows from the top while GL counts
    // from the bottom. The fill is one flat colour, so the sampled pixel does not depend on this.
    glTexCoord2f(0, 1); glVertex2f(0, 0);
    glTexCoord2f(1, 1); glVertex2f(1, 0);
    glTexCoord2f(1, 0); glVertex2f(1, 1);
    glTexCoord2f(0, 0); glVertex2f(0, 1);
    glEnd();
    unsigned char rgba[4];
    glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // The fill 0x3366cc splits into red 0x33, green 0x66 and blue 0xcc; the tolerance of 2 allows
    // for rounding on the way through GL.
    EXPECT_NEAR(rgba[0], 0x33, 2);
    EXPECT_NEAR(rgba[1], 0x66, 2);
    EXPECT_NEAR(rgba[2], 0xcc, 2);
    glDeleteTextures(1, &texture);

    // The same size keeps the drawable; freeing an unknown one does nothing.
    EXPECT_EQ(w.context->ensureDrawableSize(drawable, 32, 16), drawable);
    w.context->freeDrawable(reinterpret_cast<void*>(12345));
    EXPECT_EQ(w.context->getDrawableCount(), 1u);
    w.context->freeDrawable(drawable);
    EXPECT_EQ(w.context->getDrawableCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, GlxCapture, testing::Values("0", "1", "2", "3"));

// A player drawing colours into a pixmap of the window's depth leaves the
// pad byte of each pixel alone: the tile must still show opaque, not as
// the black behind a transparent quad.
class GlxOpaque : public testing::TestWithParam<const char*> {};

TEST_P(GlxOpaque, APlayersPixmapIsAnOpaqueTexture) {
    GlxWindow w(GetParam());
    REQUIRE_WINDOW(w);
    constexpr int kSide = 8;
    void* drawable = w.context->createDrawable(kSide, kSide);
    ASSERT_NE(drawable, nullptr);
    const Pixmap pixmap = reinterpret_cast<unsigned long>(drawable);
    GC gc = XCreateGC(w.display, pixmap, 0, nullptr);
    // The byte above red is zero in 0xff8000. A capture that took it for alpha would give 0, and
    // the exact alpha check below would fail.
    XSetForeground(w.display, gc, 0xff8000);
    XFillRectangle(w.display, pixmap, gc, 0, 0, kSide, kSide);
    XFreeGC(w.display, gc);
    XSync(w.display, False);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    w.context->bindDrawable(nullptr, drawable, 1, texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Starting from zeros means a readback that writes nothing fails the checks instead of passing
    // on leftover data.
    std::vector<unsigned char> texels(kSide * kSide * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // GL keeps an error until it is asked for, so this also catches one raised earlier, for
    // example while binding the drawable.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // A step of 9 visits texels 0, 9, 18 up to 63, the diagonal of the 8x8 square, so every row
    // and column is sampled once.
    for (int i = 0; i < kSide * kSide; i += kSide + 1) {
        EXPECT_NEAR(texels[i * 4 + 0], 0xff, 2) << "texel " << i;
        EXPECT_NEAR(texels[i * 4 + 1], 0x80, 2) << "texel " << i;
        EXPECT_NEAR(texels[i * 4 + 2], 0x00, 2) << "texel " << i;
        EXPECT_EQ(texels[i * 4 + 3], 0xff) << "texel " << i;
    }
    glDeleteTextures(1, &texture);
    w.context->freeDrawable(drawable);
}

TEST(GlxDrawables, ANewSizeReplacesTheDrawable) {
    GlxWindow w;
    REQUIRE_WINDOW(w);
    void* drawable = w.context->createDrawable(8, 8);
    ASSERT_NE(drawable, nullptr);
    void* bigger = w.context->ensureDrawableSize(drawable, 16, 8);
    ASSERT_NE(bigger, nullptr);
    EXPECT_NE(bigger, drawable);
    // A count of 1 shows that the old drawable was released when the new one was made. From here
    // on only the new handle may be used.
    EXPECT_EQ(w.context->getDrawableCount(), 1u);
    w.context->freeDrawable(bigger);
    EXPECT_EQ(w.context->getDrawableCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, GlxOpaque, testing::Values("0", "1", "2", "3"));

TEST(GlxKeys, ArrowsMoveTheCursorAndZoomKeysStopAtTheirLimits) {
    GlxWindow w;
    REQUIRE_WINDOW(w);
    // The wall's count comes from its request thread; the column the arrows
    // move from depends on whether it has.
    ASSERT_TRUE(test_support::WaitUntil([&] { return w.wall.getMediaCount() >= 0; }));
    w.frame();
    const int column = w.wall.getColumn();
    w.sendKey(XK_Right);
    w.frame();
    EXPECT_EQ(w.wall.getColumn(), column + 1);
    w.sendKey(XK_Left);
    w.frame();
    EXPECT_EQ(w.wall.getColumn(), column);

    // All 40 presses are queued first and handled in a single frame, so the distance has to stop
    // at its limit part-way through the queue.
    for (int i = 0; i < 40; ++i) w.sendKey(XK_KP_Add);
    w.frame();
    EXPECT_DOUBLE_EQ(w.wall.getCameraDistance(), w.wall.getMinCameraDistance());
    for (int i = 0; i < 40; ++i) w.sendKey(XK_minus);
    w.frame();
    EXPECT_DOUBLE_EQ(w.wall.getCameraDistance(), GlxContext::kMaxCameraDistance);
    // "=" then "-" in one frame: one step in, one step out.
    w.sendKey(XK_equal);
    // Order matters here because the camera already stands at the maximum: in and then out returns
    // to it, while out first would be stopped at the limit and leave the camera one step closer.
    w.sendKey(XK_minus);
    w.frame();
    EXPECT_DOUBLE_EQ(w.wall.getCameraDistance(), GlxContext::kMaxCameraDistance);
}

TEST(GlxKeys, AnUnhandledKeyGoesToTheSameSizeParentAndNowhereElse) {
    GlxWindow w;
    REQUIRE_WINDOW(w);
    EXPECT_EQ(w.context->getKeyForwardWindow(), w.parent);
    // Set-up may already have recorded such events, so the test compares counts instead of
    // expecting zero.
    const size_t before = w.events.count("windowXEventDispatched 2");
    w.sendKey(XK_a);
    w.frame();
    XEvent event;
    // The forwarded key makes a trip through the server. XCheckWindowEvent does not block, so the
    // sync is needed for the event to be in the queue by then.
    XSync(w.display, False);
    ASSERT_TRUE(XCheckWindowEvent(w.display, w.parent, KeyPressMask, &event));
    EXPECT_EQ(event.xkey.keycode, XKeysymToKeycode(w.display, XK_a));
    EXPECT_EQ(w.events.count("windowXEventDispatched 2"), before);
    EXPECT_EQ(w.wall.getPendingXEventCount(), 0u);
}

// The frame sees the button held when its press and release came in one
// frame; the click is still one click, two of them a double click.
TEST(GlxClicks, AClickWithinOneFrameIsOneClick) {
    GlxWindow w;
    REQUIRE_WINDOW(w);
    w.settle();
    // Event times decide the outcome: 1000 and 1200 are 200 ms apart and pair up, while 5000 and
    // 9000 each come 3800 ms after the click before them and start afresh.
    w.sendClick(1000);
    w.frame();
    EXPECT_FALSE(w.wall.isDoubleClicked());
    EXPECT_FALSE(w.wall.isLeftButtonPressed());
    // A second click 0.2 s later, in the next frame or in the same one.
    w.sendClick(1200);
    w.frame();
    EXPECT_TRUE(w.wall.isDoubleClicked());
    w.sendClick(5000);
    w.sendClick(5200);
    w.frame();
    EXPECT_TRUE(w.wall.isDoubleClicked());
    w.sendClick(9000);
    w.frame();
    EXPECT_FALSE(w.wall.isDoubleClicked());
}

TEST(GlxInbox, AThrowingItemIsReportedWhileTheOthersRun) {
    GlxWindow w;
    REQUIRE_WINDOW(w);
    w.settle();
    int runs = 0;
    w.context->post(new Counting(runs));
    w.context->post(new Throwing());
    // A null item sits between the throwing one and the last counter, so a count of 2 shows that
    // neither stopped the queue.
    w.context->post(nullptr);
    w.context->post(new Counting(runs));
    testing::internal::CaptureStderr();
    w.frame();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Error in executing outside event:out of film"), std::string::npos);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(w.context->getInboxSize(), 0u);
}

TEST(GlxInbox, AnItemQueuingItselfRunsOnceAFrame) {
    GlxWindow w;
    REQUIRE_WINDOW(w);
    w.settle();
    int runs = 0;
    w.context->post(new Counting(runs, w.context.get()));
    for (int frame = 1; frame <= 3; ++frame) {
        w.frame();
        // If a requeued item ran again within the same frame, the count would already be 3 after
        // the first one.
        EXPECT_EQ(runs, frame);
    }
    EXPECT_EQ(w.context->getInboxSize(), 0u);
}

TEST(GlxInbox, AnExposeRepaintsThreeFrames) {
    GlxWindow w;
    REQUIRE_WINDOW(w);
    w.settle();
    ASSERT_EQ(w.context->getInboxSize(), 0u);
    XEvent expose{};
    expose.type = Expose;
    expose.xexpose.window = w.child;
    expose.xexpose.width = kWidth;
    expose.xexpose.height = kHeight;
    XSendEvent(w.display, w.child, False, ExposureMask, &expose);
    XSync(w.display, False);
    w.frame();
    // The frame that reads the expose only queues the repaint item; its first run comes in the
    // next frame.
    ASSERT_EQ(w.context->getInboxSize(), 1u);
    // The item is still queued after the first and second of these frames and gone after the
    // third, which makes three runs.
    for (int i = 0; i < 3; ++i) {
        w.wall.clearRepaint();
        w.frame();
        // Each run sets the repaint flag, which this frame's drawing clears.
        EXPECT_EQ(w.context->getInboxSize(), i < 2 ? 1u : 0u) << "frame " << i;
    }
}

// Once a frame has nothing to draw, the render thread's wait for the next
// ends when work is posted, the wall asks for a frame or an X event for the
// window arrives, well before its long timeout.
TEST(GlxIdle, TheWaitAfterAnEmptyFrameEndsWhenSomethingAsksForAFrame) {
    // Without panels a frame can turn out empty, which the wait below depends on.
    GlxWindow w(nullptr, false);
    REQUIRE_WINDOW(w);
    w.settle();
    // A second connection makes the event come from another client, and lets the asking thread use
    // a Display of its own instead of sharing the window's.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    int runs = 0;
    struct Case {
        const char* what;
        std::function<void()> ask;
        bool drawn;
    };
    // The last field is what the next gltDisplay should return: posted work runs in its frame but
    // gives it nothing to draw, while a repaint or an expose does.
    const std::vector<Case> cases = {
        {"posted work", [&] { w.context->post(new Counting(runs)); }, false},
        {"a repaint", [&] { w.wall.repaint(); }, true},
        {"an X event from another client",
         [&] {
             XEvent expose{};
             expose.type = Expose;
             expose.xexpose.window = w.child;
             expose.xexpose.width = kWidth;
             expose.xexpose.height = kHeight;
             XSendEvent(other, w.child, False, ExposureMask, &expose);
             // Nothing else is called on this connection until the wait is over, so without the
             // flush the event could stay in the client's buffer.
             XFlush(other);
         },
         true},
    };
    std::string none;
    for (const Case& c : cases) {
        // Frames until one is empty: nothing asked for it.
        ASSERT_TRUE(test_support::WaitUntil([&] {
            w.wall.clearRepaint();
            return !w.context->gltDisplay(1.0 / 60, none);
        })) << c.what;
        // A wait with no timeout comes first, so that a wake-up left over from the frames above is
        // not mistaken for the asker's.
        w.context->waitForFrameRequest(0);
        const auto start = std::chrono::steady_clock::now();
        std::thread asker(c.ask);
        // The asker may get in before this wait starts, and its request must still count. Running
        // into the 120 s timeout would break the 60 s bound below, which leaves ample room for a
        // slow machine.
        w.context->waitForFrameRequest(120000);
        asker.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << c.what;
        EXPECT_EQ(w.context->gltDisplay(1.0 / 60, none), c.drawn) << c.what;
    }
    // The posted work ran in its frame.
    EXPECT_EQ(runs, 1);
    XCloseDisplay(other);
}

namespace {
int g_previousHandlerCalls = 0;
int countingHandler(Display*, XErrorEvent*) {
    ++g_previousHandlerCalls;
    return 0;
}
}  // namespace

TEST(GlxErrors, OtherDisplaysErrorsGoToThePreviousHandlerWhichComesBack) {
    // Xlib has one error handler for the whole process. This one is installed before the window is
    // made, so it is the handler the context finds and has to put back.
    XErrorHandler original = XSetErrorHandler(countingHandler);
    g_previousHandlerCalls = 0;
    {
        GlxWindow w;
        REQUIRE_WINDOW(w);
        Display* other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        // The id was never allocated, so the server answers with an error. Errors arrive
        // asynchronously, and the XSync that follows brings this one in before the count is
        // checked.
        XFreePixmap(other, 0x1fffff0);
        XSync(other, False);
        EXPECT_EQ(g_previousHandlerCalls, 1);
        testing::internal::CaptureStderr();
        XFreePixmap(w.display, 0x1fffff0);
        XSync(w.display, False);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("In member function 'xlibErrorHandler': XServer error: "), std::string::npos);
        // Still 1: the error on the context's own display was reported on stderr and not passed on
        // as well.
        EXPECT_EQ(g_previousHandlerCalls, 1);
        XCloseDisplay(other);
    }
    // The block above has destroyed the window by now. XSetErrorHandler returns the handler it
    // replaces, so this one call both checks that countingHandler came back and reinstates the
    // original.
    EXPECT_EQ(XSetErrorHandler(original), countingHandler);
}
