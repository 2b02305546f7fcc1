// A wall tile that lends drawables.
#pragma once

namespace orbilan {
namespace gallery {

class DrawableItem {
public:
    // The drawable has been captured and may be lent again.
    virtual void returnDrawableToReadyQueue(void* drawable) = 0;

protected:
    ~DrawableItem() = default;
};

}  // namespace gallery
}  // namespace orbilan
