// A small X window with a current GLX context, for tests that issue GL calls.
// Run the test program under tests/support/with-xvfb.sh (Mesa llvmpipe).
#pragma once

#include <string>

typedef struct _XDisplay Display;

namespace gallery_test {

class GlTestContext {
public:
    // Opens $DISPLAY, makes a double-buffered RGBA window of the given size
    // with a depth buffer and makes a context current on this thread.
    GlTestContext(int width = 64, int height = 64);
    ~GlTestContext();
    GlTestContext(const GlTestContext&) = delete;
    GlTestContext& operator=(const GlTestContext&) = delete;

    // False, with error() telling why, when no context could be made.
    bool ok() const { return m_ok; }
    const std::string& error() const { return m_error; }
    Display* display() const { return m_display; }
    unsigned long window() const { return m_window; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Makes the context current on the calling thread, or releases it.
    bool makeCurrent();
    void release();
    // Orthographic projection of the window in pixels, y up, origin bottom left.
    void usePixelProjection();

private:
    Display* m_display = nullptr;
    unsigned long m_window = 0;
    unsigned long m_colormap = 0;
    void* m_context = nullptr;
    int m_width, m_height;
    bool m_ok = false;
    std::string m_error;
};

}  // namespace gallery_test
