/*
 * Turns a media item into a page picture and hands it over as an OpenGL texture. dispatchEvent
 * records the pointer and button and asks for a repaint; ugtDrawHyperTextPage draws the page with
 * cairo and leaves the surface in m_pendingSurface; gltGetTextureId uploads it and needs a current
 * GL context. The pointer and the pending surface are passed between these steps under m_lock. The
 * remaining methods tell where the item's picture sits on the page and when the page is shown.
 */
#include "pages/HyperTextRender.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "interfaces/CameraParameters.h"
#include "interfaces/PropertiesManipulator.h"
#include "model/GalleryException.h"
#include "model/GalleryUtils.h"
#include "model/HyperLink.h"
#include "model/MediaInformation.h"
#include "text/GltPangoCairoRender.h"
#include "texture/ILTexImageGenerator.h"

namespace orbilan {
namespace gallery {

using Vectormath::Aos::Point3;
using Vectormath::Aos::Vector3;

namespace {

const char* const FONT_SCALE = "PROPERTY_FONT_SCALE";
const char* const LAST_FONT_SCALE = "PROPERTY_LAST_FONT_SCALE";
// The step from 1.0f to the next float, so pointer positions count as equal only when they are
// practically identical.
const float EPSILON = 1.1920928955078125e-07f;
// Cairo makes no image surface wider or higher than this.
const double LARGEST_SIDE = 32767;

// A property read as a number; text that is not one counts as 1.0.
double scaleProperty(PropertiesManipulator* properties, const char* key) {
    if (!properties) return 1.0;
    const std::string text = properties->getProperty(std::string(key), std::string());
    const char* start = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    // The whole text has to be a finite number: "1.5" gives 1.5, while an empty text, "1.5x" and
    // "inf" give 1.0.
    if (end == start || *end != '\0' || !std::isfinite(value)) return 1.0;
    return value;
}

// Clamps before the cast and drops the fraction: -3 gives 0, 327.9 gives 327 and 40000 gives
// 32767.
int side(double pixels) { return (int)std::min(std::max(pixels, 0.0), LARGEST_SIDE); }

bool isShopping(const MediaInformation* item) {
    return item && item->getTemplateIndex() == MediaInformation::SHOPPING;
}

// Frees a surface taken for upload, also when the upload throws.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { GltPangoCairoRender::deleteSurface(surface); }
};

}  // namespace

HyperTextRender::HyperTextRender(ILTexImageGenerator* generator, PropertiesManipulator* properties,
                                 GltPangoCairoRender* fontRender)
    : m_generator(generator), m_fontRender(fontRender), m_pointer(-1, -1, -1),
      m_properties(properties) {
    reset();
}

HyperTextRender::~HyperTextRender() {
    // Needs the GL context that the texture was made in to be current.
    if (m_texture) glDeleteTextures(1, &m_texture);
    GltPangoCairoRender::deleteSurface(m_pendingSurface);
}

void HyperTextRender::reset() {
    m_scrollbar.setScrollbarRange(0.0);
    m_scrollbar.setScrollLocation(0.0, 0.0);
    // A negative x stands for no earlier press; the real positions on the page start at 0.
    m_lastPress.setX(-1.0f);
    repaint();
}

bool HyperTextRender::isNeedRepaint(GltIconManager*) const {
    // Until the first upload there is no texture, so a page counts as outdated even if it has been
    // drawn.
    return m_repaintPending || m_texture == 0;
}

// Negative coordinates mean that the pointer is off the page. Moves on the page ask for a repaint,
// and so does the move that leaves it, so that hover marks disappear. Further moves outside are
// stored but cause no drawing.
void HyperTextRender::dispatchEvent(const Point3& pointer, unsigned char button) {
    {
        // Position and button are compared and stored in one step, so a drawing does not combine
        // the x of one event with the y of another.
        std::lock_guard<std::mutex> guard(m_lock);
        if (button == m_button && std::fabs(m_pointer.getX() - pointer.getX()) <= EPSILON &&
            std::fabs(m_pointer.getY() - pointer.getY()) <= EPSILON)
            return;
        m_button = button;
        m_pointer = pointer;
    }
    const bool onPage = pointer.getX() >= 0 && pointer.getY() >= 0;
    if (m_pointerInside) {
        m_repaintPending = true;
        if (!onPage) m_pointerInside = false;
    } else if (onPage) {
        m_repaintPending = true;
        m_pointerInside = true;
    }
}

void HyperTextRender::ugtDrawHyperTextPage(const CameraParameters& camera, unsigned int id,
                                           const Vector3& mediaSize, MediaInformation* item,
                                           GltIconManager* icons, IconSet* iconSet,
                                           const Color& background, const Vector3& quadSize,
                                           unsigned char, unsigned char full,
                                           HyperLink** clicked) {
    // Cleared first, so that a return without a font renderer reports no click.
    if (clicked) *clicked = nullptr;
    if (!m_fontRender) return;
    double fontScale = scaleProperty(m_properties, FONT_SCALE);
    const double lastFontScale = scaleProperty(m_properties, LAST_FONT_SCALE);

    const Vector3 buffer = getBufferSize(camera, mediaSize, item, quadSize, full);
    m_fontRender->setBackgroundColor(background);
    {
        PangoCairoLockGuard lock;
        m_fontRender->ugtSwitchToOutputBufferMode(side(buffer.getX()), side(buffer.getY()));
    }
    m_scrollbar.setScrollbarSize(10.0);

    // Cleared before drawing: a repaint asked for from now on is not lost.
    m_repaintPending = false;
    Point3 pointer;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        pointer = m_pointer;
    }
    // Read once: the page and afterDrawing have to see the same button state even if an event
    // arrives during the drawing.
    const unsigned char button = m_button;
    GltPangoCairoRender& page = *m_fontRender;
    const HyperLink* reported;
    // A missing item takes the photo branch, whose pages are then called with a null item.
    switch (item ? item->getTemplateIndex() : MediaInformation::PHOTO) {
    case MediaInformation::SHOPPING:
        reported = full ? page.ugtDrawFullShopping(id, mediaSize, item, icons, iconSet, this,
                                                   m_scrollbar, pointer, m_lastPress, button,
                                                   fontScale)
                        : page.ugtDrawPreviewShopping(id, mediaSize, item, icons, iconSet,
                                                      m_scrollbar, pointer, m_lastPress, button);
        break;
    case MediaInformation::ANIMATION:
        reported = full ? page.ugtDrawFullAnimation(id, mediaSize, item, icons, iconSet, this,
                                                    m_scrollbar, pointer, button)
                        : page.ugtDrawPreviewAnimation(id, mediaSize, item, icons, this,
                                                       m_scrollbar, pointer, button);
        break;
    default:
        reported = full ? page.ugtDrawFullPhoto(id, mediaSize, item, icons, iconSet, this,
                                                m_scrollbar, pointer, button)
                        : page.ugtDrawPreviewPhoto(id, mediaSize, item, icons, m_scrollbar,
                                                   pointer, button);
        break;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A page drawn but never uploaded is dropped for the newer one.
        GltPangoCairoRender::deleteSurface(m_pendingSurface);
        // The slot holds one surface and owns it until the upload takes it or a newer page
        // replaces it.
        m_pendingSurface = page.getAndDetachSurface();
    }
    afterDrawing(reported, button, pointer, fontScale, lastFontScale, clicked);
}

// Follows a click over several drawings. A press over a link reports it, and it is kept in
// m_pressedLink; a drawing with the button up hands it to the caller and clears it, so one press
// gives one click. Another link reported in between takes its place.
void HyperTextRender::afterDrawing(const HyperLink* reported, unsigned char button,
                                   const Point3& pointer, double fontScale, double lastFontScale,
                                   HyperLink** clicked) {
    if (reported && reported != m_pressedLink) {
        // Compared by href, since the zoom links are created anew with fresh ids.
        if (reported->href == "ZOOM_IN" || reported->href == "ZOOM_OUT")
            m_fontRender->m_measuredId = -1;
        m_pressedLink = reported;
    }
    // A link counts as clicked on the first drawing after the release over it.
    if (!button && m_pressedLink) {
        if (clicked) *clicked = const_cast<HyperLink*>(m_pressedLink);
        m_pressedLink = nullptr;
    }
    // While a press over a link is reported the page is drawn again.
    if (reported) m_repaintPending = true;
    // While the button is down, the scale of this drawing is only noted in LAST_FONT_SCALE and the
    // position becomes the previous press for the next drawing. The return keeps the comparison
    // below for the release.
    if (button) {
        m_lastPress = pointer;
        if (m_properties) m_properties->putProperty(std::string(LAST_FONT_SCALE), fontScale);
        return;
    }
    m_lastPress.setX(-1.0f);
    m_lastPress.setY(-1.0f);
    // A scale changed while the button was down counts from the release on.
    if (fontScale != lastFontScale) {
        if (m_properties) m_properties->putProperty(std::string(FONT_SCALE), lastFontScale);
        repaint();
        m_fontRender->clearCache();
    }
}

// Passes ownership to the caller and empties the slot, so that no later drawing frees the same
// surface. The lock is held for the exchange alone, not for the upload.
cairo_surface_t* HyperTextRender::takePendingSurface() {
    std::lock_guard<std::mutex> guard(m_lock);
    cairo_surface_t* surface = m_pendingSurface;
    m_pendingSurface = nullptr;
    return surface;
}

unsigned int HyperTextRender::gltGetTextureId(unsigned char full) {
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(takePendingSurface());
    // Nothing new was drawn: the last texture is still valid, or 0 before the first upload.
    if (!surface) return m_texture;
    // Created at the first upload and reused from then on, so the id stays the same for the
    // caller.
    if (!m_texture) {
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        ILTexImageGenerator::gltSetUploadState(GL_TEXTURE_2D);
    }
    const int width = cairo_image_surface_get_width(surface.get());
    const int height = cairo_image_surface_get_height(surface.get());
    // An empty surface is not uploaded; the texture keeps its earlier content.
    if (width >= 1 && height >= 1) {
        // Cairo has to finish its pending drawing before the pixels are read directly.
        cairo_surface_flush(surface.get());
        const unsigned char* data = cairo_image_surface_get_data(surface.get());
        if (!data)
            throw GalleryException("copyToTexture() - No valid pointer to surface-data passed\n");
        glBindTexture(GL_TEXTURE_2D, m_texture);
        // GL_BGRA fits cairo's 32-bit pixels, which lie in memory as blue, green, red, alpha on
        // little-endian machines. Full pages are stored uncompressed, while previews leave the
        // driver to choose a compressed format.
        glTexImage2D(GL_TEXTURE_2D, 0, full ? GL_RGBA : GL_COMPRESSED_RGBA, width, height, 0,
                     GL_BGRA, GL_UNSIGNED_BYTE, data);
    }
    return m_texture;
}

// Shopping pages have fixed sizes; the others are strips that widen with the quad. A quad width of
// 1.5 gives 1536 by 128 for the full page and 480 by 40 for the preview.
Vector3 HyperTextRender::getBufferSize(const CameraParameters&, const Vector3&,
                                       MediaInformation* item, const Vector3& quadSize,
                                       unsigned char full) const {
    if (isShopping(item)) return full ? Vector3(1400, 800, 1) : Vector3(400, 300, 1);
    return full ? Vector3(1024 * quadSize.getX(), 128, 1) : Vector3(320 * quadSize.getX(), 40, 1);
}

// The size in page pixels with the proportions kept. On the full page a picture of 900 by 600
// becomes 450 by 300; one of 600 by 1200 first becomes 450 by 900 and then, being too high, 250 by
// 500.
Vector3 HyperTextRender::getImageSize(const CameraParameters&, const Vector3& pictureSize,
                                      const Vector3&, MediaInformation* item, const Vector3&,
                                      unsigned char full) const {
    if (!isShopping(item)) return pictureSize;
    // Fitted to the width of the page's picture area, then to its height.
    const float boxWidth = full ? 450 : 271, boxHeight = full ? 500 : 190;
    float width = pictureSize.getX(), height = pictureSize.getY();
    if (width != boxWidth) {
        height = height * boxWidth / width;
        width = boxWidth;
    }
    if (height > boxHeight) {
        width = width * boxHeight / height;
        height = boxHeight;
    }
    return Vector3(width, height, pictureSize.getZ());
}

// x is the picture's share of the page width; y is derived from it through the two aspect ratios.
// For a 900 by 600 picture on a full shopping page shaped 1.75 to 1, x is 450/1400, about 0.321,
// and y is 0.321 * 1.75 / 1.5 = 0.375, which is 300 of 800 pixels.
Vector3 HyperTextRender::getImageScale(const CameraParameters& camera, const Vector3& pictureSize,
                                       const Vector3& pageSize, MediaInformation* item,
                                       const Vector3& quadSize, unsigned char full) const {
    const Vector3 image = getImageSize(camera, pictureSize, pageSize, item, quadSize, full);
    const Vector3 buffer = getBufferSize(camera, pictureSize, item, quadSize, full);
    const float x = image.getX() / buffer.getX();
    const float y = x * (pageSize.getX() / pageSize.getY()) /
                    (pictureSize.getX() / pictureSize.getY());
    return Vector3(x, y, 0);
}

// The upper left corner as a fraction of the page. Full shopping pages keep a margin of 25 pixels;
// previews centre the picture on the point 200, 117. A 600 by 400 picture is fitted to 271 by
// about 181, so its offset is about 0.161 and 0.089.
Vector3 HyperTextRender::getImageOffset(const CameraParameters& camera,
                                        const Vector3& pictureSize, const Vector3& pageSize,
                                        MediaInformation* item, const Vector3& quadSize,
                                        unsigned char full) const {
    if (!isShopping(item)) return Vector3(0, 0, 0);
    const Vector3 buffer = getBufferSize(camera, pictureSize, item, quadSize, full);
    if (full) return Vector3(25 / buffer.getX(), 25 / buffer.getY(), 0);
    const Vector3 image = getImageSize(camera, pictureSize, pageSize, item, quadSize, full);
    return Vector3((200 - image.getX() / 2) / buffer.getX(),
                   (117 - image.getY() / 2) / buffer.getY(), 0);
}

// The template decides before the item's own setting, which counts only for templates not named
// here. Keep the cases in step with getDisplayTiming: a local file's preview lies over the picture
// and shows on hover, its full page stands below and shows always.
int HyperTextRender::getDisplayMode(MediaInformation* item, unsigned char full) const {
    if (!item) return MediaInformation::MODE_OVERLAY;
    switch (item->getTemplateIndex()) {
    case MediaInformation::SHOPPING: return MediaInformation::MODE_FULL_PAGE;
    case MediaInformation::ANIMATION: return MediaInformation::MODE_BELOW;
    case MediaInformation::LOCAL_FILE:
        return full ? MediaInformation::MODE_BELOW : MediaInformation::MODE_OVERLAY;
    default: return item->getDisplayMode();
    }
}

int HyperTextRender::getDisplayTiming(MediaInformation* item, unsigned char full) const {
    if (!item) return 3;
    switch (item->getTemplateIndex()) {
    case MediaInformation::SHOPPING:
    case MediaInformation::ANIMATION: return MediaInformation::TIMING_ALWAYS;
    case MediaInformation::LOCAL_FILE:
        return full ? MediaInformation::TIMING_ALWAYS : MediaInformation::TIMING_HOVERED;
    default: return item->getDisplayTiming();
    }
}

// The caller owns the new link. afterDrawing looks for this exact href, so the two have to change
// together.
HyperLink* HyperTextRender::createZoomInLink() const {
    return new HyperLink(std::string("Zoom in"), std::string("ZOOM_IN"),
                         GalleryUtils::generateUniqueId());
}

HyperLink* HyperTextRender::createZoomOutLink() const {
    return new HyperLink(std::string("Zoom out"), std::string("ZOOM_OUT"),
                         GalleryUtils::generateUniqueId());
}

}  // namespace gallery
}  // namespace orbilan
