/*
 * Handles input while drawing: paint() drains the queued X events on the text-rendering thread,
 * then tests each control against the pointer as it places it. On the render thread isNeedUpdate()
 * runs the slide clock and decides whether a paint is due, and gltDraw() places the finished
 * surface. Changes of selection, effect and display mode are posted to the wall's render thread,
 * while the zoom ratio is set on the wall directly.
 */
#include "panels/SlideShowPlayer.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "icons/GltIconManager.h"
#include "interfaces/CameraParameters.h"
#include "interfaces/KeySymbolHelper.h"
#include "model/IconSet.h"
#include "panels/MenuPainting.h"
#include "panels/PanelPictures.h"
#include "model/MediaInformation.h"
#include "panels/SlideShowBottomBar.h"
#include "text/PangoCalls.h"
#include "wall/GlWallComposer.h"
#include "wall/GltMediaItem.h"

namespace orbilan {
namespace gallery {

namespace {

constexpr const char* kSource = "src/SlideShowPlayer";
// The zoom buttons sit centred in the row's upper 36 pixels; their boxes start 3 down.
constexpr double kZoomBand = 36, kZoomBoxTop = 3;
// The settings menu's rows, panel pixels from its left edge and the top.
constexpr double kMenuTextLeft = 10, kDurationTop = 44, kTransitionTop = 90;
constexpr double kTransitionRowsTop = 118, kTransitionRowPitch = 23;
constexpr double kDurationRowTop = 62, kMinusLeft = 12, kPlusLeft = 88;


}  // namespace

GltSlideShowPlayer::GltSlideShowPlayer(GlWallComposer* wall, GltSlideShowBottomBar* informationBar,
                                       GltIconManager* icons, IconSet* iconSet, KeySymbolHelper* keys)
    : ProtocolPanel(icons, 14),
      m_images(icons),
      m_keys(keys),
      m_wall(wall),
      m_iconSet(iconSet),
      m_informationBar(informationBar) {
    m_y = -1.0;  // not placed until the overlay manager sets its place
    // The order is the transition index: 0 to 2 go to the wall as effect numbers, and Random has
    // to stay at kRandomTransition, 3.
    for (const char* name : {"Cube", "Flip", "Turn", "Random"})
        m_transitionNames.push_back(wall ? wall->getLocalizedMessage(name) : name);
}

GltSlideShowPlayer::~GltSlideShowPlayer() = default;

void GltSlideShowPlayer::focusIn() {
    if (m_wall) m_wall->setLeftButtonPressed(false, 0);
    repaint();
}

// The point (-1, -1) lies above every control's box, so the next paint shows nothing hovered.
// Clearing m_button1 ends a slider drag even if the release never reaches this panel.
void GltSlideShowPlayer::focusOut() {
    m_pointer.set(-1.0f, -1.0f);
    m_button1 = false;
    repaint();
}

void GltSlideShowPlayer::setVisible(unsigned char visible) {
    if (static_cast<bool>(visible) == m_visible) return;
    m_visible = visible;
    repaint();
}

// For Random, an effect from 0 to 2 is drawn here and set in the same posted task just before the
// selection moves; -1 leaves the wall's effect alone. The number is captured by value because the
// task may run after this method has returned.
void GltSlideShowPlayer::previousMedia() {
    if (!m_wall) return;
    const int effect = m_transitionIndex == kRandomTransition ? std::rand() % 3 : -1;
    m_wall->postToRenderThread([effect](GlWallComposer& wall) {
        if (effect >= 0) wall.setSlideShowTransitionEffectIndex(effect);
        wall.selectPreviousMedia();
    });
    if (m_informationBar) m_informationBar->repaint();
}

void GltSlideShowPlayer::nextMedia() {
    if (!m_wall) return;
    const int effect = m_transitionIndex == kRandomTransition ? std::rand() % 3 : -1;
    m_wall->postToRenderThread([effect](GlWallComposer& wall) {
        if (effect >= 0) wall.setSlideShowTransitionEffectIndex(effect);
        wall.selectNextMedia();
    });
    if (m_informationBar) m_informationBar->repaint();
}

bool GltSlideShowPlayer::isContained(double x, double y) {
    const double left = m_x, top = m_y;
    const bool inPanel = x >= left && y >= top && x < left + m_width && y < top + m_height;
    if (!m_menuOpen) return inPanel;
    // With the menu open the whole top strip down to the row is the panel's.
    if (y <= top + m_rowHeight) return true;
    // m_menuX is measured from the panel's left edge. Below the row, the empty part of the surface
    // left of the menu does not count as the panel.
    return x >= left + m_menuX && inPanel;
}

// The item and its information are used only between lock and unlock; just the number leaves the
// method. Without a wall, item or information it is PHOTO, for which paint() draws no controls.
int GltSlideShowPlayer::lastPickTemplate() {
    int templateIndex = MediaInformation::PHOTO;
    if (!m_wall) return templateIndex;
    m_wall->lockMediaItems();
    GltMediaItem* item = m_wall->getLastPickMediaItem();
    MediaInformation* information = item ? item->getActiveMediaInformation() : nullptr;
    if (information) templateIndex = information->getTemplateIndex();
    m_wall->unLockMediaItems();
    return templateIndex;
}

// With a duration of 10, the change comes on the first call that takes m_elapsed above 10.
// m_elapsed also grows while the show is stopped, which does not matter because Play sets it back
// to zero.
bool GltSlideShowPlayer::isNeedUpdate(double seconds) {
    std::lock_guard<PanelProtocol> panel(m_protocol);
    // The row's controls follow the last picked item, which may load, go or
    // change after the last paint.
    const int shown = lastPickTemplate();
    const bool need = m_protocol.isPaintWanted() || shown != m_paintedTemplate;
    if (!m_wall || m_wall->getDisplayMode() != GlWallComposer::SINGLE) m_playing = false;
    m_elapsed += seconds;
    if (m_playing && m_elapsed > m_duration) {
        // An open information bar stops the show at the change that is due.
        if (!m_informationBar || !m_informationBar->isClosed()) {
            // Returns m_visible instead of need because the pause button has to turn back into
            // play even when nothing else asks for a paint.
            m_playing = false;
            return m_visible;
        }
        m_elapsed = 0.0;
        nextMedia();
    }
    // The clock has already run, so a hidden panel still moves the slides on and merely goes
    // unpainted.
    return need && m_visible;
}

void GltSlideShowPlayer::gltDraw(const CameraParameters& camera) {
    if (!m_visible) return;
    m_y = 0.0;
    m_x = camera.width * 0.5 - m_width * 0.5;
    m_protocol.gltUploadAndDraw(*this, camera, [this] {
        return PanelProtocol::DrawnArea{m_x, m_y, m_width, m_height, m_surfaceWidth, m_surfaceHeight};
    });
}

cairo_surface_t* GltSlideShowPlayer::picture(int name) {
    return menuPicture(m_images, m_iconSet, static_cast<IconSet::ICON_NAME>(name), this, -1.0);
}

void GltSlideShowPlayer::ugtUpdate(const CameraParameters& camera) {
    paintReportingFailure(kSource, 547, "SlideShowPlayer", [&] { paint(camera); });
}

// The order matters: drain the input, clear the repaint flag, read the template, then draw and act
// on the controls inside paintSurface(). A click counts only in the paint that drained it.
void GltSlideShowPlayer::paint(const CameraParameters&) {
    bool click = false;
    // A press counts for the duration buttons and the sliders even when its
    // release came before this paint.
    bool pressed = false;
    // The point where a slider is dragged. -1 means no drag and lies outside both tracks, which
    // start 3 and 62 pixels down.
    double dragX = -1.0, dragY = -1.0;
    m_protocol.drainEvents([&](const XEvent& event) {
        switch (event.type) {
        case KeyPress: {
            XEvent copy = event;
            const unsigned long key = m_keys ? m_keys->getKeySymbol(copy) : XLookupKeysym(&copy.xkey, 0);
            if (key == XK_Escape && m_wall)
                m_wall->postToRenderThread([](GlWallComposer& wall) { wall.gotoWallExploringMode(); });
            break;
        }
        case ButtonPress:
            m_pointer.set(event.xbutton.x, event.xbutton.y);
            if (event.xbutton.button == Button1) {
                m_button1 = true;
                pressed = true;
                // Keeping the press point lets a quick tap move a slider: with press and release
                // in one batch, m_button1 is false again below but this point remains.
                dragX = event.xbutton.x;
                dragY = event.xbutton.y;
            }
            break;
        case ButtonRelease:
            if (event.xbutton.button != Button1) break;
            m_button1 = false;
            // The click goes to whichever control lies under m_pointer once the batch is drained;
            // the release's own coordinates are not used.
            click = true;
            if (!pressed) dragX = dragY = -1.0;
            break;
        case MotionNotify:
            m_pointer.set(event.xmotion.x, event.xmotion.y);
            break;
        default:
            break;
        }
    });
    if (m_button1) {
        dragX = m_pointer.x;
        dragY = m_pointer.y;
    }
    // Cleared before drawing, so that a repaint() called further down by a slider or the menu
    // stays set and brings the next paint.
    m_protocol.clearRepaint();

    cairo_surface_t* menu = picture(IconSet::SLIDESHOW_PLAYER_MENU);
    // The surface grows to the menu picture's height while the menu is open, but keeps the row's
    // 48 pixels until that picture is there.
    const double surfaceHeight = m_menuOpen && menu ? pictureHeight(menu) : kRowHeight;
    // Under the wall's item lock, which is never taken inside the text lock.
    const int templateIndex = lastPickTemplate();
    m_protocol.paintSurface(*this, static_cast<int>(kWidth), static_cast<int>(surfaceHeight), [&] {
        // The render thread reads the size under the panel lock.
        m_width = kWidth;
        m_height = surfaceHeight;
        cairo_t* cr = m_cairo;
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_rectangle(cr, 0, 0, kWidth, surfaceHeight);
        cairo_fill(cr);
        cairo_reset_clip(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

        // Recorded before the early return below, since an empty panel is a finished paint too;
        // otherwise isNeedUpdate() would keep asking for it.
        m_paintedTemplate = templateIndex;
        const bool local = templateIndex == MediaInformation::LOCAL_FILE;
        // A shopping item gets just previous and next, a local file the whole row. Other templates
        // leave the surface transparent, and this exit restores and flushes for itself.
        if (templateIndex != MediaInformation::SHOPPING && !local) {
            cairo_restore(cr);
            cairo_surface_flush(m_surface);
            return;
        }

        std::string tooltip;
        double tooltipX = 0.0;
        const double px = m_pointer.x, py = m_pointer.y;
        // Draws a control in its state; true when it is hovered. The box is
        // the given picture's size at (left, boxTop).
        auto control = [&](cairo_surface_t* normal, int hover, double left, double top, double boxTop,
                           cairo_surface_t* box, const char* key) {
            if (!normal) return false;
            const bool hovered = insideBox(px, py, left, boxTop, pictureWidth(box), pictureHeight(box));
            if (hovered) {
                drawIcon(picture(hover), left, top, 1.0);
                if (key) {
                    tooltip = m_wall ? m_wall->getLocalizedMessage(key) : key;
                    tooltipX = left;
                }
            } else {
                drawIcon(normal, left, top, 1.0);
            }
            return hovered;
        };
        auto ratio = [&] { return m_wall ? m_wall->getSelectedImageScaleRatio() : 0.0; };
        auto setRatio = [&](double value) {
            if (m_wall) m_wall->setSelectedImageScaleRatio(value);
        };

        if (cairo_surface_t* glow = picture(IconSet::SLIDESHOW_PLAYER_GLOW)) drawIcon(glow, 0, 0, 1.0);
        // The row starts at 400 - 143.5 = 256.5 for a local file and at 400 - 35 = 365 otherwise;
        // x0 then moves right by each picture's width.
        double x0 = kWidth * 0.5 - (local ? 143.5 : 35.0);

        cairo_surface_t* previous = picture(IconSet::SLIDESHOW_PLAYER_PREVIOUS_NORMAL);
        if (previous) m_rowHeight = pictureHeight(previous);
        if (control(previous, IconSet::SLIDESHOW_PLAYER_PREVIOUS_HOVER, x0, 0, 0, previous, "Previous") && click) {
            previousMedia();
            m_menuOpen = false;
        }
        x0 += pictureWidth(previous);

        if (local) {
            cairo_surface_t* pause = picture(IconSet::SLIDESHOW_PLAYER_PAUSE_NORMAL);
            // Read once, because the clock on the render thread may stop the show during this
            // paint; face, hover picture, tooltip and toggle must go by the same value.
            const bool playing = m_playing;
            cairo_surface_t* face = playing ? pause : picture(IconSet::SLIDESHOW_PLAYER_PLAY_NORMAL);
            const int hover = playing ? IconSet::SLIDESHOW_PLAYER_PAUSE_HOVER : IconSet::SLIDESHOW_PLAYER_PLAY_HOVER;
            // The pause picture gives the box for both faces, so the button and its right-hand
            // neighbour keep their places when play and pause swap.
            if (pause && control(face, hover, x0, 0, 0, pause, playing ? "Pause" : "Play") && click) {
                m_playing = !playing;
                if (m_playing) {
                    if (m_informationBar) {
                        // An open bar would make isNeedUpdate() end the show at the first change.
                        // The bar closes only at its next paint, hence the repaint() below; the
                        // clock checks it after a full slide duration.
                        m_informationBar->setClosed(true);
                        m_informationBar->setIdled(true);
                        m_informationBar->repaint();
                    }
                    m_elapsed = 0.0;
                }
                m_menuOpen = false;
            }
            x0 += pictureWidth(pause);
        }

        cairo_surface_t* next = picture(IconSet::SLIDESHOW_PLAYER_NEXT_NORMAL);
        if (control(next, IconSet::SLIDESHOW_PLAYER_NEXT_HOVER, x0, 0, 0, next, "Next") && click) {
            nextMedia();
            m_menuOpen = false;
        }
        x0 += pictureWidth(next);

        if (local) {
            // Without the zoom background its controls start where it would.
            cairo_surface_t* zoom = picture(IconSet::SLIDESHOW_PLAYER_ZOOM_BG);
            const double zx = x0, zoomWidth = pictureWidth(zoom), zoomHeight = pictureHeight(zoom);
            if (zoom) drawIcon(zoom, zx, 0, 1.0);
            x0 += zoomWidth;

            cairo_surface_t* out = picture(IconSet::SLIDESHOW_PLAYER_ZOOMOUT_NORMAL);
            // The picture is centred in the 36 pixel band while its box starts at 3: one 20 high
            // is drawn at (36 - 20) / 2 = 8.
            if (control(out, IconSet::SLIDESHOW_PLAYER_ZOOMOUT_HOVER, zx, (kZoomBand - pictureHeight(out)) * 0.5, kZoomBoxTop,
                        out, "Zoom Out") &&
                click) {
                setRatio(std::max(ratio() - kZoomStep, -kMaxZoom));
                m_menuOpen = false;
            }
            cairo_surface_t* in = picture(IconSet::SLIDESHOW_PLAYER_ZOOMIN_NORMAL);
            const double inLeft = zx + zoomWidth - pictureWidth(in);
            if (control(in, IconSet::SLIDESHOW_PLAYER_ZOOMIN_HOVER, inLeft, (kZoomBand - pictureHeight(in)) * 0.5, kZoomBoxTop,
                        in, "Zoom In") &&
                click) {
                setRatio(std::min(ratio() + kZoomStep, kMaxZoom));
                m_menuOpen = false;
            }

            const double trackLeft = zx + pictureWidth(in), track = zoomWidth - 2.0 * pictureWidth(in);
            if (cairo_surface_t* knob = picture(IconSet::SLIDESHOW_PLAYER_O_NORMAL)) {
                // The ratio's range of -8 to 8 spans the track: -8 puts the knob's centre at the
                // left end, 0 in the middle.
                const double left = trackLeft + track * (0.5 + ratio() / 16.0) - pictureWidth(knob) * 0.5;
                control(knob, IconSet::SLIDESHOW_PLAYER_O_HOVER, left, 0, 0, knob, nullptr);
            }
            if (track > 0 && insideBox(dragX, dragY, trackLeft, kZoomBoxTop, track, zoomHeight)) {
                // The inverse of the knob's place: a quarter along the track gives 16 * (0.25 -
                // 0.5) = -4. The box test keeps the point on the track. The knob was drawn with
                // the old ratio, hence the repaint.
                setRatio(16.0 * ((dragX - trackLeft) / track - 0.5));
                repaint();
            }

            cairo_surface_t* settings = picture(IconSet::SLIDESHOW_PLAYER_SETTING_NORMAL);
            const double settingsLeft = zx + zoomWidth;
            if (control(settings, IconSet::SLIDESHOW_PLAYER_SETTING_HOVER, settingsLeft, 0, 0, settings, "Settings") &&
                click) {
                m_menuOpen = !m_menuOpen;
                // The surface was sized before this click, so another paint has to bring it to the
                // new height.
                repaint();
            }

            if (m_menuOpen && menu) {
                const double menuX = settingsLeft;
                m_menuX = menuX;
                drawIcon(menu, menuX, 0, 1.0);
                auto text = [&](const std::string& content, double x, double y, bool yellow) {
                    pangoCalls().font_description_set_weight(fontDescription(), PANGO_WEIGHT_BOLD);
                    pangoCalls().font_description_set_absolute_size(fontDescription(), 13 * PANGO_SCALE);
                    pangoCalls().layout_set_font_description(layout(), fontDescription());
                    pangoCalls().layout_set_alignment(layout(), PANGO_ALIGN_LEFT);
                    pangoCalls().layout_set_ellipsize(layout(), PANGO_ELLIPSIZE_END);
                    pangoCalls().layout_set_width(layout(), pictureWidth(menu) * PANGO_SCALE);
                    pangoCalls().layout_set_height(layout(), -1);
                    pangoCalls().layout_set_text(layout(), content.c_str(), -1);
                    cairo_set_source_rgb(cr, 1, 1, yellow ? 0 : 1);
                    cairo_move_to(cr, x, y);
                    showLayout(cr, layout());
                };
                auto localized = [&](const char* key) { return m_wall ? m_wall->getLocalizedMessage(key) : key; };
                // The slider can set fractions, which the label drops: 5.7 seconds reads 5.
                text(localized("Duration") + ": " + std::to_string(static_cast<int>(m_duration)), menuX + kMenuTextLeft,
                     kDurationTop, false);
                text(localized("Transition") + ":", menuX + kMenuTextLeft, kTransitionTop, false);
                for (int i = 0; i < static_cast<int>(m_transitionNames.size()); ++i) {
                    const double left = menuX + kMenuTextLeft, top = kTransitionRowsTop + kTransitionRowPitch * i;
                    // Measured with the bold font that the Transition label's text() call left
                    // set, so that label has to be drawn before these rows.
                    pangoCalls().layout_set_text(layout(), m_transitionNames[i].c_str(), -1);
                    double textWidth = 0, textHeight = 0;
                    layoutSize(textWidth, textHeight);
                    const bool hovered = insideBox(px, py, left, top, textWidth, textHeight);
                    if (hovered && click) {
                        m_transitionIndex = i;
                        // The three fixed effects go to the wall at once; Random is only stored,
                        // and previousMedia() and nextMedia() draw an effect at each change.
                        if (i < kRandomTransition && m_wall)
                            m_wall->postToRenderThread(
                                [i](GlWallComposer& wall) { wall.setSlideShowTransitionEffectIndex(i); });
                    }
                    text(m_transitionNames[i], left, top, hovered || i == m_transitionIndex);
                }

                auto stepButton = [&](int normal, double left, double change) {
                    cairo_surface_t* face = picture(normal);
                    // One step a press, however long it is held.
                    if (control(face, normal + 1, left, kDurationRowTop, kDurationRowTop, face, nullptr) &&
                        (m_button1 || pressed)) {
                        m_duration = std::min(std::max(m_duration + change, kMinDuration), kMaxDuration);
                        repaint();
                        // Both flags are cleared to use the press up: m_button1 alone would bring
                        // another step at the next paint.
                        m_button1 = false;
                        pressed = false;
                    }
                };
                stepButton(IconSet::SLIDESHOW_PLAYER_MZOOMOUT_NORMAL, menuX + kMinusLeft, -1.0);
                stepButton(IconSet::SLIDESHOW_PLAYER_MZOOMIN_NORMAL, menuX + kPlusLeft, 1.0);
                if (cairo_surface_t* knob = picture(IconSet::SLIDESHOW_PLAYER_MO_NORMAL)) {
                    // The track runs from the minus button's right edge to the plus button, taking
                    // both as equally wide. With buttons 16 wide it starts 28 into the menu and is
                    // 60 long, so 10 seconds centres the knob at 58.
                    const double t0 = menuX + kMinusLeft + pictureWidth(picture(IconSet::SLIDESHOW_PLAYER_MZOOMIN_NORMAL));
                    const double track = menuX + kPlusLeft - t0;
                    const double left = t0 + track * m_duration / kMaxDuration - pictureWidth(knob) * 0.5;
                    control(knob, IconSet::SLIDESHOW_PLAYER_MO_HOVER, left, kDurationRowTop, kDurationRowTop, knob,
                            nullptr);
                    if (track > 0 && insideBox(dragX, dragY, t0, kDurationRowTop, track, pictureHeight(knob))) {
                        // On a 60 pixel track, 15 pixels in give 5 seconds; 1 pixel would give a
                        // third of a second and is raised to 1.
                        m_duration = std::max(kMaxDuration * (dragX - t0) / track, kMinDuration);
                        repaint();
                    }
                }
            }
        }
        // Drawn last so that no control or menu covers it.
        ugtDrawTooltip(tooltipX, 0, tooltip, kRowHeight);
        cairo_restore(cr);
        cairo_surface_flush(m_surface);
    });
}

}  // namespace gallery
}  // namespace orbilan
