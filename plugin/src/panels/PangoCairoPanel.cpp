/*
 * Builds the panel's drawing surface with the icon manager's image generator, or with none when
 * there is no manager.
 */
#include "panels/PangoCairoPanel.h"

#include "icons/GltIconManager.h"

namespace orbilan {
namespace gallery {

PangoCairoPanel::PangoCairoPanel(GltIconManager* icons, double fontSize)
    : GltPangoCairoRender(icons ? icons->getImageGenerator() : nullptr, (int)fontSize) {}

PangoCairoPanel::~PangoCairoPanel() = default;

}  // namespace gallery
}  // namespace orbilan
