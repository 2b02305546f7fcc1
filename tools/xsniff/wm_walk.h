/* Looks for a top-level client window by name. */
#ifndef XSNIFF_WM_WALK_H
#define XSNIFF_WM_WALK_H

#include <X11/Xlib.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Walks the children of the default root window, bottom of the stacking
   order first, and compares the name of each one's client window with name
   byte for byte. 1 on a match, 0 when none matches, 255 when the window
   tree cannot be read. Windows that vanish during the walk are skipped. */
int wm_find_named_client(Display *dpy, const char *name);

#ifdef __cplusplus
}
#endif

#endif
