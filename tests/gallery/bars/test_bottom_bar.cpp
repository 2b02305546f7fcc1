// The wall's bottom bar on Mesa with a real wall: its layout read back from
// the painted surface and the window, the speed it hands the wall, the
// wheel frames, the rows and slideshow buttons and what it lets through.
#include <gtest/gtest.h>
// After gtest: its names clash with Xlib's macros.
#include "BarsFixture.h"

#include <GL/gl.h>

#include <initializer_list>
#include <map>
#include <string>

#include "panels/BottomBar.h"

using namespace orbilan::gallery;
using namespace gallery_test;

namespace {

// Positions below are for this window size; changing it, or the picture sizes in the fixture's
// table, moves them.
constexpr int kWidth = 1280, kHeight = 300;
constexpr double kFrame = 1.0 / 60;
// The example layout: the bar is 72 high, buttons 29.5 below its top.
constexpr int kTop = kHeight - 72;
// With the buttons' top at 29.5, row 30 is the first that lies wholly inside them; row 29 would be
// half covered.
constexpr int kButtonTop = 30;
constexpr int kScrollLeft = 374, kScrollRight = 688, kSlideshow = 1186, kRows = 1233;
// The wheel frame is 80 wide and centred on 640, so it starts at 600 and half a wheel is 40
// pixels.
constexpr int kWheelLeft = 600, kWheelMiddle = 640;

// The fixture is the base class, so its wall and icon set are there before the bar takes pointers
// to them. Without GL the constructor stops early and the bar stays unpainted, which is why each
// test calls REQUIRE_GL before anything else. The pictures are loaded before the first update so
// that the first surface can show them.
struct Bar : BarsFixture {
    explicit Bar(int wheelWidth = 80)
        : BarsFixture(kWidth, kHeight, wheelWidth), bar(&wall, wall.getImageManager(), &iconSet) {
        if (!ok()) return;
        bar.setVisible(1);
        loadPictures();
        bar.ugtUpdate(camera());
    }
    // Runs before the bar member is destroyed, so the bar goes while this fixture's context is
    // current.
    ~Bar() { gl.makeCurrent(); }
    // A paint on the text thread, then the render thread's next frame,
    // which takes what the paint asked of the wall.
    void paint() {
        bar.ugtUpdate(camera());
        wall.gltRunPostedActions();
    }
    // Press and release both arrive before the one paint, so a click that is over by then still
    // has to count.
    void click(int x, int y) {
        bar.dispatchXEvent(press(x, y));
        bar.dispatchXEvent(release(x, y));
        paint();
    }
    cairo_surface_t* surface() { return bar.getCairoSurface(); }
    // Drags the wall itself with the right button, `pixels` to the left.
    void dragWall(double pixels) {
        // 256 pixels make a speed of 1: dragging by 128 gives 0.5, and a negative distance, to the
        // right, a negative speed. The bar takes the speed over at its next isNeedUpdate, so
        // callers follow up with one of 0 seconds, which lets no time pass for the speed to
        // change.
        wall.setRightButtonPressed(true);
        wall.setPointerLocation(600, 100, 0);
        wall.setPointerLocation(600 - pixels, 100, 0);
        wall.setRightButtonPressed(false);
    }
    // Moves only the speed on by the given time; nothing is repainted until paint() is called.
    void frames(int count, double seconds = kFrame) {
        for (int i = 0; i < count; ++i) bar.isNeedUpdate(seconds);
    }
    GltBottomBar bar;
};

// GTEST_SKIP returns from the function it stands in, so this belongs in the test body and not in a
// helper.
#define REQUIRE_GL(f) \
    if (!(f).ok()) GTEST_SKIP() << (f).gl.error();

}  // namespace

TEST(BottomBar, TheExampleLayoutOnA1280WideWindow) {
    Bar f;
    REQUIRE_GL(f);
    ASSERT_TRUE(f.bar.isHasNewSurface());
    EXPECT_DOUBLE_EQ(f.bar.getMenuWidth(), 1280);
    EXPECT_DOUBLE_EQ(f.bar.getMenuHeight(), 72);
    EXPECT_DOUBLE_EQ(f.bar.getY(), kTop);
    EXPECT_DOUBLE_EQ(f.bar.getBarHeight(), 60);
    const struct {
        int x, y, icon;
    } expected[] = {
        {kScrollLeft, kButtonTop, IconSet::BOTTOM_BAR_SCROLL_LEFT_DEFAULT},
        {kScrollRight, kButtonTop, IconSet::BOTTOM_BAR_SCROLL_RIGHT_DEFAULT},
        {kSlideshow, kButtonTop, IconSet::BOTTOM_BAR_SLIDESHOW_NORMAL},
        {kRows, kButtonTop, IconSet::BOTTOM_BAR_ROW_PLUS_DEFAULT},
        {kWheelLeft, 12, IconSet::NAVIGATION_BAR_FIRST + 40},
        {kScrollLeft - 1, kButtonTop, IconSet::BOTTOM_BAR_BACKGROUND_CENTER},
        {200, 70, IconSet::BOTTOM_BAR_BACKGROUND_SIDE},
        {11, 26, IconSet::LOGO_WITH_NAME},
    };
    // The points sit on the edges on purpose: 374 is the scroll button and 373 still the
    // background, and row 12 (72 - 60) is the wheel's first.
    for (const auto& e : expected) EXPECT_EQ(iconAt(f.surface(), e.x, e.y), e.icon) << e.x << "," << e.y;
    // Above the strip, outside the wheel, nothing is painted.
    EXPECT_EQ(pixelAt(f.surface(), 100, 5), 0u);
    f.expectGolden(f.surface(), kWidth, 72, "bottom_bar");

    // On screen the bar sits on the window's bottom edge.
    glClearColor(0, 0, 0, 1);
    // Cleared to black, so a place the bar leaves transparent reads as 0 below.
    glClear(GL_COLOR_BUFFER_BIT);
    f.gl.usePixelProjection();
    glEnable(GL_BLEND);
    // Cairo's pixels are premultiplied, hence a source factor of ONE; GL_SRC_ALPHA would apply the
    // alpha twice.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    f.bar.gltDraw(f.camera());
    EXPECT_EQ(iconOfPixel(0xff000000 | windowPixel(kHeight, kScrollLeft + 5, kTop + kButtonTop + 5)),
              IconSet::BOTTOM_BAR_SCROLL_LEFT_DEFAULT);
    // Row 299 is the window's last, so a bar placed even one pixel too high would miss it.
    EXPECT_EQ(iconOfPixel(0xff000000 | windowPixel(kHeight, kWheelMiddle, kHeight - 1)),
              IconSet::NAVIGATION_BAR_FIRST + 40);
    EXPECT_EQ(windowPixel(kHeight, 100, kTop + 5), 0u);
}

TEST(BottomBar, AClickOnScrollRightKicksFromRestHoldsAndFallsBackAfterTheRelease) {
    Bar f;
    REQUIRE_GL(f);
    f.bar.dispatchXEvent(press(kScrollRight + 5, kButtonTop + 5));
    f.paint();
    EXPECT_EQ(iconAt(f.surface(), kScrollRight + 1, kButtonTop), IconSet::BOTTOM_BAR_SCROLL_RIGHT_CLICK);
    EXPECT_DOUBLE_EQ(f.bar.getSpeed(), 0.25);
    EXPECT_EQ(f.bar.getScrollState(), GltBottomBar::SCROLL_RIGHT);
    // A full second with the button held: the kick already stands at the limit, so the speed
    // neither grows nor fades.
    f.frames(60);
    EXPECT_DOUBLE_EQ(f.bar.getSpeed(), 0.25);
    EXPECT_TRUE(f.wall.isUpdateView()) << "the wall is handed the speed and keeps moving";

    f.bar.dispatchXEvent(release(kScrollRight + 5, kButtonTop + 5));
    f.paint();
    EXPECT_EQ(f.bar.getScrollState(), GltBottomBar::SCROLL_NONE);
    // 0.8 a second: 0.25 is gone after 0.3125 s.
    f.frames(18);
    // 18 frames take off 0.8 x 18 / 60 = 0.24 and leave 0.01. The next would pass zero and has to
    // stop there, not turn the wall back.
    EXPECT_GT(f.bar.getSpeed(), 0.0);
    f.frames(1);
    EXPECT_EQ(f.bar.getSpeed(), 0.0);
    // Repaints asked for by the earlier frames are cleared first, so the answer is about a wall at
    // rest.
    f.wall.clearRepaint();
    EXPECT_FALSE(f.wall.isUpdateView());
}

// A wheel as wide as the middle column (the plug-in's own frames) covers
// the scroll-right button: a press there is the button's and drags no wheel.
TEST(BottomBar, APressOnScrollRightUnderAWideWheelScrollsAndDragsNoWheel) {
    // Centred on 640, a wheel 270 wide reaches from 505 to 775 and so over the button's 688 to
    // 728.
    Bar f(270);
    REQUIRE_GL(f);
    f.bar.dispatchXEvent(press(kScrollRight + 5, kButtonTop + 5));
    for (int i = 0; i < 3; ++i) {
        f.paint();
        f.frames(30);
        EXPECT_DOUBLE_EQ(f.bar.getSpeed(), 0.25) << "paint " << i;
    }
    // The pointer moves 55 pixels from the press. Taken as a wheel drag that would be 55 / 135, a
    // speed of about 0.41.
    f.bar.dispatchXEvent(motion(kScrollRight + 60, kButtonTop + 5));
    f.paint();
    EXPECT_DOUBLE_EQ(f.bar.getSpeed(), 0.25) << "moving on does not drag the wheel";
    // x = 748 is no longer over the button, yet the release must end the scrolling: it counts
    // wherever the pointer is.
    f.bar.dispatchXEvent(release(kScrollRight + 60, kButtonTop + 5));
    f.paint();
    EXPECT_EQ(f.bar.getScrollState(), GltBottomBar::SCROLL_NONE);
}

TEST(BottomBar, NoKickWhileTheWallMovesTheOtherWayTheSpeedRisesToItsLimit) {
    Bar f;
    REQUIRE_GL(f);
    f.dragWall(-0.6 * 256);
    f.bar.isNeedUpdate(0.0);
    ASSERT_NEAR(f.bar.getSpeed(), -0.6, 1e-6);
    f.bar.dispatchXEvent(press(kScrollRight + 5, kButtonTop + 5));
    f.paint();
    // A press at rest would jump to 0.25; against a moving wall the speed stays and only climbs
    // with time.
    EXPECT_NEAR(f.bar.getSpeed(), -0.6, 1e-6);
    // Each step is one second and adds 0.4: -0.6, -0.2, 0.2, and then 0.6, which is held to 0.25.
    f.frames(1, 1.0);
    EXPECT_NEAR(f.bar.getSpeed(), -0.2, 1e-6);
    f.frames(1, 1.0);
    EXPECT_NEAR(f.bar.getSpeed(), 0.2, 1e-6);
    f.frames(1, 1.0);
    EXPECT_DOUBLE_EQ(f.bar.getSpeed(), 0.25);
}

TEST(BottomBar, DragsOfTheWallCountWhileTheBarIsHidden) {
    // The plain fixture with a bar of its own, because Bar makes its bar visible.
    BarsFixture f(kWidth, kHeight);
    REQUIRE_GL(f);
    GltBottomBar bar(&f.wall, f.wall.getImageManager(), &f.iconSet);
    f.loadPictures();
    bar.ugtUpdate(f.camera());
    EXPECT_FALSE(bar.isVisible(f.camera()));
    EXPECT_FALSE(bar.isNeedUpdate(kFrame)) << "nothing to paint at rest";
    f.wall.setRightButtonPressed(true);
    f.wall.setPointerLocation(600, 100, 0);
    // 600 - 472 = 128 pixels to the left, which is 128 / 256 = 0.5. The right button stays down
    // while the bar is asked.
    f.wall.setPointerLocation(472, 100, 0);
    EXPECT_TRUE(bar.isNeedUpdate(0.0)) << "a new speed repaints the wheel";
    EXPECT_DOUBLE_EQ(bar.getSpeed(), 0.5);
    EXPECT_DOUBLE_EQ(bar.getBarHeight(), 0.0);
}

TEST(BottomBar, TheWheelShowsTheFrameOfTheSpeed) {
    // Frame 134 is the wheel at rest and a speed of 1 is 40 frames away, so -1 shows 134 - 40 =
    // 94. At 0.0125 the distance is exactly half a frame, which rounds up to 135.
    const std::map<double, int> frames = {{0.0, 134}, {1.0, 174}, {-1.0, 94}, {0.0125, 135}};
    for (const auto& c : frames) {
        // A new bar for each speed, so that no drag starts from the speed of the one before.
        Bar f;
        REQUIRE_GL(f);
        f.dragWall(c.first * 256);
        f.bar.isNeedUpdate(0.0);
        f.paint();
        EXPECT_EQ(iconAt(f.surface(), kWheelLeft + 1, 13), c.second) << "speed " << c.first;
    }
}

TEST(BottomBar, DraggingTheWheelFollowsThePointerHalfAWheelGivingFullSpeed) {
    Bar f;
    REQUIRE_GL(f);
    f.bar.dispatchXEvent(press(kWheelMiddle + 10, 40));
    // The drag counts from the point of the press, not from the wheel's middle: 8 pixels left of
    // it is -8 / 40 = -0.2, while measured from the middle the pointer would be 2 pixels to the
    // right.
    f.bar.dispatchXEvent(motion(kWheelMiddle + 10 - 8, 40));
    f.paint();
    EXPECT_NEAR(f.bar.getSpeed(), -0.2, 1e-9);
    f.bar.dispatchXEvent(motion(kWheelMiddle + 10 + 400, 40));
    f.paint();
    // 400 pixels would be ten times full speed.
    f.bar.isNeedUpdate(0.0);
    EXPECT_DOUBLE_EQ(f.bar.getSpeed(), 1.0) << "held to full speed";
    f.bar.dispatchXEvent(release(kWheelMiddle + 410, 40));
    f.paint();
    // 200 frames are 3.3 seconds; at 0.8 a second full speed is gone after 1.25.
    f.frames(200);
    EXPECT_EQ(f.bar.getSpeed(), 0.0);
}

TEST(BottomBar, TheRowsButtonCyclesOneToSevenOneActionAPress) {
    const struct {
        unsigned rows, next;
        int normal, pressed;
    } cases[] = {
        {3, 4, IconSet::BOTTOM_BAR_ROW_PLUS_DEFAULT, IconSet::BOTTOM_BAR_ROW_PLUS_CLICK},
        {7, 1, IconSet::BOTTOM_BAR_ROW_MINUS_DEFAULT, IconSet::BOTTOM_BAR_ROW_MINUS_CLICK},
    };
    for (const auto& c : cases) {
        Bar f;
        REQUIRE_GL(f);
        f.wall.setWallHeight(c.rows);
        // Painted once before the press, so that the button shows the picture for the new row
        // count: plus below the limit, minus at seven, where the next press goes back to one.
        f.paint();
        EXPECT_EQ(iconAt(f.surface(), kRows + 1, kButtonTop), c.normal) << c.rows;
        f.bar.dispatchXEvent(press(kRows + 5, kButtonTop + 5));
        f.paint();
        EXPECT_EQ(iconAt(f.surface(), kRows + 1, kButtonTop), c.pressed) << c.rows;
        EXPECT_EQ(f.wall.getWallHeight(), c.next);
        // Held on: no second action, the pressed picture only once.
        f.paint();
        EXPECT_EQ(f.wall.getWallHeight(), c.next);
        EXPECT_NE(iconAt(f.surface(), kRows + 1, kButtonTop), c.pressed);
    }
}

TEST(BottomBar, TheSlideshowButtonOpensTheSingleView) {
    Bar f;
    REQUIRE_GL(f);
    f.click(kSlideshow + 5, kButtonTop + 5);
    // The mode is read after click() has painted and run the wall's posted actions; the events
    // alone need not have changed it.
    EXPECT_EQ(f.wall.getDisplayMode(), GlWallComposer::SINGLE);
}

TEST(BottomBar, TooltipsComeThroughTheWallsMessages) {
    Bar f;
    REQUIRE_GL(f);
    // The bar's own English text is the key. Only the golden picture below shows whether the
    // translation was drawn; the icon check just tells that the hover was noticed.
    GlWallComposer::StringMap messages = {{"Scroll left", "Nach links rollen"}};
    f.wall.setMessageMap(&messages);
    f.bar.dispatchXEvent(motion(kScrollLeft + 5, kButtonTop + 5));
    f.paint();
    EXPECT_EQ(iconAt(f.surface(), kScrollLeft + 1, kButtonTop + 30), IconSet::BOTTOM_BAR_SCROLL_LEFT_HOVER);
    f.expectGolden(f.surface(), kWidth, 72, "bottom_bar_tooltip");
    // The map is declared after the fixture and destroyed before it, so the wall must not keep the
    // pointer.
    f.wall.setMessageMap(nullptr);
}

TEST(BottomBar, OnlyTheStripAndTheWheelColumnAreTheBars) {
    Bar f;
    REQUIRE_GL(f);
    // Between the bar's top and the strip, 12 rows lower, only the wheel column counts, 135 pixels
    // to either side of 640: 505 is in, 504 is out. From row 240 on the whole width belongs to the
    // bar, and y = 300 is just past the window.
    const struct {
        double x, y;
        bool contained;
    } points[] = {
        {100, kTop + 5, false},  {kWheelMiddle, kTop + 5, true},  {kWheelMiddle - 135, kTop + 5, true},
        {kWheelMiddle - 136, kTop + 5, false}, {100, kTop + 11, false}, {100, kTop + 12, true},
        {1279, kHeight - 1, true}, {100, kHeight, false},
    };
    for (const auto& p : points) EXPECT_EQ(f.bar.isContained(p.x, p.y), p.contained) << p.x << "," << p.y;
    f.bar.setVisible(0);
    EXPECT_FALSE(f.bar.isContained(100, kTop + 20)) << "a hidden bar has no strip";
}

TEST(BottomBar, AFailingPaintIsReportedAndLeavesBothLocksFree) {
    Bar f;
    REQUIRE_GL(f);
    // A window wider than cairo makes surfaces.
    CameraParameters huge = f.camera();
    // Only this copy is changed; the fixture's camera keeps its width for the paint at the end.
    huge.width = 40000;
    testing::internal::CaptureStderr();
    f.bar.ugtUpdate(huge);
    const std::string errors = testing::internal::GetCapturedStderr();
    // Compared letter for letter, number and spelling included, so any change to the message has
    // to be made here too.
    EXPECT_NE(errors.find("src/BottomBar: 386: In member function 'ugtUpdate': Unknow error in updating BottomBar!"),
              std::string::npos)
        << errors;
    // A trylock answers at once, where a plain lock would hang the test if the failed paint still
    // held it.
    ASSERT_EQ(pthread_mutex_trylock(&GltPangoCairoRender::PANGO_CAIRO_LOCK), 0);
    pthread_mutex_unlock(&GltPangoCairoRender::PANGO_CAIRO_LOCK);
    // An ordinary paint afterwards shows that the bar recovers and can take its locks again.
    f.paint();
    EXPECT_TRUE(f.bar.isHasNewSurface());
}

// The shipped picture set in the bar at the widths the demo and the site
// use: every button, the logo and the wheel at rest show whole, none under
// another or cut by the bar's edges.
TEST(BottomBar, TheShippedPicturesShowEveryButtonWholeBesideTheWheel) {
    for (int width : {640, 800, 1024, 1280}) {
        SCOPED_TRACE("window " + std::to_string(width) + " wide");
        // The pictures have the shipped files' sizes but the flat test colours, which is what lets
        // the pixels be counted by icon. The wheel width of 0 goes unused here.
        BarsFixture f(width, kHeight, 0, GALLERY_PICTURE_DIR);
        if (!f.ok()) GTEST_SKIP() << f.gl.error();
        GltBottomBar bar(&f.wall, f.wall.getImageManager(), &f.iconSet);
        bar.setVisible(1);
        f.loadPictures();
        bar.ugtUpdate(f.camera());
        ASSERT_TRUE(bar.isVisible(f.camera()));
        cairo_surface_t* surface = bar.getCairoSurface();
        // Each pixel of the bar is credited to exactly one icon, with -1 for blended or empty
        // ones.
        std::map<int, long> shown;
        for (int y = 0; y < static_cast<int>(bar.getMenuHeight()); ++y)
            for (int x = 0; x < width; ++x) ++shown[iconAt(surface, x, y)];
        for (int icon : std::initializer_list<int>{IconSet::BOTTOM_BAR_SCROLL_LEFT_DEFAULT,
                                                   IconSet::BOTTOM_BAR_SCROLL_RIGHT_DEFAULT,
                         IconSet::BOTTOM_BAR_SLIDESHOW_NORMAL, IconSet::BOTTOM_BAR_ROW_PLUS_DEFAULT,
                         IconSet::LOGO_WITH_NAME, IconSet::NAVIGATION_BAR_FIRST + 40}) {
            cairo_surface_t* picture = cairo_image_surface_create_from_png(
                (std::string(GALLERY_PICTURE_DIR) + "/" + IconSet::pictureFile(static_cast<IconSet::ICON_NAME>(icon)))
                    .c_str());
            const long area = static_cast<long>(cairo_image_surface_get_width(picture)) *
                              cairo_image_surface_get_height(picture);
            cairo_surface_destroy(picture);
            // A missing file has an area of 0, and an icon that is never shown would match it
            // below.
            EXPECT_GT(area, 0) << "icon " << icon;
            // A picture that is covered or cut counts too few pixels. So does one drawn between
            // whole pixels, because its blended edge matches no icon.
            EXPECT_EQ(shown[icon], area) << "icon " << icon << " is not shown whole";
        }
    }
}
