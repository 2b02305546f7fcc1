/*
 * Runs the overlay panels above the wall: it makes them, routes X events to them, draws them and
 * has their text painted on a worker thread. isNeedRepaint queues the panels that need new text,
 * runUpdates paints them and asks the wall for a repaint, and gltDisplay draws the result over the
 * wall. The queue carries panel keys as negative numbers and media ids as the rest. The panel map
 * has no lock, so it changes only while the worker is stopped; the model lock covers models given
 * from another thread, and the camera lock covers the worker's copy of the camera.
 */
#include "gui/UserGui.h"

#include <GL/gl.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <mutex>
#include <system_error>

#include "icons/GltIconManager.h"
#include "model/GalleryException.h"
#include "panels/BottomBar.h"
#include "panels/SearchMenu.h"
#include "panels/SideMenu.h"
#include "panels/SlideShowBottomBar.h"
#include "panels/SlideShowPlayer.h"
#include "panels/WaitDialog.h"
#include "wall/GlWallComposer.h"

namespace orbilan {
namespace gallery {

using Vectormath::Aos::Point3;

namespace {
bool isPointerEvent(int type) {
    return type == ButtonPress || type == ButtonRelease || type == MotionNotify;
}

// A pointer event keeps its position in a different union member for motion than for buttons.
// Other event types must be ruled out with isPointerEvent first, or unrelated bytes are read.
int& pointX(XEvent& event) { return event.type == MotionNotify ? event.xmotion.x : event.xbutton.x; }
int& pointY(XEvent& event) { return event.type == MotionNotify ? event.xmotion.y : event.xbutton.y; }

// A copy of a pointer event in the panel's own coordinates.
XEvent toPanel(const XEvent& event, const FocusableComponent& panel) {
    XEvent copy = event;
    // With a panel at x 100 drawn at scale 0.5, a pointer at 150 becomes (150 - 100) / 0.5 = 100
    // in the panel.
    pointX(copy) = static_cast<int>((pointX(copy) - panel.getX()) / panel.getScaleX());
    pointY(copy) = static_cast<int>((pointY(copy) - panel.getY()) / panel.getScaleY());
    return copy;
}
}  // namespace

UserGui::UserGui(KeySymbolHelper* keys, GlWallComposer* wall, IconSet* icons, PanelFactory* factory)
    : m_wall(wall),
      m_icons(icons),
      m_keys(keys),
      m_factory(factory) {
    startPangoCairoUpdateThread();
}

void UserGui::startPangoCairoUpdateThread() {
    // Stopping closes the queue, so a restart has to open it again. The flag is set before the
    // thread exists because the loop tests it first and would otherwise end at once.
    m_updates.reopen();
    m_updateRunning = true;
    try {
        m_updateThread = std::thread(&UserGui::runUpdates, this);
    } catch (const std::system_error&) {
        m_updateRunning = false;
        throw GalleryException("Failed to create MediaEvent thread!");
    }
}

UserGui::~UserGui() {
    // The worker uses raw pointers into m_panels, so it has to be joined before the panels go.
    stopPangoCairoUpdateThread();
    m_panels.clear();
}

void UserGui::gltInit(Display* display) {
    try {
        m_display = display;
        PanelParts parts{m_wall, images(), m_icons, m_keys, nullptr, nullptr};
        {
            std::lock_guard<std::mutex> lock(m_modelLock);
            parts.menu = m_menuModel;
        }
        std::map<int, std::unique_ptr<FocusableComponent>> panels;
        for (PanelFactory::KEY key :
             {PanelFactory::SIDE_MENU, PanelFactory::WAIT_DIALOG, PanelFactory::BOTTOM_BAR,
              PanelFactory::SEARCH_MENU, PanelFactory::SLIDESHOW_BOTTOM_BAR, PanelFactory::SLIDESHOW_PLAYER}) {
            std::unique_ptr<FocusableComponent> panel = m_factory ? m_factory->create(key, parts) : nullptr;
            if (!panel) continue;
            // The player is made in the next round and takes this pointer from parts, so the order
            // of the key list matters.
            if (key == PanelFactory::SLIDESHOW_BOTTOM_BAR)
                parts.informationBar = dynamic_cast<GltSlideShowBottomBar*>(panel.get());
            panels[key] = std::move(panel);
        }
        // The text thread may be painting a panel of an earlier start: the
        // panels change while it is stopped.
        stopPangoCairoUpdateThread();
        m_focus = nullptr;
        // The old panels move into the local map and live until the clear at the end, when the raw
        // pointers below have been replaced.
        m_panels.swap(panels);
        {
            // The page gives its models on the browser thread whenever it
            // likes: one given while the panels were made reaches them here.
            std::lock_guard<std::mutex> lock(m_modelLock);
            m_sideMenu = dynamic_cast<GltSideMenu*>(getPanel(PanelFactory::SIDE_MENU));
            m_searchMenu = dynamic_cast<GltSearchMenu*>(getPanel(PanelFactory::SEARCH_MENU));
            m_waitDialog = dynamic_cast<GltWaitDialog*>(getPanel(PanelFactory::WAIT_DIALOG));
            if (m_sideMenu && m_menuModel) m_sideMenu->setModel(m_menuModel);
            if (m_waitDialog && m_waitModel) m_waitDialog->setWaitDialogModel(m_waitModel);
            // This model is held only until a search menu exists and is then handed over once,
            // while the menu and wait models stay stored and are given to each new set of panels.
            if (m_searchMenu && m_pendingSearchModel) {
                m_searchMenu->setSearchMenuModel(m_pendingSearchModel);
                m_pendingSearchModel = nullptr;
            }
        }
        m_bottomBar = dynamic_cast<GltBottomBar*>(getPanel(PanelFactory::BOTTOM_BAR));
        m_informationBar = dynamic_cast<GltSlideShowBottomBar*>(getPanel(PanelFactory::SLIDESHOW_BOTTOM_BAR));
        m_player = dynamic_cast<GltSlideShowPlayer*>(getPanel(PanelFactory::SLIDESHOW_PLAYER));
        m_inited = true;
        startPangoCairoUpdateThread();
        panels.clear();
    } catch (...) {
        throw GalleryException("Unknow error");
    }
}

void UserGui::gltSafeInit() {
    try {
        gltDispose();
        // gltDispose leaves no panels and no running worker; the gui still counts as inited.
        m_inited = true;
    } catch (...) {
        throw GalleryException("Unknow error");
    }
}

void UserGui::gltDispose() {
    stopPangoCairoUpdateThread();
    m_bottomBar = nullptr;
    m_informationBar = nullptr;
    m_player = nullptr;
    {
        // The model setters test these pointers on another thread, so they are cleared under the
        // lock before the panels they point to are destroyed.
        std::lock_guard<std::mutex> lock(m_modelLock);
        m_sideMenu = nullptr;
        m_searchMenu = nullptr;
        m_waitDialog = nullptr;
    }
    m_panels.clear();
    m_focus = nullptr;
}

void UserGui::setUserMenuListModel(UserMenuListModel* model) {
    std::lock_guard<std::mutex> lock(m_modelLock);
    m_menuModel = model;
    if (m_sideMenu) m_sideMenu->setModel(model);
}

void UserGui::setSearchMenuModel(SearchMenuModel* model) {
    std::lock_guard<std::mutex> lock(m_modelLock);
    // Either the menu takes the model now or it waits for gltInit; the lock keeps a model from
    // slipping between the two.
    if (m_searchMenu)
        m_searchMenu->setSearchMenuModel(model);
    else
        m_pendingSearchModel = model;
}

void UserGui::setWaitDialogModel(WaitDialogModel* model) {
    std::lock_guard<std::mutex> lock(m_modelLock);
    m_waitModel = model;
    if (m_waitDialog) m_waitDialog->setWaitDialogModel(model);
}

FocusableComponent* UserGui::getPanel(int key) const {
    auto found = m_panels.find(key);
    return found == m_panels.end() ? nullptr : found->second.get();
}

FocusableComponent* UserGui::panelAt(double x, double y) const {
    if (!m_wall) return nullptr;
    // The map runs from the lowest key up, so SLIDESHOW_PLAYER (-6) is tested first and SIDE_MENU
    // (-1) last; where visible panels overlap, the lower key wins.
    for (auto& entry : m_panels)
        if (entry.second->isVisible(m_wall->getCamera()) && entry.second->isContained(x, y))
            return entry.second.get();
    return nullptr;
}

// A null component stands for the wall. The new holder is told before the old one, and m_focus
// still names the old one during both calls.
void UserGui::switchFocus(FocusableComponent* component) {
    if (component == m_focus) return;
    if (component)
        component->focusIn();
    else if (m_wall)
        m_wall->mouseIn();
    if (m_focus)
        m_focus->focusOut();
    else if (m_wall)
        m_wall->mouseOut();
    m_focus = component;
}

void UserGui::showSideMenu() {
    // Without a side menu this passes null and gives the focus to the wall.
    switchFocus(m_sideMenu);
    if (m_sideMenu) m_sideMenu->show();
}

bool UserGui::isTouched(const Point3& point, const XEvent& event) {
    if (!panelAt(point.getX(), point.getY())) return false;
    // Once a panel has the focus, any event over a visible panel counts as the panels' own.
    if (m_focus) return true;
    // The idle search menu's strip lets the pointer's moves reach the wall.
    if (m_searchMenu && m_searchMenu->isIdle()) return event.type == ButtonPress;
    return true;
}

void UserGui::dispatchEvent(const XEvent& event) {
    m_idleTime = 0.0;
    if (m_informationBar) m_informationBar->setIdled(false);
    if (isPointerEvent(event.type)) {
        XEvent copy = event;
        FocusableComponent* target = panelAt(pointX(copy), pointY(copy));
        const bool press = event.type == ButtonPress;
        if (!target) {
            if (press) switchFocus(nullptr);
        } else {
            target->dispatchXEvent(toPanel(event, *target));
            if (press) switchFocus(target);
        }
        // After a press the focus equals the target, so this serves moves and releases: a drag
        // begun in a panel goes on reaching it when the pointer is outside, with coordinates that
        // may be negative or beyond its size.
        if (m_focus && m_focus != target) {
            m_focus->dispatchXEvent(toPanel(event, *m_focus));
            m_focus->repaint();
        }
        // switchFocus tells the wall only when the focus leaves the wall itself; a press that
        // stays on a panel or goes from one to another is reported here.
        if (press && target && m_wall) m_wall->mouseOut();
    } else if (m_focus) {
        m_focus->dispatchXEvent(event);
    }
}

GltIconManager* UserGui::images() const { return m_wall ? m_wall->getImageManager() : nullptr; }

// Does more than answer: it also moves the focus, advances the idle time and queues text updates,
// so each call should pass only the time since the last one.
bool UserGui::isNeedRepaint(double elapsed) {
    GltIconManager* icons = images();
    const bool loading = icons && icons->hasUnloadedIlImages();
    // An opened search menu takes the focus.
    if (m_searchMenu && !m_searchMenu->isIdle() && m_focus != m_searchMenu) switchFocus(m_searchMenu);
    if (m_sideMenu && m_wall) m_sideMenu->setMaxHeight(m_wall->getCamera().height - getBottomBarHeight());
    m_idleTime += elapsed;
    if (m_idleTime > kIdleSeconds && m_informationBar && m_focus != m_informationBar) {
        m_informationBar->setIdled(true);
        // Starting again from zero makes the idle state be set once per kIdleSeconds rather than
        // on every later call.
        m_idleTime = 0.0;
        // Nothing else may ask for the frame without the slideshow panels.
        m_needRepaint = true;
    }
    for (auto& entry : m_panels) {
        // Each panel is asked even when a repaint is already certain, since it is given the
        // elapsed time and its text has to be queued.
        if (entry.second->isNeedUpdate(elapsed)) {
            m_needRepaint = true;
            m_updates.push(entry.first);
        }
    }
    return loading || m_needRepaint;
}

void UserGui::keepWindowCamera() {
    std::lock_guard<std::mutex> lock(m_cameraLock);
    // The worker reads this copy instead of the wall's camera, which gltRenderSlideShowWall
    // reshapes for a while during a frame.
    m_windowCamera = m_wall->getCamera();
}

CameraParameters UserGui::windowCamera() const {
    std::lock_guard<std::mutex> lock(m_cameraLock);
    return m_windowCamera;
}

void UserGui::gltDisplay(double elapsed, const std::string& message) {
    // Cleared before the drawing, so a request made during this frame leads to another one.
    m_needRepaint = false;
    if (!message.empty() || !m_wall) return;
    keepWindowCamera();
    const CameraParameters& camera = m_wall->getCamera();
    const bool single = m_wall->getDisplayMode() == GlWallComposer::SINGLE;
    if (m_bottomBar) m_bottomBar->setVisible(!single);
    if (m_informationBar) m_informationBar->setVisible(single);
    if (m_player) {
        m_player->setVisible(single);
        if (m_informationBar) m_player->setIdled(m_informationBar->isIdled());
    }
    {
        std::list<unsigned int>& changed = m_wall->getMediaInformationUpdateList();
        // Ids go in as int and must stay at zero or above, because runUpdates takes a negative
        // number for a panel key.
        for (unsigned int id : changed) m_updates.push(static_cast<int>(id));
        changed.clear();
    }
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit is one window pixel, with the origin at the bottom left. Both matrices and the
    // enable bits are saved, so the wall finds its own state again.
    glOrtho(0, camera.width, 0, camera.height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_DEPTH_TEST);
    try {
        for (auto& entry : m_panels)
            if (entry.second->isVisible(camera)) entry.second->gltDraw(camera);
    } catch (...) {
        // The frame goes on; a panel keeps the picture it had.
        std::fprintf(stderr, "src/UserGui: gltDisplay() in 314 : Unknow error\n");
    }
    glPopAttrib();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // In the single view the side menu shows only with the wall strip.
    if (m_sideMenu)
        m_sideMenu->setVisible(!single || (m_informationBar && m_informationBar->isShow3DWall(camera)));
    if (m_sideMenu && m_sideMenu->isNotifyHideMenu()) {
        // Called directly because switchFocus returns early, without telling the wall, when no
        // panel has the focus.
        m_wall->mouseIn();
        switchFocus(nullptr);
    }
    if (m_informationBar && m_informationBar->isShow3DWall(camera)) gltRenderSlideShowWall(elapsed);
}

void UserGui::gltRenderSlideShowWall(double elapsed) {
    // A copy, not a reference: the reshape below changes the wall's camera, and these values
    // restore it.
    const CameraParameters saved = m_wall->getCamera();
    const Point3 pointer = m_wall->getLeftMouseScreenNormalizedPoint();
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_DEPTH_TEST);
    // The bar and the dialog do not paint while the band is drawn into.
    std::lock_guard<GltSlideShowBottomBar> bar(*m_informationBar);
    std::unique_lock<GltWaitDialog> dialog;
    if (m_waitDialog) dialog = std::unique_lock<GltWaitDialog>(*m_waitDialog);
    const double height = m_informationBar->getMenuHeight() - m_informationBar->get3DWallOffsetY();
    // The bar's y counts down from the top and the wall's from the bottom. In a window 1080 high,
    // a bar at y 880 with height 200 and offset 50 gives a band 150 high at bottom 0.
    const double bottom = saved.height - m_informationBar->getY() - m_informationBar->getMenuHeight();
    m_wall->reshape(saved.x, bottom, saved.width, height, 0);
    // The wall is given the pointer as the band sees it, and gets the window's pointer back after
    // drawing.
    m_wall->setLeftMouseScreenNormalizedPoint(m_informationBar->getLast3DWallNormalizedPoint());
    m_wall->gltRenderSlideShowWall(elapsed);
    m_wall->setLeftMouseScreenNormalizedPoint(pointer);
    m_wall->reshape(saved.x, saved.y, saved.width, saved.height, getBottomBarHeight());
    glPopAttrib();
}

void UserGui::reshape(double, double, double width, double) {
    if (m_wall) keepWindowCamera();
    for (auto& entry : m_panels) entry.second->repaint();
    // The dialog is made for a window 1920 pixels wide.
    if (m_waitDialog) {
        // Both axes scale by the width, which keeps the dialog's proportions: a window 960 wide
        // gives 0.5 for each.
        m_waitDialog->setScaleX(width / 1920.0);
        m_waitDialog->setScaleY(width / 1920.0);
    }
}

double UserGui::getBottomBarHeight() const { return m_bottomBar ? m_bottomBar->getBarHeight() : 0.0; }

void UserGui::activeMediaSource(MediaSource* source) {
    if (m_wall) m_wall->setMediaSource(source);
    m_source = source;
}

void UserGui::runUpdates() {
    while (m_updateRunning) {
        // Closing the queue ends the wait without an element, and the loop then sees the cleared
        // flag.
        if (!m_updates.waitForElement()) continue;
        int id = 0;
        if (!m_updates.front(id)) continue;
        try {
            if (id < 0) {
                FocusableComponent* panel = getPanel(id);
                if (panel && m_wall) panel->ugtUpdate(windowCamera());
            } else if (m_wall) {
                m_wall->ugtUpdateMediaInformation(static_cast<unsigned int>(id));
            }
        } catch (const std::exception& error) {
            // The thread outlives a failing paint; the next update tries again.
            std::fprintf(stderr, "UserGui: text update of %d failed: %s\n", id, error.what());
        }
        // Runs after a failed paint too; the wall's repaint is what brings new text to the screen.
        if (m_wall) m_wall->repaint();
        m_updates.popFront();
    }
    int left;
    // Leftover ids are dropped, so a restarted worker does not begin with updates meant for an
    // earlier set of panels.
    while (m_updates.tryTake(left)) {
    }
}

void UserGui::stopPangoCairoUpdateThread() {
    // Makes a second stop harmless, as when the destructor follows gltDispose.
    if (!m_updateThread.joinable()) return;
    // The flag falls before the queue closes, so the woken worker finds it false. The join then
    // waits for a paint in progress to finish.
    m_updateRunning = false;
    m_updates.close();
    try {
        m_updateThread.join();
    } catch (const std::system_error&) {
        throw GalleryException("Return error code from pthread_join()");
    }
}

}  // namespace gallery
}  // namespace orbilan
