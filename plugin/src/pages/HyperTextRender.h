// The information page of one wall item: drawn by its template's drawer on
// the text-rendering thread into the wall's shared drawing surface, handed
// to the render thread as a finished surface and uploaded as the page's
// texture. It follows the pointer over the page, reports a link pressed and
// released over, and parks the page's font scale in the host's properties.
#pragma once

#include <atomic>
#include <mutex>

#include "interfaces/RepaintableComponent.h"
#include "interfaces/Vectormath.h"
#include "panels/ScrollbarFramework.h"

typedef struct _cairo_surface cairo_surface_t;

namespace orbilan {
namespace gallery {

struct CameraParameters;
class Color;
class GltIconManager;
class GltPangoCairoRender;
class HyperLink;
class ILTexImageGenerator;
class IconSet;
class MediaInformation;
class PropertiesManipulator;

class HyperTextRender : public RepaintableComponent {
public:
    // The font render may be null until the wall hands its surface over.
    HyperTextRender(ILTexImageGenerator* generator, PropertiesManipulator* properties,
                    GltPangoCairoRender* fontRender);
    // Render thread: deletes the texture.
    virtual ~HyperTextRender();
    HyperTextRender(const HyperTextRender&) = delete;
    HyperTextRender& operator=(const HyperTextRender&) = delete;

    // Scrolled back to the top, forgets the last press, repaints.
    void reset();
    // Any thread.
    void repaint() override { m_repaintPending = true; }
    // Render thread.
    bool isNeedRepaint(GltIconManager* icons) const;
    // Render thread: the pointer on the page (negative when off it) and the
    // button state.
    void dispatchEvent(const Vectormath::Aos::Point3& pointer, unsigned char button);

    // Text-rendering thread: draws the page (full 1) or its preview (0);
    // clicked receives the link released over, or null.
    void ugtDrawHyperTextPage(const CameraParameters& camera, unsigned int id,
                              const Vectormath::Aos::Vector3& mediaSize, MediaInformation* item,
                              GltIconManager* icons, IconSet* iconSet, const Color& background,
                              const Vectormath::Aos::Vector3& quadSize, unsigned char fullSize,
                              unsigned char full, HyperLink** clicked);
    // Render thread: uploads a newly drawn page, the full page uncompressed
    // and the preview compressed; answers the texture (0 before any page).
    unsigned int gltGetTextureId(unsigned char full);
    unsigned int getTextureId() const { return m_texture; }
    // The newest drawn page not yet uploaded, or null; the caller owns it
    // and frees it with GltPangoCairoRender::deleteSurface.
    cairo_surface_t* takePendingSurface();

    // Page geometry in pixels and fractions of the page.
    Vectormath::Aos::Vector3 getBufferSize(const CameraParameters& camera,
                                           const Vectormath::Aos::Vector3& size,
                                           MediaInformation* item,
                                           const Vectormath::Aos::Vector3& quadSize,
                                           unsigned char full) const;
    Vectormath::Aos::Vector3 getImageSize(const CameraParameters& camera,
                                          const Vectormath::Aos::Vector3& pictureSize,
                                          const Vectormath::Aos::Vector3& pageSize,
                                          MediaInformation* item,
                                          const Vectormath::Aos::Vector3& quadSize,
                                          unsigned char full) const;
    Vectormath::Aos::Vector3 getImageScale(const CameraParameters& camera,
                                           const Vectormath::Aos::Vector3& pictureSize,
                                           const Vectormath::Aos::Vector3& pageSize,
                                           MediaInformation* item,
                                           const Vectormath::Aos::Vector3& quadSize,
                                           unsigned char full) const;
    Vectormath::Aos::Vector3 getImageOffset(const CameraParameters& camera,
                                            const Vectormath::Aos::Vector3& pictureSize,
                                            const Vectormath::Aos::Vector3& pageSize,
                                            MediaInformation* item,
                                            const Vectormath::Aos::Vector3& quadSize,
                                            unsigned char full) const;
    // How the wall shows the item, as its template wants it.
    int getDisplayMode(MediaInformation* item, unsigned char full) const;
    int getDisplayTiming(MediaInformation* item, unsigned char full) const;

    void setFontRender(GltPangoCairoRender* fontRender) { m_fontRender = fontRender; }
    GltPangoCairoRender* getFontRender() const { return m_fontRender; }
    ILTexImageGenerator* getILTexImageGenerator() const { return m_generator; }
    // New text links, owned by the caller.
    HyperLink* createZoomInLink() const;
    HyperLink* createZoomOutLink() const;

private:
    // Clicked-link handling and font-scale parking after a drawing.
    void afterDrawing(const HyperLink* reported, unsigned char button,
                      const Vectormath::Aos::Point3& pointer, double fontScale,
                      double lastFontScale, HyperLink** clicked);

    ILTexImageGenerator* m_generator;
    GltPangoCairoRender* m_fontRender;
    // Written on the render thread, read on the text-rendering thread.
    std::atomic<unsigned char> m_button{0};
    Vectormath::Aos::Point3 m_pointer;  // under m_lock
    std::atomic<bool> m_repaintPending{true};
    std::atomic<bool> m_pointerInside{false};
    const HyperLink* m_pressedLink = nullptr;
    ScrollbarFramework m_scrollbar;
    Vectormath::Aos::Point3 m_lastPress;
    unsigned int m_texture = 0;
    cairo_surface_t* m_pendingSurface = nullptr;  // under m_lock
    mutable std::mutex m_lock;
    PropertiesManipulator* m_properties;
};

}  // namespace gallery
}  // namespace orbilan
