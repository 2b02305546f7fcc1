/*
 * Looks up a picture by its number in the icon set, answering null when the manager or the icon
 * set is missing.
 */
#include "panels/PanelPictures.h"

#include "icons/GltIconManager.h"
#include "model/IconSet.h"

namespace orbilan {
namespace gallery {

cairo_surface_t* panelPicture(GltIconManager* images, IconSet* icons, int name, RepaintableComponent* component) {
    if (!images || !icons) return nullptr;
    return images->getCairoSurface(icons->get(static_cast<IconSet::ICON_NAME>(name)), component, -1.0);
}

}  // namespace gallery
}  // namespace orbilan
