// What the gallery tells its host. Calls come on the render thread (X
// events) and the wall's threads; an implementation must not block them.
#pragma once

#include <string>

#include "interfaces/XTypes.h"

namespace orbilan {
namespace gallery {

class MediaInformation;
class MediaSource;

class GalleryEventListener {
public:
    // An X event of the gallery window that the gallery did not consume.
    virtual void windowXEventDispatched(const _XEvent& event) = 0;
    virtual void mediaSourceActivated(const MediaSource* previous, const MediaSource* current) = 0;
    virtual void backgroundImageLoadFailed(MediaInformation* information) = 0;
    virtual void propertyChanged(const std::string& key, const std::string& value) = 0;
    // The wall's new display mode.
    virtual void slideShowModeChanged(unsigned char mode) = 0;

protected:
    ~GalleryEventListener() = default;
};

}  // namespace gallery
}  // namespace orbilan
