/*
 * Draws the panel along the bottom edge and turns clicks and wheel drags on it into a sideways
 * speed for the wall. Input waits in the protocol's queue until paint() drains it, tests it
 * against the boxes of the pictures it is drawing, and stores the result in m_speed and
 * m_scrollState. isNeedUpdate() ramps that speed frame by frame, passes it to the wall and
 * requests a repaint when it changed, which in turn selects another wheel picture. The position
 * and sizes that isContained(), isVisible() and gltDraw() work with are those of the last paint
 * that had its background pictures.
 */
#include "panels/BottomBar.h"

#include <X11/Xlib.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "icons/GltIconManager.h"
#include "interfaces/CameraParameters.h"
#include "model/IconSet.h"
#include "panels/MenuPainting.h"
#include "panels/PanelPictures.h"
#include "texture/ILTexImageGenerator.h"
#include "wall/GlWallComposer.h"

namespace orbilan {
namespace gallery {

namespace {

// A speed change or a remaining speed no larger than this counts as none.
constexpr double kEpsilon = 2.220446049250313e-16;
constexpr const char* kSource = "src/BottomBar";
// Half the width of the column in the middle where the wheel rises above the strip.
constexpr double kWheelColumn = 135.0;


}  // namespace

GltBottomBar::GltBottomBar(GlWallComposer* wall, GltIconManager* icons, IconSet* iconSet)
    : ProtocolPanel(icons, 22), m_images(icons), m_iconSet(iconSet), m_wall(wall) {
    setBackgroundColor(Color(0, 0, 0, 0));
}

GltBottomBar::~GltBottomBar() = default;

void GltBottomBar::focusIn() {
    m_wheelDragged = false;
    repaint();
}

// Setting SCROLL_NONE does not stop the wall at once: isNeedUpdate() lets the speed fall to 0 over
// the next frames, about 0.31 s from 0.25.
void GltBottomBar::focusOut() {
    m_pointer.set(-1.0f, -1.0f);
    m_pressPosition.set(-1.0f, -1.0f);
    m_pressed = false;
    m_wheelDragged = false;
    m_scrollState = SCROLL_NONE;
    repaint();
}

void GltBottomBar::setVisible(unsigned char visible) {
    if (static_cast<bool>(visible) == m_visible) return;
    m_visible = visible;
    repaint();
}

double GltBottomBar::getBarHeight() const { return m_visible ? m_stripHeight.load() : 0.0; }

bool GltBottomBar::isVisible(const CameraParameters& camera) const {
    return m_visible && camera.height >= m_height && camera.width >= m_centreWidth;
}

// The hit area is an upside-down T: the strip over the full width, plus a middle column as high as
// the panel. In a panel 1000 wide at x 0 the column runs from 365 to 635; beside it, points above
// the strip are not the bar's.
bool GltBottomBar::isContained(double x, double y) {
    const double left = m_x, top = m_y, w = m_width, h = m_height, strip = getBarHeight();
    if (x < left || x >= left + w) return false;
    if (y >= top + h - strip && y < top + h) return true;
    return y >= top && y < top + h && std::fabs(x - (left + w * 0.5)) <= kWheelColumn;
}

// Starts from the stored speed plus the offset collected from the wall, then moves it by the
// scroll state. A frame of 0.016 s gives a step of 0.0064. While the wheel is dragged the state is
// normally SCROLL_NONE, so the speed decays here too; the repaint this causes sets it again from
// the drag position.
bool GltBottomBar::isNeedUpdate(double seconds) {
    const double old = m_speed;
    double speed = old + (m_wall ? m_wall->getAndResetNextLeftRightMoveFactorOffset() : 0.0);
    const double step = kAcceleration * seconds;
    switch (m_scrollState) {
    case SCROLL_LEFT:
        // The limit also works the other way: a speed of -0.6 left by the wheel goes straight to
        // -0.25.
        speed = std::max(speed - step, -kButtonSpeed);
        break;
    case SCROLL_RIGHT:
        speed = std::min(speed + step, kButtonSpeed);
        break;
    case SCROLL_NONE:
        // Back to rest at twice the rate; crossing 0 stops there.
        if (speed > 0.0)
            speed = std::max(speed - 2.0 * step, 0.0);
        else if (speed < 0.0)
            speed = std::min(speed + 2.0 * step, 0.0);
        break;
    default:
        break;
    }
    // Needed because a wall offset or a wheel drag can take the speed past full scale.
    speed = std::min(std::max(speed, -1.0), 1.0);
    m_speed = speed;
    if (m_wall) m_wall->setNextLeftRightMoveFactor(speed);
    // The wheel picture depends on the speed, so a changed speed needs a new paint.
    if (std::fabs(speed - old) > kEpsilon) repaint();
    return m_protocol.isPaintWanted();
}

void GltBottomBar::gltDraw(const CameraParameters& camera) {
    m_protocol.gltUploadAndDraw(*this, camera, [this] {
        // Without non-power-of-two textures the whole surface goes up.
        const int textureHeight =
            m_generator && m_generator->m_nonPowerOfTwo ? static_cast<int>(m_height) : m_surfaceHeight;
        return PanelProtocol::DrawnArea{m_x, m_y, m_width, m_height, m_surfaceWidth, textureHeight};
    });
}

// The negative time step asks for no loading animation, so a picture still loading comes back
// null. Without repaintWhenLoaded no component is registered for its arrival, and the caller has
// to cope with the null itself.
cairo_surface_t* GltBottomBar::picture(int name, bool repaintWhenLoaded) {
    return menuPicture(m_images, m_iconSet, static_cast<IconSet::ICON_NAME>(name), repaintWhenLoaded ? this : nullptr, -1.0);
}

void GltBottomBar::ugtUpdate(const CameraParameters& camera) {
    paintReportingFailure(kSource, 386, "BottomBar", [&] { paint(camera); });
}

void GltBottomBar::paint(const CameraParameters& camera) {
    std::string tooltip;
    double anchorX = 0.0, anchorY = 0.0;
    // Cleared before anything else so that the repaint() further down, for missing pictures,
    // survives this paint.
    m_protocol.clearRepaint();
    cairo_surface_t* centre = picture(IconSet::BOTTOM_BAR_BACKGROUND_CENTER);
    cairo_surface_t* side = picture(IconSet::BOTTOM_BAR_BACKGROUND_SIDE);
    // The wheel at speed 0; its height fixes the height of the panel.
    cairo_surface_t* rest = picture(IconSet::NAVIGATION_BAR_FIRST + 40);

    // Only a press since the previous paint counts as a click.
    double clickX = -1.0, clickY = -1.0;
    // Drained before the check for missing pictures, so the button and pointer state stay current
    // even when nothing can be drawn yet.
    m_protocol.drainEvents([&](const XEvent& event) {
        switch (event.type) {
        case ButtonPress:
            if (event.xbutton.button != Button1) break;
            m_pressPosition.set(event.xbutton.x, event.xbutton.y);
            m_pressed = true;
            clickX = event.xbutton.x;
            clickY = event.xbutton.y;
            break;
        case MotionNotify:
            m_pointer.set(event.xmotion.x, event.xmotion.y);
            // While button 1 is down the press position follows the pointer; the wheel drag below
            // reads its speed from it.
            if (m_pressed) m_pressPosition.set(event.xmotion.x, event.xmotion.y);
            break;
        case ButtonRelease:
            // X reports wheel notches as buttons with releases of their own; without this test a
            // notch would end a drag.
            if (event.xbutton.button != Button1) break;
            m_pressed = false;
            m_scrollState = SCROLL_NONE;
            m_pressPosition.set(-1.0f, -1.0f);
            m_wheelDragged = false;
            break;
        default:
            break;
        }
    });
    // These three give the panel its size, so nothing is laid out without them; the repaint
    // request tries again.
    if (!centre || !side || !rest) {
        repaint();
        return;
    }

    const double W = camera.width, windowHeight = camera.height;
    const double H = pictureHeight(rest) + 12;
    const double Wc = pictureWidth(centre), Hc = pictureHeight(centre);
    m_height = H;
    m_width = W;
    m_x = 0.0;
    // Aligns the panel's lower edge with the window's.
    m_y = windowHeight - H;
    m_stripHeight = Hc;
    m_centreWidth = Wc;

    m_protocol.paintSurface(*this, static_cast<int>(W), static_cast<int>(H), [&] {
        cairo_t* cr = m_cairo;
        cairo_save(cr);
        // A new buffer holds stale pixels and the strip's pictures are
        // translucent: clear all of it, not only above the strip.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        // Under OVER a fill with alpha 0 would change nothing; SOURCE replaces the old pixels.
        // OVER must be back before the translucent pictures are drawn.
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_rectangle(cr, 0, 0, W, H);
        cairo_fill(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

        const double x0 = W * 0.5 - Wc * 0.5;
        // Centres a picture of height h in the lowest Hc - 15 pixels. With H 150, Hc 75 and h 40
        // the band is 90 to 150 and the top is 100, leaving 10 pixels on either side.
        auto buttonTop = [&](double h) { return H - h - ((Hc - 15) - h) * 0.5; };
        // Copied once so the hover tests of this paint agree even if focusOut() resets the pointer
        // meanwhile.
        const double pointerX = m_pointer.x, pointerY = m_pointer.y;
        // A click on a button is the button's, even under the wheel: frames
        // wider than 96 pixels cover the scroll-right button.
        bool buttonClicked = false;
        // Draws a button in its state; true when this paint's click hit it.
        auto button = [&](int normal, int hover, int pressed, double left, double top, const char* key) {
            // The normal picture sets the hit box for all three states; while it is missing the
            // button is neither drawn nor clickable.
            cairo_surface_t* face = picture(normal);
            if (!face) return false;
            const double w = pictureWidth(face), h = pictureHeight(face);
            if (insideBox(clickX, clickY, left, top, w, h)) {
                drawIcon(picture(pressed), left, top, 1.0);
                buttonClicked = true;
                return true;
            }
            if (insideBox(pointerX, pointerY, left, top, w, h)) {
                drawIcon(picture(hover), left, top, 1.0);
                tooltip = m_wall ? m_wall->getLocalizedMessage(key) : key;
                anchorX = left;
                anchorY = top;
            } else {
                drawIcon(face, left, top, 1.0);
            }
            return false;
        };
        // From rest a click gives the full button speed at once instead of after 0.625 s of
        // ramping. A wall already moving is left to the ramp in isNeedUpdate().
        auto kick = [&](double speed) {
            if (std::fabs(m_speed.load()) <= kEpsilon) m_speed = m_speed + speed;
        };

        drawIcon(centre, x0, H - Hc, 1.0);
        // The side pieces reach one pixel under the centre so that a fractional x0 leaves no gap.
        // With W 1001 and Wc 400, x0 is 300.5: the left piece ends at 301.5 and the right one
        // starts at 699.5.
        drawIcon(side, 0, H - Hc, x0 + 1, Hc, 1.0);
        drawIcon(side, x0 + Wc - 1, H - Hc, W - x0 - Wc + 1, Hc, 1.0);
        if (cairo_surface_t* logo = picture(IconSet::LOGO_WITH_NAME, true))
            drawIcon(logo, 10, buttonTop(pictureHeight(logo)), 1.0);

        const double scrollTop = buttonTop(pictureHeight(picture(IconSet::BOTTOM_BAR_SCROLL_LEFT_DEFAULT)));
        if (button(IconSet::BOTTOM_BAR_SCROLL_LEFT_DEFAULT, IconSet::BOTTOM_BAR_SCROLL_LEFT_HOVER,
                   IconSet::BOTTOM_BAR_SCROLL_LEFT_CLICK, x0 + 34, scrollTop, "Scroll left")) {
            m_scrollState = SCROLL_LEFT;
            kick(-kButtonSpeed);
        }
        const double rightTop = buttonTop(pictureHeight(picture(IconSet::BOTTOM_BAR_SCROLL_RIGHT_DEFAULT)));
        if (button(IconSet::BOTTOM_BAR_SCROLL_RIGHT_DEFAULT, IconSet::BOTTOM_BAR_SCROLL_RIGHT_HOVER,
                   IconSet::BOTTOM_BAR_SCROLL_RIGHT_CLICK, x0 + 348, rightTop, "Scroll right")) {
            m_scrollState = SCROLL_RIGHT;
            kick(kButtonSpeed);
        }
        cairo_surface_t* slideshow = picture(IconSet::BOTTOM_BAR_SLIDESHOW_NORMAL);
        const double slideshowTop = buttonTop(pictureHeight(slideshow));
        // button() comes first in the condition because it also draws; with m_wall first, the
        // button would vanish without a wall. The mode change is posted because this code runs on
        // the text-rendering thread.
        if (button(IconSet::BOTTOM_BAR_SLIDESHOW_NORMAL, IconSet::BOTTOM_BAR_SLIDESHOW_HOVER,
                   IconSet::BOTTOM_BAR_SLIDESHOW_CLICK, W - 94, slideshowTop, "Slideshow") && m_wall)
            m_wall->postToRenderThread([](GlWallComposer& wall) { wall.setDisplayMode(GlWallComposer::SINGLE); });

        const unsigned int rows = m_wall ? m_wall->getWallHeight() : 1;
        // Cycles through 1 to 7 rows: 6 leads to 7, and 7 back to 1. Only that last step makes
        // "more" false and shows the minus picture.
        const unsigned int nextRows = rows > 6 ? 1 : rows + 1;
        const bool more = nextRows > rows;
        const int rowsNormal = more ? IconSet::BOTTOM_BAR_ROW_PLUS_DEFAULT : IconSet::BOTTOM_BAR_ROW_MINUS_DEFAULT;
        // Without the slideshow picture the rows button centres by its own height.
        const double rowsTop = slideshow ? slideshowTop : buttonTop(pictureHeight(picture(rowsNormal)));
        // Relies on the hover and click pictures following the default one directly in the icon
        // table. The posted call captures nextRows by value since it may run after this paint has
        // ended.
        if (button(rowsNormal, rowsNormal + 1, rowsNormal + 2, W - 47, rowsTop, "Change Number of Rows") && m_wall)
            m_wall->postToRenderThread([nextRows](GlWallComposer& wall) { wall.setWallHeight(nextRows); });

        // Maps -1, 0 and 1 to frames 0, 40 and 80 after NAVIGATION_BAR_FIRST; 0.25 gives frame 50.
        auto frameOf = [](double speed) {
            return IconSet::NAVIGATION_BAR_FIRST + 40 + static_cast<int>(std::round(40.0 * speed));
        };
        // A drag can push m_speed beyond 1 before isNeedUpdate() limits it; unclamped, the number
        // would run into other icons.
        auto clampedFrame = [&](double speed) {
            return frameOf(std::min(std::max(speed, -1.0), 1.0));
        };
        if (cairo_surface_t* wheel = picture(clampedFrame(m_speed))) {
            const double w = pictureWidth(wheel), h = pictureHeight(wheel);
            const double left = (W - w) * 0.5, top = H - h, middle = left + w * 0.5;
            if (!buttonClicked && insideBox(clickX, clickY, left, top, w, h)) {
                m_wheelDragged = true;
                // Remembers where the wheel was grabbed, as a fraction of its half width, so the
                // press itself gives speed 0. With a wheel 80 wide centred on 500, a press at 510
                // stores 0.25; dragging to 530 gives 0.75 - 0.25 = 0.5.
                m_grabOffset = (clickX - middle) / (w * 0.5);
            }
            if (m_wheelDragged) m_speed = (m_pressPosition.x - middle) / (w * 0.5) - m_grabOffset;
            // Tested after the buttons, so where the boxes overlap the wheel's tooltip wins.
            if (insideBox(pointerX, pointerY, left, top, w, h)) {
                tooltip = m_wall ? m_wall->getLocalizedMessage("Scroll the wall") : "Scroll the wall";
                anchorX = left;
                anchorY = top;
            }
            // Looked up again because the drag may just have changed the speed.
            if (cairo_surface_t* shown = picture(clampedFrame(m_speed)))
                drawIcon(shown, (W - pictureWidth(shown)) * 0.5, H - pictureHeight(shown), 1.0);
        }
        // Drawn last so that no picture covers it.
        ugtDrawTooltip(anchorX, anchorY - 12, tooltip, -1.0);

        cairo_surface_flush(m_surface);
        cairo_restore(cr);
        // A cairo context keeps its first error, so one check here covers the drawing calls made
        // on it above.
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
            writePanelError(kSource, 381, "ugtUpdate",
                            "Error in updating SideMenu, error code: " + std::to_string(cairo_status(cr)));
    });
}

}  // namespace gallery
}  // namespace orbilan
