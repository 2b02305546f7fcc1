// What the side menu and the search menu share: the panel protocol, the
// position and size they set at each paint, the visible flag, the pointer
// with its press and drag, the scrollbar, and the focus changes.
#pragma once

#include <atomic>

#include "panels/MenuPointer.h"
#include "panels/PangoCairoPanel.h"
#include "panels/PanelProtocol.h"
#include "panels/ScrollbarFramework.h"

namespace orbilan {
namespace gallery {

class IconSet;
class KeySymbolHelper;

class MenuPanel : public PangoCairoPanel {
public:
    // The icons and the keys are not owned.
    MenuPanel(GltIconManager* icons, IconSet* iconSet, KeySymbolHelper* keys, double fontSize);
    ~MenuPanel() override;

    void repaint() override { m_protocol.repaint(); }
    // A button held before the focus came is forgotten.
    void focusIn() override;
    // Nothing is hovered, held or dragged any more.
    void focusOut() override;
    double getX() const override { return m_x; }
    double getY() const override { return m_y; }
    void setX(double x) override { m_x = x; }
    void setY(double y) { m_y = y; }
    void dispatchXEvent(const _XEvent& event) override { m_protocol.queueEvent(event); }
    bool isVisible(const CameraParameters&) const override { return m_visible; }
    void setVisible(unsigned char visible) { m_visible = visible != 0; }
    bool isHasNewSurface() const override { return m_protocol.hasNewSurface(); }
    double getMenuWidth() const override { return m_menuWidth; }
    double getMenuHeight() const override { return m_menuHeight; }

protected:
    // Text-rendering thread: hands the queued events to the pointer.
    void takeEvents();
    // Window coordinates.
    bool isInside(double x, double y) const;
    // Uploads a new picture textureHeight rows high and draws drawnWidth x
    // drawnHeight of it at the menu's place.
    void uploadAndDraw(const CameraParameters& camera, double drawnWidth, double drawnHeight,
                       double textureHeight);

    GltIconManager* m_icons;
    IconSet* m_iconSet;
    KeySymbolHelper* m_keys;
    PanelProtocol m_protocol;
    std::atomic<double> m_menuWidth{0};
    std::atomic<double> m_menuHeight{0};
    std::atomic<double> m_x{0};
    std::atomic<double> m_y{0};
    ScrollbarFramework m_scrollbar;
    MenuPointer m_pointer;
    std::atomic<bool> m_visible{true};
    std::atomic<bool> m_focused{false};
};

}  // namespace gallery
}  // namespace orbilan
