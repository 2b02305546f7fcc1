/*
 * Draws the bar along the bottom of the slide show: two buttons, a dark band and a callout
 * describing the picked media item. A paint first settles the row and band position, then drains
 * the queued X events against it, and only then draws. Commands that events and buttons have for
 * the wall are posted to the render thread instead of being run inside the paint. Between paints,
 * isNeedUpdate compares the wall's picked item with what was last painted, and gltDraw slides the
 * finished surface towards its open or closed place. Both touch the shared position and timing
 * under the panel lock.
 */
#include "panels/SlideShowBottomBar.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "icons/GltIconManager.h"
#include "interfaces/CameraParameters.h"
#include "interfaces/KeySymbolHelper.h"
#include "model/HyperLink.h"
#include "model/Icon.h"
#include "model/IconSet.h"
#include "panels/MenuPainting.h"
#include "panels/PanelPictures.h"
#include "model/MediaInformation.h"
#include "pages/PageTexts.h"
#include "text/PangoCalls.h"
#include "wall/GlWallComposer.h"
#include "wall/GltMediaItem.h"

namespace orbilan {
namespace gallery {

using Vectormath::Aos::Point3;

namespace {

constexpr const char* kSource = "src/SlideShowBottomBar";
constexpr double kPi = 3.141592653589793;
// The callout box: its width less the right corner, and where its tip meets it.
constexpr double kCalloutWidth = 414, kCalloutBottom = 74;
const char* const kSeparator = "  |   ";


// Holds the wall's item lock for a scope.
class ItemLock {
public:
    explicit ItemLock(GlWallComposer& wall) : m_wall(wall) { m_wall.lockMediaItems(); }
    ~ItemLock() { m_wall.unLockMediaItems(); }
    // A copy would unlock the same wall a second time when it goes out of scope.
    ItemLock(const ItemLock&) = delete;
    ItemLock& operator=(const ItemLock&) = delete;

private:
    GlWallComposer& m_wall;
};

}  // namespace

GltSlideShowBottomBar::GltSlideShowBottomBar(GlWallComposer* wall, GltIconManager* icons, IconSet* iconSet,
                                             KeySymbolHelper* keys)
    : ProtocolPanel(icons, 14), m_images(icons), m_keys(keys), m_iconSet(iconSet), m_wall(wall) {
    // Not placed until the overlay manager sets its place; open at first.
    m_y = -1.0;
    m_height = kOpenHeight;
}

GltSlideShowBottomBar::~GltSlideShowBottomBar() = default;

void GltSlideShowBottomBar::focusIn() {
    if (m_wall) m_wall->setLeftButtonPressed(false, 0);
    repaint();
}

// Moving the pointer to (-1, -1) puts it outside the buttons and both edge zones, so no hover or
// scrolling goes on after the focus has left. The button state is dropped too, because its release
// may not arrive here.
void GltSlideShowBottomBar::focusOut() {
    m_pointer.set(-1.0f, -1.0f);
    m_button1 = false;
    repaint();
}

// The cast makes every nonzero value count as true, so 2 on a visible bar changes nothing.
// Becoming visible also opens the bar and ends its idle state; hiding leaves both as they are.
// m_closed is set directly here, without the jump that a toggle adds to m_y, so gltDraw slides the
// bar from wherever it stands.
void GltSlideShowBottomBar::setVisible(unsigned char visible) {
    if (static_cast<bool>(visible) == m_visible) return;
    m_visible = visible;
    repaint();
    if (visible) {
        m_closed = false;
        m_idle = false;
    }
}

// Only records the wish: the next paint flips m_closed and shifts m_y together. Asking twice for
// the same state before that paint still gives one flip.
void GltSlideShowBottomBar::setClosed(unsigned char closed) {
    if (static_cast<bool>(closed) != m_closed) m_toggle = true;
}

bool GltSlideShowBottomBar::isVisible(const CameraParameters&) const { return m_visible && !m_idle; }

// True while the top of the band lies above the lower edge of the window, which includes the time
// the bar is still sliding. Once fully closed, m_y equals camera.height - m_stripTop and the
// answer is false.
bool GltSlideShowBottomBar::isShow3DWall(const CameraParameters& camera) const {
    return isVisible(camera) && camera.height - m_stripTop > m_y;
}

Point3 GltSlideShowBottomBar::getLast3DWallNormalizedPoint() const {
    return Point3(m_lastStripPoint.x, m_lastStripPoint.y, 0.0f);
}

// The zones are the outer sixteenths of the width, within the band only. On a 1600 pixel surface
// they are x from 0 to 100 and x from 1500 up. The test x >= 0 keeps a pointer parked at -1 out of
// the left zone.
bool GltSlideShowBottomBar::inEdgeZone(double surfaceWidth) const {
    const double x = m_pointer.x, y = m_pointer.y;
    if (!(y > m_stripTop)) return false;
    return x >= surfaceWidth * 0.9375 || (x >= 0 && x <= surfaceWidth * 0.0625);
}

// While closed, the area above the band belongs to the bar only from the left edge of the hide
// button rightwards, so the empty part of the button row does not catch the pointer. In other
// cases the whole rectangle counts, including the transparent part above the band.
bool GltSlideShowBottomBar::isContained(double x, double y) {
    const double dy = y - m_y;
    if (dy >= 0 && dy <= m_stripTop && m_closed) return x - m_x >= m_buttonX;
    return x >= m_x && y >= m_y && x < m_x + m_width && y < m_y + m_height;
}

// Held at 0 or more, so a real tip can never equal the -1 that stands for no callout. Rounding to
// whole pixels keeps tiny movements of the picked item from forcing a new paint.
long GltSlideShowBottomBar::calloutTip() const {
    return std::lround(std::max(m_wall->getLastPickMediaRect().left, 0.0f));
}

// Besides answering, this advances the edge timer and stores the frame time that gltDraw uses for
// its slide, so it has to run even when nothing is to be painted. The item lock is taken inside
// the panel lock; code that needs both must keep that order.
bool GltSlideShowBottomBar::isNeedUpdate(double seconds) {
    std::lock_guard<PanelProtocol> panel(m_protocol);
    bool need = m_protocol.isPaintWanted();
    if (m_wall && !m_closed) {
        // The picked item and its information are read under the item lock. A change of either the
        // information or the tip makes the painted callout stale.
        ItemLock items(*m_wall);
        GltMediaItem* item = m_wall->getLastPickMediaItem();
        const MediaInformation* information = item ? item->getActiveMediaInformation() : nullptr;
        const long tip = information ? calloutTip() : -1;
        need = need || information != m_paintedInformation || tip != m_paintedTip;
    }
    m_edgeTimer = m_edgeTimer + seconds;
    const double surfaceWidth = m_requestedWidth, x = m_pointer.x, y = m_pointer.y;
    // Resting in an edge zone keeps painting, and so scrolling.
    if (x >= surfaceWidth * 0.9375 || (x < surfaceWidth * 0.0625 && y >= 0)) need = need || y > m_stripTop;
    m_frameTime = seconds;
    return need && m_visible;
}

void GltSlideShowBottomBar::gltDraw(const CameraParameters& camera) {
    if (!m_visible) return;
    {
        std::lock_guard<PanelProtocol> panel(m_protocol);
        // Closed, the surface is placed so that its band starts exactly at the window's lower edge
        // and only the part above it shows. With a window height of 1080 and a strip top of 100,
        // for example, the target is 980.
        const double target = m_closed ? camera.height - m_stripTop : camera.height - m_height;
        const double step = kSlideSpeed * m_frameTime;
        const double y = m_y;
        // A negative y means not placed yet, so the bar goes straight to its target instead of
        // sliding in from the top.
        if (y < 0) {
            m_y = target;
            repaint();
        } else if (y > target) {
            // The clamp stops the slide on the target: with 5 pixels left and a step of 12 it
            // moves 5. Each move asks for a repaint, which keeps the frames coming until y equals
            // the target.
            m_y = std::max(y - step, target);
            repaint();
        } else if (y < target) {
            m_y = std::min(y + step, target);
            repaint();
        }
    }
    m_protocol.gltUploadAndDraw(*this, camera, [this] {
        return PanelProtocol::DrawnArea{m_x, m_y, m_width, m_height, m_surfaceWidth, m_surfaceHeight};
    });
}

cairo_surface_t* GltSlideShowBottomBar::picture(int name, bool repaintWhenLoaded) {
    return menuPicture(m_images, m_iconSet, static_cast<IconSet::ICON_NAME>(name), repaintWhenLoaded ? this : nullptr, -1.0);
}

void GltSlideShowBottomBar::ugtUpdate(const CameraParameters& camera) {
    paintReportingFailure(kSource, 612, "SlideShowBottomBar", [&] { paint(camera); });
}

// Stretches the band to the full window height, so that the wall can treat the pointer as if it
// were over the full view. With a window height of 1080, a point half of kBandHeight below
// m_rowTop becomes 540. Above the band the wall gets (-1, -1). The x coordinate needs no scaling.
void GltSlideShowBottomBar::tellWallPointer(double x, double y, const CameraParameters& camera) {
    if (!m_wall) return;
    double wallX = -1, wallY = -1;
    if (y > m_stripTop) {
        wallX = x;
        wallY = (y - m_rowTop) * camera.height / kBandHeight;
    }
    // The band's own point as the wall will have it: the wall takes it on
    // the render thread, after this paint.
    Point3 point(0.0f, 0.0f, 0.0f);
    // If the point cannot be normalized, the previous strip point stays.
    if (GlWallComposer::normalizePointer(camera, wallX, wallY, 0, point)) m_lastStripPoint.set(point.getX(), point.getY());
    // The coordinates are captured by value, because the task may run after this call has
    // returned.
    m_wall->postToRenderThread([wallX, wallY](GlWallComposer& wall) { wall.setPointerLocation(wallX, wallY, 0); });
}

// Runs from the drain in paint, after m_rowTop and m_stripTop have been set for this paint; the
// tests against the band depend on that order.
void GltSlideShowBottomBar::handleEvent(const XEvent& event, const CameraParameters& camera) {
    switch (event.type) {
    case KeyPress: {
        // The key lookups take a pointer to a non-const event, so they work on a copy.
        XEvent copy = event;
        const unsigned long key = m_keys ? m_keys->getKeySymbol(copy) : XLookupKeysym(&copy.xkey, 0);
        // A key user is never in an edge zone.
        m_pointer.set(static_cast<float>(static_cast<int>(camera.width) * 0.5), std::max(m_pointer.y.load(), 0.0f));
        if (!m_wall) break;
        switch (key) {
        case XK_Left: m_wall->postToRenderThread([](GlWallComposer& wall) { wall.goLeft(); }); break;
        case XK_Right: m_wall->postToRenderThread([](GlWallComposer& wall) { wall.goRight(); }); break;
        // Up and Down change only the idle flag, which isVisible reads; m_visible itself stays as
        // it was.
        case XK_Up: m_idle = false; break;
        case XK_Down: m_idle = true; break;
        case XK_Return:
            m_wall->postToRenderThread([](GlWallComposer& wall) { wall.setStopSwitchSelectedMedia(false); });
            break;
        case XK_Escape: m_wall->postToRenderThread([](GlWallComposer& wall) { wall.gotoWallExploringMode(); }); break;
        default: break;
        }
        break;
    }
    case ButtonPress: {
        const double x = event.xbutton.x, y = event.xbutton.y;
        m_pointer.set(x, y);
        // The location is posted before the button press, so that the press is not queued ahead of
        // the place it belongs to.
        tellWallPointer(x, y, camera);
        const unsigned long time = event.xbutton.time;
        if (event.xbutton.button == Button1) {
            m_button1 = true;
            m_pressedSincePaint = true;
            if (y > m_stripTop && m_wall)
                m_wall->postToRenderThread([time](GlWallComposer& wall) { wall.setLeftButtonPressed(true, time); });
        } else if (event.xbutton.button == Button3) {
            if (y > m_stripTop && m_wall)
                m_wall->postToRenderThread([](GlWallComposer& wall) { wall.setRightButtonPressed(true); });
        }
        break;
    }
    case ButtonRelease: {
        const unsigned long time = event.xbutton.time;
        // Unlike the press, the release is passed on wherever the pointer is. Otherwise a drag
        // that began in the band and ended above it would leave the wall with the button held
        // down.
        if (event.xbutton.button == Button1) {
            if (m_wall)
                m_wall->postToRenderThread([time](GlWallComposer& wall) { wall.setLeftButtonPressed(false, time); });
            m_button1 = false;
        } else if (event.xbutton.button == Button3) {
            if (m_wall) m_wall->postToRenderThread([](GlWallComposer& wall) { wall.setRightButtonPressed(false); });
        }
        break;
    }
    case MotionNotify:
        m_pointer.set(event.xmotion.x, event.xmotion.y);
        tellWallPointer(event.xmotion.x, event.xmotion.y, camera);
        // The wall's repaint flag is an atomic: no scene lock is needed for it.
        if (m_wall) m_wall->repaint();
        break;
    default:
        break;
    }
}

void GltSlideShowBottomBar::paint(const CameraParameters& camera) {
    if (m_toggle) {
        // Shifts the surface by kJump along with the change between the open and closed layouts:
        // up when opening, down when closing. gltDraw covers the remaining distance step by step.
        m_y = m_closed ? m_y - kJump : m_y + kJump;
        m_closed = !m_closed;
        m_toggle = false;
    }
    m_rowTop = m_closed ? kClosedRowTop : kOpenRowTop;
    const double surfaceHeight = m_closed ? kClosedHeight : kOpenHeight;
    // The band starts below this paint's row: the events and the band go by
    // it (all of the surface is band until the hide picture is loaded).
    cairo_surface_t* hide = picture(IconSet::SLIDESHOW_BOTTOM_HIDE_NORMAL, true);
    if (hide) m_stripTop = m_rowTop + pictureHeight(hide);

    m_protocol.drainEvents([&](const XEvent& event) { handleEvent(event, camera); });
    // Cleared before the drawing starts, so this call does not wipe out a repaint that a button
    // requests further down.
    m_protocol.clearRepaint();
    // A press counts even when its release came before this paint.
    bool button1 = m_button1 || m_pressedSincePaint;
    m_pressedSincePaint = false;

    // Edge scrolling, against the width of the previous paint.
    const bool inZone = inEdgeZone(m_requestedWidth);
    // One step per kEdgeStep seconds, however often the bar is painted. The timer runs on outside
    // the zones as well, so a pointer that enters after a long pause scrolls at once.
    if (inZone && m_edgeTimer >= kEdgeStep && m_wall) {
        if (m_pointer.x >= m_requestedWidth * 0.9375)
            m_wall->postToRenderThread([](GlWallComposer& wall) { wall.goRight(); });
        else
            m_wall->postToRenderThread([](GlWallComposer& wall) { wall.goLeft(); });
        m_edgeTimer = 0.0;
    }
    Callout callout;
    // Taken before drawing starts, and left out while the pointer scrolls in an edge zone.
    const bool withCallout = !inZone && !m_closed && takeCallout(callout);

    const int W = static_cast<int>(camera.width);
    m_x = 0.0;
    m_protocol.paintSurface(*this, W, static_cast<int>(surfaceHeight), [&] {
        // The render thread reads the size under the panel lock.
        m_width = W;
        m_height = surfaceHeight;
        cairo_t* cr = m_cairo;
        cairo_save(cr);
        const double bandTop = m_stripTop;
        // SOURCE replaces the old pixels, alpha included. With OVER, a transparent fill would
        // leave the previous paint visible and the 0.6 black would grow darker with each paint.
        // OVER is restored afterwards for the pictures and texts.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_rectangle(cr, 0, 0, camera.width, bandTop);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
        cairo_rectangle(cr, 0, bandTop, camera.width, surfaceHeight - bandTop);
        cairo_fill(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

        std::string tooltip;
        double anchorX = 0.0, anchorY = 0.0;
        const double px = m_pointer.x, py = m_pointer.y;
        // Without a wall there is no translation, and the key itself is shown.
        auto hoverText = [&](const char* key) { return m_wall ? m_wall->getLocalizedMessage(key) : std::string(key); };

        cairo_surface_t* toWall = picture(IconSet::SLIDESHOW_BOTTOM_3DWALL_NORMAL, true);
        if (toWall) {
            const double left = W - pictureWidth(toWall);
            if (insideBox(px, py, left, m_rowTop, pictureWidth(toWall), pictureHeight(toWall))) {
                drawIcon(picture(IconSet::SLIDESHOW_BOTTOM_3DWALL_HOVER, false), left, m_rowTop, 1.0);
                tooltip = hoverText("Return to Wall");
                anchorX = left;
                anchorY = m_rowTop;
                if (button1) {
                    m_closed = true;
                    if (m_wall) m_wall->postToRenderThread([](GlWallComposer& wall) { wall.gotoWallExploringMode(); });
                }
            } else {
                drawIcon(toWall, left, m_rowTop, 1.0);
            }
        }

        if (hide) {
            const double left = W - pictureWidth(hide) - pictureWidth(toWall);
            // Kept for isContained, which uses it as the left limit of the closed bar.
            m_buttonX = left;
            const bool closed = m_closed;
            if (insideBox(px, py, left, m_rowTop, pictureWidth(hide), pictureHeight(hide))) {
                drawIcon(picture(closed ? IconSet::SLIDESHOW_BOTTOM_SHOW_HOVER : IconSet::SLIDESHOW_BOTTOM_HIDE_HOVER,
                                 false),
                         left, m_rowTop, 1.0);
                tooltip = hoverText(closed ? "Open" : "Hide");
                anchorX = left + 20;
                anchorY = m_rowTop;
                // The flip itself waits for the start of the next paint, hence the repaint
                // request. Clearing both button flags makes one press toggle once, even if the
                // button is still held in later paints, and keeps the callout from using the same
                // press.
                if (button1) {
                    if (closed && m_wall)
                        m_wall->postToRenderThread([](GlWallComposer& wall) { wall.backToSelectedMedia(); });
                    m_toggle = true;
                    m_button1 = false;
                    button1 = false;
                    repaint();
                }
            } else {
                drawIcon(closed ? picture(IconSet::SLIDESHOW_BOTTOM_SHOW_NORMAL, false) : hide, left, m_rowTop, 1.0);
            }
        }

        if (cairo_surface_t* line = picture(IconSet::SLIDESHOW_BOTTOM_TOP_LINE, true))
            drawIcon(line, 0, m_rowTop, W, pictureHeight(line), 1.0);

        // Reset first, so that isNeedUpdate sees no callout as painted unless drawCallout runs
        // below.
        m_paintedInformation = nullptr;
        m_paintedTip = -1;
        // m_closed is tested again because the button that returns to the wall may have closed the
        // bar during this paint.
        if (withCallout && !m_closed) drawCallout(callout, camera, button1);

        ugtDrawTooltip(anchorX, anchorY - 12, tooltip, 0);
        cairo_restore(cr);
        cairo_surface_flush(m_surface);
    });
}

// Gathers what the callout shows in one go under the item lock, which is released on return,
// before any drawing. Answers false without a wall, a picked item or active information.
bool GltSlideShowBottomBar::takeCallout(Callout& callout) {
    if (!m_wall) return false;
    ItemLock items(*m_wall);
    GltMediaItem* item = m_wall->getLastPickMediaItem();
    MediaInformation* information = item ? item->getActiveMediaInformation() : nullptr;
    if (!information) return false;
    callout.information = information;
    callout.contentLink = information->getContentLink();
    const HyperLink* fullLogo = information->getFullLogo();
    // The icon's id is read only when both the logo link and its icon exist.
    callout.hasLogo = fullLogo && fullLogo->getIcon();
    if (callout.hasLogo) callout.logo = fullLogo->getIcon()->getId();
    callout.title = information->getTitle();
    callout.detail = detailLine(*information, *item);
    return true;
}

// Needs a wall, which a successful takeCallout guarantees. button1 is passed by reference so that
// a press used here is used up for the caller too.
void GltSlideShowBottomBar::drawCallout(const Callout& callout, const CameraParameters& camera, bool& button1) {
    m_paintedInformation = callout.information;
    m_paintedTip = calloutTip();
    cairo_t* cr = m_cairo;
    const double r = m_wall->getLastPickMediaRect().left;
    const double t = std::max(r, 0.0);
    // The box normally starts 48 pixels left of the tip and is pushed back at the window's sides.
    // At a width of 1920, a tip at 1000 gives L = 952, while a tip at 1700 would give 1652 + 414 =
    // 2066 and so L becomes 1506.
    double L = t - 48;
    if (L < 0)
        L = 0;
    else if (L + kCalloutWidth > camera.width)
        L = camera.width - kCalloutWidth;

    cairo_new_path(cr);
    cairo_move_to(cr, t, m_stripTop - 16);
    cairo_line_to(cr, t - 16, kCalloutBottom);
    // cairo_arc draws a line from the current point to the start of the arc, so the bottom edge
    // needs no call of its own. This corner starts at y = 64 + 10 = 74, which is kCalloutBottom;
    // changing one means changing the other.
    cairo_arc(cr, L + 10, 64, 10, kPi / 2, kPi);
    cairo_line_to(cr, L, 10);
    cairo_arc(cr, L + 10, 10, 10, kPi, 3 * kPi / 2);
    cairo_line_to(cr, L + 404, 0);
    cairo_arc(cr, L + 414, 10, 10, 3 * kPi / 2, 2 * kPi);
    // cairo adds full turns to an end angle smaller than the start, so this draws the quarter turn
    // from the right side to the bottom.
    cairo_arc(cr, L + 414, 64, 10, 2 * kPi, kPi / 2);
    // Back to the tip's other side (t, not r: a tip held at 0 stays closed).
    cairo_line_to(cr, t + 16, kCalloutBottom);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    // Keeps the path, because the outline below strokes the same shape.
    cairo_fill_preserve(cr);
    double dx = 1, dy = 1;
    // Turns one device pixel into user units, so the outline stays one pixel wide under any scale.
    cairo_device_to_user_distance(cr, &dx, &dy);
    cairo_set_line_width(cr, std::max(std::fabs(dx), std::fabs(dy)));
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_stroke(cr);

    // Title and detail share one layout, so every setting is made again for each text. The width
    // is held at 0 or more because Pango takes a negative width as no limit, which would turn off
    // the ellipsis. A height of -1 keeps each paragraph to one line.
    auto text = [&](const std::string& content, double size, double textWidth, double x, double y) {
        pangoCalls().font_description_set_weight(fontDescription(), static_cast<PangoWeight>(500));
        pangoCalls().font_description_set_absolute_size(fontDescription(), size * PANGO_SCALE);
        pangoCalls().layout_set_font_description(layout(), fontDescription());
        pangoCalls().layout_set_alignment(layout(), PANGO_ALIGN_LEFT);
        pangoCalls().layout_set_ellipsize(layout(), PANGO_ELLIPSIZE_END);
        pangoCalls().layout_set_width(layout(), static_cast<int>(std::max(textWidth, 0.0) * PANGO_SCALE));
        pangoCalls().layout_set_height(layout(), -1);
        pangoCalls().layout_set_text(layout(), content.c_str(), -1);
        cairo_move_to(cr, x, y);
        showLayout(cr, layout());
    };
    cairo_set_source_rgb(cr, 1, 1, 1);
    // Starting at L + 10 with a width of 370, the title ends at L + 380, where the link picture
    // begins.
    text(callout.title, 24, 370, L + 10, 6);

    cairo_surface_t* link = picture(IconSet::CONTENT_LINK_NORMAL, true);
    if (link) {
        if (insideBox(m_pointer.x, m_pointer.y, L + 380, 10, pictureWidth(link), pictureHeight(link))) {
            if (button1) {
                drawIcon(picture(IconSet::CONTENT_LINK_PRESS, false), L + 380, 10, 1.0);
                // Using up the press opens the link once, not again on each paint while the button
                // is held. Without a content link the press is used up all the same and nothing is
                // posted.
                m_button1 = false;
                button1 = false;
                if (callout.contentLink) m_wall->postHyperLink(0, callout.information, callout.contentLink);
            } else {
                drawIcon(picture(IconSet::CONTENT_LINK_HOVER, false), L + 380, 10, 1.0);
            }
        } else {
            drawIcon(link, L + 380, 10, 1.0);
        }
    }

    double offset = kCalloutWidth;
    cairo_surface_t* logo = callout.hasLogo && m_images ? m_images->getCairoSurface(callout.logo, this, -1.0) : nullptr;
    if (logo && pictureWidth(logo) > 0 && pictureHeight(logo) > 0) {
        double w = pictureWidth(logo), h = pictureHeight(logo);
        // Fits the logo into 82 x 34 with its proportions kept and never enlarges it. A logo of
        // 164 x 100 first becomes 82 x 50, then 55.76 x 34. The other side must be scaled before
        // the limited one is overwritten.
        if (w > 82) {
            h = h * 82 / w;
            w = 82;
        }
        if (h > 34) {
            w = w * 34 / h;
            h = 34;
        }
        // Centres the logo under the link picture, then moves it left if it would pass 414. With a
        // link 30 wide and a logo 82 wide, 380 - 26 = 354 would end at 436, so the offset becomes
        // 332.
        offset = 380 + (pictureWidth(link) - w) / 2;
        if (offset + w > kCalloutWidth) offset = kCalloutWidth - w;
        drawIcon(logo, L + offset, 39, w, h, 1.0);
    }
    cairo_set_source_rgb(cr, 155 / 255.0, 155 / 255.0, 155 / 255.0);
    // The detail starts at 10 and is offset - 10 wide, so it ends where the logo begins, or at 414
    // without one.
    text(callout.detail, 18, offset - 10, L + 10, 38);
}

// Builds the grey second line by the kind of media. Shopping shows the price alone, and animation
// leaves out a missing day or a population of 0. Other kinds show the author, if there is a text
// for it, then the size in pixels and the kilobytes, joined by the separator.
std::string GltSlideShowBottomBar::detailLine(const MediaInformation& information, const GltMediaItem& item) const {
    std::string line;
    switch (information.getTemplateIndex()) {
    case MediaInformation::SHOPPING:
        return information.getPrice();
    case MediaInformation::ANIMATION:
        if (information.getTimestamp().tv_sec > 0) line = page::dayText(information.getTimestamp().tv_sec);
        if (information.getPopulation() != 0)
            line += kSeparator + page::populationText(information.getPopulation());
        return line;
    default: {
        const HyperLink* author = information.getAuthor();
        if (author && !author->getText().empty()) line = author->getText() + kSeparator;
        const Vectormath::Aos::Vector3 size = item.getMediaSize();
        line += page::numberText(size.getX()) + " x " + page::numberText(size.getY()) + kSeparator;
        return line + page::kilobytesText(information.getMediaContentSize()) + "KB";
    }
    }
}

}  // namespace gallery
}  // namespace orbilan
