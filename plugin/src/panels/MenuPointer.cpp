/*
 * Condenses the queued X events of one paint into a few values and uses them to move a scrollbar
 * thumb. Position, button and drag state last from paint to paint, while press point, drag point
 * and wheel step start afresh in startTaking(). dragThumb() needs the drag point that endTaking()
 * completes.
 */
#include "panels/MenuPointer.h"

#include "panels/ScrollbarFramework.h"

namespace orbilan {
namespace gallery {

void MenuPointer::forget() {
    m_x = -1;
    m_y = -1;
    m_pressed = false;
    m_dragging = false;
}

void MenuPointer::startTaking() {
    m_pressX = m_pressY = -1;
    m_dragX = m_dragY = -1;
    m_wheel = 0;
}

void MenuPointer::take(const XEvent& event) {
    switch (event.type) {
    case ButtonPress:
        if (event.xbutton.button == Button4) m_wheel = -1;
        else if (event.xbutton.button == Button5) m_wheel = 1;
        else if (event.xbutton.button == Button1) {
            m_pressed = true;
            m_pressX = m_dragX = event.xbutton.x;
            m_pressY = m_dragY = event.xbutton.y;
        }
        break;
    case ButtonRelease:
        // The press point stays: a press and its release in one paint click.
        if (event.xbutton.button == Button1) {
            m_pressed = false;
            m_dragging = false;
            m_grabOffset = 0;
            m_dragX = m_dragY = -1;
        }
        break;
    // The drag point is left to endTaking(), so many motions in one paint count as a single move.
    case MotionNotify:
        m_x = event.xmotion.x;
        m_y = event.xmotion.y;
        break;
    default:
        break;
    }
}

// startTaking() has cleared the drag point, so a button still held needs it filled in again, even
// in a paint without events.
void MenuPointer::endTaking() {
    if (m_pressed) {
        m_dragX = m_x;
        m_dragY = m_y;
    }
}

void MenuPointer::dragThumb(ScrollbarFramework& bar, double trackX, double trackY,
                            double thickness, double range, double content) {
    // Once a drag has begun the pointer may leave the track without losing the thumb.
    if (!m_dragging && !inBox(m_dragX, m_dragY, trackX, trackY, thickness, range)) return;
    const double cover = bar.getScrollbarCoverSize(content);
    const double top = trackY + bar.getScrollLocation();
    if (m_dragging) {
        bar.setScrollLocation(m_dragY + m_grabOffset - trackY - cover / 2, content);
    } else if (inBox(m_dragX, m_dragY, trackX, top, thickness, cover)) {
        // Keeps the distance from the pointer to the thumb's centre so the thumb does not jump.
        // With trackY 100, location 30 and cover 40, a press at 140 stores 10; moving to 160 then
        // gives location 160 + 10 - 100 - 20 = 50.
        m_grabOffset = top + cover / 2 - m_dragY;
    } else {
        m_grabOffset = 0;
        bar.setScrollLocation(m_dragY - trackY - cover / 2, content);
    }
    m_dragging = true;
}

}  // namespace gallery
}  // namespace orbilan
