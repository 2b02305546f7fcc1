// The information page's texture on Mesa llvmpipe (under with-xvfb.sh): a
// drawn page is uploaded once, full pages uncompressed and previews
// compressed; the pointer and presses decide when the page is drawn again.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cairo.h>

#include <memory>
#include <vector>

#include "GlTestContext.h"
#include "PageIcons.h"
#include "PageItems.h"
#include "interfaces/CameraParameters.h"
#include "model/MediaInformation.h"
#include "pages/HyperTextRender.h"
#include "temp_dir_support.h"
#include "text/GltPangoCairoRender.h"

using namespace orbilan::gallery;
using namespace gallery_test;
using Vectormath::Aos::Point3;
using Vectormath::Aos::Vector3;

namespace {

// Checks what a drawn information page becomes as an OpenGL texture and when it asks to be drawn
// again. draw() paints the page with cairo, and gltGetTextureId() then uploads the newest picture
// and returns the texture's name. The tests bind that texture and read its size, format and pixels
// back. A GlTestContext has to exist first, and it is declared before the fixture so that the page
// is destroyed while the context is still there.
struct Fixture {
    Fixture() : icons(folder.Path()), surface(&icons.generator, 16), page(&icons.generator, nullptr, &surface) {}
    void draw(MediaInformation* item, unsigned char full) {
        HyperLink* clicked = nullptr;
        page.ugtDrawHyperTextPage(CameraParameters(), item->getId(), Vector3(640, 480, 0), item,
                                  &icons.icons, &icons.iconSet, Color(0, 0, 0, 255),
                                  Vector3(1, 1, 1), full, full, &clicked);
    }
    // Each member below uses ones above it, so the order of declaration is also the required order
    // of construction.
    test_support::TempDir folder;
    PageIcons icons;
    GltPangoCairoRender surface;
    HyperTextRender page;
};

// Asks about mipmap level 0 of whatever texture is bound, so callers bind the page's texture
// first. A failed query leaves the result at 0.
GLint level(GLenum name) {
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
    return value;
}

PageValues shoppingItem() {
    PageValues v;
    v.templateIndex = MediaInformation::SHOPPING;
    v.title = "Lamp";
    v.price = "$1";
    return v;
}

TEST(PageTexture, FullPageUncompressedPreviewCompressedUploadedOnce) {
    GlTestContext gl;
    ASSERT_TRUE(gl.ok()) << gl.error();
    Fixture f;
    EXPECT_EQ(f.page.gltGetTextureId(1), 0u) << "nothing drawn yet";
    std::unique_ptr<MediaInformation> item(makePageItem(4, shoppingItem()));

    f.draw(item.get(), 1);
    const unsigned int texture = f.page.gltGetTextureId(1);
    ASSERT_NE(texture, 0u);
    glBindTexture(GL_TEXTURE_2D, texture);
    EXPECT_EQ(level(GL_TEXTURE_WIDTH), 1400);
    EXPECT_EQ(level(GL_TEXTURE_HEIGHT), 800);
    EXPECT_EQ(level(GL_TEXTURE_COMPRESSED), GL_FALSE);
    // The card's white corner and its price in blue, as cairo painted them.
    std::vector<unsigned char> pixels(1400 * 800 * 4);
    // Read back as R, G, B, A bytes with row 100 starting at 100 * 1400 pixels, so index 0 is red
    // and index 2 is blue.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const unsigned char* inside = &pixels[(100 * 1400 + 100) * 4];
    EXPECT_EQ(inside[0], 255);
    EXPECT_EQ(inside[2], 255);

    f.draw(item.get(), 0);
    EXPECT_EQ(f.page.gltGetTextureId(0), texture) << "one texture for the page's life";
    glBindTexture(GL_TEXTURE_2D, texture);
    EXPECT_EQ(level(GL_TEXTURE_WIDTH), 400);
    EXPECT_EQ(level(GL_TEXTURE_COMPRESSED), GL_TRUE);

    // No newer drawing: nothing is uploaded again.
    EXPECT_EQ(f.page.gltGetTextureId(1), texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    EXPECT_EQ(level(GL_TEXTURE_COMPRESSED), GL_TRUE);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST(PageTexture, TwoDrawingsBeforeAnUploadShowTheSecond) {
    GlTestContext gl;
    ASSERT_TRUE(gl.ok()) << gl.error();
    Fixture f;
    std::unique_ptr<MediaInformation> item(makePageItem(4, shoppingItem()));
    f.draw(item.get(), 0);
    f.draw(item.get(), 1);
    // Width 1400 rather than 400 shows that the full page replaced the preview that was still
    // waiting.
    glBindTexture(GL_TEXTURE_2D, f.page.gltGetTextureId(1));
    EXPECT_EQ(level(GL_TEXTURE_WIDTH), 1400);
}

TEST(PageRepaint, PointerAndPressesDecideWhenThePageIsDrawnAgain) {
    GlTestContext gl;
    ASSERT_TRUE(gl.ok()) << gl.error();
    Fixture f;
    PageValues v;
    v.title = "Photo";
    std::unique_ptr<MediaInformation> item(makePageItem(4, v));
    // One complete cycle of drawing and uploading, so that a later isNeedRepaint() answers for
    // what happened after it.
    const auto drawn = [&] {
        f.draw(item.get(), 1);
        f.page.gltGetTextureId(1);
    };
    drawn();
    ASSERT_FALSE(f.page.isNeedRepaint(nullptr));
    // The rows build on each other: each is judged against the pointer and button left by the row
    // before. Entering, pressing and leaving ask for a drawing; changes while the pointer stays
    // off the page do not, not even letting go of the button.
    struct {
        Point3 pointer;
        unsigned char button;
        bool repaints;
    } moves[] = {
        {Point3(-1, -1, -1), 0, false},              // still off the page
        {Point3(0.25f, 0.5f, 0), 0, true},           // entering the page
        {Point3(0.25f + 1e-8f, 0.5f, 0), 0, false},  // less than the epsilon
        {Point3(0.5f, 0.5f, 0), 1, true},            // pressed
        {Point3(-1, 0.5f, 0), 1, true},              // leaving
        {Point3(-1, -1, 0), 1, false},               // moving about off the page
        {Point3(-2, -1, 0), 0, false},
    };
    for (const auto& m : moves) {
        f.page.dispatchEvent(m.pointer, m.button);
        EXPECT_EQ(f.page.isNeedRepaint(nullptr), m.repaints)
            << m.pointer.getX() << "," << m.pointer.getY() << " button " << (int)m.button;
        drawn();
    }

    // A press held over the content link keeps the page pending.
    const Point3 onLink((1024 - 24) / 1024.0f, 24 / 128.0f, 0);
    f.page.dispatchEvent(onLink, 1);
    drawn();
    EXPECT_TRUE(f.page.isNeedRepaint(nullptr));
    // A second cycle with the button still down shows that drawing alone does not settle the page;
    // it takes the release and one more drawing.
    drawn();
    EXPECT_TRUE(f.page.isNeedRepaint(nullptr));
    f.page.dispatchEvent(onLink, 0);
    drawn();
    EXPECT_FALSE(f.page.isNeedRepaint(nullptr));

    // Nothing has moved since the last drawing, so the repaint asked for here comes from reset()
    // alone.
    f.page.reset();
    EXPECT_TRUE(f.page.isNeedRepaint(nullptr));
}

}  // namespace
