// What the side menu and the search menu share beyond the panel base: the
// visible flag, the pointer with its press and drag, the scrollbar, and the
// focus changes.
#pragma once

#include <atomic>
#include <functional>
#include <utility>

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
    // Text-rendering thread: hands the queued events to the pointer.
    void takeEvents();
    // Window coordinates.
    bool isInside(double x, double y) const;
    // Uploads a new picture as high as the drawn area and draws that area
    // (width, height) of it at the menu's place; `drawn` is asked under the
    // panel lock, as the paint sets the area.
    using DrawnArea = std::pair<double, double>;
    void uploadAndDraw(const CameraParameters& camera, const std::function<DrawnArea()>& drawn);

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
