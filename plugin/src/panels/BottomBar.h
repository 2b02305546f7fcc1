// The strip along the bottom of the window while the wall is shown: logo,
// scroll buttons, the scroll wheel that drags the wall sideways, the
// slideshow button and the rows button. Every frame it integrates the wall's
// sideways speed from the buttons held, the wheel and the drags on the wall.
#pragma once

#include <atomic>

#include "panels/AtomicPoint.h"
#include "panels/ProtocolPanel.h"

namespace orbilan {
namespace gallery {

class GlWallComposer;
class IconSet;

class GltBottomBar : public ProtocolPanel {
public:
    // What the scroll buttons hold.
    enum SCROLL_STATE : int { SCROLL_LEFT = 0, SCROLL_RIGHT = 1, SCROLL_NONE = 2 };
    // Buttons give this speed from rest and hold it while pressed.
    static constexpr double kButtonSpeed = 0.25;
    // Speed gained per second while a button is held (twice that when falling back to rest).
    static constexpr double kAcceleration = 0.4;

    GltBottomBar(GlWallComposer* wall, GltIconManager* icons, IconSet* iconSet);
    ~GltBottomBar() override;

    void focusIn() override;
    void focusOut() override;
    bool isContained(double x, double y) override;
    bool isVisible(const CameraParameters& camera) const override;
    // The speed step: runs every frame, shown or not.
    bool isNeedUpdate(double seconds) override;
    void gltDraw(const CameraParameters& camera) override;
    void ugtUpdate(const CameraParameters& camera) override;

    void setVisible(unsigned char visible);
    // The strip's height while shown, else 0: what the wall leaves free.
    double getBarHeight() const;
    double getSpeed() const { return m_speed; }
    int getScrollState() const { return m_scrollState; }

private:
    void paint(const CameraParameters& camera);
    cairo_surface_t* picture(int name, bool repaintWhenLoaded = false);

    GltIconManager* m_images;
    IconSet* m_iconSet;
    GlWallComposer* m_wall;
    // Written by the paint, read on the render thread.
    std::atomic<double> m_stripHeight{0.0};
    std::atomic<double> m_centreWidth{0.0};
    // Both threads write these without a lock; a lost update lasts a frame.
    std::atomic<double> m_speed{0.0};
    std::atomic<int> m_scrollState{SCROLL_NONE};
    std::atomic<bool> m_visible{false};
    std::atomic<bool> m_pressed{false};
    std::atomic<bool> m_wheelDragged{false};
    AtomicPoint m_pointer{-1.0f, -1.0f};
    AtomicPoint m_pressPosition{-1.0f, -1.0f};
    // Text-rendering thread only.
    double m_grabOffset = 0.0;
};

}  // namespace gallery
}  // namespace orbilan
