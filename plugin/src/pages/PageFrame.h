// What the information-page drawers share: the frame of a paint (the
// pango-cairo lock, a saved context, the page fill and the output-mode
// check), text elements, icons by number and the rating stars.
#pragma once

#include <pango/pango.h>

#include <string>

#include "model/Color.h"
#include "model/IconSet.h"
#include "text/GltPangoCairoRender.h"

typedef struct _cairo_surface cairo_surface_t;

namespace orbilan {
namespace gallery {

class GltIconManager;
class HyperLink;
class RepaintableComponent;

namespace page {

// Colours of the pages.
const Color PAGE_FILL(5, 5, 5, 255);
const Color FRAME_GREY(129, 129, 129, 255);
const Color CAPTION_GREY(205, 205, 205, 255);
const Color DESCRIPTION_GREY(193, 193, 193, 255);
const Color WHITE(255, 255, 255, 255);
const Color BLACK(0, 0, 0, 255);
const Color LINK(125, 167, 217, 255);
const Color LINK_HOVER(0, 0, 255, 255);

// One paint of a page: holds PANGO_CAIRO_LOCK and a saved context for the
// whole paint; leaving the scope, also by an exception, flushes the
// surface, restores the context and lets go of the lock.
class PageFrame {
public:
    explicit PageFrame(GltPangoCairoRender& page);
    ~PageFrame();
    PageFrame(const PageFrame&) = delete;
    PageFrame& operator=(const PageFrame&) = delete;

    // False when the surface has no context to paint on.
    bool ready() const { return m_ready; }
    // The start of a framed page: fillPage, then checkOutputMode; false
    // when there is nothing to paint on.
    bool open(double fillAlpha);
    // The pointer, a fraction of the page, in page pixels.
    void pointerPixels(const Vectormath::Aos::Point3& pointer, double& x, double& y) const;
    // Clips to the page and fills it, outlined in frame grey.
    void fillPage(double alpha);
    // Throws unless the surface is in output-buffer mode; then sizes the
    // layout to the surface.
    void checkOutputMode();
    double width() const { return m_page.m_requestedWidth; }
    double height() const { return m_page.m_requestedHeight; }

private:
    GltPangoCairoRender& m_page;
    PangoCairoLockGuard m_lock;
    bool m_ready;
};

// How a text element is laid out.
struct TextStyle {
    double pixels;                   // absolute font size
    int weight;                      // 500 normal, 700 bold
    Color colour;
    double width = -1;               // layout width in pixels; -1 none
    int height = -1;                 // pango's layout height: lines when negative
    bool ellipsize = true;
    PangoAlignment alignment = PANGO_ALIGN_LEFT;
    bool justify = true;
    double spacing = 0;              // line spacing in pixels
};

// Pango's height for at most this many pixels.
inline int pixelsHigh(double pixels) { return (int)(pixels * PANGO_SCALE); }

// Lays the text out in the style; answers its pixel size.
void layoutText(GltPangoCairoRender& page, const std::string& text, const TextStyle& style,
                double& width, double& height);
// Shows the laid-out text with its top-left corner at (x, y).
void showText(GltPangoCairoRender& page, double x, double y, const Color& colour);
// Both together.
void drawText(GltPangoCairoRender& page, const std::string& text, const TextStyle& style,
              double x, double y, double* width = nullptr, double* height = nullptr);

void setColour(GltPangoCairoRender& page, const Color& colour, double alpha = 1.0);
// A line one device pixel wide.
void strokeHairline(GltPangoCairoRender& page, const Color& colour, double x0, double y0,
                    double x1, double y1);
// The larger user-space length of a device distance (d, d).
double deviceLength(GltPangoCairoRender& page, double d);

// The loaded picture of an icon number, or null (left out while loading).
cairo_surface_t* iconByNumber(GltIconManager* icons, IconSet* iconSet, IconSet::ICON_NAME number,
                              RepaintableComponent* target = nullptr);
// The loaded picture of an icon link, or null for text links and icons
// still loading.
cairo_surface_t* linkIcon(GltIconManager* icons, const HyperLink* link,
                          RepaintableComponent* target = nullptr);
double iconWidth(cairo_surface_t* icon);
double iconHeight(cairo_surface_t* icon);

// A button drawn from its normal, hover and pressed icons; the pointer in
// page pixels.
struct IconButton {
    double x, y;
    cairo_surface_t* normal;
    bool under;    // the pointer is on it
    bool pressed;  // ... with the button down
};
IconButton iconButton(double x, double y, cairo_surface_t* normal, double px, double py,
                      unsigned char pressed);
void drawIconButton(GltPangoCairoRender& page, const IconButton& button, cairo_surface_t* hover,
                    cairo_surface_t* press);

// Rating stars from (x, y), each size square and step apart: empty stars
// covered by full ones, the last one in part. Stars stop at the page's edge.
void drawRating(GltPangoCairoRender& page, GltIconManager* icons, IconSet* iconSet,
                double rating, double x, double y, double size, double step);

}  // namespace page
}  // namespace gallery
}  // namespace orbilan
