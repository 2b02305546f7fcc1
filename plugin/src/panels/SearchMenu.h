// The drop-down menu at the top right of the gallery window that walks the
// model's tree of search categories: the children of the current node as
// rows, a press on a row with children slides its children in, a press on a
// leaf selects it, a back button returns to the parent. The model opens and
// closes it, and losing the focus closes it; closed, it is idle and paints
// an empty transparent strip at the top centre.
#pragma once

#include <atomic>

#include "panels/MenuPanel.h"

namespace orbilan {
namespace gallery {

class MenuTreeNode;
class SearchMenuModel;

class GltSearchMenu : public MenuPanel {
public:
    enum SLIDE { FROM_RIGHT = 0, FROM_LEFT = 1, AT_REST = 2 };

    GltSearchMenu(GltIconManager* icons, IconSet* iconSet, KeySymbolHelper* keys);
    ~GltSearchMenu() override { leaveIconManager(); }

    // Not owned; the menu starts at the model's root.
    void setSearchMenuModel(SearchMenuModel* model);

    // Closes the menu at the next update test.
    void focusOut() override;
    bool isContained(double x, double y) override { return isInside(x, y); }
    bool isIdle() const { return m_idle; }
    bool isNeedUpdate(double elapsedSeconds) override;
    void gltDraw(const CameraParameters& camera) override;
    void ugtUpdate(const CameraParameters& camera) override;

    // The node whose children show, the leaf last picked, the rows' offset
    // as a fraction of the width; each read under the panel lock.
    MenuTreeNode* getCurrentNode();
    MenuTreeNode* getSelectedNode();
    double getSlide();

private:
    // Paints the open menu; answers the node pressed, or null.
    MenuTreeNode* paintOpenMenu(const CameraParameters& camera);
    // Follows the default children from the pressed node and reports it.
    void navigateTo(MenuTreeNode* target);

    SearchMenuModel* m_model = nullptr;
    std::atomic<bool> m_closeRequested{true};
    std::atomic<bool> m_idle{true};
    // Under the panel lock.
    MenuTreeNode* m_current = nullptr;
    MenuTreeNode* m_selected = nullptr;
    double m_slide = 0;
    SLIDE m_slideState = AT_REST;
};

}  // namespace gallery
}  // namespace orbilan
