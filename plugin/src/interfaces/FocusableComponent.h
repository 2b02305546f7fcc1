// An overlay panel as the overlay manager drives it.
#pragma once

#include "interfaces/RepaintableComponent.h"
#include "interfaces/XTypes.h"

namespace orbilan {
namespace gallery {

struct CameraParameters;

class FocusableComponent : public RepaintableComponent {
public:
    void repaint() override = 0;
    virtual void focusIn() = 0;
    virtual void focusOut() = 0;
    virtual double getX() const = 0;
    virtual double getY() const = 0;
    // Coordinates already relative to the panel.
    virtual void dispatchXEvent(const _XEvent& event) = 0;
    virtual bool isContained(double x, double y) = 0;
    virtual bool isVisible(const CameraParameters& camera) const = 0;
    // True when the panel wants its surfaces redrawn on the text thread.
    virtual bool isNeedUpdate(double elapsedSeconds) = 0;
    // Render thread.
    virtual void gltDraw(const CameraParameters& camera) = 0;
    // Text-rendering thread.
    virtual void ugtUpdate(const CameraParameters& camera) = 0;
    virtual double getScaleX() const = 0;
    virtual double getScaleY() const = 0;

    // The overlay manager owns its panels.
    virtual ~FocusableComponent() = default;
};

}  // namespace gallery
}  // namespace orbilan
