// What the DirectFB x11 system needs before it starts.
#pragma once

#include <string>

// Puts the DirectFB and Mesa settings in place that the x11 system needs to
// start cleanly (no GL module, no 10-bit visuals), unless the environment
// already has its own values.
void OBSetX11Defaults();

// True when the X display of the environment can be opened; otherwise
// false with `problem` saying why.
bool OBCanOpenDisplay(std::string* problem);
