/*
 * Implements what menus have in common: focus changes, handing queued events to the pointer, and
 * placing the painted buffer on screen. Events are taken as one batch per paint, so hover, press
 * and drag stay fixed while the menu is drawn.
 */
#include "panels/MenuPanel.h"

#include "icons/GltIconManager.h"
#include "texture/ILTexImageGenerator.h"

namespace orbilan {
namespace gallery {

MenuPanel::MenuPanel(GltIconManager* icons, IconSet* iconSet, KeySymbolHelper* keys, double fontSize)
    : ProtocolPanel(icons, fontSize), m_icons(icons), m_iconSet(iconSet), m_keys(keys) {
    setBackgroundColor(Color(0, 0, 0, 0));
    m_scrollbar.setScrollLocation(0, 0);
}

MenuPanel::~MenuPanel() {
    // The icon manager must not repaint a panel that is gone.
    leaveIconManager();
}

void MenuPanel::leaveIconManager() {
    if (m_icons) m_icons->unregisterRepaintableComponent(this);
}

// The pointer position is kept, so hovering goes on from the last known place.
void MenuPanel::focusIn() {
    m_pointer.releaseButton();
    m_focused = true;
    repaint();
}

void MenuPanel::focusOut() {
    m_pointer.forget();
    m_focused = false;
    repaint();
}

void MenuPanel::takeEvents() {
    m_pointer.startTaking();
    XEvent event;
    while (m_protocol.takeEvent(event)) m_pointer.take(event);
    m_pointer.endTaking();
}

// The right and bottom edges are outside, so a point on a shared border belongs to one panel.
bool MenuPanel::isInside(double x, double y) const {
    const double left = m_x, top = m_y;
    return x >= left && y >= top && x < left + m_width && y < top + m_height;
}

void MenuPanel::uploadAndDraw(const CameraParameters& camera, const std::function<DrawnSize()>& drawn) {
    m_protocol.gltUploadAndDraw(*this, camera, [&] {
        // Fetched inside the callback rather than before the call, so that the size is read under
        // the panel lock. For a 300 by 200 menu in a 512 by 512 buffer the texture height is 200,
        // or 512 when power-of-two textures are required.
        const DrawnSize size = drawn();
        // Power-of-two textures hold the whole buffer.
        const int height = m_generator && m_generator->m_nonPowerOfTwo ? (int)size.height : m_surfaceHeight;
        return PanelProtocol::DrawnArea{m_x, m_y, size.width, size.height, m_surfaceWidth, height};
    });
}

}  // namespace gallery
}  // namespace orbilan
