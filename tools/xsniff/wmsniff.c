/* wmsniff: exit status 1 when a top-level client is named "matchbox",
   0 when none is, 255 when the display or its window tree cannot be read. */
#include "wm_walk.h"

int main(void)
{
    Display *dpy = XOpenDisplay(NULL);
    if (dpy == NULL)
        return 255;
    int status = wm_find_named_client(dpy, "matchbox");
    XCloseDisplay(dpy);
    return status;
}
