/* xsniff: exit status 1 when the X server can be reached, 0 when not. */
#include <X11/Xlib.h>

int main(void)
{
    Display *dpy = XOpenDisplay(NULL);
    if (dpy == NULL)
        return 0;
    XCloseDisplay(dpy);
    return 1;
}
