// Bytes as X events sent to the gallery window: keys (the key table and
// others passed on to the parent), buttons 1 to 5 anywhere, pointer motion,
// enter, leave, focus, expose and configure events of any size, with frames
// drawn between them. They go through the context's event loop, the wall
// and the overlay manager with recording panels under two keys. Nothing may
// crash, hang or do anything undefined. Runs under Xvfb.
#include <stddef.h>
#include <stdint.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzBytes.h"
#include "GlTestContext.h"
#include "RecordingPanel.h"
#include "glx/GlxContext.h"
#include "gui/PanelFactory.h"
#include "model/IconSet.h"
#include "wall/GlWallComposer.h"
#include "gl_driver_pin.h"

using namespace orbilan::gallery;
using gallery_test::FuzzBytes;
using gallery_test::RecordingPanel;

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 150;

// A side menu on the left and a bottom bar along the foot of the window.
class Panels : public PanelFactory {
public:
    std::unique_ptr<FocusableComponent> create(KEY key, const PanelParts&) override {
        if (key == SIDE_MENU) return std::unique_ptr<FocusableComponent>(new RecordingPanel(key, 0, 0, 50, kHeight));
        if (key == BOTTOM_BAR)
            return std::unique_ptr<FocusableComponent>(new RecordingPanel(key, 0, kHeight - 30, kWidth, 30));
        return nullptr;
    }
};

// One window and context for the whole run: making a context per input
// would leave little time for the events.
struct Window_ {
    Window_() {
        display = XOpenDisplay(nullptr);
        if (!display) {
            std::fprintf(stderr, "fuzz_glx_events: no X display\n");
            std::abort();
        }
        context.reset(new GlxContext(&wall, &icons, nullptr, &panels));
        XVisualInfo* visual = context->initVisualInfo(display);
        const ::Window root = RootWindow(display, visual->screen);
        XSetWindowAttributes attributes{};
        attributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
        attributes.event_mask = KeyPressMask;
        parent = XCreateWindow(display, root, 0, 0, kWidth, kHeight, 0, visual->depth, InputOutput, visual->visual,
                               CWColormap | CWEventMask, &attributes);
        attributes.event_mask = GlxContext::kEventMask;
        child = XCreateWindow(display, parent, 0, 0, kWidth, kHeight, 0, visual->depth, InputOutput, visual->visual,
                              CWColormap | CWEventMask, &attributes);
        XMapWindow(display, parent);
        context->initContext(display, visual, child, false);
        if (!context->makeCurrent()) {
            std::fprintf(stderr, "fuzz_glx_events: no GL context\n");
            std::abort();
        }
        context->gltInitOpenGL();
        test_support::PinGlDriver();
    }
    void frame() {
        std::string none;
        context->gltDisplay(1.0 / 60, none);
    }

    Display* display = nullptr;
    IconSet icons;
    Panels panels;
    GlWallComposer wall{&icons};
    std::unique_ptr<GlxContext> context;
    ::Window parent = 0, child = 0;
};

const KeySym kKeys[] = {XK_Left, XK_Right, XK_Up,     XK_Down,        XK_Return, XK_Escape,
                        XK_equal, XK_minus, XK_KP_Add, XK_KP_Subtract, XK_a,      XK_space};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Window_* w = new Window_();
    FuzzBytes in(data, size);
    for (int step = 0; step < 64 && !in.done(); ++step) {
        XEvent event{};
        event.xany.display = w->display;
        event.xany.window = w->child;
        long mask = NoEventMask;
        switch (in.byte() % 9) {
        case 0:
        case 1: {
            const uint8_t key = in.byte();
            event.type = in.flag() ? KeyPress : KeyRelease;
            event.xkey.keycode = key < 200 ? XKeysymToKeycode(w->display, kKeys[key % 12]) : key;
            event.xkey.state = in.byte();
            event.xkey.root = DefaultRootWindow(w->display);
            event.xkey.same_screen = True;
            mask = event.type == KeyPress ? KeyPressMask : KeyReleaseMask;
            break;
        }
        case 2:
        case 3:
            event.type = in.flag() ? ButtonPress : ButtonRelease;
            event.xbutton.button = 1 + in.byte() % 5;
            event.xbutton.x = in.raw<int16_t>();
            event.xbutton.y = in.raw<int16_t>();
            event.xbutton.time = in.raw<uint16_t>();
            mask = event.type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
            break;
        case 4:
            event.type = MotionNotify;
            event.xmotion.x = in.raw<int16_t>();
            event.xmotion.y = in.raw<int16_t>();
            mask = PointerMotionMask;
            break;
        case 5:
            event.type = in.flag() ? EnterNotify : LeaveNotify;
            event.xcrossing.x = in.raw<int16_t>();
            event.xcrossing.y = in.raw<int16_t>();
            mask = event.type == EnterNotify ? EnterWindowMask : LeaveWindowMask;
            break;
        case 6:
            event.type = in.flag() ? FocusIn : FocusOut;
            mask = FocusChangeMask;
            break;
        case 7:
            event.type = Expose;
            event.xexpose.width = in.byte();
            event.xexpose.height = in.byte();
            mask = ExposureMask;
            break;
        default:
            event.type = ConfigureNotify;
            event.xconfigure.event = w->child;
            event.xconfigure.window = in.flag() ? w->child : w->parent;
            event.xconfigure.x = in.raw<int16_t>();
            event.xconfigure.y = in.raw<int16_t>();
            // Sizes up to 4095 keep the frames quick.
            event.xconfigure.width = in.raw<int16_t>() % 4096;
            event.xconfigure.height = in.raw<int16_t>() % 4096;
            mask = StructureNotifyMask;
            break;
        }
        XSendEvent(w->display, w->child, False, mask, &event);
        if (in.flag()) {
            XSync(w->display, False);
            w->frame();
        }
    }
    XSync(w->display, False);
    w->frame();
    w->frame();
    // Keys passed on to the parent window are not read by anyone here.
    XSync(w->display, True);
    return 0;
}
