// The arithmetic of a vertical scrollbar beside a scrolled area: where the
// thumb sits, how long it is and which content offset it stands for. The
// owner draws the bar and passes the content length to each call that
// needs it; all lengths are pixels of the owner's surface.
#pragma once

namespace orbilan {
namespace gallery {

class ScrollbarFramework {
public:
    ScrollbarFramework() = default;
    virtual ~ScrollbarFramework() = default;

    double getScrollLocation() const { return m_scrollLocation; }
    // The track length, which is the visible height of the scrolled area.
    void setScrollbarRange(double range);
    double getScrollbarRange() const { return m_scrollbarRange; }
    // The bar's thickness.
    void setScrollbarSize(double size) { m_scrollbarSize = size; }
    double getScrollbarSize() const { return m_scrollbarSize; }
    double getLastScorllStartPosition() const { return m_lastScrollStartPosition; }
    void setX(double x) { m_x = x; }
    double getX() const { return m_x; }
    void setY(double y) { m_y = y; }
    double getY() const { return m_y; }

    // The thumb length; longer than the track when the content is shorter.
    double getScrollbarCoverSize(double contentLength) const;
    // The content offset the thumb stands for, never negative; remembered.
    double getScrollStartPosition(double contentLength);
    // Stores the thumb offset, held between the track's ends.
    void setScrollLocation(double location, double contentLength);
    // Places the thumb for a content offset.
    void setScrollStartPosition(double start, double contentLength);

private:
    double m_scrollLocation = 0.0;
    double m_scrollbarRange = 0.0;
    double m_scrollbarSize = 0.0;
    double m_lastScrollStartPosition = 0.0;
    double m_x = 0.0;
    double m_y = 0.0;
};

}  // namespace gallery
}  // namespace orbilan
