/*
 * Turns a panel key into a newly allocated panel that the caller owns, handing each constructor
 * just the parts it takes. The parts go in as raw pointers and are not checked here.
 */
#include "gui/PanelFactory.h"

#include "panels/BottomBar.h"
#include "panels/SearchMenu.h"
#include "panels/SideMenu.h"
#include "panels/SlideShowBottomBar.h"
#include "panels/SlideShowPlayer.h"
#include "panels/WaitDialog.h"
#include "wall/GlWallComposer.h"

namespace orbilan {
namespace gallery {

std::unique_ptr<FocusableComponent> GalleryPanelFactory::create(KEY key, const PanelParts& parts) {
    switch (key) {
    case SIDE_MENU:
        return std::unique_ptr<FocusableComponent>(
            new GltSideMenu(parts.menu, parts.images, parts.icons, parts.keys));
    case WAIT_DIALOG:
        return std::unique_ptr<FocusableComponent>(
            new GltWaitDialog(parts.images, parts.icons, parts.wall));
    case SEARCH_MENU:
        return std::unique_ptr<FocusableComponent>(
            new GltSearchMenu(parts.images, parts.icons, parts.keys));
    case BOTTOM_BAR:
        return std::unique_ptr<FocusableComponent>(new GltBottomBar(parts.wall, parts.images, parts.icons));
    case SLIDESHOW_BOTTOM_BAR:
        return std::unique_ptr<FocusableComponent>(
            new GltSlideShowBottomBar(parts.wall, parts.images, parts.icons, parts.keys));
    // The caller fills in parts.informationBar once the SLIDESHOW_BOTTOM_BAR panel exists, so that
    // key has to be created before this one.
    case SLIDESHOW_PLAYER:
        return std::unique_ptr<FocusableComponent>(
            new GltSlideShowPlayer(parts.wall, parts.informationBar, parts.images, parts.icons, parts.keys));
    // Reached by a value outside the enumerators; UserGui skips a null panel and carries on.
    default:
        return nullptr;
    }
}

}  // namespace gallery
}  // namespace orbilan
