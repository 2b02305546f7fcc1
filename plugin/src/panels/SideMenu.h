// The menu at the left edge of the gallery window: the model's title rows
// as pictures in a dark strip and its list rows as texts in a box beside
// the selected title, with one scrollable group of rows. It is expanded
// (300 pixels wide) while the pointer is over it and collapses to the strip
// (85 pixels) as soon as the pointer has left it. A press on a row selects
// it in the model.
#pragma once

#include <atomic>

#include "panels/MenuPanel.h"

namespace orbilan {
namespace gallery {

class UserMenuListModel;

class GltSideMenu : public MenuPanel {
public:
    enum ALIGN { TOP = 0, MIDDLE = 1, CENTRE = 2 };

    // The model and the others are not owned; a null model paints nothing.
    GltSideMenu(UserMenuListModel* model, GltIconManager* icons, IconSet* iconSet,
                KeySymbolHelper* keys);
    ~GltSideMenu() override { leaveIconManager(); }
    // A page may give its menu after the panels were made: the model is
    // read afresh on every update and paint.
    void setModel(UserMenuListModel* model);

    // Window coordinates; also tracks whether the pointer is over the menu.
    bool isContained(double x, double y) override;
    bool isNeedUpdate(double elapsedSeconds) override;
    void gltDraw(const CameraParameters& camera) override;
    void ugtUpdate(const CameraParameters& camera) override;

    // Opens the menu as if the pointer were over it.
    void show();
    // The window height the menu may use; it keeps 15 pixels free.
    void setMaxHeight(double height) { m_maxHeight = height - 15; }
    double getMaxHeight() const { return m_maxHeight; }
    // Nothing asks the menu to hide: always false.
    bool isNotifyHideMenu() { return m_hideRequested.exchange(false); }
    void idle();
    bool isCollapsed() const { return m_collapsed; }
    using GltPangoCairoRender::drawIcon;
    // A picture scaled to width x height at (x, y), moved within the cell
    // of cellWidth x cellHeight as align says.
    void drawIcon(cairo_surface_t* picture, double x, double y, double width, double height,
                  double cellWidth, double cellHeight, ALIGN align);

private:
    struct Layout;
    // Measures, lays out and paints the rows; answers the pressed row or -1.
    int paintMenu(const CameraParameters& camera, UserMenuListModel* model);

    std::atomic<UserMenuListModel*> m_model;
    // Render thread, under the panel lock.
    double m_collapseTimer = 0;
    std::atomic<double> m_maxHeight{0};
    std::atomic<bool> m_idle{true};
    std::atomic<bool> m_collapsed{false};
    std::atomic<bool> m_pointerOver{false};
    std::atomic<double> m_lastElapsed{0};
    std::atomic<bool> m_hideRequested{false};
};

}  // namespace gallery
}  // namespace orbilan
