// The control panel at the top centre of the single view: previous,
// play-pause and next, the zoom of the selected picture and a settings menu
// with the slide duration and the transition effect. Its frame step is the
// slideshow clock that moves the selection on while the show plays.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "panels/AtomicPoint.h"
#include "panels/ProtocolPanel.h"

namespace orbilan {
namespace gallery {

class GlWallComposer;
class GltSlideShowBottomBar;
class IconSet;
class KeySymbolHelper;

class GltSlideShowPlayer : public ProtocolPanel {
public:
    static constexpr double kWidth = 800, kRowHeight = 48;
    static constexpr double kMinDuration = 1.0, kMaxDuration = 20.0;
    // The zoom ratio's limits and its step per button press.
    static constexpr double kMaxZoom = 8.0, kZoomStep = 0.25;
    // Transition 3 picks one of the three effects at each change.
    static constexpr int kRandomTransition = 3;

    GltSlideShowPlayer(GlWallComposer* wall, GltSlideShowBottomBar* informationBar, GltIconManager* icons,
                       IconSet* iconSet, KeySymbolHelper* keys);
    ~GltSlideShowPlayer() override;

    void focusIn() override;
    void focusOut() override;
    bool isContained(double x, double y) override;
    bool isVisible(const CameraParameters&) const override { return m_visible && !m_idle; }
    // The slideshow clock.
    bool isNeedUpdate(double seconds) override;
    void gltDraw(const CameraParameters& camera) override;
    void ugtUpdate(const CameraParameters& camera) override;

    void setVisible(unsigned char visible);
    void setIdled(unsigned char idle) { m_idle = idle; }
    bool isIdle() const { return m_idle; }
    void previousMedia();
    void nextMedia();

    bool isPlaying() const { return m_playing; }
    bool isSettingsMenuOpen() const { return m_menuOpen; }
    double getSlideDuration() const { return m_duration; }
    int getTransitionIndex() const { return m_transitionIndex; }

private:
    void paint(const CameraParameters& camera);
    cairo_surface_t* picture(int name);
    // The template of the wall's last picked item; a photo's without one.
    int lastPickTemplate();

    GltIconManager* m_images;
    KeySymbolHelper* m_keys;
    GlWallComposer* m_wall;
    IconSet* m_iconSet;
    GltSlideShowBottomBar* m_informationBar;
    // Shared by the render thread and the text-rendering thread.
    std::atomic<bool> m_visible{true};
    std::atomic<bool> m_idle{true};
    std::atomic<bool> m_button1{false};
    std::atomic<bool> m_playing{false};
    AtomicPoint m_pointer{-1.0f, -1.0f};
    std::atomic<double> m_rowHeight{0.0};
    std::atomic<double> m_menuX{0.0};
    std::atomic<bool> m_menuOpen{false};
    // The template the row was last painted for; none before the first paint.
    std::atomic<int> m_paintedTemplate{-1};
    // Under the panel lock.
    double m_duration = 10.0;
    double m_elapsed = 0.0;
    int m_transitionIndex = kRandomTransition;
    std::vector<std::string> m_transitionNames;
};

}  // namespace gallery
}  // namespace orbilan
