// The information bar along the bottom of the single view: a row with the
// hide/show and return-to-wall buttons, below it a dark band in which the
// overlay manager draws a miniature of the wall that pointer input in the
// band drives (resting at either end scrolls it), and, while open, a
// callout over the item under the pointer. It idles after a pause in input,
// and the slideshow player hides with it.
#pragma once

#include <atomic>
#include <string>

#include "interfaces/Vectormath.h"
#include "panels/AtomicPoint.h"
#include "panels/ProtocolPanel.h"

namespace orbilan {
namespace gallery {

class GlWallComposer;
class HyperLink;
class IconSet;
class KeySymbolHelper;
class MediaInformation;
class GltMediaItem;

class GltSlideShowBottomBar : public ProtocolPanel {
public:
    // Row top and surface height, open and closed; the band below the row
    // is scaled from kBandHeight pixels to the window height.
    static constexpr double kOpenRowTop = 74, kOpenHeight = 200;
    static constexpr double kClosedRowTop = 12, kClosedHeight = 138;
    static constexpr double kBandHeight = 126;
    // How far the bar moves when it opens or closes, and its slide speed.
    static constexpr double kJump = 74, kSlideSpeed = 256;
    // Seconds between two scroll steps while the pointer rests in an edge zone.
    static constexpr double kEdgeStep = 0.125;

    GltSlideShowBottomBar(GlWallComposer* wall, GltIconManager* icons, IconSet* iconSet,
                          KeySymbolHelper* keys);
    ~GltSlideShowBottomBar() override;

    void focusIn() override;
    void focusOut() override;
    bool isContained(double x, double y) override;
    bool isVisible(const CameraParameters& camera) const override;
    bool isNeedUpdate(double seconds) override;
    void gltDraw(const CameraParameters& camera) override;
    void ugtUpdate(const CameraParameters& camera) override;

    // Shown again after being hidden, the bar is open and active.
    void setVisible(unsigned char visible);
    void setIdled(unsigned char idle) { m_idle = idle; }
    bool isIdled() const { return m_idle; }
    // The bar opens or closes at its next paint.
    void setClosed(unsigned char closed);
    bool isClosed() const { return m_closed; }
    // More of the bar than its row is on screen: the wall strip shows.
    bool isShow3DWall(const CameraParameters& camera) const;
    // How far below the bar's top the wall strip starts.
    float get3DWallOffsetY() const { return m_closed ? 0.0f : 82.0f; }
    // The wall's normalised pointer after the last handled events.
    Vectormath::Aos::Point3 getLast3DWallNormalizedPoint() const;
    double getStripTop() const { return m_stripTop; }

private:
    void paint(const CameraParameters& camera);
    void handleEvent(const _XEvent& event, const CameraParameters& camera);
    // The band's point to the wall, or "not over the wall" above it.
    void tellWallPointer(double x, double y, const CameraParameters& camera);
    // What the callout shows of the item under the pointer in the strip.
    struct Callout {
        MediaInformation* information = nullptr;
        HyperLink* contentLink = nullptr;
        unsigned int logo = 0;
        bool hasLogo = false;
        std::string title;
        std::string detail;
    };
    // Under the wall's item lock, before the paint takes the text lock: the
    // wall's page paints take the item lock first and the text lock inside.
    // False when the item has no information.
    bool takeCallout(Callout& callout);
    // Its link button takes button1 (held or pressed since the last paint).
    void drawCallout(const Callout& callout, const CameraParameters& camera, bool& button1);
    // The pixel column of the callout's tip, at the last picked item's left.
    long calloutTip() const;
    std::string detailLine(const MediaInformation& information, const GltMediaItem& item) const;
    cairo_surface_t* picture(int name, bool repaintWhenLoaded);
    bool inEdgeZone(double width) const;

    GltIconManager* m_images;
    KeySymbolHelper* m_keys;
    IconSet* m_iconSet;
    GlWallComposer* m_wall;
    // Shared by the render thread and the text-rendering thread.
    std::atomic<bool> m_visible{true};
    std::atomic<bool> m_idle{true};
    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_toggle{false};
    std::atomic<bool> m_button1{false};
    AtomicPoint m_pointer{-1.0f, -1.0f};
    AtomicPoint m_lastStripPoint{0.0f, 0.0f};
    std::atomic<double> m_edgeTimer{0.0};
    std::atomic<double> m_stripTop{0.0};
    std::atomic<double> m_frameTime{0.0};
    std::atomic<double> m_buttonX{0.0};
    // What the callout was last painted for: the wall moves its item and
    // loads or changes its information without any input to the bar.
    std::atomic<const MediaInformation*> m_paintedInformation{nullptr};
    std::atomic<long> m_paintedTip{-1};
    // Text-rendering thread only.
    double m_rowTop = kOpenRowTop;
    bool m_pressedSincePaint = false;
};

}  // namespace gallery
}  // namespace orbilan
