// A category whose sub-items form a fixed list under it and whose push-down
// sets a wallpaper through the manager and moves it to the top-left corner.
#pragma once

#include "XmbItems/ob_xmb_base_menu_item.h"

class COBBaseMenuItem : public COBXmbBaseMenuItem {
public:
    using COBXmbBaseMenuItem::COBXmbBaseMenuItem;

    HRESULT Draw(IDirectFBSurface* target, const DFBRectangle* rc) override;
    HRESULT Down() override;
    HRESULT PushDown() override;
    HRESULT PopUp() override;

protected:
    ~COBBaseMenuItem() override = default;
    HRESULT Populate() override { return S_OK; }
    HRESULT SetSubItemDestination() override;
    HRESULT SetSubItemPosition() override;
    HRESULT InitSubItemPosition(unsigned index) override;
};
