/*
 * Sets up one paint of a page on a GltPangoCairoRender and supplies the drawing steps the page
 * drawers build on. A drawer creates a PageFrame, paints while it lives, and the context is
 * restored when the frame goes out of scope. Text goes through one shared layout: layoutText loads
 * and measures it, and showText paints whatever was loaded last, so no other text may be laid out
 * between the two. Icons arrive as surfaces or null, and the size and hit-test helpers take null
 * as an icon of no size.
 */
#include "pages/PageFrame.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "icons/GltIconManager.h"
#include "model/GalleryException.h"
#include "model/HyperLink.h"
#include "model/Icon.h"
#include "text/PangoCalls.h"

namespace orbilan {
namespace gallery {
namespace page {

// The members are built in declaration order, so m_lock is held before page.layout() is called
// here.
PageFrame::PageFrame(GltPangoCairoRender& page)
    : m_page(page), m_ready(page.m_cairo && page.layout()) {
    if (m_ready) cairo_save(m_page.m_cairo);
}

PageFrame::~PageFrame() {
    if (!m_ready) return;
    // The destructor body runs before m_lock is destroyed, so the flush and the restore still
    // happen under the lock.
    cairo_surface_flush(m_page.m_surface);
    cairo_restore(m_page.m_cairo);
}

void PageFrame::fillPage(double alpha) {
    cairo_t* cr = m_page.m_cairo;
    // cairo_clip consumes the path, so the rectangle is built a second time for the fill and the
    // stroke. The clip stays on for later drawing until it is reset or the frame restores the
    // context.
    cairo_rectangle(cr, 0, 0, width(), height());
    cairo_clip(cr);
    cairo_rectangle(cr, 0, 0, width(), height());
    setColour(m_page, PAGE_FILL, alpha);
    cairo_fill_preserve(cr);
    setColour(m_page, FRAME_GREY);
    // The frame is as wide as a device distance of 0: it draws nothing.
    cairo_set_line_width(cr, deviceLength(m_page, 0));
    cairo_stroke(cr);
}

bool PageFrame::open(double fillAlpha) {
    if (!m_ready) return false;
    fillPage(fillAlpha);
    checkOutputMode();
    return true;
}

// On a page 1400 wide, 0.5 becomes 700. A negative pointer stays negative and so misses icons
// placed at zero or beyond.
void PageFrame::pointerPixels(const Vectormath::Aos::Point3& pointer, double& x, double& y) const {
    x = pointer.getX() * width();
    y = pointer.getY() * height();
}

void PageFrame::checkOutputMode() {
    if (m_page.m_outputBufferMode == 0)
        throw GalleryException("Drawing MediaInformation is not support in single line mode!");
    if (m_page.m_outputBufferMode != 1) throw GalleryException("Unknow output mode");
    pangoCalls().layout_set_width(m_page.layout(), m_page.m_surfaceWidth * PANGO_SCALE);
    pangoCalls().layout_set_height(m_page.layout(), m_page.m_surfaceHeight * PANGO_SCALE);
}

void layoutText(GltPangoCairoRender& page, const std::string& text, const TextStyle& style,
                double& width, double& height) {
    PangoFontDescription* font = page.fontDescription();
    pangoCalls().font_description_set_weight(font, (PangoWeight)style.weight);
    pangoCalls().font_description_set_absolute_size(font, style.pixels * PANGO_SCALE);
    PangoLayout* layout = page.layout();
    pangoCalls().layout_set_font_description(layout, font);
    pangoCalls().layout_set_spacing(layout, (int)(style.spacing * PANGO_SCALE));
    // The width is in pixels and scaled here; the height is passed as it is, being in pango units
    // already, or a count of lines when negative.
    pangoCalls().layout_set_width(layout, style.width < 0 ? -1 : (int)(style.width * PANGO_SCALE));
    pangoCalls().layout_set_height(layout, style.height);
    pangoCalls().layout_set_ellipsize(layout, style.ellipsize ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
    pangoCalls().layout_set_alignment(layout, style.alignment);
    pangoCalls().layout_set_justify(layout, style.justify);
    pangoCalls().layout_set_text(layout, text.c_str(), -1);
    page.layoutSize(width, height);
}

void showText(GltPangoCairoRender& page, double x, double y, const Color& colour) {
    setColour(page, colour);
    cairo_move_to(page.m_cairo, x, y);
    pangoCalls().cairo_show_layout(page.m_cairo, page.layout());
}

void drawText(GltPangoCairoRender& page, const std::string& text, const TextStyle& style,
              double x, double y, double* width, double* height) {
    double w, h;
    layoutText(page, text, style, w, h);
    showText(page, x, y, style.colour);
    if (width) *width = w;
    if (height) *height = h;
}

void setColour(GltPangoCairoRender& page, const Color& colour, double alpha) {
    cairo_set_source_rgba(page.m_cairo, colour.red / 255.0, colour.green / 255.0,
                          colour.blue / 255.0, alpha);
}

// The conversion works in place and can turn a length negative on a flipped axis, hence fabs. With
// x scaled by 2 and y by 4, a distance of 1 gives 0.5 and 0.25, and the answer is 0.5.
double deviceLength(GltPangoCairoRender& page, double d) {
    double ux = d, uy = d;
    cairo_device_to_user_distance(page.m_cairo, &ux, &uy);
    return std::max(std::fabs(ux), std::fabs(uy));
}

void strokeHairline(GltPangoCairoRender& page, const Color& colour, double x0, double y0,
                    double x1, double y1) {
    cairo_t* cr = page.m_cairo;
    setColour(page, colour);
    cairo_set_line_width(cr, deviceLength(page, 1));
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
}

cairo_surface_t* iconByNumber(GltIconManager* icons, IconSet* iconSet, IconSet::ICON_NAME number,
                              RepaintableComponent* target) {
    if (!icons || !iconSet) return nullptr;
    return icons->getCairoSurface(iconSet->get(number), target, -1.0);
}

cairo_surface_t* linkIcon(GltIconManager* icons, const HyperLink* link,
                          RepaintableComponent* target) {
    if (!icons || !link || link->textLink || !link->icon) return nullptr;
    return icons->getCairoSurface(link->icon, target, -1.0);
}

double iconWidth(cairo_surface_t* icon) { return icon ? cairo_image_surface_get_width(icon) : 0; }

double iconHeight(cairo_surface_t* icon) {
    return icon ? cairo_image_surface_get_height(icon) : 0;
}

IconButton iconButton(double x, double y, cairo_surface_t* normal, double px, double py,
                      unsigned char pressed) {
    // The left and top edges belong to the icon, the right and bottom do not: one 20 wide at 508
    // covers 508 up to but not including 528. Without an icon, under and pressed are both false.
    const bool under = normal && px >= x && py >= y && px < x + iconWidth(normal) &&
                       py < y + iconHeight(normal);
    return IconButton{x, y, normal, under, under && pressed};
}

void drawIconButton(GltPangoCairoRender& page, const IconButton& button, cairo_surface_t* hover,
                    cairo_surface_t* press) {
    cairo_surface_t* icon = button.pressed ? press : (button.under ? hover : button.normal);
    page.drawIcon(icon, button.x, button.y, 1.0);
}

void drawRating(GltPangoCairoRender& page, GltIconManager* icons, IconSet* iconSet,
                double rating, double x, double y, double size, double step) {
    cairo_surface_t* full = iconByNumber(icons, iconSet, IconSet::STAR);
    cairo_surface_t* empty = iconByNumber(icons, iconSet, IconSet::STAR_EMPTY);
    if (!full || !empty) return;
    cairo_t* cr = page.m_cairo;
    // A rating from outside could be any number: no star starts off the page.
    for (double r = rating; r > 0 && x < page.m_requestedWidth; r -= 1, x += step) {
        page.drawIcon(empty, x, y, size, size, 1.0);
        // A rating of 3.5 passes as 3.5, 2.5, 1.5 and 0.5; the last clips its full star to half
        // the width. That is the final pass, so the narrowed clip touches no other star.
        if (r < 1) {
            cairo_rectangle(cr, x, y, r * size, size);
            cairo_clip(cr);
        }
        page.drawIcon(full, x, y, size, size, 1.0);
    }
    // Drops every clip on the context, the page's own included, not just the partial star's.
    cairo_reset_clip(cr);
}

}  // namespace page
}  // namespace gallery
}  // namespace orbilan
