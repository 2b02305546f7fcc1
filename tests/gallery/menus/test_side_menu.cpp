// The side menu painted headless over a settable model and the picture
// folder: its two widths and when it collapses, the menu height rules, the
// scrollable group with its clip, wheel and thumb drag, clicks applied on
// the press, and the error line of a failed paint (fonts pinned).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeMenuModels.h"
#include "GoldenPicture.h"
#include "MenuFixture.h"
#include "panels/SideMenu.h"

using namespace orbilan::gallery;
using namespace gallery_test;
typedef FakeUserMenuListModel::Row Row;

namespace {

// Two titles, the first selected, with three list rows and no group.
std::vector<Row> smallMenu() {
    return {{"Pictures", 0, true, MenuFixture::TITLE}, {"Recent", 1, false, 0},
            {"Holiday", 1, false, MenuFixture::ROW_ICON}, {"Family", 1, false, 0},
            {"Music", 0, true, MenuFixture::TITLE}};
}

// One title, a first-level row "A" and 40 deeper rows that scroll.
std::vector<Row> longMenu() {
    std::vector<Row> rows = {{"Pictures", 0, true, MenuFixture::TITLE}, {"A", 1, false, 0}};
    for (int i = 0; i < 40; ++i) rows.push_back({"Row " + std::to_string(i), 2, false, 0});
    return rows;
}

struct SideMenuTest : MenuFixture, ::testing::Test {
    void build(const std::vector<Row>& rows, int groupStart = -1, int groupEnd = -1) {
        model.setRows(rows);
        model.setScrollableGroup(groupStart, groupEnd);
        model.setSelectIndex(0);
        menu.setMaxHeight(600);
    }
    // A frame of the render thread with the pointer still over the menu,
    // then the paint of the text-rendering thread.
    void frame(double elapsed = 0.016) {
        menu.isNeedUpdate(elapsed);
        menu.ugtUpdate(camera);
    }
    void send(const XEvent& event) { menu.dispatchXEvent(event); }
    // The first row of the thumb's blue bar in the scrollbar's column.
    int thumbBarTop() {
        for (int y = 0; y < (int)menu.getMenuHeight(); ++y)
            if (near(pixel(menu, 281, y), 0x0589E5, 10)) return y;
        return -1;
    }
    // Whether any text-white pixel lies in the rectangle.
    bool whiteIn(int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (near(pixel(menu, x, y), 0xFFFFFF, 30)) return true;
        return false;
    }
    std::vector<int> picksAfterSetup() {
        std::vector<int> picks = model.picks();
        picks.erase(picks.begin());
        return picks;
    }

    FakeUserMenuListModel model;
    GltSideMenu menu{&model, &pictures.icons, &pictures.iconSet, nullptr};
};

TEST_F(SideMenuTest, ExpandedAndCollapsedLookAsTheirGoldenPictures) {
    build(smallMenu());
    menu.show();
    frame();
    EXPECT_EQ(menu.getMenuWidth(), 300);
    EXPECT_EQ(menu.getY(), 55);
    EXPECT_EQ(compareWithGolden(menu.getCairoSurface(), "side_menu_expanded", out.Path()), "");

    EXPECT_FALSE(menu.isContained(700, 300));
    menu.isNeedUpdate(0.02);
    menu.ugtUpdate(camera);
    EXPECT_EQ(menu.getMenuWidth(), 85);
    EXPECT_EQ(compareWithGolden(menu.getCairoSurface(), "side_menu_collapsed", out.Path()), "");
}

TEST_F(SideMenuTest, CollapsesMoreThanASixtiethOfASecondAfterThePointerLeft) {
    build(smallMenu());
    menu.show();
    frame();
    ASSERT_TRUE(menu.isContained(100, 100));
    menu.isNeedUpdate(0.5);
    EXPECT_FALSE(menu.isCollapsed()) << "the pointer is over it";

    EXPECT_FALSE(menu.isContained(700, 100));
    EXPECT_TRUE(menu.isNeedUpdate(0.01)) << "leaving repaints";
    EXPECT_FALSE(menu.isCollapsed()) << "0.01 s is not yet 1/60 s";
    EXPECT_TRUE(menu.isNeedUpdate(0.01));
    EXPECT_TRUE(menu.isCollapsed());

    EXPECT_TRUE(menu.isContained(10, 100));
    menu.isNeedUpdate(0.01);
    EXPECT_FALSE(menu.isCollapsed()) << "back over it";
    EXPECT_FALSE(menu.isContained(0, 100)) << "window column 0 is never over the menu";
    menu.isNeedUpdate(0.01);
    menu.isNeedUpdate(0.01);
    EXPECT_TRUE(menu.isCollapsed());
}

TEST_F(SideMenuTest, AModelWithoutListRowsIsTwoTitlePlatesAnd78High) {
    build({{"Pictures", 0, true, TITLE}});
    frame();
    const double Ht = 40;  // side_menu_top_title.png
    EXPECT_EQ(menu.getMenuHeight(), 2 * Ht + 78);
    EXPECT_FALSE(whiteIn(60, 0, 300, (int)menu.getMenuHeight())) << "no list box, no rows";
}

TEST_F(SideMenuTest, WithoutAModelItDropsItsEventsAndPaintsNothing) {
    GltSideMenu empty(nullptr, &pictures.icons, &pictures.iconSet, nullptr);
    empty.isNeedUpdate(0.5);  // collapsed: that changes no more
    for (int i = 0; i < 100; ++i) empty.dispatchXEvent(pointer(MotionNotify, i, i));
    EXPECT_TRUE(empty.isNeedUpdate(0.016));
    empty.ugtUpdate(camera);
    EXPECT_FALSE(empty.isNeedUpdate(0.016)) << "the events are gone, not kept";
    EXPECT_FALSE(empty.isHasNewSurface());
}

TEST_F(SideMenuTest, MaximumHeightKeepsFifteenPixelsFree) {
    menu.setMaxHeight(500);
    EXPECT_EQ(menu.getMaxHeight(), 485);
    EXPECT_FALSE(menu.isNotifyHideMenu());
}

TEST_F(SideMenuTest, AWindowWithNoRoomGivesTheMenuNoHeight) {
    for (double maxHeight : {-2147483648.0, -100.0, 15.0}) {
        SCOPED_TRACE(maxHeight);
        build(smallMenu());
        menu.setMaxHeight(maxHeight);
        frame();
        EXPECT_EQ(menu.getMenuHeight(), 0);
    }
}

TEST_F(SideMenuTest, TheScrollableGroupIsClippedAndItsThumbMovesByWheelAndDrag) {
    build(longMenu(), 2, 41);
    menu.show();
    frame();
    // 40 rows over a short window: the menu starts at the top and is cut.
    EXPECT_EQ(menu.getY(), 0);
    EXPECT_EQ(menu.getMenuHeight(), 585);
    const int top = thumbBarTop();
    ASSERT_GT(top, 0) << "the group is longer than the menu: a scrollbar";

    for (int i = 0; i < 3; ++i) send(pointer(ButtonPress, 150, 200, Button5));
    frame();
    EXPECT_EQ(thumbBarTop(), top + 12) << "three notches in one paint are one step of 12";

    // The track below the thumb: the thumb's centre jumps to the press.
    send(pointer(MotionNotify, 281, 400));
    send(pointer(ButtonPress, 281, 400));
    frame();
    const int jumped = thumbBarTop();
    EXPECT_GT(jumped, top + 100);
    EXPECT_FALSE(whiteIn(104, 55, 270, 94)) << "group rows scrolled above the group's top are clipped";
    send(pointer(MotionNotify, 281, 420));
    frame();
    EXPECT_NEAR(thumbBarTop(), jumped + 20, 1) << "the held thumb follows the pointer";
    send(pointer(ButtonRelease, 281, 420));
    send(pointer(MotionNotify, 281, 480));
    frame();
    EXPECT_NEAR(thumbBarTop(), jumped + 20, 1) << "released, it stays";
}

TEST_F(SideMenuTest, APressSelectsTheRowAndResetsTheScroll) {
    build(longMenu(), 2, 41);
    menu.show();
    frame();
    const int top = thumbBarTop();
    send(pointer(ButtonPress, 150, 200, Button5));
    frame();
    ASSERT_EQ(thumbBarTop(), top + 12);
    // Row "A": arrow at 69, text from 82, 13 below the list's top at 55.
    send(pointer(ButtonPress, 85, 72));
    frame();
    EXPECT_EQ(picksAfterSetup(), std::vector<int>{1}) << "a press without a release selects";
    frame();
    EXPECT_EQ(thumbBarTop(), top);
}

TEST_F(SideMenuTest, WhatAPressSelects) {
    struct Case {
        const char* what;
        bool collapsed;
        int x, y;
        bool release;
        std::vector<int> picks;
    } cases[] = {
        {"a list row, pressed and released", false, 120, 125, true, {3}},
        {"a list row with an icon, on its text", false, 110, 97, false, {2}},
        {"the selected title", false, 30, 40, true, {}},
        {"another title", false, 30, 90, true, {4}},
        {"a list row while collapsed", true, 120, 125, true, {}},
        {"a title while collapsed", true, 30, 90, true, {4}},
    };
    for (const Case& c : cases) {
        MenuFixture f;
        FakeUserMenuListModel model;
        model.setRows(smallMenu());
        model.setScrollableGroup(-1, -1);
        model.setSelectIndex(0);
        GltSideMenu menu(&model, &f.pictures.icons, &f.pictures.iconSet, nullptr);
        menu.setMaxHeight(600);
        if (c.collapsed) menu.isNeedUpdate(0.5);
        else menu.show();
        menu.isNeedUpdate(0.016);
        menu.ugtUpdate(f.camera);
        ASSERT_EQ(menu.getMenuWidth(), c.collapsed ? 85 : 300) << c.what;
        menu.dispatchXEvent(pointer(ButtonPress, c.x, c.y));
        if (c.release) menu.dispatchXEvent(pointer(ButtonRelease, c.x, c.y));
        menu.isNeedUpdate(0.016);
        menu.ugtUpdate(f.camera);
        std::vector<int> picks = model.picks();
        picks.erase(picks.begin());
        EXPECT_EQ(picks, c.picks) << c.what;
    }
}

// A model that breaks the panel's cairo context in the middle of a paint:
// at its first row drawn after the two titles were measured.
class BreakingModel : public FakeUserMenuListModel {
public:
    bool isSelectedAt(int row) override {
        if (breakIn && ++calls == 3) {
            // One restore more than was saved.
            cairo_restore(breakIn->m_cairo);
            cairo_restore(breakIn->m_cairo);
            breakIn = nullptr;
        }
        return FakeUserMenuListModel::isSelectedAt(row);
    }
    GltPangoCairoRender* breakIn = nullptr;
    int calls = 0;
};

TEST_F(SideMenuTest, AFailedPaintIsReportedAndTheNextOneDrawsAfresh) {
    BreakingModel model;
    model.setRows(smallMenu());
    model.setScrollableGroup(-1, -1);
    model.setSelectIndex(0);
    GltSideMenu menu(&model, &pictures.icons, &pictures.iconSet, nullptr);
    menu.setMaxHeight(600);
    menu.show();
    menu.isNeedUpdate(0.016);
    menu.ugtUpdate(camera);
    const uint32_t heading = pixel(menu, 150, 20);

    model.breakIn = &menu;
    menu.dispatchXEvent(pointer(ButtonPress, 120, 125));
    testing::internal::CaptureStderr();
    menu.isNeedUpdate(0.016);
    menu.ugtUpdate(camera);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("src/SideMenu: 853: In member function 'ugtUpdate': Error in updating "
                          "SideMenu, error code: "),
              std::string::npos)
        << errors;
    std::vector<int> picks = model.picks();
    EXPECT_EQ(picks.back(), 3) << "the click is applied all the same";
    EXPECT_TRUE(menu.isHasNewSurface());

    // A window too narrow for the menu keeps the buffer's size; the broken
    // context is made afresh all the same and the menu is drawn again.
    model.setSelectIndex(0);
    camera.width = 200;
    testing::internal::CaptureStderr();
    menu.repaint();
    menu.isNeedUpdate(0.016);
    menu.ugtUpdate(camera);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(pixel(menu, 150, 20), heading);
}

}  // namespace
