// What a DirectFB system needs before it starts.
#pragma once

#include <string>

// Puts the DirectFB and Mesa settings in place that the x11 system needs to
// start cleanly (no GL module, no 10-bit visuals), unless the environment
// already has its own values.
void OBSetX11Defaults();

// True when DirectFB's system of that name is installed and finds what it
// needs (the x11 system its display, fbdev its framebuffer device);
// otherwise false with `problem` saying why. DirectFB 1.7 crashes on one of
// its own threads after any start that failed, so this is asked first.
bool OBCanStartSystem(const std::string& system, std::string* problem);
