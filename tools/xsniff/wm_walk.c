#include "wm_walk.h"

#include <X11/Xmu/WinUtil.h>
#include <X11/Xutil.h>
#include <string.h>

static int walk_broken;

/* Top-level windows come and go while we walk them; an error about a window
   that is gone only means it is no candidate. Anything else spoils the walk. */
static int on_walk_error(Display *dpy, XErrorEvent *event)
{
    (void)dpy;
    if (event->error_code != BadWindow)
        walk_broken = 1;
    return 0;
}

static int has_name(Display *dpy, Window win, const char *name)
{
    XTextProperty prop;
    if (!XGetWMName(dpy, win, &prop))
        return 0;
    size_t len = strlen(name);
    int same = prop.value != NULL && prop.format == 8 && prop.nitems == len &&
               memcmp(prop.value, name, len) == 0;
    if (prop.value != NULL)
        XFree(prop.value);
    return same;
}

int wm_find_named_client(Display *dpy, const char *name)
{
    Window root, parent, *children = NULL;
    unsigned int count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count))
        return 255;

    walk_broken = 0;
    int (*previous)(Display *, XErrorEvent *) = XSetErrorHandler(on_walk_error);
    int found = 0;
    for (unsigned int i = 0; i < count && !found && !walk_broken; ++i) {
        Window client = XmuClientWindow(dpy, children[i]);
        found = client != None && has_name(dpy, client, name);
    }
    XSync(dpy, False);
    XSetErrorHandler(previous);
    if (children != NULL)
        XFree(children);
    if (walk_broken)
        return 255;
    return found ? 1 : 0;
}
