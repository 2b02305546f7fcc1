// The wait dialog painted headless over a settable model and the picture
// folder: the turning light, the text look with its magnifier, the close
// button, a dialog without a model, and the scale and press translation of
// a window 1280 pixels wide through the overlay manager (fonts pinned).
#include <gtest/gtest.h>

#include <string>

#include "FakeMenuModels.h"
#include "GoldenPicture.h"
#include "MenuFixture.h"
#include "gui/UserGui.h"
#include "icons/GltIconManager.h"
#include "panels/WaitDialog.h"
#include "wall/GlWallComposer.h"

using namespace orbilan::gallery;
using namespace gallery_test;

namespace {

// The close button's middle in the light look (the light is 160 high, as
// is the light look's plate: the button sits 6 below its top).
const int CLOSE_X = 410 + 12, CLOSE_Y = 6 + 12;

// The dialog starts without its model. Each test sets the model up first and attaches it with
// setWaitDialogModel, and one test checks the dialog before that happens. The model is declared
// first so that it outlives the dialog pointing to it.
struct WaitDialogTest : MenuFixture, ::testing::Test {
    WaitDialogTest() {
        model.setText("Searching...");
        model.setVisible(true);
        model.setProgress(-1);
        model.setProgressBarVisible(true);
    }
    // Paints only when the dialog asks for it, so a frame with nothing to do leaves the last
    // surface as it was.
    void frame(double elapsed = 0.016) {
        if (dialog.isNeedUpdate(elapsed)) dialog.ugtUpdate(camera);
    }
    // The pixels of two paints that differ.
    static int differing(cairo_surface_t* a, cairo_surface_t* b) {
        // Turns the differing share back into a number of pixels. For a dialog of 480 x 160 =
        // 76800 pixels, the limit of 1000 used below is about 1.3 percent.
        return (int)(differingShare(a, b) * cairo_image_surface_get_width(a) * cairo_image_surface_get_height(a));
    }
    // Keeps a paint for comparison, since the next one may draw over the dialog's own surface. The
    // caller owns the copy and must destroy it.
    cairo_surface_t* copy() {
        cairo_surface_t* surface = dialog.getCairoSurface();
        const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
        cairo_surface_t* kept = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(kept);
        cairo_set_source_surface(cr, surface, 0, 0);
        // SOURCE takes over the alpha along with the colours instead of blending them.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        return kept;
    }

    FakeWaitDialogModel model;
    GltWaitDialog dialog{&pictures.icons, &pictures.iconSet, nullptr};
};

TEST_F(WaitDialogTest, WithoutAProgressTheLightTurnsOnceASecond) {
    dialog.setWaitDialogModel(&model);
    frame(0.25);
    EXPECT_EQ(dialog.getLightPhase(), 0.25);
    EXPECT_EQ(dialog.getMenuWidth(), 480) << "the width of loading_window_bg";
    EXPECT_EQ(dialog.getMenuHeight(), 160) << "the height of the light";
    EXPECT_EQ(compareWithGolden(dialog.getCairoSurface(), "wait_dialog_light", out.Path()), "");
    cairo_surface_t* quarter = copy();
    // Steps of a quarter are exact in binary, so the phases can be compared for equality. The last
    // step, 0.75 + 0.25, wraps round to 0.0.
    for (double phase : {0.5, 0.75, 0.0}) {
        EXPECT_TRUE(dialog.isNeedUpdate(0.25)) << "it asks every frame";
        EXPECT_EQ(dialog.getLightPhase(), phase);
        dialog.ugtUpdate(camera);
    }
    EXPECT_GT(differing(quarter, dialog.getCairoSurface()), 1000) << "the light has turned";
    cairo_surface_destroy(quarter);

    // The frame that notices the change still advances the phase from 0.0 to 0.25. The next call
    // finds nothing changed, answers false and leaves the phase alone.
    model.setProgress(0.5);
    EXPECT_TRUE(dialog.isNeedUpdate(0.25)) << "the model changed";
    dialog.ugtUpdate(camera);
    EXPECT_FALSE(dialog.isNeedUpdate(0.25));
    EXPECT_EQ(dialog.getLightPhase(), 0.25) << "with a progress the light waits for a reason to paint";
}

TEST_F(WaitDialogTest, TheTextLookPutsTheMagnifierBeforeTheMessageInSearchMode) {
    model.setProgressBarVisible(false);
    model.setProgress(0);
    model.setText("No Data");
    model.setFontSize(24);
    model.setSearchMode(true);
    dialog.setWaitDialogModel(&model);
    frame();
    EXPECT_EQ(compareWithGolden(dialog.getCairoSurface(), "wait_dialog_text", out.Path()), "");
    cairo_surface_t* searching = copy();
    // The message's first column: the leftmost white pixel in the middle band.
    int first = -1;
    // The break leaves only the inner loop; the outer one ends through its first < 0 condition.
    // Columns are tried from the left, so the first hit is the leftmost.
    for (int x = 0; x < 480 && first < 0; ++x)
        for (int y = 60; y < 100; ++y)
            if (near(pixel(dialog, x, y), 0xFFFFFF, 20)) {
                first = x;
                break;
            }
    ASSERT_GT(first, 100) << "the message is centred";

    // Only the search mode changes between the two paints, so a pixel that differs to the left of
    // the message belongs to the magnifier.
    model.setSearchMode(false);
    frame();
    // The magnifier is 48 wide and ends 8 pixels before the message's
    // logical edge, which lies a glyph's bearing before its first white.
    int left = 480, right = -1;
    for (int x = 0; x < first; ++x)
        for (int y = 0; y < 160; ++y) {
            cairo_surface_flush(searching);
            // The stride counts bytes, so the row is found on the byte pointer before the cast to
            // 32-bit pixels. The flush before it is what cairo asks for ahead of direct access to
            // the data.
            const uint32_t was = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(searching) +
                                                                   y * cairo_image_surface_get_stride(searching))[x];
            if (was != pixel(dialog, x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    // If no pixel differed, left is still 480 and right still -1, and this check fails.
    EXPECT_GT(right, left);
    EXPECT_LE(right - left, 48);
    // From the message back to the magnifier's middle are the gap of 8 and half of its 48 pixels,
    // 32 in all. The tolerance of 4 covers the glyph's bearing.
    EXPECT_NEAR(first - (left + right) / 2.0, 8 + 24, 4);
    cairo_surface_destroy(searching);
}

TEST_F(WaitDialogTest, APressOnTheCloseButtonCancelsOnce) {
    // The cancel has to come from the press alone, so both the full click and the press without a
    // release must count exactly one.
    for (bool release : {true, false}) {
        MenuFixture f;
        FakeWaitDialogModel model;
        model.setVisible(true);
        model.setProgressBarVisible(true);
        GltWaitDialog dialog(&f.pictures.icons, &f.pictures.iconSet, nullptr);
        dialog.setWaitDialogModel(&model);
        dialog.isNeedUpdate(0.016);
        dialog.ugtUpdate(f.camera);
        dialog.dispatchXEvent(pointer(ButtonPress, CLOSE_X, CLOSE_Y));
        if (release) dialog.dispatchXEvent(pointer(ButtonRelease, CLOSE_X, CLOSE_Y));
        dialog.isNeedUpdate(0.016);
        dialog.ugtUpdate(f.camera);
        EXPECT_EQ(model.cancels(), 1) << release;
        // Forces one more paint without a new event, which would cancel again if the press had
        // been kept.
        dialog.repaint();
        dialog.isNeedUpdate(0.016);
        dialog.ugtUpdate(f.camera);
        EXPECT_EQ(model.cancels(), 1) << "a press cancels once";
        EXPECT_FALSE(dialog.isVisible(f.camera)) << "the model hid it";
    }
}

TEST_F(WaitDialogTest, WithoutAModelItIsHiddenAndOnlyDrainsItsEvents) {
    EXPECT_FALSE(dialog.isVisible(camera));
    EXPECT_FALSE(dialog.isNeedUpdate(0.016));
    dialog.dispatchXEvent(pointer(ButtonPress, CLOSE_X, CLOSE_Y));
    // Called directly because frame() would skip it: isNeedUpdate answers false without a model.
    // This call is what drops the queued press, so it cannot cancel once a model is attached.
    dialog.ugtUpdate(camera);
    EXPECT_FALSE(dialog.isHasNewSurface());
    dialog.setWaitDialogModel(&model);
    frame();
    EXPECT_TRUE(dialog.isHasNewSurface());
    EXPECT_EQ(model.cancels(), 0) << "the press before the model was dropped";
}

TEST(WaitDialogScale, AWindow1280WideDrawsTwoThirdsAndTranslatesThePress) {
    MenuFixture f;
    GlWallComposer wall(&f.pictures.iconSet);
    wall.getCamera().width = 1280;
    wall.getCamera().height = 720;
    GalleryPanelFactory factory;
    FakeWaitDialogModel model;
    model.setVisible(true);
    model.setProgressBarVisible(true);
    UserGui gui(nullptr, &wall, &f.pictures.iconSet, &factory);
    gui.setWaitDialogModel(&model);
    gui.gltInit(nullptr);
    gui.reshape(0, 0, 1280, 720);
    auto* dialog = dynamic_cast<GltWaitDialog*>(gui.getPanel(PanelFactory::WAIT_DIALOG));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getScaleX(), 1280 / 1920.0);
    EXPECT_EQ(dialog->getScaleY(), 1280 / 1920.0);

    // The wall's icon manager reads the picture folder too.
    GltIconManager* images = wall.getImageManager();
    images->setGlobalResourceSource(&f.pictures.source);
    images->preload();
    // At most three passes, ending early when everything is loaded, so a picture that never loads
    // cannot hang the test.
    for (int pass = 0; pass < 3 && images->hasUnloadedIlImages(); ++pass) images->litLoadIlImages();
    ASSERT_TRUE(dialog->isNeedUpdate(0.016));
    dialog->ugtUpdate(wall.getCamera());
    EXPECT_EQ(dialog->getMenuWidth(), 320) << "painted at 480, shown at two thirds";
    EXPECT_EQ(dialog->getX(), 640 - 160) << "centred";
    // The dialog is centred across the window but not down it: its middle lies at 0.33 * 720 =
    // 237.6, above the window's middle at 360.
    EXPECT_NEAR(dialog->getY() + dialog->getMenuHeight() / 2, 0.33 * 720, 1e-9);

    // The close button's middle in window pixels reaches the dialog unscaled.
    const double s = 1280 / 1920.0;
    // For x this is 480 + 422 * 2 / 3 = 761 after truncation. Translated back, (761 - 480) * 1.5 =
    // 421.5, which is still on the button.
    const int x = (int)(dialog->getX() + CLOSE_X * s), y = (int)(dialog->getY() + CLOSE_Y * s);
    // Sent through the gui, not to the dialog itself, so that finding the panel and translating
    // the position are part of the test.
    gui.dispatchEvent(pointer(ButtonPress, x, y));
    dialog->isNeedUpdate(0.016);
    dialog->ugtUpdate(wall.getCamera());
    EXPECT_EQ(model.cancels(), 1);
    gui.gltDispose();
}

}  // namespace
