// The panels' pictures: icon-table lookups and the boxes they are hit-tested in.
#pragma once

#include <cairo.h>

namespace orbilan {
namespace gallery {

class GltIconManager;
class IconSet;
class RepaintableComponent;

// The icon's picture, or null while it is not loaded; the component is
// repainted when it arrives (null for none).
cairo_surface_t* panelPicture(GltIconManager* images, IconSet* icons, int name, RepaintableComponent* component);

// A missing picture measures 0.
inline int pictureWidth(cairo_surface_t* picture) { return picture ? cairo_image_surface_get_width(picture) : 0; }
inline int pictureHeight(cairo_surface_t* picture) { return picture ? cairo_image_surface_get_height(picture) : 0; }

// The left and top edges count as inside, the right and bottom ones do not.
inline bool insideBox(double x, double y, double left, double top, double width, double height) {
    return x >= left && y >= top && x < left + width && y < top + height;
}

}  // namespace gallery
}  // namespace orbilan
