// A tree item whose children fan out to the right of the screen centre with
// a large current entry, and whose entries answer mouse clicks: a click on a
// neighbour makes it current, on the current one activates it, on the back
// area or the item's own icon closes the level.
#pragma once

#include "XmbItems/ob_xmb_base_tree_item.h"

class COBBaseTreeItem : public COBXmbBaseTreeItem {
public:
    using COBXmbBaseTreeItem::COBXmbBaseTreeItem;

    HRESULT Clock() override;
    HRESULT DrawLabel(IDirectFBSurface* target, const DFBRectangle* rc) override;
    HRESULT SetPosition(int x, int y, int w, int h, int alpha, BOOL active) override;
    HRESULT Process(const char* record) override;

protected:
    ~COBBaseTreeItem() override = default;
    HRESULT SetSubItemDestination() override;
    HRESULT SetSubItemPosition() override;
    HRESULT InitSubItemPosition(unsigned index) override;
    virtual HRESULT ActivateSubItem();

    // The click handling of the fan at level 0.
    HRESULT ProcessClick(const char* record);
};
