// The photo viewer object on the real universe: fit and decode sizes, zoom
// steps, pan limits, quarter turns with their pixels and numbers, the
// transitions, and turning the picture while the render thread draws it.
#include <atomic>
#include <cmath>
#include <fstream>
#include <thread>

#include "PhotoViewer/ob_photo.h"
#include "dfb_surface.h"
#include "xmb_test_support.h"

namespace {

class XmbPhotoTest : public XmbScreenTest {
protected:
    COBPhoto* Open(const std::string& path, HRESULT* hr = nullptr) {
        COBPhoto* photo = new COBPhoto(50.0f);
        photo->AddRef();
        HRESULT result = photo->Open(universe, path.c_str());
        if (hr) *hr = result;
        photos.push_back(photo);
        return photo;
    }
    void TearDown() override {
        for (COBPhoto* photo : photos) {
            universe->RemoveObject(photo);
            photo->Release();
        }
        XmbScreenTest::TearDown();
    }
    std::vector<COBPhoto*> photos;
};

TEST_F(XmbPhotoTest, FitsThePictureAndDecodesAtFitOrOwnSize) {
    struct Case {
        int w, h, fitW, fitH, surfaceW, surfaceH;
    };
    for (const Case& c : {Case{2000, 1500, 800, 600, 2000, 1500}, Case{600, 450, 800, 600, 800, 600},
                          Case{300, 200, 900, 600, 300, 200}, Case{5000, 1000, 1024, 204, 4096, 819}}) {
        HRESULT hr = E_FAIL;
        COBPhoto* photo = Open(Picture(c.w, c.h), &hr);
        EXPECT_EQ(S_OK, hr);
        int w, h;
        photo->GetFitSize(&w, &h);
        EXPECT_EQ(c.fitW, w) << c.w << "x" << c.h;
        EXPECT_EQ(c.fitH, h) << c.w << "x" << c.h;
        photo->GetSurfaceSize(&w, &h);
        EXPECT_EQ(c.surfaceW, w) << c.w << "x" << c.h;
        EXPECT_EQ(c.surfaceH, h) << c.w << "x" << c.h;
    }
}

// A picture far wider or taller than the screen keeps a line of one pixel
// at its fit size, decoded and drawn, instead of a side of 0.
TEST_F(XmbPhotoTest, SliversKeepOnePixelAcrossAndAreDrawn) {
    struct Case {
        int w, h, fitW, fitH, surfaceW, surfaceH;
    };
    for (const Case& c : {Case{2000, 1, 1024, 1, 2000, 1}, Case{1, 1000, 1, 600, 1, 1000},
                          Case{5000, 1, 1024, 1, 4096, 1}, Case{1, 5000, 1, 600, 1, 4096}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        HRESULT hr = E_FAIL;
        COBPhoto* photo = Open(Picture(c.w, c.h), &hr);
        ASSERT_EQ(S_OK, hr);
        int w, h;
        photo->GetFitSize(&w, &h);
        EXPECT_EQ(c.fitW, w);
        EXPECT_EQ(c.fitH, h);
        photo->GetSurfaceSize(&w, &h);
        EXPECT_EQ(c.surfaceW, w);
        EXPECT_EQ(c.surfaceH, h);
        universe->AddObject(photo);
        photo->Enter(EPTE_None, 1);
        photo->Clock();
        IDirectFBSurface* target = Target(1024, 600);
        ASSERT_NE(nullptr, target);
        photo->Draw(target, nullptr);
        const DFBRectangle drawn = test_support::PixelBox(
            target, [](uint32_t pixel) { return test_support::Near(0xFF3070C0u, pixel, 8); });
        target->Release(target);
        EXPECT_EQ(c.fitW, drawn.w);
        EXPECT_EQ(c.fitH, drawn.h);
        EXPECT_EQ((1024 - c.fitW) / 2, drawn.x);
        EXPECT_EQ((600 - c.fitH) / 2, drawn.y);
    }
}

TEST_F(XmbPhotoTest, PicturesWithoutSizeOrDecoderFailToOpen) {
    folder.Write("empty.jpg", "");
    // A bitmap header that claims a width of 0.
    std::string bmp(54, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[2] = 54;
    bmp[10] = 54;
    bmp[14] = 40;
    bmp[22] = 10;  // height
    bmp[26] = 1;   // planes
    bmp[28] = 24;  // bits a pixel
    folder.Write("flat.bmp", bmp);
    for (const char* name : {"empty.jpg", "flat.bmp", "missing.png"}) {
        HRESULT hr = S_OK;
        COBPhoto* photo = Open(folder.Path() + "/" + name, &hr);
        EXPECT_EQ(E_FAIL, hr) << name;
        universe->AddObject(photo);
        photo->Enter(EPTE_None, 1);
        xmb_test::ClockTimes(photo, 3);  // shows nothing and does not fall over
    }
}

TEST_F(XmbPhotoTest, ZoomStepsStopAt20AndNeverGoBelowOne) {
    COBPhoto* photo = Open(Picture(300, 200));
    const float steps[3] = {1.2f, 1.44f, 1.728f};
    for (float step : steps) {
        photo->ZoomIn();
        EXPECT_NEAR(step, photo->PhotoRatio(), 1e-4);
    }
    for (int i = 3; i < 17; ++i) photo->ZoomIn();
    EXPECT_NEAR(22.1861, photo->PhotoRatio(), 1e-3);
    photo->ZoomIn();
    EXPECT_NEAR(22.1861, photo->PhotoRatio(), 1e-3);
    photo->ZoomFit();
    photo->ZoomIn();
    photo->Offset(30, 20, FALSE);
    photo->ZoomOut();  // 0.96 becomes 1 with the offsets back at 0
    EXPECT_EQ(1.0f, photo->PhotoRatio());
    int x, y;
    photo->GetOffset(&x, &y);
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);
    photo->ZoomOut();
    EXPECT_EQ(1.0f, photo->PhotoRatio());
    // The placement: the fit size times the zoom around the centre.
    photo->Zoom(2.0f);
    float tx, ty, tw, th, ta;
    photo->GetTarget(&tx, &ty, &tw, &th, &ta);
    EXPECT_EQ(1800, (int)tw);
    EXPECT_EQ(1200, (int)th);
    EXPECT_EQ((1024 - 1800) / 2, (int)tx);
    EXPECT_EQ(255, (int)ta);
}

TEST_F(XmbPhotoTest, PanningStaysWithinTheMargins) {
    COBPhoto* photo = Open(Picture(300, 200));  // fit 900 x 600
    struct Case {
        int x, y;
        BOOL relative;
        int wantX, wantY;
    };
    for (const Case& c : {Case{1000, 0, FALSE, 62, 0}, Case{-1000, 50, FALSE, -62, 0}, Case{10, 0, TRUE, -52, 0},
                          Case{-200, -5, TRUE, -62, 0}}) {
        photo->Offset(c.x, c.y, c.relative);
        int x, y;
        photo->GetOffset(&x, &y);
        EXPECT_EQ(c.wantX, x);
        EXPECT_EQ(c.wantY, y);
    }
    // Larger than the screen, it moves only as far as its edges allow.
    photo->Zoom(2.0f);
    photo->Offset(5000, -5000, FALSE);
    int x, y;
    photo->GetOffset(&x, &y);
    EXPECT_EQ((1800 - 1024) / 2, x);
    EXPECT_EQ(-(1200 - 600) / 2, y);
}

TEST_F(XmbPhotoTest, QuarterTurnsMovePixelsAndKeepTheScreenSize) {
    std::string path = folder.Path() + "/corner.png";
    ASSERT_EQ(0, system(("convert -size 800x600 xc:blue -fill red -draw 'rectangle 0,0 3,3' '" + path + "'").c_str()));
    COBPhoto* photo = Open(path);
    universe->AddObject(photo);
    photo->Enter(EPTE_None, 1);
    ASSERT_EQ(0xFFFF0000u, photo->SurfacePixel(1, 1));
    photo->RotateCw();
    EXPECT_EQ(1, photo->Direction());
    int w, h;
    photo->GetSurfaceSize(&w, &h);
    EXPECT_EQ(600, w);
    EXPECT_EQ(800, h);
    EXPECT_EQ(0xFFFF0000u, photo->SurfacePixel(598, 1));  // the top-left corner went to the top right
    EXPECT_EQ(0xFF0000FFu, photo->SurfacePixel(1, 1));
    // 800 x 600 at 1024 x 600 keeps its height as its new width: zoom 4/3.
    float x, y, tw, th, a;
    photo->GetTarget(&x, &y, &tw, &th, &a);
    EXPECT_EQ(212, (int)x);
    EXPECT_EQ(-100, (int)y);
    EXPECT_EQ(600, (int)tw);
    EXPECT_EQ(800, (int)th);
    EXPECT_NEAR(600.0f / 450.0f, photo->PhotoRatio(), 1e-4);
    photo->RotateCcw();
    EXPECT_EQ(0, photo->Direction());
    EXPECT_EQ(0xFFFF0000u, photo->SurfacePixel(1, 1));
    photo->RotateCcw();
    EXPECT_EQ(3, photo->Direction());
    EXPECT_EQ(0xFFFF0000u, photo->SurfacePixel(1, 798));  // counter-clockwise: to the bottom left
    for (int i = 0; i < 4; ++i) photo->RotateCw();
    EXPECT_EQ(3, photo->Direction());
    photo->RotateCw();
    EXPECT_EQ(0, photo->Direction());
    EXPECT_EQ(0xFFFF0000u, photo->SurfacePixel(1, 1));
    // The pan offset turns with the picture.
    photo->Zoom(3.0f);
    photo->Offset(100, 50, FALSE);
    photo->RotateCw();
    int ox, oy;
    photo->GetOffset(&ox, &oy);
    EXPECT_EQ(-50, ox);
    EXPECT_EQ(100, oy);
}

TEST_F(XmbPhotoTest, TransitionsSetTheirTargetsAndLeavingRemovesTheObject) {
    COBPhoto* photo = Open(Picture(800, 600));
    universe->AddObject(photo);
    struct Case {
        int duration;
        float factor;
    };
    for (const Case& c : {Case{1, 1.0f}, Case{2, 0.5f}, Case{3, 1.0f / 3}, Case{10, 0.33f}}) {
        photo->Enter(EPTE_Fade, c.duration);
        EXPECT_NEAR(c.factor, photo->FadeFactor(), 1e-6);
        photo->Clock();
        float x, y, w, h, a;
        photo->GetCurrent(&x, &y, &w, &h, &a);
        EXPECT_NEAR(c.factor * 0.45 * 255, a, 0.01) << c.duration;
        EXPECT_EQ(112, (int)x);
    }
    photo->Enter(EPTE_Fade, 1);  // the factor stays until the next fade sets it
    photo->Enter(EPTE_ZoomAndFade, 1);
    float x, y, w, h, a;
    photo->GetCurrent(&x, &y, &w, &h, &a);
    EXPECT_EQ(512, (int)x);
    EXPECT_EQ(0, (int)w);
    xmb_test::ClockTimes(photo, 30);
    photo->GetCurrent(&x, &y, &w, &h, &a);
    EXPECT_EQ(800, (int)w);
    EXPECT_EQ(255, (int)a);
    // A drift goes on until an operation stops it; Zoom at the same factor only stops it.
    photo->Enter(EPTE_Motion, 1);
    float tx0, ty0, tw0, th0, ta0, tx1, ty1, tw1, th1, ta1;
    photo->Zoom(1.0f);
    photo->GetTarget(&tx0, &ty0, &tw0, &th0, &ta0);
    xmb_test::ClockTimes(photo, 3);
    photo->GetTarget(&tx1, &ty1, &tw1, &th1, &ta1);
    EXPECT_EQ(tx0, tx1);
    EXPECT_EQ(tw0, tw1);
    // Leaving without an effect: out of the universe at the next clock.
    photo->Enter(EPTE_None, 1);
    photo->Leave(EPTE_None, 1);
    photo->Clock();
    EXPECT_EQ(E_FAIL, universe->RemoveObject(photo));
    // Leaving by zoom shrinks into the centre first.
    universe->AddObject(photo);
    photo->Enter(EPTE_None, 1);
    photo->Leave(EPTE_Zoom, 1);
    photo->Clock();
    EXPECT_EQ(S_OK, universe->RemoveObject(photo));
}

TEST_F(XmbPhotoTest, TurningWhileTheRenderThreadDrawsIsSafe) {
    COBPhoto* photo = Open(Picture(400, 300));
    universe->SetCycleTime(2000);
    universe->AddObject(photo);
    photo->Enter(EPTE_None, 1);
    universe->Start();
    for (int i = 0; i < 24; ++i) {
        (i % 3 ? photo->RotateCw() : photo->RotateCcw());
        photo->SetPosition(0, 0, 1024, 600, i % 2 ? 255 : 128);  // both drawing paths, a full redraw each time
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    universe->Stop();
    // 16 turns clockwise and 8 back: upright again, decoded at its fit size.
    EXPECT_EQ(0, photo->Direction());
    int w, h;
    photo->GetSurfaceSize(&w, &h);
    EXPECT_EQ(800, w);
    EXPECT_EQ(600, h);
}

}  // namespace
