/*
 * Paints a dialog from the state its model reports, in one of two looks: a turning light when the
 * model shows a progress bar, otherwise a background with centred text. isNeedUpdate() advances
 * the model and the light and asks for paints; ugtUpdate() drains the input and paints under the
 * panel lock and then the text lock; gltDraw() puts the result on screen. A press on the close
 * button goes back to the model as a cancel.
 */
#include "panels/WaitDialog.h"

#include <cairo.h>

#include <cstdio>

#include "icons/GltIconManager.h"
#include "interfaces/CameraParameters.h"
#include "interfaces/WaitDialogModel.h"
#include "panels/MenuPainting.h"
#include "text/PangoCalls.h"
#include "texture/ILTexImageGenerator.h"

namespace orbilan {
namespace gallery {

namespace {
const double PI = 3.141592653589793;
}

// The dialog shows the texts its model gives; it keeps no message bundle.
GltWaitDialog::GltWaitDialog(GltIconManager* icons, IconSet* iconSet, MessageBundle*)
    : ProtocolPanel(icons, 32, false), m_icons(icons), m_iconSet(iconSet) {
    setBackgroundColor(Color(0, 0, 0, 0));
}

// The picture requests handed this dialog to the icon manager, so it is taken off there before it
// goes; the manager has to outlive the dialog.
GltWaitDialog::~GltWaitDialog() {
    if (m_icons) m_icons->unregisterRepaintableComponent(this);
}

// The model is not owned and must stay alive while it is set. Null is allowed and makes the dialog
// invisible.
void GltWaitDialog::setWaitDialogModel(WaitDialogModel* model) {
    m_model = model;
    repaint();
}

bool GltWaitDialog::isContained(double x, double y) {
    const double left = m_x, top = m_y;
    return x >= left && y >= top && x < left + getMenuWidth() && y < top + getMenuHeight();
}

bool GltWaitDialog::isVisible(const CameraParameters&) const {
    WaitDialogModel* model = m_model;
    return model && model->isVisible();
}

// The model is updated on every call, even when a paint is already due. A negative progress keeps
// a visible dialog painting so that the light turns; otherwise the light moves on only with paints
// wanted for other reasons. The phase counts one turn from 0 to 1 and restarts at 0: 0.99 plus
// 0.02 gives 0, not 0.01.
bool GltWaitDialog::isNeedUpdate(double elapsedSeconds) {
    WaitDialogModel* model = m_model;
    if (!model) return false;
    const bool changed = model->update(elapsedSeconds);
    const bool turning = model->isVisible() && model->getProgress() < 0;
    if (!changed && !m_protocol.isPaintWanted() && !turning) return false;
    double phase = m_lightPhase + elapsedSeconds * m_lightSpeed;
    if (phase >= 1.0) phase = 0;
    m_lightPhase = phase;
    return true;
}

void GltWaitDialog::ugtUpdate(const CameraParameters& camera) {
    double clickX = -1, clickY = -1;
    XEvent event;
    // Drained before the model is checked, so that input does not pile up while there is none. Of
    // several presses the last one counts.
    while (m_protocol.takeEvent(event)) {
        if (event.type == ButtonPress && event.xbutton.button == Button1) {
            clickX = event.xbutton.x;
            clickY = event.xbutton.y;
        } else if (event.type == MotionNotify) {
            m_pointerX = event.xmotion.x;
            m_pointerY = event.xmotion.y;
        }
    }
    WaitDialogModel* model = m_model;
    if (!model) return;
    const IconSet::ICON_NAME backgroundName =
        model->isProgressBarVisible() ? IconSet::LOADING_WINDOW_BG : IconSet::LOADING_WINDOW_BG_NO_PROGRESS;
    // paintDialog() takes its sizes from these three pictures, so it waits until all are there;
    // repaint() brings the next try.
    if (!menuPicture(m_icons, m_iconSet, backgroundName, this, -1) ||
        !menuPicture(m_icons, m_iconSet, IconSet::LOADING_WINDOW_CLOSE_DEFAULT, this, -1) ||
        !menuPicture(m_icons, m_iconSet, IconSet::LOADING_WINDOW_LIGHT_0, this, -1)) {
        repaint();
        return;
    }
    std::lock_guard<PanelProtocol> lock(m_protocol);
    // Cleared before painting, so that a request made meanwhile is kept for the next paint.
    m_protocol.clearRepaint();
    PangoCairoLockGuard text;
    try {
        const bool cancelled = paintDialog(camera, clickX, clickY);
        // The model's handler runs with the panel lock and the text lock held.
        if (cancelled) model->cancelActionPerformed();
        if (cairo_status(m_cairo) != CAIRO_STATUS_SUCCESS)
            std::fprintf(stderr,
                         "src/WaitDialog: 324: In member function 'ugtUpdate': Error in updating SideMenu, "
                         "error code: %d\n",
                         (int)cairo_status(m_cairo));
        // Skipped when painting throws, so that a half-painted surface is not flagged as new.
        m_protocol.flagNewSurface();
    } catch (...) {
        std::fprintf(stderr,
                     "src/WaitDialog: 331: In member function 'ugtUpdate': Unknow error in updating "
                     "SideMenu!\n");
    }
}

// Draws the dialog and returns true when the click lies in the close button's box; the caller
// passes that on to the model.
bool GltWaitDialog::paintDialog(const CameraParameters& camera, double clickX, double clickY) {
    WaitDialogModel* model = m_model;
    auto picture = [&](IconSet::ICON_NAME number) { return menuPicture(m_icons, m_iconSet, number, this, -1); };
    const bool lightLook = model->isProgressBarVisible();
    cairo_surface_t* background = picture(lightLook ? IconSet::LOADING_WINDOW_BG : IconSet::LOADING_WINDOW_BG_NO_PROGRESS);
    cairo_surface_t* light = picture(IconSet::LOADING_WINDOW_LIGHT_0);
    cairo_surface_t* close = picture(IconSet::LOADING_WINDOW_CLOSE_DEFAULT);
    if (!background || !light || !close) return false;
    // The light's height sets the dialog's height in both looks, and the background is centred in
    // it: with a light 200 high and a background 100 high, the background starts at 50 and the
    // close button at 56.
    const double width = pictureWidth(background), height = pictureHeight(light);
    m_width = width;
    m_height = height;
    ugtSwitchToOutputBufferMode((int)width, (int)height);
    cairo_t* cr = m_cairo;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    const Color clear = getBackgroundColor();
    cairo_set_source_rgba(cr, clear.red / 255.0, clear.green / 255.0, clear.blue / 255.0, clear.alpha / 255.0);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    if (!lightLook) drawIcon(background, 0, (height - pictureHeight(background)) / 2, 1.0);

    const double closeY = (height - pictureHeight(background)) / 2 + 6;
    const double closeWidth = pictureWidth(close), closeHeight = pictureHeight(close);
    bool cancelled = false;
    cairo_surface_t* button = close;
    if (clickX >= CLOSE_X && clickX < CLOSE_X + closeWidth && clickY >= closeY && clickY < closeY + closeHeight) {
        button = picture(IconSet::LOADING_WINDOW_CLOSE_CLICK);
        cancelled = true;
    } else if (m_pointerX >= CLOSE_X && m_pointerX < CLOSE_X + closeWidth && m_pointerY >= closeY &&
               m_pointerY < closeY + closeHeight) {
        button = picture(IconSet::LOADING_WINDOW_CLOSE_HOVER);
    }
    drawIcon(button, CLOSE_X, closeY, 1.0);
    // The dialog's centre sits at a third of the window's height.
    m_x = camera.width / 2 - getMenuWidth() / 2;
    m_y = 0.33 * camera.height - getMenuHeight() / 2;
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

    if (!lightLook && layout()) {
        pangoCalls().layout_set_alignment(layout(), PANGO_ALIGN_CENTER);
        setLayoutFont(*this, model->getFontSize(), (PangoWeight)model->getTextWeight());
        pangoCalls().layout_set_justify(layout(), TRUE);
        pangoCalls().layout_set_width(layout(), 480 * PANGO_SCALE);
        pangoCalls().layout_set_height(layout(), -1);
        double textWidth = 0, textHeight = 0;
        // Measured after the font and the 480 pixel width are set, so the height used for centring
        // includes wrapped lines.
        measureText(*this, model->getText(), textWidth, textHeight);
        const Color colour = model->getTextColor();
        cairo_set_source_rgba(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0,
                              colour.alpha / 255.0);
        cairo_move_to(cr, 0, (height - textHeight) / 2);
        showLayout(cr, layout());
        cairo_surface_t* magnifier = picture(IconSet::LOADING_WINDOW_MAGNIFIER);
        if (model->isInSearchMode() && magnifier) {
            PangoRectangle logical;
            pangoCalls().layout_get_pixel_extents(layout(), nullptr, &logical);
            // The layout is drawn from x = 0, so logical.x is the text's left edge on the surface.
            // Text starting at 140 puts a magnifier 24 wide at 108.
            drawIcon(magnifier, logical.x - 8 - pictureWidth(magnifier),
                     (height - pictureHeight(magnifier)) / 2, 1.0);
        }
    }
    if (lightLook) {
        cairo_save(cr);
        // Moves the origin to the centre and back, so the light turns about the dialog's middle
        // instead of its corner; a phase of 0.25 is a quarter turn.
        cairo_translate(cr, width / 2, height / 2);
        cairo_rotate(cr, 2 * PI * m_lightPhase);
        cairo_translate(cr, -width / 2, -height / 2);
        drawIcon(light, (width - pictureWidth(light)) / 2, (height - pictureHeight(light)) / 2, 1.0);
        cairo_restore(cr);
    }
    cairo_surface_flush(m_surface);
    cairo_restore(cr);
    return cancelled;
}

void GltWaitDialog::gltDraw(const CameraParameters& camera) {
    m_protocol.gltUploadAndDraw(
        *this, camera,
        [this] {
            const int height = m_generator && m_generator->m_nonPowerOfTwo ? (int)m_height : m_surfaceHeight;
            return PanelProtocol::DrawnArea{m_x, m_y, m_width, m_height, m_surfaceWidth, height};
        },
        m_scaleX, m_scaleY);
}

}  // namespace gallery
}  // namespace orbilan
