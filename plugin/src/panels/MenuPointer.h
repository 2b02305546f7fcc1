// The pointer as a menu panel sees it: what it keeps between paints (the
// last position, button 1 held, a thumb drag) and what one paint takes from
// its queued events (the press point, the drag point and one wheel step).
#pragma once

#include <X11/Xlib.h>

#include <atomic>

namespace orbilan {
namespace gallery {

class ScrollbarFramework;

class MenuPointer {
public:
    // Render thread, on focus changes.
    void releaseButton() { m_pressed = false; }
    // Nothing is hovered, held or dragged any more.
    void forget();

    // Text-rendering thread, once per paint: startTaking, take for each
    // queued event, endTaking.
    void startTaking();
    void take(const XEvent& event);
    void endTaking();

    double x() const { return m_x; }
    double y() const { return m_y; }
    double pressX() const { return m_pressX; }
    double pressY() const { return m_pressY; }
    // -1, 0 or +1: several notches in one paint are one step.
    int wheel() const { return m_wheel; }
    bool isDragging() const { return m_dragging; }

    static bool inBox(double px, double py, double x, double y, double width, double height) {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
    bool isOver(double x, double y, double width, double height) const {
        return inBox(m_x, m_y, x, y, width, height);
    }
    bool isPressIn(double x, double y, double width, double height) const {
        return inBox(m_pressX, m_pressY, x, y, width, height);
    }

    // Moves the thumb of a vertical track at (trackX, trackY), thickness
    // wide and range long, for content pixels of content: a press on the
    // track jumps the thumb's centre there, a press on the thumb grabs it,
    // and while the button is held the thumb follows the pointer.
    void dragThumb(ScrollbarFramework& bar, double trackX, double trackY, double thickness,
                   double range, double content);

private:
    // Written on the render thread by focus changes, read while painting.
    std::atomic<double> m_x{-1}, m_y{-1};
    std::atomic<bool> m_pressed{false};
    std::atomic<bool> m_dragging{false};
    double m_grabOffset = 0;
    double m_pressX = -1, m_pressY = -1;
    double m_dragX = -1, m_dragY = -1;
    int m_wheel = 0;
};

}  // namespace gallery
}  // namespace orbilan
