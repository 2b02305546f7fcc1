/*
 * Paints simple coloured shapes as PNG files and loads them as icons through a fake resource
 * source. For each table row the constructor writes the file, registers it with the source and
 * only then asks for the image, so that the file exists when it is requested. A few loading passes
 * at the end fetch the images before a test uses them.
 */
#include "PageIcons.h"

#include <cairo.h>

#include <cmath>
#include <string>

#include "model/Icon.h"

using namespace orbilan::gallery;

namespace gallery_test {

namespace {

enum Shape { STAR, EMPTY_STAR, BOX, ROUND };

// Colour parts run from 0 to 1. Stars are sized by the width alone, so their rows are square.
struct Picture {
    unsigned int id;
    int width, height;
    Shape shape;
    double red, green, blue;
};

// States of the same button differ in colour, so a painted page shows which one was used. Rounded
// rows are at least as wide as high, which their drawing relies on.
const Picture PICTURES[] = {
    {IconSet::SCROLLBAR_UP, 10, 6, ROUND, 0.1, 0.4, 0.8},
    {IconSet::SCROLLBAR_DOWN, 10, 6, ROUND, 0.1, 0.4, 0.8},
    {IconSet::SCROLLBAR_BACKGROUND, 10, 10, BOX, 0.85, 0.85, 0.85},
    {IconSet::STAR, 16, 16, STAR, 1.0, 0.75, 0.0},
    {IconSet::STAR_EMPTY, 16, 16, EMPTY_STAR, 0.6, 0.6, 0.6},
    {IconSet::SHOPPING_GO_TO_STORE_DEFAULT, 140, 40, ROUND, 0.95, 0.6, 0.1},
    {IconSet::SHOPPING_GO_TO_STORE_HOVER, 140, 40, ROUND, 1.0, 0.7, 0.3},
    {IconSet::SHOPPING_GO_TO_STORE_PRESS, 140, 40, ROUND, 0.7, 0.4, 0.0},
    {IconSet::CONTENT_LINK_NORMAL, 32, 32, ROUND, 0.2, 0.6, 0.3},
    {IconSet::CONTENT_LINK_HOVER, 32, 32, ROUND, 0.3, 0.8, 0.4},
    {IconSet::CONTENT_LINK_PRESS, 32, 32, ROUND, 0.1, 0.4, 0.2},
    {IconSet::ENLARGE_NORMAL, 28, 28, BOX, 0.3, 0.3, 0.3},
    {IconSet::ENLARGE_CLICK, 28, 28, BOX, 0.1, 0.1, 0.1},
    {IconSet::ENLARGE_HOVER, 28, 28, BOX, 0.5, 0.5, 0.5},
    {IconSet::REDUCE_NORMAL, 28, 28, ROUND, 0.3, 0.3, 0.3},
    {IconSet::REDUCE_CLICK, 28, 28, ROUND, 0.1, 0.1, 0.1},
    {IconSet::REDUCE_HOVER, 28, 28, ROUND, 0.5, 0.5, 0.5},
    {PageIcons::LOGO, 48, 20, BOX, 0.8, 0.2, 0.2},
    {PageIcons::FULL_LOGO, 96, 32, BOX, 0.2, 0.2, 0.8},
    {PageIcons::AUTHOR, 40, 24, ROUND, 0.6, 0.2, 0.6},
};

void starPath(cairo_t* cr, double size) {
    const double pi = 3.141592653589793;
    for (int k = 0; k < 10; ++k) {
        // Even points are tips and odd ones notches: at size 16 the radii are 8 and 3.2.
        const double radius = (k % 2 ? 0.2 : 0.5) * size;
        // Starts straight up, as y grows downwards in cairo, and moves 36 degrees per point.
        const double angle = -pi / 2 + k * pi / 5;
        // On an empty path the first line_to only sets the starting point, so no move_to is
        // needed.
        cairo_line_to(cr, size / 2 + radius * std::cos(angle), size / 2 + radius * std::sin(angle));
    }
    cairo_close_path(cr);
}

void paint(const Picture& p, const std::string& path) {
    // A new ARGB32 surface is fully transparent, so whatever the shape leaves uncovered stays
    // see-through.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, p.red, p.green, p.blue);
    switch (p.shape) {
    case STAR: starPath(cr, p.width); cairo_fill(cr); break;
    case EMPTY_STAR: starPath(cr, p.width); cairo_set_line_width(cr, 1.5); cairo_stroke(cr); break;
    case BOX: cairo_paint(cr); break;
    case ROUND: {
        // Two end circles joined by a rectangle: 140 by 40 gives radius 20, centres at x 20 and
        // 120 and a rectangle between them. At 32 by 32 the rectangle has no width and a plain
        // circle remains.
        const double r = p.height / 2.0;
        cairo_arc(cr, r, r, r, 0, 2 * 3.141592653589793);
        cairo_arc(cr, p.width - r, r, r, 0, 2 * 3.141592653589793);
        cairo_rectangle(cr, r, 0, p.width - 2 * r, p.height);
        cairo_fill(cr);
        break;
    }
    }
    cairo_destroy(cr);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
}

}  // namespace

// The folder must already exist, since painting does not create it.
PageIcons::PageIcons(const std::string& folder) : source(folder), icons(&iconSet, &generator, 0) {
    generator.m_nonPowerOfTwo = true;
    generator.m_maxTextureSize = 4096;
    icons.setGlobalResourceSource(&source);
    for (const Picture& p : PICTURES) {
        // Icon table numbers and item resource ids share one id space here.
        const std::string name = std::to_string(p.id) + ".png";
        paint(p, folder + "/" + name);
        source.setFile(p.id, name);
        // Ids beyond the icon table are item resources, so they get a file but no table entry.
        if (p.id <= IconSet::NAVIGATION_BAR_LAST) iconSet.put((IconSet::ICON_NAME)p.id, new Icon(p.id));
        icons.getImageItem(p.id, nullptr);
    }
    // Stops once nothing is left to load, and after three passes at the latest, so an image that
    // fails to load cannot hang the constructor.
    for (int pass = 0; pass < 3 && icons.hasUnloadedIlImages(); ++pass) icons.litLoadIlImages();
}

}  // namespace gallery_test
