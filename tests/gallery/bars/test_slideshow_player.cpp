// The slideshow player over a real wall of local files and shopping items:
// the slideshow clock, what stops it, the random transition, the duration
// and zoom controls, the shopping row and Escape.
#include <gtest/gtest.h>
// After gtest: its names clash with Xlib's macros.
#include "BarsFixture.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <string>

#include "panels/SlideShowBottomBar.h"
#include "panels/SlideShowPlayer.h"

using namespace orbilan::gallery;
using namespace gallery_test;

namespace {

constexpr int kWidth = 1000, kHeight = 600;
constexpr double kFrame = 1.0 / 60;
// The local-file row from 800 / 2 - 143.5 with 40-wide buttons and a
// 200-wide zoom control.
constexpr double kPrevious = 256.5, kPlay = 296.5, kNext = 336.5, kZoom = 376.5, kSettings = 576.5;
constexpr double kZoomIn = kZoom + 200 - 32, kTrack = kZoom + 32, kTrackLength = 136;
// The settings menu at the settings button: duration buttons and slider.
constexpr double kMinus = kSettings + 12, kPlus = kSettings + 88, kDurationTrack = kMinus + 24;
constexpr double kDurationLength = kPlus - kDurationTrack;

struct Player : BarsFixture {
    explicit Player(MediaInformation::TEMPLATE templateIndex = MediaInformation::LOCAL_FILE)
        : BarsFixture(kWidth, kHeight),
          bar(&wall, wall.getImageManager(), &iconSet, &keys),
          player(&wall, &bar, wall.getImageManager(), &iconSet, &keys) {
        if (!ok()) return;
        showItems(templateIndex);
        wall.setDisplayMode(GlWallComposer::SINGLE);
        player.setIdled(0);
        loadPictures();
        paint();
        loadPictures();
        paint();
    }
    // A paint on the text thread, then the render thread's next frame,
    // which takes what the paint asked of the wall.
    void paint() {
        player.ugtUpdate(camera());
        wall.gltRunPostedActions();
    }
    // The player's step in a render frame, and the wall's part of the frame.
    bool frame() {
        const bool need = player.isNeedUpdate(kFrame);
        wall.gltRunPostedActions();
        return need;
    }
    void click(double x, double y) {
        player.dispatchXEvent(press(static_cast<int>(x) + 4, static_cast<int>(y) + 4));
        player.dispatchXEvent(release(static_cast<int>(x) + 4, static_cast<int>(y) + 4));
        paint();
    }
    void drag(double x, double y) {
        player.dispatchXEvent(press(static_cast<int>(x), static_cast<int>(y)));
        paint();
        player.dispatchXEvent(release(static_cast<int>(x), static_cast<int>(y)));
        paint();
    }
    cairo_surface_t* surface() { return player.getCairoSurface(); }
    GltSlideShowBottomBar bar;
    GltSlideShowPlayer player;
};

#define REQUIRE_GL(f) \
    if (!(f).ok()) GTEST_SKIP() << (f).gl.error();

// Frames of 1/60 s until more than `seconds` have passed, as the clock adds them.
int framesPast(double seconds) {
    double elapsed = 0.0;
    int frames = 0;
    while (!(elapsed > seconds)) {
        elapsed += kFrame;
        ++frames;
    }
    return frames;
}

}  // namespace

TEST(SlideShowPlayer, TheLocalFileRowAndItsGoldenPicture) {
    Player f;
    REQUIRE_GL(f);
    EXPECT_DOUBLE_EQ(f.player.getMenuWidth(), 800);
    EXPECT_DOUBLE_EQ(f.player.getMenuHeight(), 48);
    const struct {
        double x, y;
        int icon;
    } expected[] = {
        {kPrevious, 5, IconSet::SLIDESHOW_PLAYER_PREVIOUS_NORMAL},
        {kPlay, 5, IconSet::SLIDESHOW_PLAYER_PLAY_NORMAL},
        {kNext, 5, IconSet::SLIDESHOW_PLAYER_NEXT_NORMAL},
        {kZoom + 1, 10, IconSet::SLIDESHOW_PLAYER_ZOOMOUT_NORMAL},
        {kZoomIn + 1, 10, IconSet::SLIDESHOW_PLAYER_ZOOMIN_NORMAL},
        {kSettings, 5, IconSet::SLIDESHOW_PLAYER_SETTING_NORMAL},
        {kTrack + kTrackLength / 2, 5, IconSet::SLIDESHOW_PLAYER_O_NORMAL},
    };
    for (const auto& e : expected)
        EXPECT_EQ(iconAt(f.surface(), static_cast<int>(e.x) + 1, static_cast<int>(e.y)), e.icon) << e.x;
    f.expectGolden(f.surface(), 800, 48, "slideshow_player");

    // Drawn at the top centre of the window.
    f.player.gltDraw(f.camera());
    EXPECT_DOUBLE_EQ(f.player.getX(), 100);
    EXPECT_DOUBLE_EQ(f.player.getY(), 0);
}

TEST(SlideShowPlayer, AShoppingItemShowsOnlyPreviousAndNextFrom365) {
    Player f(MediaInformation::SHOPPING);
    REQUIRE_GL(f);
    EXPECT_EQ(iconAt(f.surface(), 366, 5), IconSet::SLIDESHOW_PLAYER_PREVIOUS_NORMAL);
    EXPECT_EQ(iconAt(f.surface(), 406, 5), IconSet::SLIDESHOW_PLAYER_NEXT_NORMAL);
    EXPECT_NE(iconAt(f.surface(), 364, 5), IconSet::SLIDESHOW_PLAYER_PREVIOUS_NORMAL);
    EXPECT_EQ(iconAt(f.surface(), 450, 2), IconSet::SLIDESHOW_PLAYER_GLOW);
    EXPECT_EQ(iconAt(f.surface(), 300, 20), -1) << "no play button";
}

TEST(SlideShowPlayer, PlayingAdvancesOnTheFirstFramePastTheDuration) {
    Player f;
    REQUIRE_GL(f);
    f.click(kPlay, 0);
    ASSERT_TRUE(f.player.isPlaying());
    f.bar.ugtUpdate(f.camera());
    ASSERT_TRUE(f.bar.isClosed()) << "playing closes the information bar";
    EXPECT_TRUE(f.bar.isIdled());
    const int selected = f.wall.getSelectedMediaId();
    const int due = framesPast(10.0);
    for (int i = 1; i < due; ++i) f.frame();
    EXPECT_EQ(f.wall.getSelectedMediaId(), selected);
    f.frame();
    EXPECT_EQ(f.wall.getSelectedMediaId(), selected + 1);
    // The count starts again.
    for (int i = 1; i < due; ++i) f.frame();
    EXPECT_EQ(f.wall.getSelectedMediaId(), selected + 1);
    f.frame();
    EXPECT_EQ(f.wall.getSelectedMediaId(), selected + 2);
}

TEST(SlideShowPlayer, AnOpenInformationBarStopsTheShowAtTheDueChange) {
    Player f;
    REQUIRE_GL(f);
    f.click(kPlay, 0);
    f.bar.ugtUpdate(f.camera());
    f.bar.setClosed(0);
    f.bar.ugtUpdate(f.camera());
    ASSERT_FALSE(f.bar.isClosed());
    const int selected = f.wall.getSelectedMediaId();
    for (int i = 0; i < framesPast(10.0); ++i) f.frame();
    EXPECT_FALSE(f.player.isPlaying());
    EXPECT_EQ(f.wall.getSelectedMediaId(), selected);
    f.paint();
    // The play pictures again (hovered: the pointer is still there).
    EXPECT_EQ(iconAt(f.surface(), static_cast<int>(kPlay) + 1, 5), IconSet::SLIDESHOW_PLAYER_PLAY_HOVER);
}

TEST(SlideShowPlayer, LeavingTheSingleViewStopsTheShowForGood) {
    Player f;
    REQUIRE_GL(f);
    f.click(kPlay, 0);
    f.wall.gotoWallExploringMode();
    f.frame();
    EXPECT_FALSE(f.player.isPlaying());
    f.wall.setDisplayMode(GlWallComposer::SINGLE);
    f.frame();
    EXPECT_FALSE(f.player.isPlaying());
}

TEST(SlideShowPlayer, RandomSetsAnEffectBeforeEachChangeAndANamedOneAtOnce) {
    Player f;
    REQUIRE_GL(f);
    ASSERT_EQ(f.player.getTransitionIndex(), GltSlideShowPlayer::kRandomTransition);
    std::srand(19);
    const int first = std::rand() % 3, second = std::rand() % 3;
    std::srand(19);
    f.wall.setSlideShowTransitionEffectIndex(-7);
    f.player.nextMedia();
    f.wall.gltRunPostedActions();
    EXPECT_EQ(f.wall.getSlideShowTransitionEffectIndex(), first);
    f.player.previousMedia();
    f.wall.gltRunPostedActions();
    EXPECT_EQ(f.wall.getSlideShowTransitionEffectIndex(), second);

    // "Flip", the second row of the settings menu.
    f.click(kSettings, 0);
    ASSERT_TRUE(f.player.isSettingsMenuOpen());
    f.click(kSettings + 10, 118 + 23);
    EXPECT_EQ(f.player.getTransitionIndex(), 1);
    EXPECT_EQ(f.wall.getSlideShowTransitionEffectIndex(), 1);
    EXPECT_TRUE(f.player.isSettingsMenuOpen()) << "a transition row leaves the menu open";
    f.player.previousMedia();
    f.wall.gltRunPostedActions();
    EXPECT_EQ(f.wall.getSlideShowTransitionEffectIndex(), 1);
    // A row button closes it.
    f.click(kNext, 0);
    EXPECT_FALSE(f.player.isSettingsMenuOpen());
}

TEST(SlideShowPlayer, TheDurationStepsOneSecondAPressWithin1To20) {
    Player f;
    REQUIRE_GL(f);
    f.click(kSettings, 0);
    f.paint();
    ASSERT_DOUBLE_EQ(f.player.getMenuHeight(), 200);
    for (int i = 0; i < 15; ++i) f.drag(kPlus + 4, 66);
    EXPECT_DOUBLE_EQ(f.player.getSlideDuration(), 20.0);
    // Held over the button for several paints: one step.
    f.player.dispatchXEvent(press(static_cast<int>(kMinus) + 4, 66));
    f.paint();
    f.paint();
    f.paint();
    f.player.dispatchXEvent(release(static_cast<int>(kMinus) + 4, 66));
    f.paint();
    EXPECT_DOUBLE_EQ(f.player.getSlideDuration(), 19.0);
    // Pressed and released before one paint: one step too.
    f.click(kPlus, 62);
    EXPECT_DOUBLE_EQ(f.player.getSlideDuration(), 20.0);
    f.click(kMinus, 62);
    EXPECT_DOUBLE_EQ(f.player.getSlideDuration(), 19.0);
    for (int i = 0; i < 25; ++i) f.drag(kMinus + 4, 66);
    EXPECT_DOUBLE_EQ(f.player.getSlideDuration(), 1.0);

    // A click on the track sets the duration as a press held there does.
    const int at = static_cast<int>(kDurationTrack + 12.5 * kDurationLength / 20);
    f.click(at - 4, 66);
    EXPECT_DOUBLE_EQ(f.player.getSlideDuration(), 20.0 * (at - kDurationTrack) / kDurationLength);

    // A drag gives fractions; the label shows whole seconds.
    const int x = static_cast<int>(kDurationTrack + 7.35 * kDurationLength / 20);
    f.drag(x, 70);
    const double dragged = 20.0 * (x - kDurationTrack) / kDurationLength;
    EXPECT_DOUBLE_EQ(f.player.getSlideDuration(), dragged);
    ASSERT_GT(dragged, 7.0);
    ASSERT_LT(dragged, 8.0);
    f.paint();
    f.expectGolden(f.surface(), 800, 200, "slideshow_player_menu");
}

TEST(SlideShowPlayer, TheZoomStopsAtMinusAndPlusEight) {
    Player f;
    REQUIRE_GL(f);
    for (int i = 0; i < 40; ++i) f.click(kZoom, 3);
    EXPECT_DOUBLE_EQ(f.wall.getSelectedImageScaleRatio(), -8.0);
    for (int i = 0; i < 70; ++i) f.click(kZoomIn, 3);
    EXPECT_DOUBLE_EQ(f.wall.getSelectedImageScaleRatio(), 8.0);
    // The track: its left end gives -8, its middle 0.
    f.drag(kTrack + 1, 10);
    EXPECT_DOUBLE_EQ(f.wall.getSelectedImageScaleRatio(),
                     16.0 * ((static_cast<int>(kTrack + 1) - kTrack) / kTrackLength - 0.5));
    EXPECT_LT(f.wall.getSelectedImageScaleRatio(), -7.8);
    f.drag(kTrack + kTrackLength / 2, 10);
    EXPECT_NEAR(f.wall.getSelectedImageScaleRatio(), 0.0, 0.1);
}

TEST(SlideShowPlayer, EscapeReturnsToTheWall) {
    Player f;
    REQUIRE_GL(f);
    f.player.dispatchXEvent(key(XK_Escape));
    f.paint();
    EXPECT_EQ(f.wall.getDisplayMode(), GlWallComposer::WALL);
}

TEST(SlideShowPlayer, WithTheMenuOpenTheWholeTopStripIsThePanels) {
    Player f;
    REQUIRE_GL(f);
    f.player.gltDraw(f.camera());
    EXPECT_FALSE(f.player.isContained(20, 10));
    f.click(kSettings, 0);
    f.paint();
    f.player.gltDraw(f.camera());
    EXPECT_TRUE(f.player.isContained(20, 10));
    EXPECT_TRUE(f.player.isContained(990, 40));
    EXPECT_FALSE(f.player.isContained(100 + kSettings - 1, 100)) << "left of the menu, below the row";
    EXPECT_TRUE(f.player.isContained(100 + kSettings + 1, 100));
}

TEST(SlideShowPlayer, TheRowFollowsThePickedItemWithoutInput) {
    Player f;
    REQUIRE_GL(f);
    ASSERT_EQ(iconAt(f.surface(), static_cast<int>(kSettings) + 1, 5), IconSet::SLIDESHOW_PLAYER_SETTING_NORMAL);
    while (f.frame()) f.paint();

    // The next item, whose tile is not loaded yet: no controls.
    f.wall.setMediaCount(3);
    f.player.nextMedia();
    f.wall.gltRunPostedActions();
    ASSERT_EQ(f.wall.getCursorMediaId(), 1);
    ASSERT_TRUE(f.frame());
    f.paint();
    EXPECT_EQ(iconAt(f.surface(), static_cast<int>(kSettings) + 1, 5), -1);
    EXPECT_FALSE(f.frame());

    // Its tile arrives: the controls are back before any input, so a click
    // on the settings button opens the menu.
    f.loadPickedItem(1);
    ASSERT_TRUE(f.frame());
    f.paint();
    EXPECT_EQ(iconAt(f.surface(), static_cast<int>(kSettings) + 1, 5), IconSet::SLIDESHOW_PLAYER_SETTING_NORMAL);
    f.click(kSettings, 0);
    EXPECT_TRUE(f.player.isSettingsMenuOpen());
}
