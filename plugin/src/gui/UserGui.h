// The overlay manager: owns the panels drawn over the wall, decides which
// has the focus, routes the window's pointer and key events to them, draws
// the visible ones each frame and runs the text-rendering thread on which
// panels and item pages redraw their surfaces.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "gui/PanelFactory.h"
#include "interfaces/BlockingQueue.h"
#include "interfaces/CameraParameters.h"
#include "interfaces/Vectormath.h"
#include "interfaces/XTypes.h"

typedef struct _XDisplay Display;

namespace orbilan {
namespace gallery {

class GltSearchMenu;
class GltSideMenu;
class GltWaitDialog;
class GltBottomBar;
class GltSlideShowBottomBar;
class GltSlideShowPlayer;
class MediaSource;
class SearchMenuModel;
class UserMenuListModel;
class WaitDialogModel;

class UserGui {
public:
    // Seconds without input after which the slideshow panels hide.
    static constexpr double kIdleSeconds = 8.0;

    // Starts the text-rendering thread. The factory is not owned.
    UserGui(KeySymbolHelper* keys, GlWallComposer* wall, IconSet* icons, PanelFactory* factory);
    ~UserGui();
    UserGui(const UserGui&) = delete;
    UserGui& operator=(const UserGui&) = delete;

    // Render thread, GL current: makes the panels.
    void gltInit(Display* display);
    // Runs without panels (the error frames).
    void gltSafeInit();
    void gltDispose();
    bool isInited() const { return m_inited; }
    void setInited(bool inited) { m_inited = inited; }

    void gltDisplay(double elapsed, const std::string& message);
    bool isNeedRepaint(double elapsed);
    void dispatchEvent(const _XEvent& event);
    // Whether the event's point belongs to a panel.
    bool isTouched(const Vectormath::Aos::Point3& point, const _XEvent& event);
    void reshape(double x, double y, double width, double height);
    double getBottomBarHeight() const;

    // Null gives the focus back to the wall.
    void switchFocus(FocusableComponent* component);
    bool isHasFocus() const { return m_focus != nullptr; }
    FocusableComponent* getFocus() const { return m_focus; }
    void showSideMenu();
    FocusableComponent* getPanel(int key) const;

    // Models of the panels, not owned; any thread. Each reaches its panel
    // at once, or when gltInit makes it.
    void setUserMenuListModel(UserMenuListModel* model);
    void setSearchMenuModel(SearchMenuModel* model);
    void setWaitDialogModel(WaitDialogModel* model);
    WaitDialogModel* getWaitDialogModel() const { return m_waitModel; }

    void activeMediaSource(MediaSource* source);
    void stopPangoCairoUpdateThread();
    // What waits for the text-rendering thread: item ids, panel keys.
    size_t getPendingUpdateCount() const { return m_updates.size(); }

private:
    // The first visible panel, in key order, that holds the point.
    FocusableComponent* panelAt(double x, double y) const;
    void runUpdates();
    void startPangoCairoUpdateThread();
    // The wall in the information bar's band, when the bar shows it.
    void gltRenderSlideShowWall(double elapsed);
    // The wall's icon manager, asked for each time: the wall's disposal
    // deletes it.
    GltIconManager* images() const;

    MediaSource* m_source = nullptr;
    Display* m_display = nullptr;
    GlWallComposer* m_wall;
    IconSet* m_icons;
    KeySymbolHelper* m_keys;
    PanelFactory* m_factory;
    bool m_inited = false;
    BlockingQueue<int> m_updates;
    std::thread m_updateThread;
    std::atomic<bool> m_updateRunning{false};
    std::map<int, std::unique_ptr<FocusableComponent>> m_panels;
    FocusableComponent* m_focus = nullptr;
    bool m_needRepaint = true;
    // The wall's camera as the window has it, for the update thread: the
    // render thread reshapes the wall's own camera while it draws (the band
    // of the information bar has one of its own).
    mutable std::mutex m_cameraLock;
    CameraParameters m_windowCamera;
    void keepWindowCamera();
    CameraParameters windowCamera() const;
    // Guards the models and the panel pointers they are handed to.
    std::mutex m_modelLock;
    UserMenuListModel* m_menuModel = nullptr;
    SearchMenuModel* m_pendingSearchModel = nullptr;
    WaitDialogModel* m_waitModel = nullptr;
    // The panels of m_panels that the manager drives beyond the protocol.
    GltSideMenu* m_sideMenu = nullptr;
    GltSearchMenu* m_searchMenu = nullptr;
    GltWaitDialog* m_waitDialog = nullptr;
    // The panels the manager drives beyond the panel protocol; null when absent.
    GltBottomBar* m_bottomBar = nullptr;
    GltSlideShowBottomBar* m_informationBar = nullptr;
    GltSlideShowPlayer* m_player = nullptr;
    double m_idleTime = 0.0;
};

}  // namespace gallery
}  // namespace orbilan
