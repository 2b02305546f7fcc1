// The menu panels drawn on Mesa llvmpipe under Xvfb: what the window shows
// is each panel's painted picture at its place, y counted from the top as
// X does, and the wait dialog stretched by its scale.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <string>

#include "FakeMenuModels.h"
#include "GlTestContext.h"
#include "MenuFixture.h"
#include "model/MenuTreeNode.h"
#include "panels/SearchMenu.h"
#include "panels/SideMenu.h"
#include "panels/WaitDialog.h"

using namespace orbilan::gallery;
using namespace gallery_test;

namespace {

const int WIDTH = 640, HEIGHT = 400;

struct MenusGl : MenuFixture, ::testing::Test {
    MenusGl() : gl(WIDTH, HEIGHT) {
        // Replaces the fixture's 1024 by 600 with the real window size, so that panels placed by
        // the camera land inside it.
        camera.width = WIDTH;
        camera.height = HEIGHT;
    }
    void clear() {
        gl.usePixelProjection();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The window pixel (x, y), y from the top, as 0xAARRGGBB.
    uint32_t window(int x, int y) {
        unsigned char bgra[4];
        // GL counts rows from the bottom, so y 0 reads row 399 of 400. The bytes come as blue,
        // green, red, alpha and are packed to match what pixel() returns for the painted surface.
        glReadPixels(x, HEIGHT - 1 - y, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
        return (uint32_t)bgra[3] << 24 | bgra[2] << 16 | bgra[1] << 8 | bgra[0];
    }
    // Allows each channel, alpha included, to differ by 2, which leaves room for rounding in the
    // drawing.
    static bool close(uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16, 24})
            if (std::abs((int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF)) > 2) return false;
        return true;
    }
    GlTestContext gl;
};

TEST_F(MenusGl, TheMenusShowTheirPicturesAtTheirPlaces) {
    ASSERT_TRUE(gl.ok()) << gl.error();
    FakeUserMenuListModel rows;
    rows.setRows({{"Pictures", 0, true, TITLE}, {"Recent", 1, false, 0}, {"Family", 1, false, 0}});
    rows.setScrollableGroup(-1, -1);
    rows.setSelectIndex(0);
    GltSideMenu side(&rows, &pictures.icons, &pictures.iconSet, nullptr);
    side.setMaxHeight(HEIGHT);
    side.show();
    // There is no text thread here, so the test runs the steps itself: the update check, then the
    // paint into the panel's surface, and later gltDraw to bring it to the window.
    side.isNeedUpdate(0.016);
    side.ugtUpdate(camera);

    FakeSearchMenuModel model;
    MenuTreeNode* root = new MenuTreeNode();
    for (const char* text : {"Cities", "Beaches"}) root->addChild(new MenuTreeNode(text, nullptr, text));
    model.setRoot(root);
    GltSearchMenu search(&pictures.icons, &pictures.iconSet, nullptr);
    search.setSearchMenuModel(&model);
    search.isNeedUpdate(0.016);
    model.requestOpen();
    search.isNeedUpdate(0.016);
    search.ugtUpdate(camera);

    clear();
    side.gltDraw(camera);
    search.gltDraw(camera);
    struct Probe {
        // Each panel is passed twice, once as the surface to read from and once as the component
        // that knows its position.
        GltPangoCairoRender& panel;
        FocusableComponent& place;
        int x, y;  // in the panel
    } probes[] = {
        {side, side, 20, 40}, {side, side, 150, 20}, {side, side, 100, 75},
        {search, search, 60, 15}, {search, search, 150, 45}, {search, search, 5, 5},
    };
    for (const Probe& p : probes) {
        // Turns a panel point into a window point: the search menu starts at x 640 - 245 = 395, so
        // its probe at x 60 reads window column 455.
        const int wx = (int)p.place.getX() + p.x, wy = (int)p.place.getY() + p.y;
        EXPECT_TRUE(close(window(wx, wy), pixel(p.panel, p.x, p.y)))
            << std::hex << window(wx, wy) << " at " << std::dec << wx << "," << wy << " painted "
            << std::hex << pixel(p.panel, p.x, p.y);
    }
    EXPECT_EQ(search.getX(), WIDTH - 245);
    // The mask drops alpha, since the cleared window is opaque black and not zero.
    EXPECT_EQ(window(WIDTH - 20, 10) & 0xFFFFFF, 0u) << "right of the search menu the window is clear";
    EXPECT_EQ(window(400, 200) & 0xFFFFFF, 0u);
}

TEST_F(MenusGl, TheWaitDialogIsDrawnAtItsScale) {
    ASSERT_TRUE(gl.ok()) << gl.error();
    FakeWaitDialogModel model;
    model.setVisible(true);
    model.setProgress(0);
    model.setProgressBarVisible(false);
    model.setText("No Data");
    GltWaitDialog dialog(&pictures.icons, &pictures.iconSet, nullptr);
    dialog.setScaleX(0.5);
    dialog.setScaleY(0.5);
    dialog.setWaitDialogModel(&model);
    dialog.isNeedUpdate(0.016);
    dialog.ugtUpdate(camera);
    ASSERT_EQ(dialog.getMenuWidth(), 240);
    clear();
    dialog.gltDraw(camera);
    const int x = (int)dialog.getX(), y = (int)dialog.getY();
    // The 480 wide dialog is 240 wide at scale 0.5, and centred it starts at 320 - 120 = 200.
    EXPECT_EQ(x, WIDTH / 2 - 120);
    // The plate (480 x 120 from y 20 of 160) covers half of that on screen.
    const uint32_t plate = pixel(dialog, 20, 80);
    for (int wx : {x + 4, x + 120, x + 235}) EXPECT_TRUE(close(window(wx, y + 40), plate)) << wx;
    EXPECT_EQ(window(x + 245, y + 40) & 0xFFFFFF, 0u) << "right of the scaled dialog";
    // The plate ends at surface row 140, which is 70 on screen. Row 75 is therefore past the plate
    // but still within the dialog's 80 rows.
    EXPECT_EQ(window(x + 4, y + 75) & 0xFFFFFF, 0u) << "below the scaled plate";
}

}  // namespace
