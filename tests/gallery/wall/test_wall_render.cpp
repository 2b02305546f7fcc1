// The wall's frame on Mesa: tiles in file order read back from the frame,
// placeholders, the request and upload limits, render passes, rectangle
// reports, dimming, the progress bar and the single view with its
// transitions; whole frames against the golden pictures of
// tests/gallery/golden (GALLERY_UPDATE_GOLDEN=1 rewrites them).
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "FakeMediaSource.h"
#include "FakeResourceSource.h"
#include "GlTestContext.h"
#include "GoldenPicture.h"
#include "PictureFolder.h"
#include "PictureFolderIcons.h"
#include "RecordingDrawableHandler.h"
#include "RecordingGalleryEventListener.h"
#include "RecordingRendererListener.h"
#include "TestPictures.h"
#include "icons/GltIconManager.h"
#include "model/IconSet.h"
#include "temp_dir_support.h"
#include "wait_until.h"
#include "wall/GlWallComposer.h"
#include "wall/GltMediaItem.h"

using namespace orbilan::gallery;
using gallery_test::FakeMediaSource;
using test_support::WaitUntil;
using Vectormath::Aos::Point3;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr double kFrame = 1.0 / 30;

typedef std::array<int, 3> Rgb;

// Nine flat colours, the pictures 00.png .. 08.png in this order.
const std::vector<std::string> kColours = {"#ff0000", "#00ff00", "#0000ff", "#ffff00", "#ff00ff",
                                           "#00ffff", "#ff8000", "#8000ff", "#808080"};

Rgb parse(const std::string& colour) {
    return {std::stoi(colour.substr(1, 2), nullptr, 16), std::stoi(colour.substr(3, 2), nullptr, 16),
            std::stoi(colour.substr(5, 2), nullptr, 16)};
}

Rgb pixel(int x, int y) {
    unsigned char rgba[4] = {0, 0, 0, 0};
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

bool near(const Rgb& a, const Rgb& b, int tolerance = 24) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
}

// Holds the wall's item lock for a scope.
class ItemLock {
public:
    explicit ItemLock(GlWallComposer& wall) : m_wall(wall) { m_wall.lockMediaItems(); }
    ~ItemLock() { m_wall.unLockMediaItems(); }

private:
    GlWallComposer& m_wall;
};

// The back buffer as an opaque picture, top row first.
cairo_surface_t* readFrame() {
    std::vector<unsigned char> rgba(kWidth * kHeight * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_surface_flush(frame);
    unsigned char* data = cairo_image_surface_get_data(frame);
    const int stride = cairo_image_surface_get_stride(frame);
    for (int y = 0; y < kHeight; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + y * stride);
        const unsigned char* from = &rgba[static_cast<size_t>(kHeight - 1 - y) * kWidth * 4];
        for (int x = 0; x < kWidth; ++x, from += 4)
            row[x] = 0xff000000u | static_cast<uint32_t>(from[0]) << 16 | from[1] << 8 | from[2];
    }
    cairo_surface_mark_dirty(frame);
    return frame;
}

struct RenderWall {
    // With the icons of the built picture folder the tiles get their
    // shadows and the views their loading pictures; without, every icon is
    // missing.
    explicit RenderWall(bool builtIcons = false) : gl(kWidth, kHeight) {
        if (!gl.ok()) return;
        if (builtIcons) gallery_test::servePictureFolder(resources, icons, gallery_test::PictureFolderIcons::FIRST_ID);
        wall.setRenderEventListener(&listener);
        wall.setDrawableHandler(&drawables);
        std::vector<Point3> path;
        for (int i = 0; i <= 8; ++i) path.push_back(Point3(4.0f * i, 0.0f, 0.0f));
        wall.setWallPath(path);
        wall.setWaveAmplitude(0.0);
        wall.gltInitOpenGL();
        wall.reshape(0, 0, kWidth, kHeight, 0);
        // The tests run the image passes themselves.
        wall.stopRequestThread();
        if (builtIcons) wall.getImageManager()->preload();
        for (size_t i = 0; i < kColours.size(); ++i)
            gallery_test::makePicture(dir.Path() + "/0" + std::to_string(i) + ".png", 80, 48, kColours[i]);
        source.setFolder(dir.Path());
    }
    ~RenderWall() {
        if (!gl.ok()) return;
        wall.setMediaSource(nullptr);
        WaitUntil([&] { return wall.getMediaSource() == nullptr; });
        wall.gltDisposeGL();
    }
    // Items beyond the nine pictures show them again.
    void activate(unsigned rows, unsigned items = kColours.size()) {
        itemCount = items;
        source.setMediaCount(items);
        wall.putProperty(GlWallComposer::kRowsProperty, std::to_string(rows));
        wall.setWallHeight(rows);
        wall.setMediaSource(&source);
        ASSERT_TRUE(WaitUntil([&] { return wall.getMediaSource() == &source; }));
        // The first pass takes the source's update time, the next its count.
        wall.iltRequestMedias();
        wall.iltRequestMedias();
        ASSERT_EQ(wall.getMediaCount(), static_cast<int>(items));
    }
    // Frames, each followed by an image pass, until every item's picture is
    // a texture and the camera has settled. One upload a frame: a slow
    // software renderer on a busy machine needs a while.
    void settle(int frames = 240) {
        ASSERT_TRUE(WaitUntil(
            [&] {
                wall.gltDisplay(kFrame);
                wall.iltRequestMedias();
                return texturedTiles() == itemCount;
            },
            120))
            << texturedTiles() << " of " << itemCount << " tiles have their pictures";
        for (int i = 0; i < frames; ++i) {
            wall.gltDisplay(kFrame);
            wall.iltRequestMedias();
        }
        wall.gltDisplay(kFrame);
    }
    // Three rows, then the single view of the item.
    void showSingle(int id) {
        activate(3);
        settle(30);
        wall.setSelectedMediaId(id);
        wall.setDisplayMode(GlWallComposer::SINGLE);
        settle(30);
    }
    // The frame's pixel at the centre of the tile's last drawn quad.
    Rgb tileCentre(unsigned id) {
        ItemLock lock(wall);
        GltMediaItem* tile = wall.findMediaItem(id);
        if (!tile || !tile->getQuadVertices()) return {-1, -1, -1};
        const Vertex* quad = tile->getQuadVertices();
        return pixelAt((quad[0].x + quad[2].x) / 2, (quad[0].y + quad[2].y) / 2, quad[0].z);
    }
    Rgb pixelAt(double x, double y, double z) {
        GLdouble modelView[16], projection[16], wx, wy, wz;
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        gluProject(x, y, z, modelView, projection, viewport, &wx, &wy, &wz);
        return pixel(static_cast<int>(wx), static_cast<int>(wy));
    }
    // Frames that load the icons but no picture.
    void iconFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            wall.gltDisplay(kFrame);
            GltIconManager* icons = wall.getImageManager();
            if (icons->hasUnloadedIlImages()) icons->litLoadIlImages();
        }
    }
    void expectGolden(const std::string& name) {
        cairo_surface_t* frame = readFrame();
        EXPECT_EQ(gallery_test::compareWithGolden(frame, name, shots.Path(), "../golden"), "");
        cairo_surface_destroy(frame);
    }
    size_t texturedTiles() {
        size_t textured = 0;
        wall.lockMediaItems();
        for (unsigned id : wall.getMediaItemIds())
            if (wall.findMediaItem(id)->hasTexture()) ++textured;
        wall.unLockMediaItems();
        return textured;
    }
    // All `items` tiles in the item window of a wall of three rows, drawn
    // until every one has its picture, then settled. Some `items` frames
    // that draw as many tiles each: seconds, on a loaded machine and in the
    // sanitizer build well under a minute.
    bool fillWindow(unsigned items) {
        wall.setWindowSize(items, items);
        activate(3, items);
        const bool filled = WaitUntil([&] {
            wall.gltDisplay(kFrame);
            wall.iltRequestMedias();
            return texturedTiles() == items;
        });
        settle(10);
        return filled;
    }

    gallery_test::GlTestContext gl;
    test_support::TempDir dir;
    IconSet icons;
    test_support::TempDir shots;
    gallery_test::FakeResourceSource resources{gallery_test::pictureFolder()};
    gallery_test::RecordingGalleryEventListener events;
    gallery_test::RecordingRendererListener listener{events, &resources};
    gallery_test::RecordingDrawableHandler drawables;
    FakeMediaSource source;
    GlWallComposer wall{&icons};
    size_t itemCount = kColours.size();
};



#define REQUIRE_GL(w)                                    \
    if (!(w).gl.ok()) GTEST_SKIP() << (w).gl.error();

}  // namespace

TEST(WallFrame, ThreeRowsShowThePicturesInFileOrderDownTheColumns) {
    RenderWall w;
    REQUIRE_GL(w);
    w.activate(3);
    w.settle();
    ASSERT_EQ(w.texturedTiles(), kColours.size());
    // The first two columns are in view.
    for (unsigned id = 0; id < 6; ++id)
        EXPECT_TRUE(near(w.tileCentre(id), parse(kColours[id]))) << "tile " << id;
    // Down the first column, then on to the next one.
    ItemLock lock(w.wall);
    const Vertex* first = w.wall.findMediaItem(0)->getQuadVertices();
    const Vertex* second = w.wall.findMediaItem(1)->getQuadVertices();
    const Vertex* fourth = w.wall.findMediaItem(3)->getQuadVertices();
    EXPECT_GT(first[0].y, second[0].y);
    EXPECT_NEAR(first[0].x, second[0].x, 1e-4);
    EXPECT_GT(fourth[0].x, first[0].x);
    EXPECT_NEAR(fourth[0].y, first[0].y, 1e-4);
}

// Three rows with their shadows and reflections, and the same tiles before
// any picture came: placeholders.
TEST(WallFrame, TheWholeFrameLooksLikeItsPicture) {
    for (bool previews : {true, false}) {
        RenderWall w(true);
        REQUIRE_GL(w);
        w.activate(3);
        if (previews)
            w.settle();
        else
            w.iconFrames(240);
        w.expectGolden(previews ? "wall_three_rows" : "wall_placeholders");
    }
}

// A folder of 240 pictures all held and drawn at once, each tile with its
// picture, shadow and reflection. The software renderer builds code for
// each polygon offset it meets and keeps 64: were the offsets the tiles'
// own, every frame would build them again once some 32 tiles had their
// pictures, a few seconds a frame, and the wall would not fill in minutes.
TEST(WallFrame, AWallOf240PicturesFills) {
    RenderWall w(true);
    REQUIRE_GL(w);
    ASSERT_TRUE(w.fillWindow(240)) << w.texturedTiles() << " of 240 tiles have their pictures";
    for (unsigned id = 0; id < 6; ++id)
        EXPECT_TRUE(near(w.tileCentre(id), parse(kColours[id]))) << "tile " << id;
}

// Of 240 tiles a few columns lie in the view: the quads of the others
// would be clipped away whole, and are not sent. Counted by the driver as
// the primitives its vertex stage received over one frame; every tile's
// picture and shadow sent would be 480 quads or more.
TEST(WallFrame, QuadsOutsideTheViewAreNotSent) {
    RenderWall w(true);
    REQUIRE_GL(w);
    ASSERT_TRUE(w.fillWindow(240)) << w.texturedTiles() << " of 240 tiles have their pictures";
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    w.wall.gltDisplay(kFrame);
    glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint primitives = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &primitives);
    glDeleteQueries(1, &query);
    EXPECT_GT(primitives, 0u);
    EXPECT_LT(primitives, 120u);
    // The tiles in the view are all there.
    for (unsigned id = 0; id < 6; ++id)
        EXPECT_TRUE(near(w.tileCentre(id), parse(kColours[id]))) << "tile " << id;
}

TEST(WallFrame, AtMostRowsPlusOneRequestsAndOneUploadAFrame) {
    RenderWall w;
    REQUIRE_GL(w);
    w.activate(3);
    w.wall.gltDisplay(kFrame);
    EXPECT_EQ(w.wall.getPendingRequests().size(), 4u);
    // Every picture arrives at once; the frames upload one each.
    for (int i = 0; i < 6; ++i) {
        w.wall.iltRequestMedias();
        w.wall.gltDisplay(kFrame);
    }
    ASSERT_TRUE(WaitUntil([&] {
        w.wall.iltRequestMedias();
        return w.wall.getMediaItemIds().size() == kColours.size() && w.wall.getPendingRequests().empty();
    }));
    size_t textured = w.texturedTiles();
    while (textured < kColours.size()) {
        w.wall.gltDisplay(kFrame);
        const size_t now = w.texturedTiles();
        ASSERT_LE(now, textured + 1);
        ASSERT_GT(now, textured) << "a frame uploaded nothing";
        textured = now;
    }
}

// A count at the end of int: the window's last positions lie past int and
// hold nothing; the frames ask for the items from the window start to the
// last one and for nothing else.
TEST(WallFrame, AWindowAtTheEndOfIntAsksForItsItemsOnly) {
    RenderWall w;
    REQUIRE_GL(w);
    w.activate(3, INT_MAX);
    w.wall.setWindowStart(INT_MAX - 4);
    for (int i = 0; i < 12; ++i) w.wall.gltDisplay(kFrame);
    const int start = w.wall.getWindowStart();
    ASSERT_GT(static_cast<long long>(start) + w.wall.getWindowSize(), INT_MAX);
    std::vector<unsigned> expected;
    for (long long id = start; id < INT_MAX; ++id) expected.push_back(static_cast<unsigned>(id));
    std::vector<unsigned> asked;
    for (const auto& request : w.wall.getPendingRequests()) asked.push_back(request.first);
    EXPECT_EQ(asked, expected);
}

TEST(WallFrame, TilesWithoutPicturesShowTheHalfOpaquePlaceholder) {
    RenderWall w;
    REQUIRE_GL(w);
    w.activate(3);
    w.wall.gltDisplay(kFrame);
    // No image pass has run: nothing but placeholders, white at half opacity
    // while their icon has no picture yet.
    const Rgb middle = pixel(kWidth / 2, kHeight / 2);
    EXPECT_TRUE(near(middle, Rgb{128, 128, 128}, 8)) << middle[0] << "," << middle[1] << "," << middle[2];
    EXPECT_TRUE(w.wall.isRepaintPending());
}

TEST(WallFrame, NoRowsDrawNothingAndPickNothing) {
    RenderWall w;
    REQUIRE_GL(w);
    w.activate(3);
    w.settle(60);
    w.wall.setLeftMouseScreenNormalizedPoint(Point3(0, 0, 0));
    w.wall.gltDisplay(kFrame);
    EXPECT_GE(w.wall.getHoveredMediaId(), 0);
    // The composer holds rows to 1..7; the wall itself draws no column of 0.
    w.wall.setRenderPass(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    w.wall.setWindowSize(0, 30);
    w.wall.gltRenderWall(kFrame);
    EXPECT_EQ(w.wall.getHoveredMediaId(), -1);
    EXPECT_TRUE(near(pixel(kWidth / 2, kHeight / 2), Rgb{0, 0, 0}, 0));
}

struct PassCase {
    int pass;
    bool selectedDrawn, otherDrawn;
};

class WallRenderPass : public testing::TestWithParam<PassCase> {};

TEST_P(WallRenderPass, DrawsTheQuadsOfItsPass) {
    RenderWall w;
    REQUIRE_GL(w);
    w.gl.usePixelProjection();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glClear(GL_COLOR_BUFFER_BIT);
    Vertex left[4], right[4];
    const float xs[4] = {0, 1, 1, 0}, ys[4] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i) {
        left[i] = Vertex{0, 0, 10 + 100 * xs[i], 10 + 100 * ys[i], 0, 1, 0, 0, 1};
        right[i] = Vertex{0, 0, 200 + 100 * xs[i], 10 + 100 * ys[i], 0, 0, 1, 0, 1};
    }
    w.wall.setRenderPass(GetParam().pass);
    w.wall.gltDrawArrays(GL_QUADS, left, 0, 4, 1, 0);
    w.wall.gltDrawArrays(GL_QUADS, right, 0, 4, 0, 0);
    EXPECT_EQ(near(pixel(60, 60), Rgb{255, 0, 0}, 0), GetParam().selectedDrawn);
    EXPECT_EQ(near(pixel(250, 60), Rgb{0, 255, 0}, 0), GetParam().otherDrawn);
}

INSTANTIATE_TEST_SUITE_P(Passes, WallRenderPass,
                         testing::Values(PassCase{0, true, true}, PassCase{1, true, false},
                                         PassCase{2, false, true}, PassCase{5, false, false}));

TEST(WallRectangle, TheSelectedQuadIsReportedWhenItMovesEvenWhenNotDrawn) {
    RenderWall w;
    REQUIRE_GL(w);
    w.activate(3);
    w.wall.setSelectedMediaId(0);
    Vertex quad[4];
    const float xs[4] = {0, 1, 1, 0}, ys[4] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i) quad[i] = Vertex{0, 0, xs[i], ys[i] - 2, -5, 1, 1, 1, 1};
    w.wall.setRenderPass(2);
    w.wall.gltDrawArrays(GL_QUADS, quad, 0, 4, 1, 1);
    const ScreenRect first = w.wall.getLastReportedRect();
    EXPECT_GT(first.width, 0.0f);
    // Unchanged: no report; moved: one more.
    w.wall.gltDrawArrays(GL_QUADS, quad, 0, 4, 1, 1);
    for (Vertex& v : quad) v.x += 0.5f;
    w.wall.gltDrawArrays(GL_QUADS, quad, 0, 4, 1, 1);
    // A quad that is not the selected item's is never reported.
    w.wall.gltDrawArrays(GL_QUADS, quad, 0, 4, 0, 1);
    ASSERT_TRUE(WaitUntil([&] { return w.source.countCalls("selectedMediaRectUpdated") >= 2; }));
    EXPECT_EQ(w.source.countCalls("selectedMediaRectUpdated"), 2u);
    EXPECT_GT(w.wall.getLastReportedRect().left, first.left);
}

TEST(WallZoom, AClickZoomsOntoTheTileAndSelectsIt) {
    RenderWall w(true);
    REQUIRE_GL(w);
    w.activate(3);
    w.settle(60);
    w.wall.setLeftMouseScreenNormalizedPoint(Point3(0, 0, 0));
    w.wall.gltDisplay(kFrame);
    const int hovered = w.wall.getHoveredMediaId();
    ASSERT_GE(hovered, 0);
    w.wall.setLeftButtonPressed(true, 1000);
    w.wall.setLeftButtonPressed(false, 1100);
    w.wall.gltDisplay(kFrame);
    EXPECT_TRUE(w.wall.isViewImageMode());
    w.settle(30);
    EXPECT_EQ(w.wall.getSelectedMediaId(), hovered);
    EXPECT_NEAR(w.wall.getCameraDistance(), w.wall.getMinCameraDistance(), 1e-9);
    // The camera stops in front of the tile as drawn, raised toward the
    // viewer, so the tile fills the middle of the window, not the wall
    // behind it.
    for (int i = 0; i < 240; ++i) w.wall.gltDisplay(kFrame);
    EXPECT_EQ(w.wall.getHoveredMediaId(), hovered);
    EXPECT_FALSE(near(pixel(kWidth / 2, kHeight / 2), Rgb{0, 0, 0}, 16));
    // Zoomed back out from the tile, the wall around it dims. (A download
    // still running would ask for frames of its own.)
    w.source.setDownloadProgress(1.0);
    w.wall.iltRequestMedias();
    w.wall.setCameraDistance(w.wall.getMinCameraDistance() + 1.0);
    w.wall.gltDisplay(kFrame);
    EXPECT_DOUBLE_EQ(w.wall.getDimTarget(), 0.75);
    for (int i = 0; i < 5; ++i) w.wall.gltDisplay(kFrame);
    EXPECT_GT(w.wall.getDimLevel(), 0.1);
    EXPECT_LT(w.wall.getDimLevel(), 0.75);
    // Each frame of the fade asks for the next, also once the camera stands
    // still: a host draws only the frames asked for.
    for (int i = 0; i < 240; ++i) {
        w.wall.clearRepaint();
        w.wall.gltDisplay(kFrame);
        if (w.wall.getDimLevel() != 0.75) {
            ASSERT_TRUE(w.wall.isRepaintPending()) << "frame " << i << ", dimmed " << w.wall.getDimLevel();
        }
    }
    EXPECT_DOUBLE_EQ(w.wall.getDimLevel(), 0.75);
    w.expectGolden("wall_zoomed_dimmed");
}

TEST(WallProgress, APartialDownloadDrawsABarAlongTheBottomEdge) {
    RenderWall w;
    REQUIRE_GL(w);
    w.activate(1);
    w.wall.setSelectedMediaId(0);
    w.source.setDownloadProgress(0.5);
    w.wall.iltRequestMedias();
    ASSERT_DOUBLE_EQ(w.wall.getDownloadProgress(), 0.5);
    // A tile 300 pixels wide whose wall units are 1000 pixels high, so the
    // bar's 0.0075 are 7.5 pixels.
    w.gl.usePixelProjection();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glClear(GL_COLOR_BUFFER_BIT);
    glTranslatef(10, 10, 0);
    glScalef(300, 1000, 1);
    Vertex quad[4];
    const float xs[4] = {0, 1, 1, 0}, ys[4] = {0.1f, 0.1f, 0, 0};
    for (int i = 0; i < 4; ++i) quad[i] = Vertex{0, 0, xs[i], ys[i], 0, 1, 1, 1, 1};
    w.wall.setRenderPass(0);
    w.wall.clearRepaint();
    w.wall.gltDrawDownloadProgressBar(quad, 0);
    EXPECT_TRUE(w.wall.isRepaintPending());
    EXPECT_TRUE(near(pixel(80, 13), Rgb{255, 255, 255}, 0));
    EXPECT_TRUE(near(pixel(240, 13), Rgb{0, 0, 0}, 0));
    EXPECT_TRUE(near(pixel(80, 20), Rgb{0, 0, 0}, 0));

    // A finished download draws nothing.
    w.source.setDownloadProgress(1.0);
    w.wall.iltRequestMedias();
    glClear(GL_COLOR_BUFFER_BIT);
    w.wall.clearRepaint();
    w.wall.gltDrawDownloadProgressBar(quad, 0);
    EXPECT_FALSE(w.wall.isRepaintPending());
    EXPECT_TRUE(near(pixel(80, 13), Rgb{0, 0, 0}, 0));
}

TEST(WallProgress, HalfADownloadShowsInTheWallFrame) {
    RenderWall w(true);
    REQUIRE_GL(w);
    w.activate(3);
    w.settle();
    w.wall.setSelectedMediaId(0);
    w.source.setDownloadProgress(0.5);
    w.wall.iltRequestMedias();
    w.wall.gltDisplay(kFrame);
    ASSERT_EQ(w.wall.getSelectedMediaId(), 0);
    ASSERT_DOUBLE_EQ(w.wall.getDownloadProgress(), 0.5);
    w.expectGolden("wall_progress_half");
}

// --- the single view ---

TEST(SingleView, AnItemWithoutItsTileYetShowsTheTurningIndicator) {
    RenderWall w(true);
    REQUIRE_GL(w);
    // No source has brought the item.
    w.wall.setSelectedMediaId(4);
    w.wall.setDisplayMode(GlWallComposer::SINGLE);
    w.iconFrames(40);
    EXPECT_FALSE(near(pixel(kWidth / 2, kHeight / 2), Rgb{0, 0, 0}, 16));
    EXPECT_TRUE(near(pixel(kWidth / 2, 10), Rgb{0, 0, 0}, 0));
    EXPECT_TRUE(w.wall.isRepaintPending());
    w.expectGolden("single_loading");
}

TEST(SingleView, TheSelectedPictureFillsTheViewportHeight) {
    RenderWall w;
    REQUIRE_GL(w);
    w.activate(3);
    w.settle(60);
    w.wall.setSelectedMediaId(4);
    w.wall.setDisplayMode(GlWallComposer::SINGLE);
    // Frames and image passes until the full picture is there.
    ASSERT_TRUE(WaitUntil([&] {
        w.wall.gltDisplay(kFrame);
        w.wall.iltRequestMedias();
        w.wall.gltDisplay(kFrame);
        return near(pixel(kWidth / 2, kHeight / 2), parse(kColours[4]));
    }));
    EXPECT_EQ(w.events.count("slideShowModeChanged 1"), 1u);
    // 80x48 in 320x200: the full width, 192 rows high, centred.
    EXPECT_TRUE(near(pixel(kWidth / 2, kHeight / 2), parse(kColours[4])));
    EXPECT_TRUE(near(pixel(1, kHeight / 2), parse(kColours[4])));
    EXPECT_TRUE(near(pixel(kWidth / 2, 100 + 94), parse(kColours[4])));
    EXPECT_TRUE(near(pixel(kWidth / 2, 100 + 97), Rgb{0, 0, 0}, 0));
    EXPECT_TRUE(near(pixel(kWidth / 2, 2), Rgb{0, 0, 0}, 0));
    w.expectGolden("single_view");
}

TEST(SingleView, ZoomEasesToItsTargetWithoutPassingIt) {
    RenderWall w;
    REQUIRE_GL(w);
    w.activate(3);
    w.settle(30);
    w.wall.setSelectedMediaId(0);
    w.wall.setDisplayMode(GlWallComposer::SINGLE);
    struct { double ratio, zoom; } cases[] = {{1.0, 2.0}, {-1.0, 0.5}, {0.0, 1.0}};
    for (auto c : cases) {
        w.wall.setSelectedImageScaleRatio(c.ratio);
        double last = w.wall.getCurrentZoom();
        for (int i = 0; i < 400; ++i) {
            w.wall.gltDisplay(0.05);
            const double now = w.wall.getCurrentZoom();
            EXPECT_LE(std::fabs(now - c.zoom), std::fabs(last - c.zoom) + 1e-12);
            last = now;
        }
        EXPECT_NEAR(last, c.zoom, 1e-6);
    }
}

TEST(SingleView, AOneSecondTransitionShowsBothItemsMidway) {
    for (int index : {0, 1, 2}) {
        RenderWall w;
        REQUIRE_GL(w);
        w.showSingle(1);
        ASSERT_EQ(w.wall.getShownMediaId(), 1);
        w.wall.setSlideShowTransitionEffectIndex(index);
        w.wall.setSelectedMediaId(2);
        for (int i = 0; i < 5; ++i) w.wall.gltDisplay(0.1);
        EXPECT_NEAR(w.wall.getTransitionProgress(), 0.5, 1e-9) << "transition " << index;
        EXPECT_EQ(w.wall.getShownMediaId(), 1);
        w.expectGolden("transition_" + std::to_string(index));
        // Half-way the frame is neither the old picture alone nor black.
        int coloured = 0;
        for (int x = 0; x < kWidth; x += 8) {
            const Rgb p = pixel(x, kHeight / 2);
            if (!near(p, Rgb{0, 0, 0}, 16)) ++coloured;
        }
        EXPECT_GT(coloured, 0) << "transition " << index;
        EXPECT_LT(coloured, kWidth / 8) << "transition " << index;
        for (int i = 0; i < 7; ++i) w.wall.gltDisplay(0.1);
        EXPECT_EQ(w.wall.getShownMediaId(), 2) << "transition " << index;
    }
}

TEST(SingleView, ANegativeTransitionIndexSwitchesWithoutAnimation) {
    RenderWall w;
    REQUIRE_GL(w);
    w.showSingle(1);
    w.wall.setSlideShowTransitionEffectIndex(-1);
    w.wall.setSelectedMediaId(3);
    w.wall.gltDisplay(kFrame);
    w.wall.gltDisplay(kFrame);
    EXPECT_EQ(w.wall.getShownMediaId(), 3);
}
