// What the wall and the GLX context report to (the console): resources and
// the events of GalleryEventListener, in the same order.
#pragma once

#include <string>

#include "interfaces/GlobalResourceSource.h"
#include "interfaces/XTypes.h"

namespace orbilan {
namespace gallery {

class MediaInformation;
class MediaSource;

class RendererEventListener : public GlobalResourceSource {
public:
    virtual void windowXEventDispatched(const _XEvent& event) = 0;
    virtual void mediaSourceActivated(const MediaSource* previous, const MediaSource* current) = 0;
    virtual void backgroundImageLoadFailed(MediaInformation* information) = 0;
    virtual void propertyChanged(const std::string& key, const std::string& value) = 0;
    virtual void slideShowModeChanged(unsigned char mode) = 0;

protected:
    ~RendererEventListener() = default;
};

}  // namespace gallery
}  // namespace orbilan
