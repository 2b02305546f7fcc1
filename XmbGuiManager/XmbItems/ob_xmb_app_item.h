// Leaf items that call an application start function with the menu manager
// when activated; COBAppItem takes new alphas at once.
#pragma once

#include "XmbItems/ob_xmb_base_sub_menu_item.h"

typedef long (*CreateOBGraphicAppProc)(IOBXmbGuiManager* manager);

class COBXmbAppItem : public COBXmbBaseSubMenuItem {
public:
    COBXmbAppItem(IOBXmbGuiManager* manager, const char* image, const char* activeImage, const char* label,
                  CreateOBGraphicAppProc proc, float x, float y, float depth, int alpha, bool active);

    // The start function's result is not looked at; without one nothing runs.
    HRESULT Activate() override;

protected:
    ~COBXmbAppItem() override = default;

    CreateOBGraphicAppProc m_proc;
};

class COBAppItem : public COBXmbAppItem {
public:
    using COBXmbAppItem::COBXmbAppItem;

    HRESULT Clock() override;

protected:
    ~COBAppItem() override = default;
};
