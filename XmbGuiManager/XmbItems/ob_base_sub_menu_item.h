// A leaf item that shows its label only while it is the current entry and
// takes a new alpha at once (fading out still eases).
#pragma once

#include "XmbItems/ob_xmb_base_sub_menu_item.h"

class COBBaseSubMenuItem : public COBXmbBaseSubMenuItem {
public:
    using COBXmbBaseSubMenuItem::COBXmbBaseSubMenuItem;

    HRESULT Clock() override;
    HRESULT Draw(IDirectFBSurface* target, const DFBRectangle* rc) override;
    HRESULT DrawLabel(IDirectFBSurface* target, const DFBRectangle* rc) override;

protected:
    ~COBBaseSubMenuItem() override = default;
};
