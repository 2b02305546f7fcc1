/*
 * Keeps the latest rendered picture in ordinary memory so that another thread can put it into an X
 * drawable. gltCapture reads the back buffer into a scratch buffer, turns it upright into the
 * shared pixels and then calls the listener; paint clips the stored frame and sends that part to
 * the X server. Pixels, size, count and listener share one mutex, so a painter meets a whole
 * frame, not a half-written one.
 */
#include "glx/OffscreenFrame.h"

#include <GL/gl.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>

namespace orbilan {
namespace gallery {

OffscreenFrame::Area OffscreenFrame::visiblePart(int frameWidth, int frameHeight, int originX, int originY,
                                                 const Area& clip) {
    // Edges are compared as half-open ranges, so a frame that merely touches the clip gives
    // nothing. An 800 x 600 frame at (-100, 50) with the clip 0, 0, 400 x 300 has the edges 0, 50,
    // 400 and 300, which gives 0, 50, 400 x 250.
    const int left = std::max(originX, clip.x);
    const int top = std::max(originY, clip.y);
    const int right = std::min(originX + frameWidth, clip.x + clip.width);
    const int bottom = std::min(originY + frameHeight, clip.y + clip.height);
    if (right <= left || bottom <= top) return Area{left, top, 0, 0};
    return Area{left, top, right - left, bottom - top};
}

void OffscreenFrame::gltCapture(int width, int height) {
    if (width < 1 || height < 1) return;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Filled without the lock, since only this method touches it: the read from GL does not hold
    // up a paint.
    m_scratch.resize(count);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadBuffer(GL_BACK);
    // BGRA bytes are 0xAARRGGBB words on a little-endian host, the layout
    // of 24 and 32 bit TrueColor images.
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, m_scratch.data());
    std::function<void()> listener;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_pixels.resize(count);
        // GL's rows go up from the bottom, X's down from the top.
        for (int row = 0; row < height; ++row) {
            uint32_t* out = &m_pixels[static_cast<size_t>(row) * static_cast<size_t>(width)];
            std::memcpy(out, &m_scratch[static_cast<size_t>(height - 1 - row) * static_cast<size_t>(width)],
                        static_cast<size_t>(width) * sizeof(uint32_t));
            // The page shows the frame opaque whatever GL left in alpha.
            for (int x = 0; x < width; ++x) out[x] |= 0xFF000000u;
        }
        m_width = width;
        m_height = height;
        ++m_frames;
        // Copied so that the call runs after the lock is released; a listener calling paint or
        // width would otherwise block on the same mutex.
        listener = m_listener;
    }
    if (listener) listener();
}

void OffscreenFrame::setFrameListener(std::function<void()> listener) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_listener = std::move(listener);
}

bool OffscreenFrame::paint(Display* display, Drawable drawable, Visual* visual, unsigned int depth, int originX,
                           int originY, const Area& clip) {
    if (!display || !drawable || (depth != 24 && depth != 32)) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_pixels.empty()) return false;
    const Area part = visiblePart(m_width, m_height, originX, originY, clip);
    if (part.width == 0 || part.height == 0) return false;
    if (!visual) visual = DefaultVisual(display, DefaultScreen(display));
    // The image borrows m_pixels without a copy, so the lock is held until the method ends.
    XImage* image = XCreateImage(display, visual, depth, ZPixmap, 0, reinterpret_cast<char*>(m_pixels.data()),
                                 static_cast<unsigned int>(m_width), static_cast<unsigned int>(m_height), 32,
                                 m_width * 4);
    if (!image) return false;
    GC gc = XCreateGC(display, drawable, 0, nullptr);
    // With the origin at -100 and part.x at 0, the copy starts at column 100 of the frame.
    XPutImage(display, drawable, gc, image, part.x - originX, part.y - originY, part.x, part.y,
              static_cast<unsigned int>(part.width), static_cast<unsigned int>(part.height));
    XFreeGC(display, gc);
    // The pixels are the frame's, not the image's.
    image->data = nullptr;
    XDestroyImage(image);
    // The browser may read the drawable on another connection.
    XSync(display, False);
    return true;
}

int OffscreenFrame::width() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_width;
}

int OffscreenFrame::height() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_height;
}

uint64_t OffscreenFrame::frames() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_frames;
}

}  // namespace gallery
}  // namespace orbilan
