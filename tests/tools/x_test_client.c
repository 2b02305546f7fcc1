/* A small X client for the probe tests.

     x_test_client top NAME      a top-level window named NAME
     x_test_client framed NAME   a nameless frame holding a client window
                                 named NAME that carries WM_STATE, as a
                                 window manager leaves it
     x_test_client bare NAME     the same frame, without WM_STATE
     x_test_client churn         top-level windows with children, made and
                                 destroyed without end

   Several windows may be given. Prints "ready" once they are on the server,
   then stays until it is killed. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static Window make_window(Display *dpy, Window parent)
{
    Window win = XCreateSimpleWindow(dpy, parent, 0, 0, 64, 64, 0, 0, 0);
    XMapWindow(dpy, win);
    return win;
}

static void make_framed(Display *dpy, const char *name, int with_state)
{
    Window frame = make_window(dpy, DefaultRootWindow(dpy));
    Window client = make_window(dpy, frame);
    XStoreName(dpy, client, name);
    if (with_state) {
        Atom wm_state = XInternAtom(dpy, "WM_STATE", False);
        long state[2] = {NormalState, None};
        XChangeProperty(dpy, client, wm_state, wm_state, 32, PropModeReplace, (unsigned char *)state, 2);
    }
}

static void churn(Display *dpy)
{
    enum { RING = 16, CHILDREN = 8 };
    Window ring[RING] = {0};
    for (unsigned long turn = 0;; ++turn) {
        Window *slot = &ring[turn % RING];
        if (*slot != 0)
            XDestroyWindow(dpy, *slot);
        *slot = make_window(dpy, DefaultRootWindow(dpy));
        for (int i = 0; i < CHILDREN; ++i)
            make_window(dpy, *slot);
        XSync(dpy, False);
        if (turn == RING) {
            puts("ready");
            fflush(stdout);
        }
    }
}

int main(int argc, char **argv)
{
    Display *dpy = XOpenDisplay(NULL);
    if (dpy == NULL)
        return 2;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "churn") == 0)
            churn(dpy);
        if (i + 1 >= argc)
            return 2;
        const char *kind = argv[i], *name = argv[++i];
        if (strcmp(kind, "top") == 0)
            XStoreName(dpy, make_window(dpy, DefaultRootWindow(dpy)), name);
        else if (strcmp(kind, "framed") == 0 || strcmp(kind, "bare") == 0)
            make_framed(dpy, name, strcmp(kind, "framed") == 0);
        else
            return 2;
    }
    XSync(dpy, False);
    puts("ready");
    fflush(stdout);
    for (;;)
        pause();
}
