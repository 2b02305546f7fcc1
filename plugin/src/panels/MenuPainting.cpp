/*
 * Gives the panels drawing helpers that keep no state of their own. What they set stays in the
 * objects passed in: font and text in the surface's layout, colour and line width in the cairo
 * context. setLayoutFont() therefore has to come before measureText() for the size to match. A
 * null picture measures 0 by 0, so callers can do their layout arithmetic before it has loaded.
 */
#include "panels/MenuPainting.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "icons/GltIconManager.h"
#include "text/GltPangoCairoRender.h"
#include "text/PangoCalls.h"

namespace orbilan {
namespace gallery {

cairo_surface_t* menuPicture(GltIconManager* icons, IconSet* iconSet, IconSet::ICON_NAME number,
                             RepaintableComponent* component, double timeStep) {
    if (!icons || !iconSet) return nullptr;
    return icons->getCairoSurface(iconSet->get(number), component, timeStep);
}

double pictureWidth(cairo_surface_t* picture) {
    return picture ? cairo_image_surface_get_width(picture) : 0.0;
}

double pictureHeight(cairo_surface_t* picture) {
    return picture ? cairo_image_surface_get_height(picture) : 0.0;
}

void setLayoutFont(GltPangoCairoRender& surface, double pixels, PangoWeight weight) {
    // Pango counts in units of 1/PANGO_SCALE, so 22 pixels become 22528. An absolute size does not
    // depend on the font resolution.
    pangoCalls().font_description_set_absolute_size(surface.fontDescription(), pixels * PANGO_SCALE);
    pangoCalls().font_description_set_weight(surface.fontDescription(), weight);
    // The layout keeps its own copy of the description, so a change reaches it only by being set
    // again.
    if (surface.layout()) pangoCalls().layout_set_font_description(surface.layout(), surface.fontDescription());
}

void measureText(GltPangoCairoRender& surface, const std::string& text, double& width,
                 double& height) {
    width = height = 0;
    if (!surface.layout()) return;
    // The text stays in the layout after measuring, replacing what was there.
    pangoCalls().layout_set_text(surface.layout(), text.c_str(), -1);
    surface.layoutSize(width, height);
}

void fillAndOutline(cairo_t* cr, const double fill[4], const double line[4]) {
    cairo_set_source_rgba(cr, fill[0] / 255, fill[1] / 255, fill[2] / 255, fill[3]);
    // Keeps the path for the stroke below, which then consumes it.
    cairo_fill_preserve(cr);
    // Converts one device pixel to user units: at a scale of 2 the width is 0.5. With uneven
    // scales the larger value counts, and fabs covers mirrored axes.
    double dx = 1, dy = 1;
    cairo_device_to_user_distance(cr, &dx, &dy);
    cairo_set_line_width(cr, std::max(std::fabs(dx), std::fabs(dy)));
    cairo_set_source_rgba(cr, line[0] / 255, line[1] / 255, line[2] / 255, line[3]);
    cairo_stroke(cr);
}

void drawMenuScrollbar(GltPangoCairoRender& surface, const MenuScrollbarPictures& pictures,
                       double trackX, double trackY, double trackWidth, double range,
                       double barCentreX, double thumbTop, double cover) {
    surface.drawIcon(pictures.track, trackX, trackY, trackWidth, range, 1.0);
    if (pictures.up) {
        const double w1 = pictureWidth(pictures.up), h1 = pictureHeight(pictures.up);
        const double h2 = pictureHeight(pictures.down);
        cairo_t* cr = surface.m_cairo;
        cairo_set_source_rgb(cr, 5 / 255.0, 137 / 255.0, 229 / 255.0);
        // The bar reaches one pixel under each cap. With thumbTop 10, cover 50 and caps 8 high it
        // spans 17 to 53, while the caps meet it at 18 and 52; drawn later, they hide the overlap.
        cairo_rectangle(cr, barCentreX - w1 / 2, thumbTop + h1 - 1, w1, cover - h1 - h2 + 2);
        cairo_fill(cr);
        surface.drawIcon(pictures.up, barCentreX - w1 / 2, thumbTop, 1.0);
    }
    if (pictures.down) {
        const double w2 = pictureWidth(pictures.down), h2 = pictureHeight(pictures.down);
        surface.drawIcon(pictures.down, barCentreX - w2 / 2, thumbTop + cover - h2, 1.0);
    }
}

}  // namespace gallery
}  // namespace orbilan
