// What the side menu and the search menu share beyond the panel base: the
// visible flag, the pointer with its press and drag, the scrollbar, and the
// focus changes.
#pragma once

#include <atomic>
#include <functional>

#include "panels/MenuPointer.h"
#include "panels/ProtocolPanel.h"
#include "panels/ScrollbarFramework.h"

namespace orbilan {
namespace gallery {

class IconSet;
class KeySymbolHelper;

class MenuPanel : public ProtocolPanel {
public:
    // The icons and the keys are not owned.
    MenuPanel(GltIconManager* icons, IconSet* iconSet, KeySymbolHelper* keys, double fontSize);
    ~MenuPanel() override;

    // A button held before the focus came is forgotten.
    void focusIn() override;
    // Nothing is hovered, held or dragged any more.
    void focusOut() override;
    bool isVisible(const CameraParameters&) const override { return m_visible; }
    void setVisible(unsigned char visible) { m_visible = visible != 0; }

protected:
    // Called first by each menu's own destructor: once that has begun, a
    // repaint from the icon manager's thread would reach a half-destroyed
    // panel, and the base's destructor comes too late.
    void leaveIconManager();
    // Text-rendering thread: hands the queued events to the pointer.
    void takeEvents();
    // Window coordinates.
    bool isInside(double x, double y) const;
    // The menu's drawn width and height as the last paint left them; read
    // under the panel lock.
    struct DrawnSize {
        double width, height;
    };
    // Uploads a new picture as high as the drawn area and draws the drawn
    // area of it at the menu's place.
    void uploadAndDraw(const CameraParameters& camera, const std::function<DrawnSize()>& drawn);

    GltIconManager* m_icons;
    IconSet* m_iconSet;
    KeySymbolHelper* m_keys;
    ScrollbarFramework m_scrollbar;
    MenuPointer m_pointer;
    std::atomic<bool> m_visible{true};
    std::atomic<bool> m_focused{false};
};

}  // namespace gallery
}  // namespace orbilan
