// Something that can be asked to draw itself again.
#pragma once

namespace orbilan {
namespace gallery {

class RepaintableComponent {
public:
    virtual void repaint() = 0;

protected:
    ~RepaintableComponent() = default;
};

}  // namespace gallery
}  // namespace orbilan
