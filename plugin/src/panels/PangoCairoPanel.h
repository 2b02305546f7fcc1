// The base of the overlay panels: a drawing surface that the panel paints
// itself into on the text-rendering thread, and a focusable component that
// the overlay manager routes events to and draws on the render thread. The
// panels follow PanelProtocol.
#pragma once

#include "interfaces/FocusableComponent.h"
#include "text/GltPangoCairoRender.h"

namespace orbilan {
namespace gallery {

class GltIconManager;

class PangoCairoPanel : public GltPangoCairoRender, public FocusableComponent {
public:
    // The surface decodes with the icon manager's image generator; the
    // font size is truncated to whole pixels.
    PangoCairoPanel(GltIconManager* icons, double fontSize);
    // Render thread with the gallery's context current: deletes the texture.
    virtual ~PangoCairoPanel();

    // Panel pixels to window pixels.
    double getScaleX() const override { return 1.0; }
    double getScaleY() const override { return 1.0; }

    virtual void setX(double x) = 0;
    virtual bool isHasNewSurface() const = 0;
    virtual double getMenuWidth() const = 0;
    virtual double getMenuHeight() const = 0;
};

}  // namespace gallery
}  // namespace orbilan
