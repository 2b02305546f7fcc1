// Texture upload and the probe on Mesa llvmpipe (run under with-xvfb.sh).
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>
#include <vector>

#include "FakeResourceSource.h"
#include "GlTestContext.h"
#include "TestPictures.h"
#include "icons/GltIconManager.h"
#include "model/Icon.h"
#include "model/IconSet.h"
#include "temp_dir_support.h"
#include "text/GltPangoCairoRender.h"
#include "texture/ILTexImageGenerator.h"

using namespace orbilan::gallery;
using gallery_test::GlTestContext;

namespace {

// A pixbuf whose pixel (x, y) channel c is (x * 40 + y * 7 + c * 3) & 0xff.
GdkPixbuf* patterned(int width, int height, bool alpha, int stride) {
    // Padding bytes between the used part of a row and the stride stay zero from g_malloc0, so an
    // upload that reads rows with the wrong length picks up zeros or shifted pixels instead of the
    // pattern. The stride has to be at least width * channels.
    const int channels = alpha ? 4 : 3;
    guchar* pixels = static_cast<guchar*>(g_malloc0((size_t)stride * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                pixels[y * stride + x * channels + c] = (guchar)((x * 40 + y * 7 + c * 3) & 0xff);
    // The pixbuf uses the buffer without copying it and frees it through the lambda when its last
    // reference goes, so callers give up their reference with g_object_unref and leave the pixels
    // alone.
    return gdk_pixbuf_new_from_data(pixels, GDK_COLORSPACE_RGB, alpha, 8, width, height, stride,
                                    [](guchar* p, gpointer) { g_free(p); }, nullptr);
}

// Reads level 0 of whatever texture is bound to GL_TEXTURE_2D, so the caller has to have the right
// one bound. The initial 0 is what comes back if GL rejects the query.
GLint levelParameter(GLenum name) {
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
    return value;
}

// The stride is given apart from the width because it can hold more than the pixels: 5 RGB pixels
// need 15 bytes, but their rows here are 16 apart.
struct UploadCase {
    int width, height;
    bool alpha;
    int stride;
    GLint internal;
};

class Upload : public ::testing::TestWithParam<UploadCase> {};

TEST_P(Upload, TextureHoldsTheBuffersPixelsRowForRow) {
    const UploadCase c = GetParam();
    GlTestContext gl;
    ASSERT_TRUE(gl.ok()) << gl.error();
    ILTexImageGenerator generator;
    generator.gltInitOpenGL();
    GdkPixbuf* pixbuf = patterned(c.width, c.height, c.alpha, c.stride);
    // The parameter checks below bind nothing themselves. They rely on the upload leaving its new
    // texture bound.
    const GLuint texture = generator.gltBindTexImage(pixbuf, 0, 0, GL_TEXTURE_2D);
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(levelParameter(GL_TEXTURE_WIDTH), c.width);
    EXPECT_EQ(levelParameter(GL_TEXTURE_HEIGHT), c.height);
    EXPECT_EQ(levelParameter(GL_TEXTURE_INTERNAL_FORMAT), c.internal);
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_REPEAT);

    const int channels = c.alpha ? 4 : 3;
    std::vector<unsigned char> back((size_t)c.width * c.height * channels);
    // With the default pack alignment of 4, GL would place the 15-byte rows of the 5 by 3 RGB case
    // 16 bytes apart and write past the 45-byte vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, c.alpha ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, back.data());
    // Recomputes the pattern from patterned() at tightly packed offsets, so a wrong stride, a
    // swapped channel or a flipped row order shows up at the first differing pixel.
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            for (int ch = 0; ch < channels; ++ch)
                ASSERT_EQ(back[(y * c.width + x) * channels + ch], (x * 40 + y * 7 + ch * 3) & 0xff)
                    << x << "," << y << " channel " << ch;
    glDeleteTextures(1, &texture);
    g_object_unref(pixbuf);
    // GL keeps an error until it is read, so this one check at the end covers the upload, the
    // queries and the deletion.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// The strides cover different unpack needs. 16 for 15 used bytes fits an alignment of 4, 16 for 16
// has no padding, and 18 is no multiple of 4. 20 for 12 used bytes is more than any alignment can
// give (8 rounds 12 up to 16), so it needs a row length of 5 pixels.
INSTANTIATE_TEST_SUITE_P(Buffers, Upload,
                         ::testing::Values(UploadCase{5, 3, false, 16, GL_RGB8},
                                           UploadCase{4, 3, true, 16, GL_RGBA8},
                                           UploadCase{6, 2, false, 18, GL_RGB8},
                                           UploadCase{3, 4, true, 20, GL_RGBA8}));

TEST(UploadFlags, CompressionAndMipmapsAndNullBuffers) {
    GlTestContext gl;
    ASSERT_TRUE(gl.ok()) << gl.error();
    ILTexImageGenerator generator;
    generator.gltInitOpenGL();
    EXPECT_EQ(generator.gltBindTexImage(nullptr, 0, 0, GL_TEXTURE_2D), 0u);

    GdkPixbuf* pixbuf = patterned(16, 16, true, 64);
    const GLuint compressed = generator.gltBindTexImage(pixbuf, 0, 1, GL_TEXTURE_2D);
    // The driver picks the compressed format, so the test asks whether the level is compressed and
    // that it isn't plain GL_RGBA8, without naming a format.
    EXPECT_EQ(levelParameter(GL_TEXTURE_COMPRESSED), GL_TRUE);
    EXPECT_NE(levelParameter(GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);

    // The same pixbuf goes up again with the two flags the other way round, which also shows that
    // the first upload left the pixbuf usable.
    const GLuint mipmapped = generator.gltBindTexImage(pixbuf, 1, 0, GL_TEXTURE_2D);
    GLint lastLevel = 0;
    // A 16 pixel texture halves to 8, 4, 2 and 1, so level 4 is the last one and 1 wide. Without
    // mipmaps that level would not exist and the width would not be 1.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 4, GL_TEXTURE_WIDTH, &lastLevel);
    EXPECT_EQ(lastLevel, 1);
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    // The filter stays GL_LINEAR even with mipmaps present, and with that filter GL samples level
    // 0.
    EXPECT_EQ(filter, GL_LINEAR);
    glDeleteTextures(1, &compressed);
    glDeleteTextures(1, &mipmapped);
    g_object_unref(pixbuf);
}

TEST(ProbeOnMesa, ReadsTheDriversExtensionsAndLimit) {
    GlTestContext gl;
    ASSERT_TRUE(gl.ok()) << gl.error();
    ILTexImageGenerator generator;
    generator.gltInitOpenGL();
    GLint max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    EXPECT_EQ(generator.getMaxTextureSize(), max);
    EXPECT_GT(max, 0);
    EXPECT_TRUE(generator.m_cubeMap);
    EXPECT_TRUE(generator.m_nonPowerOfTwo);
    EXPECT_FALSE(generator.isSupportGREMEDY());
}

TEST(ProbeOnMesa, DriverWithoutNonPowerOfTwoTextures) {
    // Mesa reads the override when the context is made.
    setenv("MESA_EXTENSION_OVERRIDE", "-GL_ARB_texture_non_power_of_two", 1);
    GlTestContext gl;
    // Removed as soon as the context exists and ahead of the ASSERT, which would leave the test
    // early and let the override reach the contexts of later tests.
    unsetenv("MESA_EXTENSION_OVERRIDE");
    ASSERT_TRUE(gl.ok()) << gl.error();
    ILTexImageGenerator generator;
    generator.gltInitOpenGL();
    EXPECT_FALSE(generator.m_nonPowerOfTwo);
    EXPECT_TRUE(generator.m_cubeMap);
}

// A 2 by 2 texture painted top-down: red, green over blue, white.
class TextureOrientation : public ::testing::TestWithParam<unsigned char> {};

TEST_P(TextureOrientation, BottomOfTheQuadShowsTheBottomRowOfTheSource) {
    GlTestContext gl(40, 40);
    ASSERT_TRUE(gl.ok()) << gl.error();
    const unsigned char texels[] = {255, 0, 0, 255, 0, 255, 0, 255,
                                    0, 0, 255, 255, 255, 255, 255, 255};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Nearest filtering keeps the four colours unmixed when 2 texels stretch over 20 pixels. The
    // default minifying filter also expects mipmaps, and without them the texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Should the draw call blend, this function makes the source replace the destination, so the
    // probes can compare exact colours.
    glBlendFunc(GL_ONE, GL_ZERO);
    // Unbinding means the draw has to bind the texture it was given and can't profit from the one
    // left over from the upload.
    glBindTexture(GL_TEXTURE_2D, 0);
    // The whole texture to 20 by 20 at (10, 10); the destination size is
    // the source's when negative, so the first call draws it 2 by 2 at (0, 0).
    GltPangoCairoRender::gltDrawTexture2D(texture, 0, 0, 0, 0, 2, 2, 2, 2, GetParam(), -1, -1);
    GltPangoCairoRender::gltDrawTexture2D(texture, 0, 0, 10, 10, 2, 2, 2, 2, GetParam(), 20, 20);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glFinish();

    // glReadPixels counts y from the bottom. The large quad covers 10 to 30 and splits at 20, so
    // (15, 15) is its lower left quarter and expects blue, the start of the second source row. (0,
    // 0) and (1, 1) test the 2 by 2 quad, and (35, 35) lies outside both and stays black.
    struct Probe {
        int x, y;
        unsigned char r, g, b;
    } probes[] = {
        {15, 15, 0, 0, 255},   {25, 15, 255, 255, 255}, {15, 25, 255, 0, 0},
        {25, 25, 0, 255, 0},   {0, 0, 0, 0, 255},       {1, 1, 0, 255, 0},
        {35, 35, 0, 0, 0},
    };
    for (const Probe& p : probes) {
        unsigned char rgba[4] = {};
        glReadPixels(p.x, p.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        EXPECT_EQ(rgba[0], p.r) << p.x << "," << p.y;
        EXPECT_EQ(rgba[1], p.g) << p.x << "," << p.y;
        EXPECT_EQ(rgba[2], p.b) << p.x << "," << p.y;
    }
    glDeleteTextures(1, &texture);
}

INSTANTIATE_TEST_SUITE_P(Paths, TextureOrientation, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<unsigned char>& info) {
                             return std::string(info.param ? "Immediate" : "VertexArrays");
                         });

TEST(IconTexture, MadeOnceTheIconArrivedAndStoredAsCompressedBgra) {
    GlTestContext gl;
    ASSERT_TRUE(gl.ok()) << gl.error();
    test_support::TempDir dir;
    ASSERT_TRUE(gallery_test::makePicture(dir / "shop.jpg", 8, 8, "rgb(200,40,10)"));
    IconSet icons;
    ILTexImageGenerator generator;
    generator.gltInitOpenGL();
    gallery_test::FakeResourceSource source(dir.Path());
    source.setFile(5, "shop.jpg");
    // The manager is given pointers to the icon set, the generator and the source, so it is
    // declared after them and destroyed before them.
    GltIconManager manager(&icons, &generator, 0);
    manager.setGlobalResourceSource(&source);
    Icon icon(5);
    EXPECT_EQ(manager.gltGetTexture(nullptr), 0u);
    EXPECT_EQ(manager.gltGetTexture(&icon), 0u);  // still loading: nothing cached
    manager.litLoadIlImages();
    const GLuint texture = manager.gltGetTexture(&icon);
    ASSERT_NE(texture, 0u);
    // A second lookup has to return the same texture name, which shows that the icon isn't
    // uploaded again.
    EXPECT_EQ(manager.gltGetTexture(&icon), texture);
    // Bound by hand because a lookup that finds the stored texture need not bind it, and
    // levelParameter reads the bound one.
    glBindTexture(GL_TEXTURE_2D, texture);
    EXPECT_EQ(levelParameter(GL_TEXTURE_COMPRESSED), GL_TRUE);
    EXPECT_EQ(levelParameter(GL_TEXTURE_WIDTH), 8);
    unsigned char rgba[8 * 8 * 4];
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Texel 27 is column 3 of row 3 (3 * 8 + 3), inside the plain area. JPEG and texture
    // compression both lose precision, hence the tolerance of 10. Red and blue differ by 190, so
    // swapped channels would still fail.
    EXPECT_NEAR(rgba[4 * 27 + 0], 200, 10);
    EXPECT_NEAR(rgba[4 * 27 + 1], 40, 10);
    EXPECT_NEAR(rgba[4 * 27 + 2], 10, 10);
    EXPECT_EQ(rgba[4 * 27 + 3], 255);
}

}  // namespace
