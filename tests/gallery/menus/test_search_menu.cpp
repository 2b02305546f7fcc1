// The search menu painted headless over a settable model and the picture
// folder: the idle strip and the open menu, its height and scrollbar by the
// number of rows, the back button, the descent along default children, the
// slide, the wheel, and closing when the focus goes (fonts pinned).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeMenuModels.h"
#include "GoldenPicture.h"
#include "MenuFixture.h"
#include "model/MenuTreeNode.h"
#include "panels/SearchMenu.h"

using namespace orbilan::gallery;
using namespace gallery_test;

namespace {

// Each node's link is "link:" plus its text, so node("Rome") is reported by the model as
// "link:Rome" and the tests can tell picks apart by name. Children keep the order of the list,
// which makes the list index the row index. A defaultChild of -1 leaves the node without a default
// to descend to.
MenuTreeNode* node(const std::string& text, std::vector<MenuTreeNode*> children = {},
                   int defaultChild = -1) {
    MenuTreeNode* made = new MenuTreeNode(text, nullptr, "link:" + text);
    for (MenuTreeNode* child : children) made->addChild(child);
    made->setDefaultChildIndex(defaultChild);
    return made;
}

// The texts are numbered from 0, so the number in a picked link is also the index of the pressed
// row.
MenuTreeNode* leaves(int count) {
    std::vector<MenuTreeNode*> children;
    for (int i = 0; i < count; ++i) children.push_back(node("Item " + std::to_string(i)));
    return node("root", children);
}

// Row i's middle, in the open menu's pixels, with the top margin m.
int rowMiddle(int i, int m = 0) { return m + 30 * i + 15; }

// The fixture base is built first because the menu takes its pictures. The model stands before the
// menu, so the menu, which holds a pointer to it, is destroyed first.
struct SearchMenuTest : MenuFixture, ::testing::Test {
    void open(MenuTreeNode* root) {
        model.setRoot(root);
        menu.setSearchMenuModel(&model);
        // The first frame takes the close request a new menu starts with.
        frame();
        model.requestOpen();
        frame();
    }
    // Paints whatever isNeedUpdate answers, so tests that care about the answer call the two steps
    // themselves.
    void frame(double elapsed = 0.016) {
        menu.isNeedUpdate(elapsed);
        menu.ugtUpdate(camera);
    }
    void press(int x, int y) {
        menu.dispatchXEvent(pointer(ButtonPress, x, y));
        menu.dispatchXEvent(pointer(ButtonRelease, x, y));
        frame();
    }
    // Lets a slide end and paints the menu at rest.
    void settle() {
        // Twenty steps of 0.05 s are 1 s, four times the 0.25 s of a slide. These steps paint
        // nothing, so the repaint below makes sure the resting state reaches the surface.
        for (int i = 0; i < 20; ++i) menu.isNeedUpdate(0.05);
        menu.repaint();
        frame();
    }
    bool blueIn(int x, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            if (near(pixel(menu, x, y), 0x0589E5, 10)) return true;
        return false;
    }

    FakeSearchMenuModel model;
    GltSearchMenu menu{&pictures.icons, &pictures.iconSet, nullptr};
};

TEST_F(SearchMenuTest, IdleItIsAnEmptyStripAtTheTopCentreOpenItHangsAtTheRight) {
    model.setRoot(node("root", {node("Cities", {node("Paris"), node("Rome")}), node("Beaches"),
                                node("Mountains")}));
    menu.setSearchMenuModel(&model);
    EXPECT_TRUE(menu.isNeedUpdate(0.016));
    menu.ugtUpdate(camera);
    EXPECT_TRUE(menu.isIdle());
    EXPECT_EQ(menu.getMenuWidth(), 256);
    EXPECT_EQ(menu.getMenuHeight(), 32);
    // This gives x = 384, so the strip covers window columns 384 to 639. The point (400, 10)
    // checked below lies inside it although its pixels are fully transparent.
    EXPECT_EQ(menu.getX(), 1024 / 2 - 128);
    for (int x : {0, 128, 255}) EXPECT_EQ(alpha(pixel(menu, x, 16)), 0);
    EXPECT_TRUE(menu.isContained(400, 10)) << "the idle strip still takes the pointer";

    model.requestOpen();
    EXPECT_TRUE(menu.isNeedUpdate(0.016));
    EXPECT_FALSE(menu.isIdle());
    menu.ugtUpdate(camera);
    EXPECT_EQ(menu.getMenuWidth(), 213);
    // Three rows of 30 pixels. Paris and Rome do not count, since the rows are the children of the
    // current node alone.
    EXPECT_EQ(menu.getMenuHeight(), 90);
    EXPECT_EQ(menu.getX() + 213, 1024 - 32) << "32 pixels from the right edge";
    // Puts the pointer on "Beaches" at y = 45, in the menu's own pixels, so the golden picture
    // includes a row under the pointer.
    menu.dispatchXEvent(pointer(MotionNotify, 60, rowMiddle(1)));
    frame();
    EXPECT_EQ(compareWithGolden(menu.getCairoSurface(), "search_menu_open", out.Path()), "");
}

TEST_F(SearchMenuTest, NineRowsAndMoreScrollUnderATopMargin) {
    struct Case {
        int children;
        // Eight rows need 8 * 30 = 240 pixels and fit. Nine would need 270, so the height stops at
        // 256 and the scrollbar appears.
        double height;
        bool scrollbar;
    } cases[] = {{8, 240, false}, {9, 256, true}};
    for (const Case& c : cases) {
        // A new fixture, model and menu for each case, so no open state or scroll position carries
        // over. The first isNeedUpdate takes the initial close request and the second the open
        // request.
        MenuFixture f;
        FakeSearchMenuModel model;
        GltSearchMenu menu(&f.pictures.icons, &f.pictures.iconSet, nullptr);
        model.setRoot(leaves(c.children));
        menu.setSearchMenuModel(&model);
        menu.isNeedUpdate(0.016);
        model.requestOpen();
        menu.isNeedUpdate(0.016);
        menu.ugtUpdate(f.camera);
        ASSERT_EQ(menu.getMenuWidth(), 213);
        EXPECT_EQ(menu.getMenuHeight(), c.height) << c.children;
        bool blue = false;
        // Column 200 runs through the scrollbar, so one blue pixel at any height shows that it was
        // drawn.
        for (int y = 0; y < (int)c.height; ++y) blue = blue || near(pixel(menu, 200, y), 0x0589E5, 10);
        EXPECT_EQ(blue, c.scrollbar) << c.children;
        if (!c.scrollbar) continue;
        // The track runs from the margin 32 for 256 - 32 - 4 = 220 pixels.
        for (int y = 0; y < 32; ++y) ASSERT_FALSE(near(pixel(menu, 200, y), 0x0589E5, 10)) << y;
    }
}

TEST_F(SearchMenuTest, ThreeWheelNotchesScrollOneRow) {
    MenuTreeNode* root = leaves(12);
    open(root);
    for (int i = 0; i < 3; ++i) menu.dispatchXEvent(pointer(ButtonPress, 100, 100, Button5));
    frame();
    // With the margin the press lands at y = 47, which is the middle of "Item 0" in an unscrolled
    // list. Picking "Item 1" there means the rows moved up by at least 15 and less than 45 pixels.
    press(60, rowMiddle(0, 32));
    EXPECT_EQ(model.pickedLinks(), std::vector<std::string>{"link:Item 1"});
}

TEST_F(SearchMenuTest, RowsWithChildrenSlideInALeafIsSelectedAndBackReturns) {
    open(node("root", {node("Cities", {node("Paris"), node("Rome")}), node("Beaches")}));
    // Taken at the root as the reference for a place without a back button. The presses on rows
    // use x = 60 to stay clear of that button.
    const uint32_t noButton = pixel(menu, 20, 20);
    press(60, rowMiddle(0));
    EXPECT_EQ(menu.getCurrentNode()->getText(), "Cities");
    EXPECT_EQ(menu.getSlide(), 1.0) << "the children come in from the right";
    // Each 0.1 s takes 0.1 / 0.25 = 0.4 off the slide: 1.0, 0.6, 0.2. The next step would pass
    // zero and has to stop at exactly 0.0.
    for (double slide : {0.6, 0.2}) {
        EXPECT_TRUE(menu.isNeedUpdate(0.1));
        EXPECT_NEAR(menu.getSlide(), slide, 1e-9);
    }
    EXPECT_TRUE(menu.isNeedUpdate(0.1));
    EXPECT_EQ(menu.getSlide(), 0.0) << "a slide lasts 0.25 s";
    // The frame that ended the slide still has to be painted before the menu can answer that
    // nothing is left to do.
    menu.ugtUpdate(camera);
    EXPECT_FALSE(menu.isNeedUpdate(0.1)) << "at rest nothing more to paint";
    EXPECT_NE(pixel(menu, 20, 20), noButton) << "below the root a back button";

    press(60, rowMiddle(1));
    EXPECT_EQ(menu.getSelectedNode()->getText(), "Rome");
    EXPECT_EQ(menu.getCurrentNode()->getText(), "Cities") << "a leaf changes no node";
    settle();
    press(60, rowMiddle(1));
    EXPECT_EQ(model.pickedLinks(), (std::vector<std::string>{"link:Cities", "link:Rome"}))
        << "pressing the selected row changes nothing";

    press(20, 20);
    EXPECT_EQ(menu.getCurrentNode()->getText(), "root");
    EXPECT_EQ(menu.getSlide(), -1.0) << "back slides in from the left";
    settle();
    EXPECT_EQ(pixel(menu, 20, 20), noButton) << "no back button at the root";
}

TEST_F(SearchMenuTest, APressFollowsTheDefaultChildrenAndBackLandsThereAgain) {
    // A defaults to its child 0, B, and B to its child 1, C. A press on A therefore runs down to
    // the leaf C: B becomes the current node, C the selected one, and only C's link is picked.
    open(node("root", {node("A", {node("B", {node("b0"), node("C")}, 1)}, 0), node("D")}));
    press(60, rowMiddle(0));
    EXPECT_EQ(menu.getCurrentNode()->getText(), "B");
    EXPECT_EQ(menu.getSelectedNode()->getText(), "C");
    EXPECT_EQ(model.pickedLinks(), std::vector<std::string>{"link:C"});
    settle();
    // Back leaves B for its parent A, whose default leads straight down to B and C again. The menu
    // ends where it was, but C is picked a second time.
    press(20, 20);
    EXPECT_EQ(menu.getCurrentNode()->getText(), "B") << "back to A follows its default again";
    EXPECT_EQ(model.pickedLinks(), (std::vector<std::string>{"link:C", "link:C"}));
}

TEST_F(SearchMenuTest, LosingTheFocusClosesItAtTheNextFrame) {
    open(leaves(3));
    ASSERT_FALSE(menu.isIdle());
    menu.focusIn();
    menu.focusOut();
    EXPECT_TRUE(menu.isNeedUpdate(0.016));
    EXPECT_TRUE(menu.isIdle());
    menu.ugtUpdate(camera);
    EXPECT_EQ(menu.getMenuWidth(), 256);

    // Opened again so that the second way of closing, a request from the model, is tried from an
    // open menu.
    model.requestOpen();
    menu.isNeedUpdate(0.016);
    ASSERT_FALSE(menu.isIdle());
    model.requestClose();
    EXPECT_TRUE(menu.isNeedUpdate(0.016));
    EXPECT_TRUE(menu.isIdle()) << "or when the model asks";
}

TEST_F(SearchMenuTest, WithoutARootItPaintsNothingAndAsksAgainOnlyWhenATreeComes) {
    model.setRoot(nullptr);
    menu.setSearchMenuModel(&model);
    menu.isNeedUpdate(0.016);
    menu.ugtUpdate(camera);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(menu.isNeedUpdate(0.016)) << "an idle wall is not redrawn";
    EXPECT_FALSE(menu.isHasNewSurface());

    // A new tree makes even the idle menu ask for a paint, with no open request.
    model.setRoot(leaves(3));
    EXPECT_TRUE(menu.isNeedUpdate(0.016));
    menu.ugtUpdate(camera);
    EXPECT_TRUE(menu.isHasNewSurface());
}

}  // namespace
