// The overlay manager with recording panels made through its factory:
// creation by key, focus, event routing and translation, drawing of the
// visible panels and the text-rendering thread.
#include <gtest/gtest.h>
// After gtest: its names clash with Xlib's macros.
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "GlTestContext.h"
#include "PointerEvents.h"
#include "RecordingPanel.h"
#include "gui/UserGui.h"
#include "model/IconSet.h"
#include "panels/BottomBar.h"
#include "panels/SearchMenu.h"
#include "panels/SideMenu.h"
#include "panels/SlideShowBottomBar.h"
#include "panels/SlideShowPlayer.h"
#include "panels/WaitDialog.h"
#include "wait_until.h"
#include "wall/GlWallComposer.h"

using namespace orbilan::gallery;
using test_support::WaitUntil;
using Vectormath::Aos::Point3;
using gallery_test::RecordingPanel;

namespace {

// Makes the panels of the keys it was given, and tells which it was asked for.
class RecordingFactory : public PanelFactory {
public:
    // Keys are logged before the lookup, so a key without a plan is logged too and then gets a
    // null panel. Ownership of a planned panel passes to the caller here; plans and made keep only
    // raw pointers for the tests to look through.
    std::unique_ptr<FocusableComponent> create(KEY key, const PanelParts& parts) override {
        asked.push_back(key);
        EXPECT_NE(parts.wall, nullptr);
        auto found = plans.find(key);
        if (found == plans.end()) return nullptr;
        auto panel = std::unique_ptr<RecordingPanel>(found->second);
        made[key] = panel.get();
        return panel;
    }
    std::map<int, RecordingPanel*> plans;
    std::map<int, RecordingPanel*> made;
    std::vector<int> asked;
};

using gallery_test::pointer;

// The members are declared in the order they depend on each other: the wall needs the icons, and
// the manager needs the wall, icons and factory. The manager is therefore destroyed first. The
// plans must be filled before gltInit, which is when the factory is asked for panels.
struct Gui {
    explicit Gui(std::map<int, RecordingPanel*> plans) {
        factory.plans = plans;
        gui.gltInit(nullptr);
    }
    IconSet icons;
    GlWallComposer wall{&icons};
    RecordingFactory factory;
    UserGui gui{nullptr, &wall, &icons, &factory};
};

// Looks for an exact entry anywhere in the log and ignores the others. Tests that must rule out
// extra calls compare the whole vector instead.
bool has(const std::vector<std::string>& calls, const std::string& call) {
    for (const std::string& c : calls)
        if (c == call) return true;
    return false;
}

}  // namespace

TEST(UserGuiPanels, TheFactoryIsAskedOnceForEachKeyInOrder) {
    // With no plans every create returns null, yet all six keys must still be asked for.
    Gui g({});
    EXPECT_EQ(g.factory.asked, (std::vector<int>{-1, -2, -3, -4, -5, -6}));
    EXPECT_TRUE(g.gui.isInited());
    // Without panels: the wall keeps the focus and nothing is touched.
    g.gui.showSideMenu();
    EXPECT_FALSE(g.gui.isHasFocus());
    EXPECT_FALSE(g.gui.isTouched(Point3(10, 10, 0), pointer(ButtonPress, 10, 10)));
    EXPECT_DOUBLE_EQ(g.gui.getBottomBarHeight(), 0.0);
    g.gui.dispatchEvent(pointer(ButtonPress, 10, 10));
    EXPECT_FALSE(g.gui.isHasFocus());
}

TEST(UserGuiPanels, TheGalleryFactoryMakesEveryPanelUnderItsKey) {
    IconSet icons;
    GlWallComposer wall{&icons};
    GalleryPanelFactory factory;
    UserGui gui{nullptr, &wall, &icons, &factory};
    gui.gltInit(nullptr);
    // The cast gives null both for a missing panel and for one of another class, so each line
    // checks presence and type together.
    EXPECT_NE(dynamic_cast<GltSideMenu*>(gui.getPanel(PanelFactory::SIDE_MENU)), nullptr);
    EXPECT_NE(dynamic_cast<GltWaitDialog*>(gui.getPanel(PanelFactory::WAIT_DIALOG)), nullptr);
    EXPECT_NE(dynamic_cast<GltSearchMenu*>(gui.getPanel(PanelFactory::SEARCH_MENU)), nullptr);
    EXPECT_NE(dynamic_cast<GltBottomBar*>(gui.getPanel(PanelFactory::BOTTOM_BAR)), nullptr);
    EXPECT_NE(dynamic_cast<GltSlideShowBottomBar*>(gui.getPanel(PanelFactory::SLIDESHOW_BOTTOM_BAR)), nullptr);
    EXPECT_NE(dynamic_cast<GltSlideShowPlayer*>(gui.getPanel(PanelFactory::SLIDESHOW_PLAYER)), nullptr);
}

TEST(UserGuiEvents, APressOnAPanelGoesThereTranslatedAndGivesItTheFocus) {
    // The panel sits at (100, 50), is 100 by 100 and has scale 2. A press at (150, 90) therefore
    // arrives as ((150 - 100) / 2, (90 - 50) / 2) = (25, 20). The leading 4 in the log is X's
    // ButtonPress.
    auto* menu = new RecordingPanel(-1, 100, 50, 100, 100, 2.0);
    Gui g({{-1, menu}});
    EXPECT_TRUE(g.gui.isTouched(Point3(150, 90, 0), pointer(ButtonPress, 150, 90)));
    g.gui.dispatchEvent(pointer(ButtonPress, 150, 90));
    EXPECT_EQ(g.gui.getFocus(), menu);
    EXPECT_TRUE(has(menu->calls(), "event 4 25,20"));
    EXPECT_TRUE(has(menu->calls(), "focusIn"));

    // The focused panel follows the pointer outside, in its own coordinates.
    menu->clear();
    // The point is left of and above the panel, so its own coordinates go negative: (20 - 100) / 2
    // = -40 and (30 - 50) / 2 = -10. Without the focus this motion would hit no panel.
    g.gui.dispatchEvent(pointer(MotionNotify, 20, 30));
    EXPECT_EQ(menu->calls(), (std::vector<std::string>{"event 6 -40,-10", "repaint"}));

    // Keys go to it untranslated.
    XEvent key{};
    key.type = KeyPress;
    menu->clear();
    g.gui.dispatchEvent(key);
    EXPECT_EQ(menu->calls(), (std::vector<std::string>{"event 2"}));

    // A press on the wall takes the focus back.
    menu->clear();
    g.gui.dispatchEvent(pointer(ButtonPress, 10, 10));
    EXPECT_FALSE(g.gui.isHasFocus());
    EXPECT_TRUE(has(menu->calls(), "focusOut"));
}

TEST(UserGuiEvents, TheFirstVisiblePanelInKeyOrderTakesTheEvent) {
    // All three panels cover the same rectangle, so only key order and visibility decide. The
    // lowest key comes first: -6 before -5 before -1, the reverse of the order in which they are
    // created.
    auto* menu = new RecordingPanel(-1, 0, 0, 200, 200);
    auto* player = new RecordingPanel(-6, 0, 0, 200, 200);
    auto* hidden = new RecordingPanel(-5, 0, 0, 200, 200);
    hidden->visible = false;
    Gui g({{-1, menu}, {-5, hidden}, {-6, player}});
    g.gui.dispatchEvent(pointer(ButtonRelease, 5, 5));
    EXPECT_TRUE(has(player->calls(), "event 5 5,5"));
    EXPECT_TRUE(menu->calls().empty());
    EXPECT_TRUE(hidden->calls().empty());
    // Hiding the player uncovers the menu, since -5 is hidden already. Once the menu is hidden
    // too, the same point belongs to the wall.
    player->visible = false;
    EXPECT_TRUE(g.gui.isTouched(Point3(5, 5, 0), pointer(MotionNotify, 5, 5)));
    menu->visible = false;
    EXPECT_FALSE(g.gui.isTouched(Point3(5, 5, 0), pointer(MotionNotify, 5, 5)));
}

TEST(UserGuiText, PanelsAndPagesAreRedrawnOnTheTextThreadWhichSurvivesAFailingPaint) {
    auto* bar = new RecordingPanel(-3, 0, 0, 10, 10);
    Gui g({{-3, bar}});
    bar->failUpdate = true;
    bar->wantsUpdate = true;
    // No frame is drawn here: isNeedRepaint itself finds the panel that wants an update and hands
    // it to the text thread.
    EXPECT_TRUE(g.gui.isNeedRepaint(0.1));
    // Waiting for the count and the empty queue together makes sure the failing paint is over
    // before the flags are changed for the next one.
    ASSERT_TRUE(WaitUntil([&] { return bar->updates == 1 && g.gui.getPendingUpdateCount() == 0; }));
    bar->failUpdate = false;
    bar->wantsUpdate = true;
    g.gui.isNeedRepaint(0.1);
    // A second update can only be counted if the thread kept running after the failed one.
    ASSERT_TRUE(WaitUntil([&] { return bar->updates == 2; }));
    // The wall's own repaint request would also make isNeedRepaint true, so it is cleared before
    // the final check.
    g.wall.clearRepaint();
    ASSERT_TRUE(WaitUntil([&] { return g.gui.getPendingUpdateCount() == 0; }));
    // Nothing more asked: no repaint wanted.
    g.gui.gltDisplay(0.1, "error");
    EXPECT_FALSE(g.gui.isNeedRepaint(0.1));
}

TEST(UserGuiDraw, VisiblePanelsAreDrawnAndChangedPagesQueued) {
    gallery_test::GlTestContext gl(64, 64);
    if (!gl.ok()) GTEST_SKIP() << gl.error();
    auto* shown = new RecordingPanel(-3, 0, 0, 10, 10);
    auto* hidden = new RecordingPanel(-2, 0, 0, 10, 10);
    hidden->visible = false;
    Gui g({{-2, hidden}, {-3, shown}});
    // With the text thread running, queued pages could be taken before they are counted. Stopping
    // it keeps both entries, pages 4 and 9, in the queue for the check below.
    g.gui.stopPangoCairoUpdateThread();
    g.wall.getMediaInformationUpdateList().push_back(4);
    g.wall.getMediaInformationUpdateList().push_back(9);
    g.gui.gltDisplay(0.1, "");
    EXPECT_TRUE(has(shown->calls(), "draw"));
    EXPECT_FALSE(has(hidden->calls(), "draw"));
    EXPECT_TRUE(g.wall.getMediaInformationUpdateList().empty());
    EXPECT_EQ(g.gui.getPendingUpdateCount(), 2u);
    // An error frame draws nothing.
    shown->clear();
    g.gui.gltDisplay(0.1, "the source failed");
    EXPECT_TRUE(shown->calls().empty());
}

TEST(UserGuiLifecycle, DisposeTwiceAndSafeInitLeaveNoPanels) {
    auto* menu = new RecordingPanel(-1, 0, 0, 10, 10);
    Gui g({{-1, menu}});
    // The panel gets the focus first, so that disposal has to drop the focus along with the panel
    // that held it.
    g.gui.dispatchEvent(pointer(ButtonPress, 1, 1));
    ASSERT_TRUE(g.gui.isHasFocus());
    g.gui.gltDispose();
    g.gui.gltDispose();
    EXPECT_FALSE(g.gui.isHasFocus());
    EXPECT_EQ(g.gui.getPanel(-1), nullptr);
    g.gui.gltSafeInit();
    EXPECT_TRUE(g.gui.isInited());
}

namespace {

// What a panel's paint and its destruction saw, kept outside the panel.
struct PaintProbe {
    // Guards the flags below, which are shared by the test's thread and the text thread.
    std::mutex lock;
    std::condition_variable changed;
    bool painting = false;
    bool released = false;
    bool destroyed = false;
    bool destroyedWhilePainting = false;
};

// A panel whose paint on the text thread lasts until the probe is released.
class HeldPanel : public RecordingPanel {
public:
    HeldPanel(int key, PaintProbe& probe) : RecordingPanel(key, 0, 0, 10, 10), m_probe(probe) {}
    // Copies the painting flag at the moment of destruction, under the lock. This is the evidence
    // the test reads once the panel is gone.
    ~HeldPanel() override {
        std::lock_guard<std::mutex> hold(m_probe.lock);
        m_probe.destroyed = true;
        m_probe.destroyedWhilePainting = m_probe.painting;
    }
    void ugtUpdate(const CameraParameters&) override {
        // Nothing of the panel is touched after the wait: it may be gone.
        PaintProbe& probe = m_probe;
        std::unique_lock<std::mutex> hold(probe.lock);
        probe.painting = true;
        // Wakes the test, which waits for the paint to have begun before it starts the manager
        // again.
        probe.changed.notify_all();
        // The wait gives up the lock, so the destructor and the factory can take it while the
        // paint is held. The time limit keeps a paint that is never released from blocking the
        // text thread for good.
        probe.changed.wait_for(hold, std::chrono::seconds(60), [&] { return probe.released; });
        probe.painting = false;
    }

private:
    PaintProbe& m_probe;
};

// The first start's bottom bar is held; the second start's last panel
// releases its paint.
class RestartFactory : public PanelFactory {
public:
    explicit RestartFactory(PaintProbe& probe) : m_probe(probe) {}
    std::unique_ptr<FocusableComponent> create(KEY key, const PanelParts&) override {
        // The counter moves only for this key. In the first start it is 0 and nothing is released;
        // in the second it is 1 and the paint may end. Until then the painting flag stays set, so
        // a first bar destroyed while the new panels are being made would be caught.
        if (key == SLIDESHOW_PLAYER && starts++ == 1) {
            std::lock_guard<std::mutex> hold(m_probe.lock);
            m_probe.released = true;
            m_probe.changed.notify_all();
        }
        if (key != BOTTOM_BAR) return nullptr;
        // A held panel already exists, so this is a later start and gets a plain panel. The
        // probe's destroyed flag can then only come from the first bar. The pointer is tested for
        // null here and not followed, as that bar may be gone.
        if (held) return std::unique_ptr<FocusableComponent>(new RecordingPanel(key, 0, 0, 10, 10));
        held = new HeldPanel(key, m_probe);
        return std::unique_ptr<FocusableComponent>(held);
    }
    HeldPanel* held = nullptr;
    int starts = 0;

private:
    PaintProbe& m_probe;
};

}  // namespace

// A second start (the render thread started again) makes the panels anew
// while the text thread may still paint one of the first start's.
TEST(UserGuiLifecycle, ASecondStartDestroysNoPanelWhileTheTextThreadPaintsIt) {
    // Declared first so that it outlives the manager, whose held panel refers to it.
    PaintProbe probe;
    RestartFactory factory(probe);
    IconSet icons;
    GlWallComposer wall{&icons};
    UserGui gui{nullptr, &wall, &icons, &factory};
    gui.gltInit(nullptr);
    ASSERT_NE(factory.held, nullptr);
    factory.held->wantsUpdate = true;
    EXPECT_TRUE(gui.isNeedRepaint(0.1));
    {
        // The inner block gives the lock back before the second gltInit, because the factory takes
        // the same mutex during that call.
        std::unique_lock<std::mutex> hold(probe.lock);
        ASSERT_TRUE(probe.changed.wait_for(hold, std::chrono::seconds(60), [&] { return probe.painting; }));
    }
    gui.gltInit(nullptr);
    std::lock_guard<std::mutex> hold(probe.lock);
    EXPECT_TRUE(probe.released);
    // The first bar must be gone by the time the second gltInit returns, not merely set aside.
    EXPECT_TRUE(probe.destroyed);
    EXPECT_FALSE(probe.destroyedWhilePainting);
    EXPECT_NE(gui.getPanel(PanelFactory::BOTTOM_BAR), nullptr);
}
