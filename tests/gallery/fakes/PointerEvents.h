// X pointer events as the overlay manager and the panels receive them.
#pragma once

#include <X11/Xlib.h>

namespace gallery_test {

// A ButtonPress, ButtonRelease or MotionNotify at (x, y).
inline XEvent pointer(int type, int x, int y, unsigned int button = Button1) {
    XEvent event = {};
    event.type = type;
    if (type == MotionNotify) {
        event.xmotion.x = x;
        event.xmotion.y = y;
    } else {
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.button = button;
    }
    return event;
}

}  // namespace gallery_test
