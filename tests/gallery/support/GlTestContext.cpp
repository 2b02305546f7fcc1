/*
 * Opens an X window and makes a GLX context current on the calling thread, so that tests can issue
 * GL calls. The constructor stops at the first step that fails, leaving m_ok false and the reason
 * in m_error, and the destructor frees only what was made. Viewport and projection are set last
 * because they need a current context. To move the context to another thread, call release() on
 * the old one before makeCurrent() on the new one.
 */
#include "GlTestContext.h"

#include "gl_driver_pin.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstring>

namespace gallery_test {

GlTestContext::GlTestContext(int width, int height) : m_width(width), m_height(height) {
    m_display = XOpenDisplay(nullptr);
    if (!m_display) {
        m_error = "cannot open the X display (run under with-xvfb.sh)";
        return;
    }
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                        GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, GLX_DEPTH_SIZE, 16, None};
    XVisualInfo* visual = glXChooseVisual(m_display, DefaultScreen(m_display), attributes);
    if (!visual) {
        m_error = "no RGBA visual with alpha and depth";
        return;
    }
    const Window root = RootWindow(m_display, visual->screen);
    m_colormap = XCreateColormap(m_display, root, visual->visual, AllocNone);
    // The chosen visual may differ from the root window's in depth. Without its own colormap and
    // border pixel, creating the window could then fail with BadMatch.
    XSetWindowAttributes set = {};
    set.colormap = m_colormap;
    set.border_pixel = 0;
    m_window = XCreateWindow(m_display, root, 0, 0, width, height, 0, visual->depth, InputOutput,
                             visual->visual, CWColormap | CWBorderPixel, &set);
    m_context = glXCreateContext(m_display, visual, nullptr, True);
    XFree(visual);
    if (!m_context) {
        m_error = "glXCreateContext failed";
        return;
    }
    XMapWindow(m_display, m_window);
    XSync(m_display, False);
    m_ok = makeCurrent();
    test_support::PinGlDriver();
    if (!m_ok) {
        m_error = "glXMakeCurrent failed";
        return;
    }
    glViewport(0, 0, width, height);
    usePixelProjection();
}

GlTestContext::~GlTestContext() {
    if (!m_display) return;
    if (m_context) {
        // Detached first, because GLX puts off destroying a context while it is still current.
        glXMakeCurrent(m_display, None, nullptr);
        glXDestroyContext(m_display, static_cast<GLXContext>(m_context));
    }
    if (m_window) XDestroyWindow(m_display, m_window);
    if (m_colormap) XFreeColormap(m_display, m_colormap);
    XCloseDisplay(m_display);
}

bool GlTestContext::makeCurrent() {
    return m_context &&
           glXMakeCurrent(m_display, m_window, static_cast<GLXContext>(m_context)) == True;
}

void GlTestContext::release() { glXMakeCurrent(m_display, None, nullptr); }

void GlTestContext::usePixelProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, m_width, 0, m_height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

}  // namespace gallery_test
