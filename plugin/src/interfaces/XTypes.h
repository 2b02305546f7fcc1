// The X types the gallery's interfaces name; users that look inside them
// include <X11/Xlib.h>.
#pragma once

union _XEvent;
struct _XDisplay;
