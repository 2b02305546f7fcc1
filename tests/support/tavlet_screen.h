// The theme and the widgets of the widget fixtures on a menu manager.
#pragma once

#include <vector>

#include "OBGuids.h"
#include "MenuManager/ob_base_menu_manager.h"
#include "Tavlet/tavlet.h"
#include "TavletTheme/tavlet_theme.h"

namespace test_support {

// Builds the theme of `file` (null: the default file) into `theme` and
// registers it with the screen; answers what the registration answered.
inline HRESULT RegisterTheme(CBaseMenuManager* manager, const char* file, CTavletTheme** theme) {
    *theme = new CTavletTheme(manager, file);
    (*theme)->AddRef();
    return manager->Register(Domain_Theme, static_cast<ITavletTheme*>(*theme));
}

// Takes a registered theme off the screen, closes and releases it.
inline void CloseTheme(CBaseMenuManager* manager, CTavletTheme* theme) {
    if (!theme) return;
    manager->Unregister(Domain_Theme);
    theme->Close();
    theme->Release();
}

// Destroys and releases the widgets a test kept.
inline void DestroyTavlets(const std::vector<ITavlet*>& widgets) {
    for (ITavlet* t : widgets) {
        t->Destroy();
        t->Release();
    }
}

}  // namespace test_support
