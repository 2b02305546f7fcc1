// The least a program must do to show the gallery's icon pictures: open a
// window of the given size with a double-buffered GLX context, decode each
// PNG file with cairo, upload it as a texture and show one frame.
//
//   bench_plugin_startup_minimal WIDTH HEIGHT FILE...
//
// Prints "startup seconds S": from the start of main to the end of that frame.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Returns 2 on a bad command line and 1 when a step fails. The timing line is printed only after
// every picture has loaded, so a failed start leaves no figure for the caller to find.
int main(int argc, char** argv) {
    const auto start = std::chrono::steady_clock::now();
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT FILE...\n", argv[0]);
        return 2;
    }
    const unsigned width = static_cast<unsigned>(std::atoi(argv[1]));
    const unsigned height = static_cast<unsigned>(std::atoi(argv[2]));
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    // GLX_RGBA and GLX_DOUBLEBUFFER stand alone, while each size is followed by its minimum; None
    // ends the list.
    int attributes[] = {GLX_RGBA, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8,
                        GLX_DEPTH_SIZE, 24, GLX_DOUBLEBUFFER, None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (!visual) {
        std::fprintf(stderr, "no GLX visual\n");
        return 1;
    }
    const Window root = RootWindow(display, visual->screen);
    XSetWindowAttributes windowAttributes{};
    // The chosen visual may differ from the root window's, and a window cannot inherit a colormap
    // of another visual, so it gets one of its own.
    windowAttributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    const Window window = XCreateWindow(display, root, 0, 0, width, height, 0, visual->depth, InputOutput,
                                        visual->visual, CWColormap, &windowAttributes);
    XMapWindow(display, window);
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    if (!context || !glXMakeCurrent(display, window, context)) {
        std::fprintf(stderr, "no GLX context\n");
        return 1;
    }

    // The files start at argv[3]: with argc 5 there are two textures, and argv[4] goes to
    // textures[1].
    std::vector<GLuint> textures(static_cast<size_t>(argc - 3));
    glGenTextures(static_cast<GLsizei>(textures.size()), textures.data());
    for (int i = 3; i < argc; ++i) {
        cairo_surface_t* picture = cairo_image_surface_create_from_png(argv[i]);
        if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "cannot decode %s\n", argv[i]);
            return 1;
        }
        glBindTexture(GL_TEXTURE_2D, textures[static_cast<size_t>(i - 3)]);
        // The default minifying filter expects mipmaps; with only level 0 uploaded, the texture
        // would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        // Cairo keeps a pixel as a native-endian 32-bit word with alpha on top, which on a
        // little-endian machine lies in memory as B, G, R, A. GL copies the pixels during the
        // call, so the surface can go right after it.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, cairo_image_surface_get_width(picture),
                     cairo_image_surface_get_height(picture), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     cairo_image_surface_get_data(picture));
        cairo_surface_destroy(picture);
    }
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glXSwapBuffers(display, window);
    // Waits until GL has carried out the uploads and the clear; without it the clock could stop
    // while they are still queued.
    glFinish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("startup seconds %.6f\n", seconds);

    // Deleting textures needs the context still current, and the display closes last because the
    // calls before it use it.
    glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, context);
    XDestroyWindow(display, window);
    XFreeColormap(display, windowAttributes.colormap);
    XFree(visual);
    XCloseDisplay(display);
    return 0;
}
