// The gallery's text and icon drawing surface: a cairo image surface over a
// pixel buffer of its own, a context on it and a pango layout with the
// gallery's font. Painted on the text-rendering thread, uploaded on the
// render thread.
#pragma once

#include <pango/pango.h>
#include <pthread.h>

#include <sstream>
#include <string>

#include "interfaces/Vectormath.h"
#include "model/Color.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _FcPattern FcPattern;

namespace orbilan {
namespace gallery {

class ArrayObject;
class GltIconManager;
class HyperLink;
class ILTexImageGenerator;
class Icon;
class IconSet;
class MediaInformation;
class RepaintableComponent;
class ScrollbarFramework;

class GltPangoCairoRender {
public:
    // Serialises pango and cairo work of all surfaces.
    static pthread_mutex_t PANGO_CAIRO_LOCK;
    static bool GALLERY_PANGOCAIRO_LOCK_INITED;
    static std::ostringstream FONT_FAMILY;

    GltPangoCairoRender(ILTexImageGenerator* generator, int fontSize);
    ~GltPangoCairoRender();
    GltPangoCairoRender(const GltPangoCairoRender&) = delete;
    GltPangoCairoRender& operator=(const GltPangoCairoRender&) = delete;

    static void startDraw();
    static void endDraw();

    cairo_t* ugtCreateCairoContext(int width, int height, int bytesPerPixel);
    void ugtSwitchToOutputBufferMode(int width, int height);
    void gltSetMaxLineWidthInPixels(double pixels);
    void gltSetFontSize(double size);
    void clearPangoCairoContext();
    void gltClearSurface();
    // The caller owns the surface and frees it with deleteSurface.
    cairo_surface_t* getAndDetachSurface();
    static void deleteSurface(cairo_surface_t* surface);
    void clearCache() { m_measuredId = -1; }

    unsigned int getTextureId() const { return m_textureId; }
    cairo_surface_t* getCairoSurface() { return m_surface; }
    Color getBackgroundColor() const { return m_background; }
    void setBackgroundColor(const Color& color) { m_background = color; }
    void clearSurface(const Color& color);

    static void showLayout(cairo_t* cr, PangoLayout* layout);
    void drawIcon(cairo_surface_t* icon, double x, double y, double width, double height,
                  double alpha);
    void drawIcon(cairo_surface_t* icon, double x, double y, double alpha);
    void drawIcon(const Icon* icon, GltIconManager* icons, double x, double y, double width,
                  double height);
    void drawRoundedRectangle(double x, double y, double width, double height, double radius);
    // True when the link is hovered and pressed.
    unsigned char drawHyperLink(const HyperLink* link, GltIconManager* icons, double x, double y,
                                double width, double height, double unused, Color normal,
                                Color hover, double pointerX, double pointerY,
                                unsigned char pressed);
    void ugtDrawTooltip(double x, double y, const std::string& text, double bottom);

    double gltGetDescriptionHeight(unsigned int id, double fontSize, double gap, PangoWeight weight,
                                   ArrayObject* lines);
    double gltGetColumnBasedDescriptionsWidth(unsigned int id, double startY, double columnHeight,
                                              double fontSize, double lineGap, double columnGap,
                                              double columnWidth, PangoWeight weight,
                                              ArrayObject* lines);

    // Information pages, text-rendering thread (one source file per template
    // under pages/). Each paints the whole page at the requested size and
    // answers the link activated by this paint, or null. The pointer is a
    // fraction of the page's width and height.
    const HyperLink* ugtDrawPreviewPhoto(unsigned int id, const Vectormath::Aos::Vector3& pictureSize,
                                         MediaInformation* item, GltIconManager* icons,
                                         ScrollbarFramework& scrollbar,
                                         const Vectormath::Aos::Point3& pointer,
                                         unsigned char pressed);
    const HyperLink* ugtDrawFullPhoto(unsigned int id, const Vectormath::Aos::Vector3& pictureSize,
                                      MediaInformation* item, GltIconManager* icons,
                                      IconSet* iconSet, RepaintableComponent* target,
                                      ScrollbarFramework& scrollbar,
                                      const Vectormath::Aos::Point3& pointer,
                                      unsigned char pressed);
    const HyperLink* ugtDrawPreviewAnimation(unsigned int id,
                                             const Vectormath::Aos::Vector3& pictureSize,
                                             MediaInformation* item, GltIconManager* icons,
                                             RepaintableComponent* target,
                                             ScrollbarFramework& scrollbar,
                                             const Vectormath::Aos::Point3& pointer,
                                             unsigned char pressed);
    const HyperLink* ugtDrawFullAnimation(unsigned int id,
                                          const Vectormath::Aos::Vector3& pictureSize,
                                          MediaInformation* item, GltIconManager* icons,
                                          IconSet* iconSet, RepaintableComponent* target,
                                          ScrollbarFramework& scrollbar,
                                          const Vectormath::Aos::Point3& pointer,
                                          unsigned char pressed);
    const HyperLink* ugtDrawPreviewShopping(unsigned int id,
                                            const Vectormath::Aos::Vector3& pictureSize,
                                            MediaInformation* item, GltIconManager* icons,
                                            IconSet* iconSet, ScrollbarFramework& scrollbar,
                                            const Vectormath::Aos::Point3& pointer,
                                            const Vectormath::Aos::Point3& pressPoint,
                                            unsigned char pressed);
    // fontScale is the page's text scale, which the zoom buttons change.
    const HyperLink* ugtDrawFullShopping(unsigned int id,
                                         const Vectormath::Aos::Vector3& pictureSize,
                                         MediaInformation* item, GltIconManager* icons,
                                         IconSet* iconSet, RepaintableComponent* target,
                                         ScrollbarFramework& scrollbar,
                                         const Vectormath::Aos::Point3& pointer,
                                         const Vectormath::Aos::Point3& pressPoint,
                                         unsigned char pressed, double& fontScale);
    // The description flows into columns that scroll sideways.
    const HyperLink* ugtDrawFullArticle(unsigned int id, const Vectormath::Aos::Vector3& pictureSize,
                                        double columnWidth, double columnGap, double lineGap,
                                        MediaInformation* item, GltIconManager* icons,
                                        double titleSize, double textSize, double logoScale,
                                        ScrollbarFramework& scrollbar,
                                        const Vectormath::Aos::Point3& pointer,
                                        const Vectormath::Aos::Point3& pressPoint,
                                        unsigned char pressed, double& fontScale);

    static std::string pickFontFamily(double size);
    static void queryFontFamily(FcPattern* pattern, unsigned char* buffer);

    // Render thread.
    static void gltDrawTexture2D(unsigned int texture, double sourceX, double sourceY,
                                 double destinationX, double destinationY, double sourceWidth,
                                 double sourceHeight, double textureWidth, double textureHeight,
                                 unsigned char immediate, double destinationWidth,
                                 double destinationHeight);

    // The gallery's font and the layout on the current context, made at
    // their first use: the pango context starts fontconfig, which a start
    // that draws no text does without.
    PangoFontDescription* fontDescription();
    PangoLayout* layout();

    ILTexImageGenerator* m_generator;
    unsigned int m_textureId;
    unsigned char* m_buffer;
    cairo_surface_t* m_surface;
    cairo_t* m_cairo;
    int m_surfaceWidth;
    int m_surfaceHeight;
    int m_outputBufferMode;
    Color m_background;
    int m_measuredId;
    double m_measured;
    int m_requestedWidth;
    int m_requestedHeight;

    // Pixel width and height of the layout's logical extents.
    void layoutSize(double& width, double& height);

private:
    int m_fontSize;
    PangoFontDescription* m_fontDescription;
    PangoLayout* m_layout;
    PangoContext* m_pangoContext;
};

// Holds PANGO_CAIRO_LOCK for a scope: a throw never leaves it held.
class PangoCairoLockGuard {
public:
    PangoCairoLockGuard() { GltPangoCairoRender::startDraw(); }
    ~PangoCairoLockGuard() { GltPangoCairoRender::endDraw(); }
    PangoCairoLockGuard(const PangoCairoLockGuard&) = delete;
    PangoCairoLockGuard& operator=(const PangoCairoLockGuard&) = delete;
};

}  // namespace gallery
}  // namespace orbilan
