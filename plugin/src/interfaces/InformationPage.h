// The information page of a wall tile: its layout measures, its texture and
// the pointer on it. The page renderer of the pages component implements it;
// the wall makes one per tile through an InformationPageFactory.
#pragma once

#include "interfaces/CameraParameters.h"
#include "interfaces/RepaintableComponent.h"
#include "interfaces/Vectormath.h"

namespace orbilan {
namespace gallery {

class Color;
class GltIconManager;
class GltPangoCairoRender;
class HyperLink;
class ILTexImageGenerator;
class IconSet;
class MediaInformation;
class PropertiesManipulator;

class InformationPage : public RepaintableComponent {
public:
    virtual ~InformationPage() = default;

    // Pointer in normalised page coordinates and the button state.
    virtual void dispatchEvent(const Vectormath::Aos::Point3& pointer, unsigned char pressed) = 0;
    // Surface size in pixels.
    virtual Vectormath::Aos::Vector3 getBufferSize(const CameraParameters& camera,
                                                   const Vectormath::Aos::Vector3& mediaSize,
                                                   MediaInformation* information,
                                                   const Vectormath::Aos::Vector3& quadSize,
                                                   unsigned char full) = 0;
    virtual int getDisplayMode(MediaInformation* information, unsigned char full) = 0;
    virtual int getDisplayTiming(MediaInformation* information, unsigned char full) = 0;
    // The picture's place inside a page that fills the tile, as fractions.
    virtual Vectormath::Aos::Vector3 getImageOffset(const CameraParameters& camera,
                                                    const Vectormath::Aos::Vector3& mediaSize,
                                                    const Vectormath::Aos::Vector3& fullSize,
                                                    MediaInformation* information,
                                                    const Vectormath::Aos::Vector3& quadSize,
                                                    unsigned char full) = 0;
    virtual Vectormath::Aos::Vector3 getImageScale(const CameraParameters& camera,
                                                   const Vectormath::Aos::Vector3& mediaSize,
                                                   const Vectormath::Aos::Vector3& fullSize,
                                                   MediaInformation* information,
                                                   const Vectormath::Aos::Vector3& quadSize,
                                                   unsigned char full) = 0;
    // Render thread: uploads a newly drawn page; 0 until one was drawn.
    virtual unsigned int gltGetTextureId(unsigned char full) = 0;
    virtual bool isNeedRepaint(GltIconManager* icons) = 0;
    // A new media type: scrolling and pointer start again.
    virtual void reset() = 0;
    virtual void setFontRender(GltPangoCairoRender* fontRender) = 0;
    // Text-rendering thread. `chosen` gets the link the user chose, if any.
    virtual void ugtDrawHyperTextPage(const CameraParameters& camera, unsigned int id,
                                      const Vectormath::Aos::Vector3& mediaSize,
                                      MediaInformation* information, GltIconManager* icons,
                                      IconSet* iconSet, const Color& background,
                                      const Vectormath::Aos::Vector3& quadSize,
                                      unsigned char fullSizePage, unsigned char full,
                                      HyperLink** chosen) = 0;
};

// Makes the page of a new tile; the tile owns it.
typedef InformationPage* (*InformationPageFactory)(ILTexImageGenerator* generator,
                                                   PropertiesManipulator* properties);

}  // namespace gallery
}  // namespace orbilan
