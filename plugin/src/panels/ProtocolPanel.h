// What every overlay panel of the gallery holds the same way: the panel
// protocol between the render and text-rendering threads, and the place and
// size that each paint sets and the overlay manager reads.
#pragma once

#include <atomic>

#include "panels/PangoCairoPanel.h"
#include "panels/PanelProtocol.h"

namespace orbilan {
namespace gallery {

class ProtocolPanel : public PangoCairoPanel {
public:
    ProtocolPanel(GltIconManager* icons, double fontSize, bool paintFirst = true)
        : PangoCairoPanel(icons, fontSize), m_protocol(paintFirst) {}

    void repaint() override { m_protocol.repaint(); }
    double getX() const override { return m_x; }
    double getY() const override { return m_y; }
    void setX(double x) override { m_x = x; }
    void setY(double y) { m_y = y; }
    void dispatchXEvent(const _XEvent& event) override { m_protocol.queueEvent(event); }
    bool isHasNewSurface() const override { return m_protocol.hasNewSurface(); }
    double getMenuWidth() const override { return m_width; }
    double getMenuHeight() const override { return m_height; }
    // The panel lock, held by whoever keeps the panel's picture still.
    void lock() { m_protocol.lock(); }
    void unlock() { m_protocol.unlock(); }

protected:
    PanelProtocol m_protocol;
    std::atomic<double> m_x{0};
    std::atomic<double> m_y{0};
    std::atomic<double> m_width{0};
    std::atomic<double> m_height{0};
};

}  // namespace gallery
}  // namespace orbilan
