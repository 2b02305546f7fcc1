// Makes the overlay panels of the overlay manager, one key at a time.
#pragma once

#include <memory>

#include "interfaces/FocusableComponent.h"

namespace orbilan {
namespace gallery {

class GltIconManager;
class GltSlideShowBottomBar;
class GlWallComposer;
class IconSet;
class KeySymbolHelper;
class UserMenuListModel;

// What a panel is made over.
struct PanelParts {
    GlWallComposer* wall;
    GltIconManager* images;
    IconSet* icons;
    KeySymbolHelper* keys;
    // The side menu's rows.
    UserMenuListModel* menu;
    // The slideshow player drives the information bar made before it.
    GltSlideShowBottomBar* informationBar;
};

class PanelFactory {
public:
    // The panel keys, in the order they are made and drawn last to first.
    enum KEY : int {
        SIDE_MENU = -1,
        WAIT_DIALOG = -2,
        BOTTOM_BAR = -3,
        SEARCH_MENU = -4,
        SLIDESHOW_BOTTOM_BAR = -5,
        SLIDESHOW_PLAYER = -6,
    };
    virtual ~PanelFactory() = default;
    // The panel of a key, or null while no panel of that kind exists.
    virtual std::unique_ptr<FocusableComponent> create(KEY key, const PanelParts& parts) = 0;
};

// The gallery's panels; a key without a panel of its own gives null.
class GalleryPanelFactory : public PanelFactory {
public:
    std::unique_ptr<FocusableComponent> create(KEY key, const PanelParts& parts) override;
};

}  // namespace gallery
}  // namespace orbilan
