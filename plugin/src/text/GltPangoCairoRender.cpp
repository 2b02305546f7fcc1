/*
 * Paints text, icons and links with cairo and pango into a pixel buffer in memory and, apart from
 * that, draws a texture as a quad with OpenGL. Each change of size ends in ugtCreateCairoContext,
 * which drops surface, context and layout together; layout() and fontDescription() make their
 * objects when first asked. A line mode sizes the surface by line width and font size, an
 * output-buffer mode sizes it for a page. The drawing and measuring methods share one layout and
 * one font description, so what one sets stays for the next. They take no lock themselves:
 * startDraw and endDraw, or the guard class, belong around them.
 */
#include "text/GltPangoCairoRender.h"

#include <GL/gl.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>

#include "icons/GltIconManager.h"
#include "model/ArrayObject.h"
#include "model/GalleryException.h"
#include "model/HyperLink.h"
#include "model/Icon.h"
#include "text/PangoCalls.h"
#include "texture/ILTexImageGenerator.h"

namespace orbilan {
namespace gallery {

// Statically initialised, so no constructor races another for it.
pthread_mutex_t GltPangoCairoRender::PANGO_CAIRO_LOCK = PTHREAD_MUTEX_INITIALIZER;
bool GltPangoCairoRender::GALLERY_PANGOCAIRO_LOCK_INITED = false;
// Empty until pickFontFamily fills it; from then on the same list serves every surface.
std::ostringstream GltPangoCairoRender::FONT_FAMILY;

namespace {

const double LN2 = 0.6931471805599453;
const double PI = 3.141592653589793;

// Rounds up through the base-two logarithm: 300 gives about 8.23, raised to 9, so 512. Zero gives
// 1 and a negative value gives 0.
int ceilPowerOfTwo(int v) {
    if (v < 1) return v < 0 ? 0 : 1;
    return (int)std::pow(2.0, std::ceil(std::log((double)v) / LN2));
}

}  // namespace

// Starts with a one-pixel surface, so that a context exists before any size is known. The font and
// the layout wait for their first use.
GltPangoCairoRender::GltPangoCairoRender(ILTexImageGenerator* generator, int fontSize)
    : m_generator(generator), m_textureId(0), m_buffer(nullptr), m_surface(nullptr),
      m_cairo(nullptr), m_surfaceWidth(1), m_surfaceHeight(1), m_outputBufferMode(0),
      m_background(0, 0, 0, 0), m_measuredId(-1), m_measured(0.0), m_requestedWidth(0),
      m_requestedHeight(0), m_fontSize(fontSize), m_fontDescription(nullptr), m_layout(nullptr),
      m_pangoContext(nullptr) {
    GALLERY_PANGOCAIRO_LOCK_INITED = true;
    // The mutex is not recursive, so a caller must not hold PANGO_CAIRO_LOCK while it constructs a
    // surface.
    PangoCairoLockGuard lock;
    ugtCreateCairoContext(1, 1, 4);
}

// Takes no lock of its own. With a texture id set, it has to run where the GL context that owns
// the texture is current.
GltPangoCairoRender::~GltPangoCairoRender() {
    gltClearSurface();
    if (m_textureId) glDeleteTextures(1, &m_textureId);
    if (m_fontDescription) pangoCalls().font_description_free(m_fontDescription);
}

// Made once and kept when the surface is remade, so a size or weight set on it later carries over
// to the next layout.
PangoFontDescription* GltPangoCairoRender::fontDescription() {
    if (m_fontDescription) return m_fontDescription;
    m_fontDescription = pangoCalls().font_description_new();
    pangoCalls().font_description_set_family(m_fontDescription, pickFontFamily(m_fontSize).c_str());
    pangoCalls().font_description_set_weight(m_fontDescription, (PangoWeight)500);
    // Pango counts 1024 units to a pixel: a font size of 14 is passed as 14336.
    pangoCalls().font_description_set_absolute_size(m_fontDescription, m_fontSize * 1024.0);
    return m_fontDescription;
}

// Null while there is no cairo context. The pointer is good only until the surface is remade or
// cleared, so fetch it again after any call that may resize.
PangoLayout* GltPangoCairoRender::layout() {
    if (m_layout || !m_cairo) return m_layout;
    // Made as on the context just created: with no transformation, whatever
    // has been drawn since.
    cairo_save(m_cairo);
    cairo_identity_matrix(m_cairo);
    m_pangoContext = pangoCalls().cairo_create_context(m_cairo);
    // Zero leaves the resolution to the font map; the font's size is absolute and doesn't depend
    // on it.
    pangoCalls().cairo_context_set_resolution(m_pangoContext, 0);
    // Copies the context's transformation into the pango context, so it has to come before the
    // restore brings the caller's transformation back.
    pangoCalls().cairo_update_context(m_cairo, m_pangoContext);
    cairo_restore(m_cairo);
    m_layout = pangoCalls().layout_new(m_pangoContext);
    // The layout keeps a copy of the description. That is why methods that change the size or
    // weight hand it over again.
    pangoCalls().layout_set_font_description(m_layout, fontDescription());
    pangoCalls().layout_set_ellipsize(m_layout, PANGO_ELLIPSIZE_END);
    pangoCalls().layout_set_justify(m_layout, TRUE);
    return m_layout;
}

// Blocks until the lock is free. The same thread must call endDraw, and must not call this again
// before it does.
void GltPangoCairoRender::startDraw() { pthread_mutex_lock(&PANGO_CAIRO_LOCK); }

void GltPangoCairoRender::endDraw() { pthread_mutex_unlock(&PANGO_CAIRO_LOCK); }

// Builds a comma-separated list that pango tries in order: fixed names first, then the family
// fontconfig finds for Chinese text. The size of the first call decides the match; later sizes get
// the same list.
std::string GltPangoCairoRender::pickFontFamily(double size) {
    // Picked at the first font any surface makes, on whichever thread.
    static std::mutex picking;
    // Covers the test as well as the filling: the list grows in two steps, and another thread
    // could otherwise read it without the matched family.
    std::lock_guard<std::mutex> lock(picking);
    if (!FONT_FAMILY.str().empty()) return FONT_FAMILY.str();
    FONT_FAMILY << "Nimbus Sans L, Arial, Droid Sans Fallback, Droidsans, Sans";
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-tw"));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcPatternAddDouble(pattern, FC_SIZE, size);
    FcPatternAddBool(pattern, FC_ANTIALIAS, FcTrue);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Zeroed so that a failed match shows as an empty name and nothing is appended.
    unsigned char family[256] = {0};
    queryFontFamily(pattern, family);
    if (family[0]) FONT_FAMILY << ", " << reinterpret_cast<const char*>(family);
    return FONT_FAMILY.str();
}

// Takes over the pattern and destroys it on every path. The buffer must hold 256 bytes and is left
// as it was when no family is found.
void GltPangoCairoRender::queryFontFamily(FcPattern* pattern, unsigned char* buffer) {
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        FcChar8* family = nullptr;
        // The name belongs to the match, so it is copied out before the match is destroyed.
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family) {
            // Longer names are cut to the buffer.
            std::strncpy(reinterpret_cast<char*>(buffer), reinterpret_cast<const char*>(family),
                         255);
            // strncpy writes no terminator when the name fills all 255 bytes.
            buffer[255] = 0;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
}

// Frees the previous surface first, so any cairo_t, layout or surface pointer taken earlier is
// dead, and settings made on the old layout, such as its width, are gone. Sizes below 1 become 1.
// When it throws, surface, context and buffer are all null, and the drawing methods then do
// nothing.
cairo_t* GltPangoCairoRender::ugtCreateCairoContext(int width, int height, int bytesPerPixel) {
    gltClearSurface();
    width = std::max(width, 1);
    height = std::max(height, 1);
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    // Takes the larger of the requested row size and cairo's stride; 100 by 30 at 4 bytes gives
    // 400 * 30 = 12000. The stride is -1 for a width cairo can't handle, which the max turns into
    // 0. Counting in size_t keeps large sizes from overflowing an int.
    const size_t bytes = std::max((size_t)bytesPerPixel * width, (size_t)std::max(stride, 0)) *
                         (size_t)height;
    // The bytes are not initialised and cairo doesn't clear them, so a painter has to clear or
    // cover the surface before its pixels are used.
    m_buffer = new (std::nothrow) unsigned char[bytes];
    if (!m_buffer) throw GalleryException("create_cairo_context() - Couldn't allocate buffer\n");
    m_surface =
        cairo_image_surface_create_for_data(m_buffer, CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
        // Cairo answers a failure with an error surface rather than null. That surface has no
        // pixel pointer to give back, so the buffer is freed here directly and not through
        // deleteSurface.
        cairo_surface_destroy(m_surface);
        delete[] m_buffer;
        m_surface = nullptr;
        m_buffer = nullptr;
        throw GalleryException("create_cairo_context() - Couldn't create surface\n");
    }
    m_cairo = cairo_create(m_surface);
    if (cairo_status(m_cairo) != CAIRO_STATUS_SUCCESS) {
        gltClearSurface();
        throw GalleryException("create_cairo_context() - Couldn't create context\n");
    }
    cairo_set_antialias(m_cairo, CAIRO_ANTIALIAS_SUBPIXEL);
    // Drawing replaces pixels, alpha included, instead of blending with them. Code that needs
    // blending switches to OVER, as drawIcon does.
    cairo_set_operator(m_cairo, CAIRO_OPERATOR_SOURCE);
    return m_cairo;
}

// Prepares the surface for a whole page. A surface that was detached or cleared counts as unusable
// and is made again even at an unchanged size.
void GltPangoCairoRender::ugtSwitchToOutputBufferMode(int width, int height) {
    m_outputBufferMode = 1;
    // A context that ended a paint in an error state draws nothing more: it
    // is made afresh with its surface.
    const bool usable = m_surface && m_cairo && cairo_status(m_cairo) == CAIRO_STATUS_SUCCESS;
    if (width == m_surfaceWidth && height == m_surfaceHeight && usable) return;
    // The cached measurement belongs to the old page size and is dropped with it.
    if (width != m_surfaceWidth || height != m_surfaceHeight) m_measuredId = -1;
    m_surfaceWidth = width;
    m_surfaceHeight = height;
    // Without support for other sizes the surface grows to powers of two: a 300 by 200 page gets
    // 512 by 256.
    if (m_generator && !m_generator->m_nonPowerOfTwo) {
        m_surfaceWidth = ceilPowerOfTwo(width);
        m_surfaceHeight = ceilPowerOfTwo(height);
    }
    m_surfaceWidth = std::max(m_surfaceWidth, 0);
    m_surfaceHeight = std::max(m_surfaceHeight, 0);
    ugtCreateCairoContext(m_surfaceWidth, m_surfaceHeight, 4);
    // The size of the page itself, which can be smaller than the surface; the tooltip keeps to
    // this width.
    m_requestedWidth = width;
    m_requestedHeight = height;
}

// Switches to line mode and sets where text wraps. A negative width means no wrapping, on a
// surface 512 pixels wide before rounding. Otherwise 300.5 pixels give a layout width of 307712
// units and a surface target of 300.
void GltPangoCairoRender::gltSetMaxLineWidthInPixels(double pixels) {
    m_outputBufferMode = 0;
    int layoutWidth, target;
    if (pixels < 0) {
        layoutWidth = -1;
        target = 512;
    } else {
        layoutWidth = (int)(pixels * 1024);
        target = (int)pixels;
    }
    if (target != m_surfaceWidth) {
        m_surfaceWidth = target;
        if (m_generator && !m_generator->m_nonPowerOfTwo) m_surfaceWidth = ceilPowerOfTwo(target);
        const int max = m_generator ? m_generator->getMaxTextureSize() : 0;
        // A limit of 0, as without a generator, means no limit is applied.
        if (max > 0 && m_surfaceWidth > max) m_surfaceWidth = max;
        ugtCreateCairoContext(m_surfaceWidth, m_surfaceHeight, 4);
    }
    // Has to follow the resize: remaking the surface discards the layout, and a width set earlier
    // would be lost with it.
    if (layout()) pangoCalls().layout_set_width(layout(), layoutWidth);
}

// In output-buffer mode only the font changes. In line mode the surface is also kept two font
// sizes high, so a size of 14.5 gives 29 pixels.
void GltPangoCairoRender::gltSetFontSize(double size) {
    pangoCalls().font_description_set_absolute_size(fontDescription(), size * 1024);
    if (m_layout) pangoCalls().layout_set_font_description(m_layout, fontDescription());
    if (m_outputBufferMode == 0) {
        const int height = (int)(2 * size);
        // The line buffer is made again at its new height: drawing and
        // uploads take the height from here.
        if (height != m_surfaceHeight) {
            m_surfaceHeight = height;
            ugtCreateCairoContext(m_surfaceWidth, m_surfaceHeight, 4);
        }
        // A remade surface starts with a new layout that has no width, so the width is set again
        // from the surface.
        gltSetMaxLineWidthInPixels(m_surfaceWidth);
    }
}

// Leaves the surface, its pixels and the font description in place. Without m_cairo, layout()
// returns null until a new context is created.
void GltPangoCairoRender::clearPangoCairoContext() {
    if (m_layout) g_object_unref(m_layout);
    if (m_pangoContext) g_object_unref(m_pangoContext);
    if (m_cairo) cairo_destroy(m_cairo);
    m_layout = nullptr;
    m_pangoContext = nullptr;
    m_cairo = nullptr;
}

// The context holds a reference to the surface and must go first, so that nothing still refers to
// the pixels when they are freed.
void GltPangoCairoRender::gltClearSurface() {
    clearPangoCairoContext();
    deleteSurface(m_surface);
    m_surface = nullptr;
    m_buffer = nullptr;
}

// Hands over the surface without copying; its pixel buffer travels with it. This object then has
// nothing to draw on until a surface is created again.
cairo_surface_t* GltPangoCairoRender::getAndDetachSurface() {
    clearPangoCairoContext();
    cairo_surface_t* surface = m_surface;
    m_surface = nullptr;
    m_buffer = nullptr;
    return surface;
}

// The surface doesn't own its pixels, so they are freed separately, and their address must be read
// before the surface goes. Pass only surfaces whose pixels came from new[] and to which nobody
// else holds a reference. Null is accepted.
void GltPangoCairoRender::deleteSurface(cairo_surface_t* surface) {
    if (!surface) return;
    unsigned char* data = cairo_image_surface_get_data(surface);
    cairo_surface_destroy(surface);
    delete[] data;
}

// With the SOURCE operator this overwrites what was there, so a colour with alpha 0 wipes to
// transparent. A clip that is set limits it.
void GltPangoCairoRender::clearSurface(const Color& color) {
    if (!m_cairo) return;
    cairo_save(m_cairo);
    cairo_set_source_rgba(m_cairo, color.red / 255.0, color.green / 255.0, color.blue / 255.0,
                          color.alpha / 255.0);
    cairo_paint(m_cairo);
    cairo_restore(m_cairo);
}

void GltPangoCairoRender::showLayout(cairo_t* cr, PangoLayout* layout) {
    pangoCalls().cairo_show_layout(cr, layout);
}

void GltPangoCairoRender::drawIcon(cairo_surface_t* icon, double x, double y, double width,
                                   double height, double alpha) {
    if (!icon || !m_cairo || cairo_surface_status(icon) != CAIRO_STATUS_SUCCESS) return;
    const int iconWidth = cairo_image_surface_get_width(icon);
    const int iconHeight = cairo_image_surface_get_height(icon);
    // A failed icon (no size) or an empty rectangle draws nothing.
    if (iconWidth <= 0 || iconHeight <= 0 || width == 0 || height == 0) return;
    const double sx = width / iconWidth, sy = height / iconHeight;
    cairo_save(m_cairo);
    // Lets the background show through transparent parts. Under SOURCE, the paint would also clear
    // everything outside the icon, up to the clip.
    cairo_set_operator(m_cairo, CAIRO_OPERATOR_OVER);
    cairo_scale(m_cairo, sx, sy);
    // The offset is scaled as well, so it is divided first: a 32-pixel icon drawn 64 wide at x =
    // 100 has sx = 2 and offset 50, which lands at 100.
    cairo_set_source_surface(m_cairo, icon, x / sx, y / sy);
    if (alpha < 1.0)
        cairo_paint_with_alpha(m_cairo, alpha);
    else
        cairo_paint(m_cairo);
    cairo_restore(m_cairo);
}

void GltPangoCairoRender::drawIcon(cairo_surface_t* icon, double x, double y, double alpha) {
    if (!icon) return;
    drawIcon(icon, x, y, cairo_image_surface_get_width(icon), cairo_image_surface_get_height(icon),
             alpha);
}

void GltPangoCairoRender::drawIcon(const Icon* icon, GltIconManager* icons, double x, double y,
                                   double width, double height) {
    if (!icons) return;
    drawIcon(icons->getCairoSurface(icon, nullptr, -1.0), x, y, width, height, 1.0);
}

// Only adds the outline to the path; the caller fills or strokes it. It runs clockwise from the
// top right corner, and cairo_arc joins the corners with straight edges. The radius should not
// exceed half the shorter side, or the corners overlap.
void GltPangoCairoRender::drawRoundedRectangle(double x, double y, double width, double height,
                                               double radius) {
    if (!m_cairo) return;
    // Keeps a current point left by earlier drawing from being joined to the first corner.
    cairo_new_sub_path(m_cairo);
    cairo_arc(m_cairo, x + width - radius, y + radius, radius, -PI / 2, 0);
    cairo_arc(m_cairo, x + width - radius, y + height - radius, radius, 0, PI / 2);
    cairo_arc(m_cairo, x + radius, y + height - radius, radius, PI / 2, PI);
    cairo_arc(m_cairo, x + radius, y + radius, radius, PI, 3 * PI / 2);
    cairo_close_path(m_cairo);
}

// The layout must exist; callers test layout() beforehand.
void GltPangoCairoRender::layoutSize(double& width, double& height) {
    int w = 0, h = 0;
    pangoCalls().layout_get_pixel_size(layout(), &w, &h);
    width = w;
    height = h;
}

// Draws an icon link or a text link and returns pressed when the pointer is over it, else 0. The
// pointer must be in the same coordinates as x and y. A link with an empty href is drawn but never
// hovered. A text link leaves its text and weight on the shared layout.
unsigned char GltPangoCairoRender::drawHyperLink(const HyperLink* link, GltIconManager* icons,
                                                 double x, double y, double width, double height,
                                                 double, Color normal, Color hover,
                                                 double pointerX, double pointerY,
                                                 unsigned char pressed) {
    if (!link || !m_cairo || !layout()) return 0;
    const PangoCalls& pango = pangoCalls();
    PangoFontDescription* font = fontDescription();
    PangoLayout* textLayout = layout();
    cairo_surface_t* icon =
        icons && link->icon ? icons->getCairoSurface(link->icon, nullptr, -1.0) : nullptr;
    bool hovered;
    if (!link->textLink) {
        // A negative size asks for the icon's own. Without an icon it stays negative, and the
        // hover test below can't succeed.
        if (width < 0 && icon) width = cairo_image_surface_get_width(icon);
        if (height < 0 && icon) height = cairo_image_surface_get_height(icon);
        // The right and bottom edges are excluded: at x = 10 and width 20, 10 is inside and 30 is
        // not, so links side by side never both react.
        hovered = pointerX >= x && pointerY >= y && pointerX < x + width &&
                  pointerY < y + height && !link->href.empty();
        if (hovered) {
            cairo_set_source_rgba(m_cairo, 0.5, 0.5, 0.5, 0.75);
            cairo_rectangle(m_cairo, x, y, width, height);
            cairo_fill(m_cairo);
        }
        drawIcon(icon, x, y, width, height, 1.0);
    } else {
        // Measuring may have left another weight on the font. The size is not touched, so the text
        // takes the one set last.
        pango.font_description_set_weight(font, (PangoWeight)500);
        pango.layout_set_font_description(textLayout, font);
        pango.layout_set_text(textLayout, link->text.c_str(), -1);
        double tw, th;
        layoutSize(tw, th);
        // The text's measured size is the target here; the width and height passed in play no
        // part.
        hovered = pointerX >= x && pointerY >= y && pointerX < x + tw && pointerY < y + th &&
                  !link->href.empty();
        const Color& colour = hovered ? hover : normal;
        cairo_set_source_rgba(m_cairo, colour.red / 255.0, colour.green / 255.0,
                              colour.blue / 255.0, colour.alpha / 255.0);
        if (hovered) {
            double ux = 1, uy = 1;
            // Finds how long one device pixel is in user units, so the underline stays one pixel
            // thick: at a scale of 2 the width becomes 0.5.
            cairo_device_to_user_distance(m_cairo, &ux, &uy);
            cairo_set_line_width(m_cairo, std::max(std::fabs(ux), std::fabs(uy)));
            cairo_move_to(m_cairo, x, y + th);
            cairo_line_to(m_cairo, x + tw, y + th);
            cairo_stroke(m_cairo);
        }
        cairo_move_to(m_cairo, x, y);
        pango.cairo_show_layout(m_cairo, textLayout);
    }
    return hovered ? pressed : 0;
}

// Meant for the end of a paint: it removes the clip and leaves its font, alignment, width and
// height on the shared layout, so text drawn later must set its own.
void GltPangoCairoRender::ugtDrawTooltip(double x, double y, const std::string& text,
                                         double bottom) {
    if (text.empty() || !m_cairo || !layout()) return;
    const PangoCalls& pango = pangoCalls();
    PangoFontDescription* font = fontDescription();
    PangoLayout* textLayout = layout();
    cairo_reset_clip(m_cairo);
    pango.font_description_set_weight(font, (PangoWeight)500);
    // 12 pixels in pango units.
    pango.font_description_set_absolute_size(font, 12288);
    pango.layout_set_font_description(textLayout, font);
    pango.layout_set_text(textLayout, text.c_str(), -1);
    pango.layout_set_alignment(textLayout, PANGO_ALIGN_LEFT);
    pango.layout_set_ellipsize(textLayout, PANGO_ELLIPSIZE_END);
    pango.layout_set_width(textLayout, m_requestedWidth * 1024);
    // With ellipsizing on, -1 allows one line per paragraph, so a long paragraph is cut with an
    // ellipsis at the page width and does not wrap.
    pango.layout_set_height(textLayout, -1);
    double tw, th;
    layoutSize(tw, th);
    // A positive bottom fixes the lower edge and overrides y: 200 with a text 15 high puts the top
    // at 185.
    if (bottom > 0) y = bottom - th;
    // Slides the box left to end at the page edge: on a page 300 wide, a box 60 wide at 280 moves
    // to 240.
    if (x + tw > m_requestedWidth) x = m_requestedWidth - tw;
    cairo_set_source_rgba(m_cairo, 0, 0, 0, 0.5);
    cairo_rectangle(m_cairo, x, y, tw, th);
    cairo_fill(m_cairo);
    cairo_set_source_rgb(m_cairo, 1, 1, 1);
    cairo_move_to(m_cairo, x, y);
    pango.cairo_show_layout(m_cairo, textLayout);
}

// Adds up the heights of the lines as they wrap at the layout's current width, so set that width
// first. The result is cached by id alone: after changing text, font or width under the same id,
// call clearCache. The cache is shared with the column measurement, so one id must not serve both
// without clearing between.
double GltPangoCairoRender::gltGetDescriptionHeight(unsigned int id, double fontSize, double gap,
                                                    PangoWeight weight, ArrayObject* lines) {
    // A cached answer returns before the font is set, so callers can't count on this call to leave
    // fontSize or weight on the layout.
    if ((int)id == m_measuredId) return m_measured;
    m_measuredId = (int)id;
    const PangoCalls& pango = pangoCalls();
    PangoFontDescription* font = fontDescription();
    PangoLayout* textLayout = layout();
    pango.font_description_set_weight(font, weight);
    pango.font_description_set_absolute_size(font, fontSize * 1024);
    if (textLayout) pango.layout_set_font_description(textLayout, font);
    m_measured = 0.0;
    if (!lines || !textLayout) return 0.0;
    for (unsigned int i = 0; i < lines->getSize(); ++i) {
        pango.layout_set_text(textLayout, lines->getString(i).c_str(), -1);
        double w, h;
        layoutSize(w, h);
        m_measured += h + gap;
    }
    return m_measured;
}

// Plays through the flow of text into columns without drawing. The first column starts at startY,
// the later ones at 0. The layout's width must already match the column, since wrapping decides
// the heights. It uses the same one-entry cache by id.
double GltPangoCairoRender::gltGetColumnBasedDescriptionsWidth(
    unsigned int id, double startY, double columnHeight, double fontSize, double lineGap,
    double columnGap, double columnWidth, PangoWeight weight, ArrayObject* lines) {
    if ((int)id == m_measuredId) return m_measured;
    m_measuredId = (int)id;
    const PangoCalls& pango = pangoCalls();
    PangoFontDescription* font = fontDescription();
    PangoLayout* textLayout = layout();
    pango.font_description_set_weight(font, weight);
    pango.font_description_set_absolute_size(font, fontSize * 1024);
    if (!textLayout) return m_measured = 0.0;
    pango.layout_set_font_description(textLayout, font);
    // A sample text gives the height of one line, the unit in which long texts are split.
    pango.layout_set_text(textLayout, "TEST", -1);
    double w, lineHeight;
    layoutSize(w, lineHeight);

    std::deque<std::string> work;
    for (unsigned int i = 0; lines && i < lines->getSize(); ++i) work.push_back(lines->getString(i));
    double width = 0.0, position = startY;
    // A column shorter than one line holds nothing: measuring would never end.
    const bool columnsHoldText = lineHeight > 0 && columnHeight >= lineHeight;
    while (!work.empty()) {
        std::string text = work.front();
        work.pop_front();
        if (position >= columnHeight) {
            if (!columnsHoldText) break;
            // Goes back to the front to be measured again against a fresh column, which keeps the
            // order of the texts.
            work.push_front(text);
            width += columnGap + columnWidth;
            position = 0.0;
            continue;
        }
        pango.layout_set_text(textLayout, text.c_str(), -1);
        double tw, th;
        layoutSize(tw, th);
        // A text that ends exactly at the bottom fails this test: at position 40 with height 60 in
        // a column of 100, it goes on to the split, finds no line left over and closes the column.
        if (position + th < columnHeight) {
            position += th + lineGap;
            continue;
        }
        // Counts the whole lines that still fit: 50 pixels left with lines of 20 give 2.
        const int n = (int)std::floor((columnHeight - position) / lineHeight);
        // Counting from 0, line n is the first that doesn't fit. Its start_index is a byte offset
        // into the text, which is what substr needs.
        PangoLayoutLine* line =
            n >= 0 && n < pango.layout_get_line_count(textLayout) ? pango.layout_get_line_readonly(textLayout, n) : nullptr;
        // The rest goes on in the next column, unless no line of it fits one.
        if (line && (n > 0 || columnsHoldText)) work.push_front(text.substr(line->start_index));
        width += columnGap + columnWidth;
        position = 0.0;
    }
    // Adds the column still open, and each column counts its gap: two breaks with columns of 300
    // and gaps of 20 give 3 * 320 = 960. No text at all gives one column.
    m_measured = width + columnWidth + columnGap;
    return m_measured;
}

// Draws a part of a texture, given in pixels, as a rectangle in the current GL coordinates. The
// texture sizes must not be 0, and the blend function is the caller's.
void GltPangoCairoRender::gltDrawTexture2D(unsigned int texture, double sourceX, double sourceY,
                                           double destinationX, double destinationY,
                                           double sourceWidth, double sourceHeight,
                                           double textureWidth, double textureHeight,
                                           unsigned char immediate, double destinationWidth,
                                           double destinationHeight) {
    // Turns pixels into texture coordinates: from 64, 128 wide, in a texture of 256 runs from 0.25
    // to 0.75.
    const float s0 = (float)(sourceX / textureWidth), t0 = (float)(sourceY / textureHeight);
    const float s1 = (float)((sourceX + sourceWidth) / textureWidth);
    const float t1 = (float)((sourceY + sourceHeight) / textureHeight);
    // A negative size means the source's own, so the picture isn't scaled.
    if (destinationWidth < 0) destinationWidth = sourceWidth;
    if (destinationHeight < 0) destinationHeight = sourceHeight;
    const float x0 = (float)destinationX, y0 = (float)destinationY;
    const float x1 = (float)(destinationX + destinationWidth);
    const float y1 = (float)(destinationY + destinationHeight);

    // Saves the enable switches only; the texture bound below stays bound afterwards.
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_TEXTURE_2D);
    // Texture 0 draws with whatever is bound already.
    if (texture) glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_BLEND);
    // Each row holds s, t, then x, y, z, then a white colour that leaves the texture's own
    // unchanged under GL_MODULATE. The lower y gets the larger t, so the first image row ends up
    // at the top where y points up.
    const GLfloat vertices[4][9] = {
        {s0, t1, x0, y0, 0, 1, 1, 1, 1},
        {s1, t1, x1, y0, 0, 1, 1, 1, 1},
        {s1, t0, x1, y1, 0, 1, 1, 1, 1},
        {s0, t0, x0, y1, 0, 1, 1, 1, 1},
    };
    if (immediate) {
        glBegin(GL_QUADS);
        for (const auto& v : vertices) {
            // The colour goes first so that it belongs to this vertex.
            glColor4f(v[5], v[6], v[7], v[8]);
            glTexCoord2f(v[0], v[1]);
            glVertex3f(v[2], v[3], v[4]);
        }
        glEnd();
    } else {
        // The array pointers refer to a local array, so the caller's are put back before it goes
        // out of scope. No buffer may be bound to GL_ARRAY_BUFFER, or the addresses would be taken
        // as offsets.
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        // 36 bytes is one row of nine floats.
        glTexCoordPointer(2, GL_FLOAT, 36, &vertices[0][0]);
        glVertexPointer(3, GL_FLOAT, 36, &vertices[0][2]);
        glColorPointer(4, GL_FLOAT, 36, &vertices[0][5]);
        glDrawArrays(GL_QUADS, 0, 4);
        glPopClientAttrib();
    }
    glPopAttrib();
}

}  // namespace gallery
}  // namespace orbilan
