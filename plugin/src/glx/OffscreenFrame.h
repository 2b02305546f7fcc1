// The last finished frame of a gallery that draws off-screen: the render
// thread reads the back buffer into it after each drawn frame, the host
// copies it into a drawable it is lent.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace orbilan {
namespace gallery {

class OffscreenFrame {
public:
    // A rectangle in the coordinates of the drawable painted into.
    struct Area {
        int x, y, width, height;
    };

    // Render thread, context current: reads the bottom-left `width` x
    // `height` of the back buffer and tells the frame listener.
    void gltCapture(int width, int height);
    // Any thread; called on the render thread after each captured frame.
    void setFrameListener(std::function<void()> listener);

    // Copies what of the frame, placed at `origin`, lies in `clip` into
    // `drawable`. Only 24 and 32 bit drawables are painted; false when
    // nothing was copied.
    bool paint(Display* display, Drawable drawable, Visual* visual, unsigned int depth, int originX,
               int originY, const Area& clip);

    int width() const;
    int height() const;
    // Frames captured so far.
    uint64_t frames() const;

    // The part of the frame placed at (originX, originY) that lies in
    // `clip`, in the drawable's coordinates; empty (zero size) when none.
    static Area visiblePart(int frameWidth, int frameHeight, int originX, int originY, const Area& clip);

private:
    mutable std::mutex m_lock;
    // Top row first, 0xAARRGGBB in the host's byte order.
    std::vector<uint32_t> m_pixels;
    std::vector<uint32_t> m_scratch;
    int m_width = 0;
    int m_height = 0;
    uint64_t m_frames = 0;
    std::function<void()> m_listener;
};

}  // namespace gallery
}  // namespace orbilan
