#include "main_display.h"

#include <X11/Xlib.h>

#include <cstdlib>

void OBSetX11Defaults() {
    // The GL module and 10-bit visuals make DirectFB 1.7 crash on Mesa's X
    // servers.
    setenv("allow_rgb10_configs", "false", 0);
    setenv("DFBARGS", "disable-module=gl", 0);
}

bool OBCanOpenDisplay(std::string* problem) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        *problem = "cannot open display: DISPLAY is not set";
        return false;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        *problem = std::string("cannot open display \"") + name + "\"";
        return false;
    }
    XCloseDisplay(display);
    return true;
}
