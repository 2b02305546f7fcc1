#include "panels/ScrollbarFramework.h"

#include <cmath>

namespace orbilan {
namespace gallery {

void ScrollbarFramework::setScrollbarRange(double range) {
    m_scrollbarRange = range;
    // No content length here: the bar's thickness stands in for the thumb.
    if (m_scrollLocation > range - m_scrollbarSize) {
        m_scrollLocation = range - m_scrollbarSize;
        if (m_scrollLocation < 0) m_scrollLocation = 0.0;
    }
}

double ScrollbarFramework::getScrollbarCoverSize(double contentLength) const {
    return m_scrollbarRange / contentLength * m_scrollbarRange;
}

double ScrollbarFramework::getScrollStartPosition(double contentLength) {
    const double cover = getScrollbarCoverSize(contentLength);
    double start =
        m_scrollLocation / (m_scrollbarRange - cover) * (contentLength - m_scrollbarRange);
    // Content as long as the track gives 0/0, empty content an infinite thumb.
    if (std::isnan(start) || start < 0) start = 0.0;
    m_lastScrollStartPosition = start;
    return start;
}

void ScrollbarFramework::setScrollLocation(double location, double contentLength) {
    m_scrollLocation = location;
    // A start position over content as long as the track gives no number.
    if (location < 0 || std::isnan(location)) {
        m_scrollLocation = 0.0;
        return;
    }
    const double end = m_scrollbarRange - getScrollbarCoverSize(contentLength);
    if (location > end) m_scrollLocation = end < 0 ? 0.0 : end;
}

void ScrollbarFramework::setScrollStartPosition(double start, double contentLength) {
    const double cover = getScrollbarCoverSize(contentLength);
    setScrollLocation(start / (contentLength - m_scrollbarRange) * (m_scrollbarRange - cover),
                      contentLength);
}

}  // namespace gallery
}  // namespace orbilan
