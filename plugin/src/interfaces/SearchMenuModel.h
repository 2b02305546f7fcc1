// The search menu's tree.
#pragma once

namespace orbilan {
namespace gallery {

class MenuTreeNode;

class SearchMenuModel {
public:
    // True when the tree changed.
    virtual bool update(double elapsedSeconds) = 0;
    // Owned by the model; may be null.
    virtual MenuTreeNode* getRoot() = 0;
    // The user picked the node; the model passes its link on.
    virtual void setSelectedNode(MenuTreeNode* node) = 0;
    // One-shot requests: true once, cleared by the call.
    virtual bool notifyAndClearOpenMenu() = 0;
    virtual bool notifyAndClearCloseMenu() = 0;

protected:
    ~SearchMenuModel() = default;
};

}  // namespace gallery
}  // namespace orbilan
