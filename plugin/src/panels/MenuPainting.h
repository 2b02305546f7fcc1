// Painting steps the menu panels share: their pictures, fonts, the thin
// outline of a box and the vertical scrollbar with its thumb.
#pragma once

#include <pango/pango.h>

#include <string>

#include "model/IconSet.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace orbilan {
namespace gallery {

class GltIconManager;
class GltPangoCairoRender;
class RepaintableComponent;

// A picture of the icon table by number, null while it is not loaded; the
// component is repainted when it arrives. A time step of 0 or more gives a
// frame of the loading animation meanwhile.
cairo_surface_t* menuPicture(GltIconManager* icons, IconSet* iconSet, IconSet::ICON_NAME number,
                             RepaintableComponent* component, double timeStep);
double pictureWidth(cairo_surface_t* picture);
double pictureHeight(cairo_surface_t* picture);

// The layout's font at an absolute pixel size and weight.
void setLayoutFont(GltPangoCairoRender& surface, double pixels, PangoWeight weight);
// Sets the layout's text and answers its pixel size.
void measureText(GltPangoCairoRender& surface, const std::string& text, double& width,
                 double& height);

// Fills the current path in one colour and strokes it one device pixel wide
// in another; colours are 0-255 with an alpha of 0-1.
void fillAndOutline(cairo_t* cr, const double fill[4], const double line[4]);

// The scrollbar: its track picture stretched to trackWidth x range at
// (trackX, trackY), then the thumb (a bar with the up and down caps)
// centred on barCentreX, from thumbTop and cover long.
struct MenuScrollbarPictures {
    cairo_surface_t* track;
    cairo_surface_t* up;
    cairo_surface_t* down;
};
void drawMenuScrollbar(GltPangoCairoRender& surface, const MenuScrollbarPictures& pictures,
                       double trackX, double trackY, double trackWidth, double range,
                       double barCentreX, double thumbTop, double cover);

}  // namespace gallery
}  // namespace orbilan
