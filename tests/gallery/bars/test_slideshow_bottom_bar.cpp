// The slideshow information bar over a real wall: opening and closing with
// its slide, the edge zones, the band's points handed to the wall, the
// callout and its detail lines, the keys, return-to-wall, and how the
// overlay manager shows, idles and hides it with the player.
#include <gtest/gtest.h>
// After gtest: its names clash with Xlib's macros.
#include "BarsFixture.h"

#include <GL/gl.h>
#include <X11/keysym.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/UserGui.h"
#include "PageItems.h"
#include "model/InformationObject.h"
#include "panels/SlideShowBottomBar.h"
#include "panels/SlideShowPlayer.h"
#include "wait_until.h"

using namespace orbilan::gallery;
using namespace gallery_test;
using Vectormath::Aos::Point3;

namespace {

constexpr int kWidth = 1000, kHeight = 600;
// Open: row at 74, the hide picture 16 high, buttons 32 and 48 wide.
constexpr int kRowTop = 74, kStripTop = 90, kHide = kWidth - 32 - 48, kToWall = kWidth - 48;

struct InfoBar : BarsFixture {
    explicit InfoBar(MediaInformation::TEMPLATE templateIndex = MediaInformation::LOCAL_FILE,
                     FakeMediaSource::AttributeFiller filler = nullptr)
        : BarsFixture(kWidth, kHeight), bar(&wall, wall.getImageManager(), &iconSet, &keys) {
        if (!ok()) return;
        source.setMediaCount(40);
        showItems(templateIndex, filler);
        wall.setDisplayMode(GlWallComposer::SINGLE);
        bar.setIdled(0);
        loadPictures();
        paint();
        loadPictures();
        paint();
        paint();
        bar.gltDraw(camera());
    }
    // A paint on the text thread, then the render thread's next frame,
    // which takes what the paint asked of the wall.
    void paint() {
        bar.ugtUpdate(camera());
        wall.gltRunPostedActions();
    }
    // Held over a paint.
    void pressAt(int x, int y) {
        bar.dispatchXEvent(press(x, y));
        paint();
        bar.dispatchXEvent(release(x, y));
    }
    // Pressed and released before the paint, as a quick click comes.
    void clickAt(int x, int y) {
        bar.dispatchXEvent(press(x, y));
        bar.dispatchXEvent(release(x, y));
        paint();
    }
    cairo_surface_t* surface() { return bar.getCairoSurface(); }
    GltSlideShowBottomBar bar;
};

#define REQUIRE_GL(f) \
    if (!(f).ok()) GTEST_SKIP() << (f).gl.error();

unsigned int alphaAt(cairo_surface_t* surface, int x, int y) { return pixelAt(surface, x, y) >> 24; }

}  // namespace

TEST(SlideShowBottomBar, OpenItSitsAtTheBottomWithItsRowAndBand) {
    InfoBar f;
    REQUIRE_GL(f);
    EXPECT_DOUBLE_EQ(f.bar.getMenuHeight(), 200);
    EXPECT_DOUBLE_EQ(f.bar.getY(), kHeight - 200);
    EXPECT_DOUBLE_EQ(f.bar.getStripTop(), kStripTop);
    EXPECT_EQ(iconAt(f.surface(), kHide + 1, kRowTop + 3), IconSet::SLIDESHOW_BOTTOM_HIDE_NORMAL);
    EXPECT_EQ(iconAt(f.surface(), kToWall + 1, kRowTop + 3), IconSet::SLIDESHOW_BOTTOM_3DWALL_NORMAL);
    // The band is black at 0.6.
    EXPECT_EQ(alphaAt(f.surface(), 10, 150), 153u);
    EXPECT_TRUE(f.bar.isShow3DWall(f.camera()));
    EXPECT_FLOAT_EQ(f.bar.get3DWallOffsetY(), 82.0f);
}

TEST(SlideShowBottomBar, TogglingJumps74PixelsAndSlidesAt256PixelsASecond) {
    InfoBar f;
    REQUIRE_GL(f);
    f.pressAt(kHide + 4, kRowTop + 4);
    EXPECT_FALSE(f.bar.isClosed()) << "the bar changes state at its next paint";
    f.paint();
    ASSERT_TRUE(f.bar.isClosed());
    EXPECT_DOUBLE_EQ(f.bar.getY(), kHeight - 200 + 74);
    EXPECT_DOUBLE_EQ(f.bar.getMenuHeight(), 138);
    EXPECT_DOUBLE_EQ(f.bar.getStripTop(), 28);
    EXPECT_FLOAT_EQ(f.bar.get3DWallOffsetY(), 0.0f);
    // The paint that closes it starts the band below its new row already.
    EXPECT_EQ(alphaAt(f.surface(), 10, kRowTop + 8), 153u);
    f.bar.isNeedUpdate(0.25);
    f.bar.gltDraw(f.camera());
    EXPECT_DOUBLE_EQ(f.bar.getY(), kHeight - 200 + 74 + 64);
    f.bar.gltDraw(f.camera());
    EXPECT_DOUBLE_EQ(f.bar.getY(), kHeight - 28) << "only the row stays on screen";
    EXPECT_FALSE(f.bar.isShow3DWall(f.camera()));
    // Closed, the row left of the buttons lets the pointer through.
    EXPECT_FALSE(f.bar.isContained(100, kHeight - 20));
    EXPECT_TRUE(f.bar.isContained(kHide + 2, kHeight - 20));

    // Show again: up 74 and sliding back.
    f.pressAt(kHide + 4, 16);
    f.paint();
    EXPECT_FALSE(f.bar.isClosed());
    EXPECT_DOUBLE_EQ(f.bar.getY(), kHeight - 28 - 74);
    EXPECT_EQ(alphaAt(f.surface(), 10, kRowTop + 8), 0u) << "the open row is clear";
    EXPECT_EQ(alphaAt(f.surface(), 10, kStripTop + 4), 153u);
    f.bar.isNeedUpdate(0.25);
    f.bar.gltDraw(f.camera());
    EXPECT_DOUBLE_EQ(f.bar.getY(), kHeight - 28 - 74 - 64);
    f.bar.gltDraw(f.camera());
    EXPECT_DOUBLE_EQ(f.bar.getY(), kHeight - 200);
}

TEST(SlideShowBottomBar, RestingInAnEdgeZoneScrollsEveryEighthOfASecondAndHidesTheCallout) {
    const struct {
        int x, step;
    } zones[] = {{kWidth - 40, 1}, {30, -1}};
    for (const auto& zone : zones) {
        InfoBar f;
        REQUIRE_GL(f);
        f.wall.setCursor(10, 0);
        f.wall.setLastPickMediaRect({300, 300, 100, 100});
        const int start = f.wall.getCursorMediaId();
        f.bar.dispatchXEvent(motion(zone.x, 150));
        int painted = 0;
        // One second of frames at 1/60 s: a step at 0.125 s and every 0.125 s after.
        for (int frame = 0; frame < 60; ++frame) {
            if (f.bar.isNeedUpdate(1.0 / 60)) {
                f.paint();
                ++painted;
            }
        }
        EXPECT_EQ(painted, 60) << "the bar keeps painting while the pointer rests there";
        EXPECT_EQ(f.wall.getCursorMediaId() - start, 7 * zone.step) << zone.x;
        EXPECT_EQ(alphaAt(f.surface(), 350, 30), 0u) << "no callout in an edge zone";
    }
}

TEST(SlideShowBottomBar, BandPointsReachTheWallScaledByTheWindowHeightOver126) {
    InfoBar f;
    REQUIRE_GL(f);
    const struct {
        int y;
        double wallY;  // -1: not over the wall
    } points[] = {{137, 300}, {199, 125.0 * kHeight / 126}, {kStripTop + 1, 17.0 * kHeight / 126}, {kStripTop, -1},
                  {20, -1}};
    for (const auto& p : points) {
        f.wall.setPointerLocation(10, 10, 0);
        f.bar.dispatchXEvent(motion(750, p.y));
        f.paint();
        const Point3 seen = f.bar.getLast3DWallNormalizedPoint();
        f.wall.setPointerLocation(p.wallY < 0 ? -1 : 750, p.wallY, 0);
        const Point3 expected = f.wall.getLeftMouseScreenNormalizedPoint();
        EXPECT_FLOAT_EQ(seen.getX(), expected.getX()) << p.y;
        EXPECT_FLOAT_EQ(seen.getY(), expected.getY()) << p.y;
    }
    // The middle of the band is the middle of the window.
    f.bar.dispatchXEvent(motion(750, 137));
    f.paint();
    EXPECT_FLOAT_EQ(f.bar.getLast3DWallNormalizedPoint().getX(), 0.5f);
    EXPECT_FLOAT_EQ(f.bar.getLast3DWallNormalizedPoint().getY(), 0.0f);
}

TEST(SlideShowBottomBar, TheCalloutStaysInsideTheWindow) {
    const struct {
        float r;
        int left;
    } cases[] = {{900, 586}, {-50, 0}, {300, 252}};
    for (const auto& c : cases) {
        InfoBar f;
        REQUIRE_GL(f);
        f.wall.setLastPickMediaRect({c.r, 300, 100, 100});
        f.paint();
        EXPECT_EQ(alphaAt(f.surface(), c.left + 3, 40), 153u) << c.r;
        if (c.left > 0) {
            EXPECT_EQ(alphaAt(f.surface(), c.left - 2, 40), 0u) << c.r;
        }
    }
}

TEST(SlideShowBottomBar, DetailLinesOfEachTemplate) {
    PageValues local, animation, shopping;
    local.title = "IMG_0042.JPG";
    local.author = "Mira Holm";
    local.bytes = 123456;
    local.mediaWidth = 640;
    local.mediaHeight = 480;
    animation.title = "Night train";
    animation.population = 1234567;
    animation.time = 1302652800;  // 2011-04-13 in UTC
    shopping.title = "Walnut desk lamp";
    shopping.price = "$49.00";
    const struct {
        const char* name;
        MediaInformation::TEMPLATE templateIndex;
        PageValues values;
    } cases[] = {{"callout_local", MediaInformation::LOCAL_FILE, local},
                 {"callout_animation", MediaInformation::ANIMATION, animation},
                 {"callout_shopping", MediaInformation::SHOPPING, shopping}};
    for (const auto& c : cases) {
        PageValues values = c.values;
        values.links = false;
        InfoBar f(c.templateIndex,
                  [values](InformationObject& a, unsigned, const std::string&) { putPageValues(a, values); });
        REQUIRE_GL(f);
        f.wall.setLastPickMediaRect({100, 300, 100, 100});
        f.paint();
        f.expectGolden(f.surface(), kWidth, 200, c.name);
    }
}

TEST(SlideShowBottomBar, KeysMoveTheWallAndDownIdlesTheBar) {
    InfoBar f;
    REQUIRE_GL(f);
    f.wall.setCursor(10, 0);
    const int start = f.wall.getCursorMediaId();
    f.bar.dispatchXEvent(key(XK_Right));
    f.bar.dispatchXEvent(key(XK_Right));
    f.bar.dispatchXEvent(key(XK_Left));
    f.bar.dispatchXEvent(key(XK_Down));
    f.paint();
    EXPECT_EQ(f.wall.getCursorMediaId(), start + 1);
    EXPECT_TRUE(f.bar.isIdled());
    EXPECT_FALSE(f.bar.isVisible(f.camera()));
    f.bar.dispatchXEvent(key(XK_Up));
    f.paint();
    EXPECT_FALSE(f.bar.isIdled());
    f.bar.dispatchXEvent(key(XK_Escape));
    f.paint();
    EXPECT_EQ(f.wall.getDisplayMode(), GlWallComposer::WALL);
}

TEST(SlideShowBottomBar, ReturnToWallLeavesTheSingleViewAndTheBarIsOpenOnTheNextEntry) {
    InfoBar f;
    REQUIRE_GL(f);
    f.pressAt(kToWall + 4, kRowTop + 4);
    EXPECT_EQ(f.wall.getDisplayMode(), GlWallComposer::WALL);
    EXPECT_TRUE(f.bar.isClosed());
    f.bar.setVisible(0);
    f.bar.setVisible(1);
    EXPECT_FALSE(f.bar.isClosed());
    EXPECT_FALSE(f.bar.isIdled());
}

TEST(SlideShowBottomBar, AClickWithinOnePaintActsOnce) {
    const struct {
        const char* button;
        int x;
        bool closed;
        GlWallComposer::DISPLAY_MODE mode;
    } clicks[] = {
        {"hide", kHide + 4, true, GlWallComposer::SINGLE},
        {"return-to-wall", kToWall + 4, true, GlWallComposer::WALL},
        {"none, on the row", 100, false, GlWallComposer::SINGLE},
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.button);
        InfoBar f;
        REQUIRE_GL(f);
        f.clickAt(click.x, kRowTop + 4);
        f.paint();
        f.paint();
        EXPECT_EQ(f.bar.isClosed(), click.closed);
        EXPECT_EQ(f.wall.getDisplayMode(), click.mode);
    }
}

TEST(SlideShowBottomBar, TheManagerIdlesBothSlideshowPanelsAfter8SecondsAndInputShowsThemAgain) {
    BarsFixture f(kWidth, kHeight);
    REQUIRE_GL(f);
    GalleryPanelFactory factory;
    UserGui gui(&f.keys, &f.wall, &f.iconSet, &factory);
    gui.gltInit(nullptr);
    auto* bar = dynamic_cast<GltSlideShowBottomBar*>(gui.getPanel(PanelFactory::SLIDESHOW_BOTTOM_BAR));
    auto* player = dynamic_cast<GltSlideShowPlayer*>(gui.getPanel(PanelFactory::SLIDESHOW_PLAYER));
    ASSERT_TRUE(bar && player);
    gui.gltDisplay(0.0, "");
    EXPECT_FALSE(bar->isVisible(f.camera()));
    EXPECT_DOUBLE_EQ(gui.getBottomBarHeight(), 0.0) << "the bottom bar has no picture yet";
    f.wall.setSelectedMediaId(0);
    f.wall.setDisplayMode(GlWallComposer::SINGLE);
    gui.gltDisplay(0.0, "");
    EXPECT_TRUE(bar->isVisible(f.camera())) << "entering the single view shows the bar";
    gui.gltDisplay(0.0, "");
    EXPECT_TRUE(player->isVisible(f.camera()));
    EXPECT_DOUBLE_EQ(gui.getBottomBarHeight(), 0.0);

    for (int i = 0; i < 7; ++i) gui.isNeedRepaint(1.0);
    EXPECT_FALSE(bar->isIdled());
    gui.gltDisplay(0.0, "");
    EXPECT_TRUE(gui.isNeedRepaint(1.01)) << "the frame without the panels is drawn";
    EXPECT_TRUE(bar->isIdled());
    gui.gltDisplay(0.0, "");
    EXPECT_FALSE(player->isVisible(f.camera()));

    gui.dispatchEvent(motion(10, 10));
    gui.gltDisplay(0.0, "");
    EXPECT_TRUE(bar->isVisible(f.camera()));
    EXPECT_TRUE(player->isVisible(f.camera()));

    // Back on the wall both hide and the bottom bar shows.
    f.wall.gotoWallExploringMode();
    gui.gltDisplay(0.0, "");
    EXPECT_FALSE(bar->isVisible(f.camera()));
    EXPECT_FALSE(player->isVisible(f.camera()));
    gui.gltDispose();
}

// The overlay manager draws the wall into the open bar's band: its tiles
// light the band's middle where the window is cleared black, and no row
// between the bar's top line and the band; closed, the wall is left out.
TEST(SlideShowBottomBar, TheManagerDrawsTheWallStripInTheOpenBarsBand) {
    BarsFixture f(kWidth, kHeight);
    REQUIRE_GL(f);
    std::vector<Point3> path;
    for (int i = 0; i <= 16; ++i) path.push_back(Point3(4.0f * i, 0.0f, 0.0f));
    f.wall.setWallPath(path);
    f.wall.gltInitOpenGL();
    f.source.setMediaCount(40);
    f.showItems(MediaInformation::LOCAL_FILE);
    GalleryPanelFactory factory;
    UserGui gui(&f.keys, &f.wall, &f.iconSet, &factory);
    gui.gltInit(nullptr);
    auto* bar = dynamic_cast<GltSlideShowBottomBar*>(gui.getPanel(PanelFactory::SLIDESHOW_BOTTOM_BAR));
    ASSERT_TRUE(bar);
    auto frame = [&] {
        f.loadPictures();
        gui.isNeedRepaint(1.0 / 60);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gui.gltDisplay(1.0 / 60, "");
    };
    // A frame on the wall first, then the single view.
    frame();
    f.wall.setSelectedMediaId(0);
    f.wall.setDisplayMode(GlWallComposer::SINGLE);
    // The most pixels with some colour in one window row from `top` to
    // `bottom`, left of the buttons.
    auto lit = [&](int top, int bottom) {
        std::vector<unsigned char> rgba(static_cast<size_t>(kHide) * (bottom - top) * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, kHeight - bottom, kHide, bottom - top, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        int most = 0;
        for (int row = 0; row < bottom - top; ++row) {
            int count = 0;
            for (int x = 0; x < kHide; ++x) {
                const unsigned char* p = &rgba[(static_cast<size_t>(row) * kHide + x) * 4];
                if (p[0] > 24 || p[1] > 24 || p[2] > 24) ++count;
            }
            most = std::max(most, count);
        }
        return most;
    };
    const int top = kHeight - 200, bandTop = top + kStripTop;
    ASSERT_TRUE(test_support::WaitUntil(
        [&] {
            frame();
            return bar->getY() == top && bar->isShow3DWall(f.camera()) && lit(bandTop, kHeight) > 0;
        },
        50))
        << "no tile in the band";
    EXPECT_GT(lit(bandTop, kHeight), kHide / 4) << "tiles across the band";
    EXPECT_EQ(lit(top + kRowTop + 2, bandTop), 0) << "the wall in the row";

    bar->setClosed(1);
    bar->repaint();
    ASSERT_TRUE(test_support::WaitUntil(
        [&] {
            frame();
            return bar->getY() == kHeight - 28;
        },
        50));
    EXPECT_FALSE(bar->isShow3DWall(f.camera()));
    EXPECT_EQ(lit(bandTop, kHeight - 28), 0) << "the wall left where the band was";
    gui.gltDispose();
    f.wall.gltDisposeGL();
}

TEST(SlideShowBottomBar, TheCalloutFollowsTheWallsItemWithoutInput) {
    const PageValues values;  // with a content link
    InfoBar f(MediaInformation::LOCAL_FILE,
              [values](InformationObject& a, unsigned, const std::string&) { putPageValues(a, values); });
    REQUIRE_GL(f);
    // Painted only when the bar asks, as the overlay manager does.
    auto settle = [&] {
        for (int n = 0; n < 10 && f.bar.isNeedUpdate(1.0 / 60); ++n) f.paint();
    };
    // The link button sits 380 pixels right of the callout's left, 48 left of the tip.
    auto linkAt = [&](int tip) { return iconAt(f.surface(), tip - 48 + 380 + 16, 26); };
    f.wall.setLastPickMediaRect({300, 300, 100, 100});
    settle();
    ASSERT_EQ(linkAt(300), IconSet::CONTENT_LINK_NORMAL);

    // The wall moves its item: the callout and its link button move along.
    f.wall.setLastPickMediaRect({500, 300, 100, 100});
    settle();
    EXPECT_EQ(linkAt(500), IconSet::CONTENT_LINK_NORMAL);
    EXPECT_EQ(linkAt(300), -1);

    // The next item, whose information has not come yet: no callout.
    f.wall.selectNextMedia();
    ASSERT_EQ(f.wall.getCursorMediaId(), 1);
    f.bar.repaint();
    settle();
    EXPECT_EQ(linkAt(500), -1);

    // It comes: the link button is back before any input and takes a quick click.
    f.loadPickedItem(1);
    settle();
    ASSERT_EQ(linkAt(500), IconSet::CONTENT_LINK_NORMAL);
    f.clickAt(500 - 48 + 380 + 16, 26);
    EXPECT_TRUE(test_support::WaitUntil([&] { return f.source.countCalls("postHyperLink") == 1; }));
}
