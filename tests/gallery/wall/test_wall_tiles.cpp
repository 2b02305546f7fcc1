// The wall tile: quad sizes, easing, fade, textures and lent drawables.
#include <GL/gl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GlTestContext.h"
#include "RecordingDrawableHandler.h"
#include "model/HyperLink.h"
#include "model/IconSet.h"
#include "model/InformationObject.h"
#include "model/MediaInformation.h"
#include "texture/ILTexImageGenerator.h"
#include "wall/GltMediaItem.h"

using namespace orbilan::gallery;
using Vectormath::Aos::Point3;
using Vectormath::Aos::Vector3;

namespace {

// Stands in as the broken texture name for tiles whose test doesn't check it. No test generates
// this name in GL, so a test that looks at the binding must pass a real one, as the missing-image
// test does.
constexpr unsigned kBroken = 4242;

// Holds one tile together with the two collaborators whose addresses it gets. Members are built in
// declaration order and destroyed in reverse, so the generator and the drawable handler must stay
// above the tile to exist for its whole life.
struct Tile {
    explicit Tile(unsigned id = 7, unsigned broken = kBroken)
        : tile(id, &generator, &drawables, nullptr, broken, 0, 0) {}
    ILTexImageGenerator generator;
    gallery_test::RecordingDrawableHandler drawables;
    GltMediaItem tile;
};

// Returns a new opaque RGB image. The tests pass the result straight to a tile and don't unref it
// themselves.
GdkPixbuf* solidPixbuf(int width, int height) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    // The fill colour is read as RGBA; the last byte has no effect here because the image has no
    // alpha channel.
    gdk_pixbuf_fill(pixbuf, 0x336699ff);
    return pixbuf;
}

// Builds a media record whose size keys are present only when the argument is zero or more, so the
// defaults give a record that knows no size. Tiles get the bare pointer from get(), so the caller
// must keep the result alive while a tile uses it.
std::unique_ptr<MediaInformation> record(MediaInformation::TEMPLATE kind, double width = -1,
                                         double height = -1) {
    InformationObject attributes;
    attributes.put(InformationKey::TITLE, "item");
    if (width >= 0) attributes.put(InformationKey::MEDIA_WIDTH, width);
    if (height >= 0) attributes.put(InformationKey::MEDIA_HEIGHT, height);
    return std::unique_ptr<MediaInformation>(new MediaInformation(
        1, attributes, kind, MediaInformation::TIMING_HOVERED, MediaInformation::MODE_OVERLAY));
}

// Fills four corners of a unit square, going round from (x, y): with x = 0 and y = 0 they are (0,
// 0), (1, 0), (1, -1), (0, -1). The comparisons count as 0 or 1 in the sums.
void square(Vertex* v, float x, float y) {
    for (int i = 0; i < 4; ++i) v[i] = Vertex{0, 0, x + (i == 1 || i == 2), y - (i >= 2), 0, 1, 1, 1, 1};
}

// Asks GL for the 2D texture bound on the active unit, 0 if there is none. It needs a current
// context.
GLint boundTexture() {
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    return bound;
}

}  // namespace

// A media size and the quad expected for it. The expected values keep the height at 0.624 until
// the width would pass 1: 50x100 gives 0.312 by 0.624, while 200x100 would need a width of 1.248,
// so the width stops at 1 and the height falls to 0.5. A size of 0x0 counts as square.
struct QuadCase {
    float width, height;
    float quadWidth, quadHeight;
};

class TileQuad : public testing::TestWithParam<QuadCase> {};

TEST_P(TileQuad, KeepsTheAspectInsideTheCell) {
    Tile t;
    t.tile.setMediaSize(Vector3(GetParam().width, GetParam().height, 0));
    CameraParameters camera;
    // With no record set, both ways of asking must agree; they part only when a page gives the
    // tile its shape, as the shopping case in TilePage shows.
    for (bool useMediaSize : {true, false}) {
        Vector3 quad = t.tile.getQuadSize(camera, useMediaSize);
        EXPECT_NEAR(quad.getX(), GetParam().quadWidth, 1e-6);
        EXPECT_NEAR(quad.getY(), GetParam().quadHeight, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, TileQuad,
                         testing::Values(QuadCase{100, 100, 0.624f, 0.624f},  // square
                                         QuadCase{50, 100, 0.312f, 0.624f},   // 1:2
                                         QuadCase{200, 100, 1.0f, 0.5f},      // 2:1
                                         QuadCase{1000, 100, 1.0f, 0.1f},
                                         QuadCase{0, 0, 0.624f, 0.624f}),  // nothing decoded
                         [](const testing::TestParamInfo<QuadCase>& info) {
                             // Names a case by its size, such as 50x100. Test names must be unique
                             // within the suite, so two cases of the same size would need another
                             // naming.
                             return std::to_string((int)info.param.width) + "x" +
                                    std::to_string((int)info.param.height);
                         });

// Each step takes away one source of the size, so the next in line has to answer while the image
// size set at the start stays at 100x100.
TEST(TileSize, ComesFromTheRecordThenThePlayerThenTheImage) {
    Tile t;
    CameraParameters camera;
    t.tile.setMediaSize(Vector3(100, 100, 0));
    auto sized = record(MediaInformation::PHOTO, 200, 100);
    t.tile.setPreviewMediaInformation(sized.get());
    // The record's 200x100 wins over the square image: a height of 0.5, where the image would give
    // 0.624.
    EXPECT_NEAR(t.tile.getQuadSize(camera, true).getY(), 0.5, 1e-6);
    auto played = record(MediaInformation::ANIMATION);
    t.tile.setPreviewMediaInformation(played.get());
    EXPECT_FLOAT_EQ(t.tile.getMediaSize().getX(), 640.0f);  // the handler's preference
    EXPECT_FLOAT_EQ(t.tile.getMediaSize().getY(), 480.0f);
    auto plain = record(MediaInformation::PHOTO);
    t.tile.setPreviewMediaInformation(plain.get());
    EXPECT_FLOAT_EQ(t.tile.getMediaSize().getX(), 100.0f);
    EXPECT_FLOAT_EQ(t.tile.getMediaInformationSize(camera).getY(), 0.125f);
}

TEST(TileSize, ActiveRecordFollowsTheMediaType) {
    Tile t;
    auto preview = record(MediaInformation::PHOTO);
    auto full = record(MediaInformation::PHOTO);
    EXPECT_EQ(t.tile.getMediaInformationDisplayTiming(), 3);  // no information
    t.tile.setPreviewMediaInformation(preview.get());
    EXPECT_EQ(t.tile.getActiveMediaInformation(), preview.get());
    t.tile.setPreviewed(false);
    // Without a full record the preview record stays active, even when the tile is no longer
    // previewed.
    EXPECT_EQ(t.tile.getActiveMediaInformation(), preview.get());
    t.tile.setFullMediaInformation(full.get());
    EXPECT_EQ(t.tile.getActiveMediaInformation(), full.get());
    t.tile.setPreviewed(true);
    EXPECT_EQ(t.tile.getActiveMediaInformation(), preview.get());
}

TEST(TileStatusIcon, AnimationsAndAlbumsHaveOne) {
    IconSet icons;
    Tile t;
    EXPECT_EQ(t.tile.getStatusIcon(&icons), nullptr);
    auto animation = record(MediaInformation::ANIMATION);
    t.tile.setPreviewMediaInformation(animation.get());
    EXPECT_EQ(t.tile.getStatusIcon(&icons), icons.get(IconSet::VIDEO_PLAYBACK));
    InformationObject attributes;
    // The link makes this record an album; its kind is a plain local file, unlike the animation
    // above, which is known by its kind.
    attributes.put(InformationKey::ADDITIONAL_ICON_LINK, new HyperLink("album", "", 2));
    MediaInformation album(3, attributes, MediaInformation::LOCAL_FILE, MediaInformation::TIMING_HOVERED,
                           MediaInformation::MODE_OVERLAY);
    t.tile.setPreviewMediaInformation(&album);
    EXPECT_EQ(t.tile.getStatusIcon(&icons), icons.get(IconSet::ALBUM));
}

// One easing step. The expected travel is distance * min(1, 4 * dt): a dt of 0.1 covers 0.4 of the
// way, 0.25 covers it whole, and 2.0 must not overshoot. The tiny distance is the exception:
// easing would move it by only 0.000116, yet it must arrive at once.
struct ApproachCase {
    const char* name;
    float distance;
    double dt;
    float expected;  // where a corner ends, from 0 toward `distance`
    // What the step must report. A snap doesn't count as a change, but an eased step does, even
    // when it reaches its target.
    bool changed;
};

class TileApproach : public testing::TestWithParam<ApproachCase> {};

TEST_P(TileApproach, CoversFourTimesTheFrameTimeOfItsWay) {
    const ApproachCase& c = GetParam();
    Tile t;
    Vertex stored[4], target[4];
    square(stored, 0, 0);
    bool changed = false;
    t.tile.interpolateQuadVertices(stored, nullptr, 0.1, changed);
    EXPECT_FALSE(changed);  // the first quad is stored as given
    // The target goes in holding the full distance and comes back holding the eased position. The
    // checks below expect the same position in the target, in the points and in the tile's stored
    // vertices.
    square(target, c.distance, 0);
    Point3 points[4];
    t.tile.interpolateQuadVertices(target, points, c.dt, changed);
    EXPECT_EQ(changed, c.changed);
    EXPECT_NEAR(target[0].x, c.expected, 1e-6);
    EXPECT_NEAR(target[1].x, 1 + c.expected, 1e-6);
    EXPECT_NEAR(points[2].getX(), 1 + c.expected, 1e-6);
    EXPECT_NEAR(t.tile.getQuadVertices()[0].x, c.expected, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, TileApproach,
    testing::Values(ApproachCase{"snaps_within_0_003", 0.0029f, 0.01, 0.0029f, false},
                    ApproachCase{"part_of_the_way", 1.0f, 0.1, 0.4f, true},
                    ApproachCase{"whole_way_at_0_25s", 1.0f, 0.25, 1.0f, true},
                    ApproachCase{"whole_way_beyond", 1.0f, 2.0, 1.0f, true}),
    [](const testing::TestParamInfo<ApproachCase>& info) { return std::string(info.param.name); });

TEST(TileApproach, OnlyShoppingPagesEase) {
    Tile t;
    Vertex first[4], second[4];
    square(first, 0, 0);
    square(second, 1, 0);
    bool changed = false;
    t.tile.interpolateInformationVertices(first, nullptr, 0.1, changed);
    t.tile.interpolateInformationVertices(second, nullptr, 0.1, changed);
    // With no record the second quad replaces the first outright and no change is reported.
    EXPECT_FALSE(changed);
    EXPECT_FLOAT_EQ(t.tile.getInformationVertices()[0].x, 1.0f);
    auto shopping = record(MediaInformation::SHOPPING);
    t.tile.setPreviewMediaInformation(shopping.get());
    square(first, 0, 0);
    t.tile.interpolateInformationVertices(first, nullptr, 0.1, changed);
    EXPECT_TRUE(changed);
    // From the stored 1 back toward 0, a dt of 0.1 covers 0.4 of the way, which leaves 0.6.
    EXPECT_NEAR(t.tile.getInformationVertices()[0].x, 0.6f, 1e-6);
}

TEST(TileFade, TakesOneSecondAndEndsAtOnceWhenFocused) {
    Tile t;
    EXPECT_DOUBLE_EQ(t.tile.getAlpha(), 0.0);
    // Alpha grows by the elapsed seconds, and step returns true while the fade still has some way
    // to go. The second half second reaches 1, so that call returns false.
    EXPECT_TRUE(t.tile.step(0.5));
    EXPECT_DOUBLE_EQ(t.tile.getAlpha(), 0.5);
    EXPECT_FALSE(t.tile.step(0.5));
    EXPECT_DOUBLE_EQ(t.tile.getAlpha(), 1.0);
    EXPECT_DOUBLE_EQ(t.tile.getRotation(), 0.0);

    Tile fading;
    fading.tile.step(0.3);
    // Leaving the preview lifts alpha from 0.3 straight to 1 without a step, so the next step has
    // nothing left to fade.
    fading.tile.setPreviewed(false);
    EXPECT_DOUBLE_EQ(fading.tile.getAlpha(), 1.0);
    EXPECT_FALSE(fading.tile.step(0.01));
}

TEST(TileImages, ASecondWaitingImageReplacesTheFirstWithAWarning) {
    Tile t;
    testing::internal::CaptureStderr();
    t.tile.setPreviewPixBuf(solidPixbuf(4, 4));
    // Only one stderr capture can be open at a time, so this one is read before the next begins.
    std::string quiet = testing::internal::GetCapturedStderr();
    EXPECT_EQ(quiet, "");
    testing::internal::CaptureStderr();
    t.tile.setPreviewPixBuf(solidPixbuf(8, 8));
    // The full image waits in a place of its own, so it replaces nothing and adds no warning.
    t.tile.setFullPixBuf(solidPixbuf(8, 8));
    std::string warned = testing::internal::GetCapturedStderr();
    // The text must match exactly as printed, with no space after the 7, which is the default tile
    // id.
    EXPECT_NE(warned.find("Warning! The full media data: 7was redundancy!"), std::string::npos) << warned;
    // Searches again from just past the first hit, which proves that there was only one warning.
    EXPECT_EQ(warned.find("redundancy", warned.find("redundancy") + 1), std::string::npos);
    EXPECT_TRUE(t.tile.hasFullMediaData());  // the full image waits for upload
}

TEST(TileTextures, MissingImagesBindTheBrokenTextureWhichStays) {
    gallery_test::GlTestContext gl;
    ASSERT_TRUE(gl.ok()) << gl.error();
    GLuint broken;
    glGenTextures(1, &broken);
    // A generated name becomes a texture only once it is bound. Without this bind, glIsTexture
    // would return false at the end whatever the tile did.
    glBindTexture(GL_TEXTURE_2D, broken);
    {
        // The inner block ends the tile's life while the context is still current, so the last
        // check also covers what its destructor does to the shared texture.
        Tile t(3, broken);
        t.generator.gltInitOpenGL();
        // Clears the binding so that the next check can pass only if the tile binds the texture
        // itself.
        glBindTexture(GL_TEXTURE_2D, 0);
        t.tile.gltBindTexture(0.01);
        EXPECT_EQ(boundTexture(), (GLint)broken);
        t.tile.setPreviewed(false);
        t.tile.gltBindTexture(0.01);
        EXPECT_EQ(boundTexture(), (GLint)broken);
        // The broken texture doesn't count as full media data.
        EXPECT_FALSE(t.tile.hasFullMediaData());
        // A retry that succeeds brings the picture in place of the broken one.
        t.tile.setPreviewed(true);
        t.tile.setPreviewPixBuf(solidPixbuf(4, 4));
        t.tile.gltBindTexture(0.01);
        EXPECT_NE(t.tile.getPreviewTexture(), broken);
        EXPECT_EQ(boundTexture(), (GLint)t.tile.getPreviewTexture());
    }
    EXPECT_TRUE(glIsTexture(broken));
}

TEST(TileTextures, UploadOnFirstBindAndDropTheIdleFullTextureAfterFiveSeconds) {
    // Declared before the tile so that the context outlives it.
    gallery_test::GlTestContext gl;
    ASSERT_TRUE(gl.ok()) << gl.error();
    Tile t;
    t.generator.gltInitOpenGL();
    t.tile.setPreviewPixBuf(solidPixbuf(16, 16));
    t.tile.setFullPixBuf(solidPixbuf(32, 32));
    t.tile.setLoading(false);
    // The first bind turns the waiting preview image into a texture, after which no preview image
    // is waiting.
    t.tile.gltBindTexture(0.01);
    EXPECT_TRUE(t.tile.hasTexture());
    EXPECT_FALSE(t.tile.hasWaitingPreviewImage());
    EXPECT_EQ(boundTexture(), (GLint)t.tile.getPreviewTexture());

    t.tile.setPreviewed(false);
    // The full image is uploaded here, on the first bind outside the preview.
    t.tile.gltBindTexture(0.01);
    const GLuint full = t.tile.getFullTexture();
    ASSERT_NE(full, 0u);
    EXPECT_TRUE(t.tile.hasFullMediaData());
    t.tile.step(10.0);  // shown: never idle
    EXPECT_EQ(t.tile.getFullTexture(), full);

    t.tile.setPreviewed(true);
    t.tile.step(2.5);
    t.tile.step(2.5);
    // Exactly 5 seconds idle still keeps the texture; the next step makes it 5.1 and drops it. The
    // 10 seconds spent on show don't count toward the limit.
    EXPECT_EQ(t.tile.getFullTexture(), full);
    t.tile.step(0.1);
    EXPECT_EQ(t.tile.getFullTexture(), 0u);
    // The texture must be gone from GL too, not just forgotten by the tile.
    EXPECT_FALSE(glIsTexture(full));
}

// Follows the drawable through one round: lent to the player, returned painted, bound and unbound
// for drawing, then lent again. Deleting the full texture frees it only if it is back with the
// tile at that moment.
TEST(TileDrawables, OneDrawableCirclesBetweenThePlayerAndTheRenderer) {
    gallery_test::GlTestContext gl;
    ASSERT_TRUE(gl.ok()) << gl.error();
    Tile t;
    void* drawable = t.tile.getDrawable(64, 32);
    ASSERT_NE(drawable, nullptr);
    EXPECT_EQ(t.tile.getDrawable(64, 32), nullptr);  // one per tile
    EXPECT_TRUE(t.tile.hasFullMediaData());
    EXPECT_FLOAT_EQ(t.tile.getMediaSize().getX(), 64.0f);

    t.tile.startPlayingAnimation();
    t.tile.gltBindTexture(0.01);  // nothing painted yet: the last frame
    EXPECT_EQ(t.drawables.count("bind"), 0u);
    // Handing back a painted drawable asks for a repaint, and the bind that shows it clears the
    // request.
    t.tile.returnDrawable(drawable);
    EXPECT_TRUE(t.tile.isNeedRepaint());
    t.tile.gltBindTexture(0.01);
    EXPECT_FALSE(t.tile.isNeedRepaint());
    t.tile.gltUnbindTexture(0.01);
    // The same pointer comes back, and the log shows the handler being asked to fit it to the new
    // size instead of creating a second one.
    EXPECT_EQ(t.tile.getDrawable(80, 40), drawable);  // back for the next frame
    t.tile.gltDeleteFullTexture();

    const std::vector<std::string> want = {"create 1 64x32", "bind 1 id=7 texture", "unbind 1",
                                           "ensure 1 80x40"};
    std::vector<std::string> lines = t.drawables.lines();
    // Stops the test here if the log is too short, since the range below reads four lines
    // unconditionally.
    ASSERT_GE(lines.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), want);
    // The drawable was with the player when the texture went: nothing to free.
    EXPECT_EQ(t.drawables.count("free"), 0u);
    // Now the tile has the drawable again, so deleting the texture must free it.
    t.tile.returnDrawableToReadyQueue(drawable);
    t.tile.gltDeleteFullTexture();
    EXPECT_EQ(t.drawables.count("free 1"), 1u);
    EXPECT_FALSE(t.tile.hasFullMediaData());
}

TEST(TilePage, TheTemplateDecidesTheLayout) {
    Tile t;
    CameraParameters camera;
    t.tile.setMediaSize(Vector3(100, 100, 0));
    EXPECT_EQ(t.tile.getMediaInformationDisplayMode(), 1);  // no information
    EXPECT_TRUE(t.tile.isFullInformationSize());

    auto local = record(MediaInformation::LOCAL_FILE);
    t.tile.setPreviewMediaInformation(local.get());
    // Both sides get the same record, so the mode change below comes from the preview state alone.
    t.tile.setFullMediaInformation(local.get());
    EXPECT_EQ(t.tile.getMediaInformationDisplayMode(), 1);
    t.tile.setPreviewed(false);
    EXPECT_EQ(t.tile.getMediaInformationDisplayMode(), 0);
    EXPECT_FALSE(t.tile.isFullInformationSize());

    // A shopping page fills the tile: the quad takes the page's shape.
    auto shopping = record(MediaInformation::SHOPPING);
    // The full record is still the local file, so the tile must be previewed again for the
    // shopping record to be the active one.
    t.tile.setPreviewed(true);
    t.tile.setPreviewMediaInformation(shopping.get());
    EXPECT_EQ(t.tile.getMediaInformationDisplayMode(), 2);
    EXPECT_TRUE(t.tile.isFullInformationSize());
    const Vector3 quad = t.tile.getQuadSize(camera, false);
    // The page's 400 by 300 shape at a height of 0.624 gives a width of 0.832.
    EXPECT_NEAR(quad.getX(), 0.624 * 400 / 300, 1e-5);
    EXPECT_NEAR(quad.getY(), 0.624, 1e-6);
    EXPECT_NEAR(t.tile.getQuadSize(camera, true).getX(), 0.624, 1e-6);  // the picture stays square
}
