// Decoding sizes, the declared-size refusal, row packing and the probe's
// extension search, with the driver's answers given through the probe seam.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "TestPictures.h"
#include "temp_dir_support.h"
#include "texture/ILTexImageGenerator.h"

using namespace orbilan::gallery;
using gallery_test::makeOverclaimingBmp;
using gallery_test::makePicture;
using gallery_test::readFile;
using gallery_test::writeFile;

namespace {

// The probe takes plain function pointers, which cannot carry state, so the made-up answers travel
// through these two globals. Only the pointer to the list is kept, not a copy.
const char* g_extensions = "";
int g_maxTexture = 2048;
const char* answerExtensions() { return g_extensions; }
// Gives the same non-null address for every name, so each entry point counts as present; noProc
// below is its opposite.
void* answerProc(const char*) { return reinterpret_cast<void*>(&answerProc); }
void* noProc(const char*) { return nullptr; }
int answerMax() { return g_maxTexture; }

// A generator probed against a made-up driver.
void probe(ILTexImageGenerator& generator, const char* extensions, int maxTexture,
           void* (*proc)(const char*) = answerProc) {
    // The answers must be in place before gltInitOpenGL asks for them. The query is shared by all
    // generators, so it is reset at once to keep one test's driver out of the next; the probed
    // generator keeps what it learned.
    g_extensions = extensions;
    g_maxTexture = maxTexture;
    ILTexImageGenerator::setCapabilityQuery({answerExtensions, proc, answerMax});
    generator.gltInitOpenGL();
    ILTexImageGenerator::resetCapabilityQuery();
}

struct SizeCase {
    int width, height;
    // The box limits the decode only when both sides are positive: 0 by 256 and 256 by -5 both
    // decode at full size.
    int boxWidth, boxHeight;
    bool npot;
    int maxTexture;
    int decodedWidth, decodedHeight;
};

class DecodeSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(DecodeSizes, DecodesAtTheSizeTheTextureAccepts) {
    const SizeCase c = GetParam();
    test_support::TempDir dir;
    const std::string path = dir / "picture.png";
    ASSERT_TRUE(makePicture(path, c.width, c.height));
    ILTexImageGenerator generator;
    // Rows without non-power-of-two support still get a list with another extension in it, so the
    // flag depends on the right name and not on the list having content.
    probe(generator, c.npot ? "GL_ARB_texture_non_power_of_two" : "GL_ARB_texture_cube_map",
          c.maxTexture);

    // The 7 is a marker: loadImage fills in x and y and must leave z alone.
    Vectormath::Aos::Vector3 size(0, 0, 7);
    unsigned long long length = 0;
    GdkPixbuf* pixbuf = generator.loadImage(path, size, length, c.boxWidth, c.boxHeight);
    ASSERT_NE(pixbuf, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), c.decodedWidth);
    EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), c.decodedHeight);
    // The natural size is reported even when the buffer is smaller.
    EXPECT_EQ(size.getX(), (float)c.width);
    EXPECT_EQ(size.getY(), (float)c.height);
    EXPECT_EQ(size.getZ(), 7.0f);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The length is that of the file on disk, not of the decoded pixels.
    EXPECT_EQ(length, (unsigned long long)info.st_size);
    // The returned pixbuf belongs to the caller, who has to release it.
    g_object_unref(pixbuf);
}

// Sides that must change go down to a power of two, each on its own, so proportions may shift: 640
// by 480 becomes 512 by 256. One side over the limit rounds both, so 3000 by 2000 under 2048 gives
// 2048 by 1024 although 2000 would fit. A picture smaller than its box is not enlarged: 100 by 100
// stays so, or drops to 64 by 64 where powers of two are required.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeSizes,
    ::testing::Values(
        SizeCase{640, 480, -1, -1, true, 2048, 640, 480},
        SizeCase{640, 480, -1, -1, false, 2048, 512, 256},
        SizeCase{3000, 2000, -1, -1, true, 2048, 2048, 1024},
        SizeCase{1024, 768, 256, 256, true, 2048, 256, 256},
        SizeCase{100, 100, 256, 256, true, 2048, 100, 100},
        SizeCase{100, 100, 256, 256, false, 2048, 64, 64},
        SizeCase{640, 480, 0, 256, true, 2048, 640, 480},
        SizeCase{640, 480, 256, -5, true, 2048, 640, 480},
        SizeCase{256, 256, -1, -1, false, 2048, 256, 256},
        SizeCase{257, 257, -1, -1, false, 2048, 256, 256},
        SizeCase{255, 255, -1, -1, false, 2048, 128, 128},
        // The decoder's own side limit holds when the driver allows more.
        SizeCase{5000, 300, -1, -1, true, 16384, 4096, 256}));

// A decode at a scale has the pixels of the library's own scaled decode in
// every format; an animation gives its first frame.
TEST(Decode, ScaledDecodesHaveTheLibrarysPixels) {
    test_support::TempDir dir;
    ILTexImageGenerator generator;
    probe(generator, "GL_ARB_texture_non_power_of_two", 2048);
    const struct {
        const char* name;
        int frames;
    } cases[] = {{"a.jpg", 1}, {"a.png", 1}, {"a.gif", 1}, {"a.bmp", 1}, {"a.tif", 1},
                 {"a.ico", 1}, {"a.tga", 1}, {"a.xpm", 1}, {"moving.gif", 3}};
    for (const auto& c : cases) {
        const std::string path = dir / c.name;
        ASSERT_TRUE(gallery_test::makePatternPicture(path, 200, 150, c.frames)) << c.name;
        // FALSE gives up the aspect ratio, so 200 by 150 becomes a full 128 by 128, the same shape
        // loadImage makes for this box.
        GdkPixbuf* expected = gdk_pixbuf_new_from_file_at_scale(path.c_str(), 128, 128, FALSE, nullptr);
        ASSERT_NE(expected, nullptr) << c.name;
        Vectormath::Aos::Vector3 size;
        unsigned long long length = 0;
        GdkPixbuf* pixbuf = generator.loadImage(path, size, length, 128, 128);
        ASSERT_NE(pixbuf, nullptr) << c.name;
        EXPECT_EQ(size.getX(), 200.0f) << c.name;
        EXPECT_EQ(size.getY(), 150.0f) << c.name;
        ASSERT_EQ(gdk_pixbuf_get_width(pixbuf), 128) << c.name;
        ASSERT_EQ(gdk_pixbuf_get_height(pixbuf), 128) << c.name;
        // Equal channel counts are required first, because the row length compared below is taken
        // from one pixbuf and applied to both.
        ASSERT_EQ(gdk_pixbuf_get_n_channels(pixbuf), gdk_pixbuf_get_n_channels(expected)) << c.name;
        const size_t row = 128 * gdk_pixbuf_get_n_channels(pixbuf);
        int differing = 0;
        // Rows are compared one at a time over their pixel bytes only, since the padding behind
        // them has no defined content and the two strides may differ. Counting the rows gives one
        // message per format.
        for (int y = 0; y < 128; ++y)
            differing += std::memcmp(gdk_pixbuf_read_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf),
                                     gdk_pixbuf_read_pixels(expected) + y * gdk_pixbuf_get_rowstride(expected),
                                     row) != 0;
        EXPECT_EQ(differing, 0) << c.name << ": rows differ";
        g_object_unref(pixbuf);
        g_object_unref(expected);
    }
}

// The second call asks for a 256 box and is refused as well, so it is the declared size that
// counts, not the size wanted. The declared sides are still reported to the caller.
TEST(Decode, RefusesPicturesDeclaredLargerThanTheLimitBeforeDecoding) {
    test_support::TempDir dir;
    const std::string path = dir / "huge.bmp";
    ASSERT_TRUE(makeOverclaimingBmp(path, 20000));

    ILTexImageGenerator generator;
    probe(generator, "GL_ARB_texture_non_power_of_two", 16384);
    Vectormath::Aos::Vector3 size;
    unsigned long long length = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(generator.loadImage(path, size, length, -1, -1), nullptr);
    EXPECT_EQ(generator.loadImage(path, size, length, 256, 256), nullptr);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(size.getX(), 20000.0f);
    EXPECT_EQ(size.getY(), 20000.0f);
    // Two refusals were captured together, so the message is searched for inside the text.
    EXPECT_NE(errors.find("src/ILTexImageGenerator: loadImage() in 154 : Error in loading image: " +
                          path),
              std::string::npos)
        << errors;
}

// The most address space this process has held (VmPeak), in kilobytes.
static long peakKilobytes() {
    FILE* status = std::fopen("/proc/self/status", "r");
    long kilobytes = -1;
    char line[256];
    while (status && std::fgets(line, sizeof line, status)) {
        // A line that does not match leaves the number as it was, so -1 survives until the right
        // line is found.
        if (std::sscanf(line, "VmPeak: %ld", &kilobytes) == 1) break;
    }
    if (status) std::fclose(status);
    return kilobytes;
}

// Bitmaps that make the pixbuf loader reserve gigabytes, refused before it
// sees them, for every such picture a page shows: 93 bytes whose info header
// claims 4 GiB, and 154 bytes whose pixels are said to start 4 GiB in.
TEST(Decode, RefusesABitmapWhoseHeaderClaimsGigabytes) {
    const struct {
        const char* what;
        const char* hex;
    } cases[] = {
        {"info header",
         "424d9a0000000000000000ff0000ff0000ff000000000000ff4247527300000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000020202020203020202030303000000000304060400"},
        {"pixel offset",
         "424d9a0000000000000089fffffe7c000000020000000200000001001800000000001000000000000000000000000000"
         "0000000000000000ff0000ff0000ff000000005f5f5f5f5f5f5f5f5f5f5f5f5f5f5f5f5f5f5f5f5f5f5f5f5f5f5f0000ff42"
         "4752730000000000000000000000000047494600000000000000383961022d3802845100000000000000000000003b000000"
         "0000ff000000"},
    };
    for (const auto& c : cases) {
        std::string bmp;
        const std::string hex = c.hex;
        // Every two hex digits make one byte; the bound i + 1 keeps a lone last digit from being
        // read as a pair.
        for (size_t i = 0; i + 1 < hex.size(); i += 2) bmp += (char)std::stoi(hex.substr(i, 2), nullptr, 16);
        test_support::TempDir dir;
        const std::string path = dir / "header.bmp";
        ASSERT_TRUE(writeFile(path, bmp));
        // This generator is never probed, so the refusal has to work without any answer from a
        // driver.
        ILTexImageGenerator generator;
        Vectormath::Aos::Vector3 size;
        unsigned long long length = 0;
        // Taken just before the load, so that setting up the file and the generator is not
        // counted; the check after it stops the test if no reading was possible.
        const long before = peakKilobytes();
        ASSERT_GT(before, 0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(generator.loadImage(path, size, length, -1, -1), nullptr) << c.what;
        const std::string errors = testing::internal::GetCapturedStderr();
        // The figures are in kilobytes, so 1024 * 1024 allows less than 1 GiB of growth, well
        // under the 4 GiB the headers claim.
        EXPECT_LT(peakKilobytes() - before, 1024L * 1024) << c.what << ": kilobytes more address space";
        EXPECT_NE(errors.find(path + ", errorCode:bitmap header beyond the limit"), std::string::npos) << errors;
    }
}

TEST(Decode, UnknownFilesAreSilentAndDamagedFilesReportTheirError) {
    test_support::TempDir dir;
    ILTexImageGenerator generator;
    probe(generator, "GL_ARB_texture_non_power_of_two", 2048);
    ASSERT_TRUE(writeFile(dir / "notes.txt", "plain words, no picture"));
    ASSERT_TRUE(makePicture(dir / "whole.png", 64, 64));
    const std::string png = readFile(dir / "whole.png");
    // The size is unsigned, so subtracting 40 from a shorter file would wrap round; this check
    // rules that out.
    ASSERT_GT(png.size(), 100u);
    // The header survives, the pixel data do not.
    ASSERT_TRUE(writeFile(dir / "cut.png", png.substr(0, png.size() - 40)));

    // These values are markers. A file of unknown type and a missing file must leave size and
    // length untouched as well as print nothing, so a caller sees only the null result.
    Vectormath::Aos::Vector3 size(1, 2, 3);
    unsigned long long length = 99;
    testing::internal::CaptureStderr();
    EXPECT_EQ(generator.loadImage(dir / "notes.txt", size, length, -1, -1), nullptr);
    EXPECT_EQ(generator.loadImage(dir / "missing.png", size, length, -1, -1), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(size.getX(), 1.0f);
    EXPECT_EQ(length, 99u);

    testing::internal::CaptureStderr();
    EXPECT_EQ(generator.loadImage(dir / "cut.png", size, length, -1, -1), nullptr);
    const std::string errors = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the output begins with the message.
    EXPECT_EQ(errors.rfind("src/ILTexImageGenerator: loadImage() in 154 : Error in loading image: " +
                               dir / "cut.png" + ", errorCode:",
                           0),
              0u)
        << errors;
    // Calling back() on an empty string is undefined, so the test has to stop here if nothing was
    // printed.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), '\n');
}

TEST(RowPacking, DropsTheStrideGapOfEachRow) {
    // 5 pixels of 3 channels in rows 16 bytes apart.
    guchar* pixels = static_cast<guchar*>(g_malloc(16 * 3));
    // Each byte holds its own offset, so a packed byte tells where it came from. A row uses 15 of
    // its 16 bytes: packed[15] must be 16, the start of the second row, with byte 15 dropped.
    for (int i = 0; i < 48; ++i) pixels[i] = (guchar)i;
    // The pixbuf uses this memory without copying it, and the callback frees it when the last
    // reference goes, so the test must not free it itself.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(pixels, GDK_COLORSPACE_RGB, FALSE, 8, 5, 3, 16,
                                                 [](guchar* p, gpointer) { g_free(p); }, nullptr);
    ILTexImageGenerator generator;
    unsigned char* packed = generator.getNoPaddingData(pixbuf);
    ASSERT_NE(packed, nullptr);
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 15; ++i) ASSERT_EQ(packed[row * 15 + i], row * 16 + i) << row << " " << i;
    // The packed copy is a separate array owned by the caller and released with delete[]; a null
    // pixbuf gives null.
    delete[] packed;
    g_object_unref(pixbuf);
    EXPECT_EQ(generator.getNoPaddingData(nullptr), nullptr);
}

// Only spaces separate names, so the comma row does not match. A plain substring search would
// wrongly accept the longer and the prefixed names. In the fourth row the first hit is part of a
// longer name, so the search has to go on to the second.
TEST(Probe, CountsWholeWordsOnly) {
    struct Case {
        const char* list;
        bool found;
    } cases[] = {
        {"GL_ARB_texture_cube_map", true},
        {"GL_A GL_ARB_texture_cube_map", true},
        {"GL_ARB_texture_cube_map GL_B", true},
        {"GL_ARB_texture_cube_map_array GL_ARB_texture_cube_map", true},
        {"GL_ARB_texture_cube_map_array", false},
        {"XGL_ARB_texture_cube_map", false},
        {"GL_A,GL_ARB_texture_cube_map", false},
        {"", false},
        {nullptr, false},
    };
    // The null list gets a printable name because streaming a null character pointer is undefined.
    for (const Case& c : cases)
        EXPECT_EQ(ILTexImageGenerator::hasExtension(c.list, "GL_ARB_texture_cube_map"), c.found)
            << (c.list ? c.list : "(null)");
}

TEST(Probe, FillsTheFlagsFromTheDriversAnswers) {
    // Before a probe every capability is off and the texture limit is 0.
    ILTexImageGenerator fresh;
    EXPECT_FALSE(fresh.m_cubeMap);
    EXPECT_FALSE(fresh.m_nonPowerOfTwo);
    EXPECT_FALSE(fresh.isSupportGREMEDY());
    EXPECT_EQ(fresh.getMaxTextureSize(), 0);

    ILTexImageGenerator all;
    probe(all, "GL_ARB_texture_cube_map GL_ARB_texture_non_power_of_two GL_GREMEDY_string_marker",
          8192);
    EXPECT_TRUE(all.m_cubeMap);
    EXPECT_TRUE(all.m_nonPowerOfTwo);
    EXPECT_TRUE(all.isSupportGREMEDY());
    EXPECT_EQ(all.getMaxTextureSize(), 8192);

    // The string marker needs its entry point too.
    ILTexImageGenerator noEntry;
    // The extension is listed but noProc finds no function for it, so the marker counts as
    // unsupported.
    probe(noEntry, "GL_GREMEDY_string_marker", 1024, noProc);
    EXPECT_FALSE(noEntry.isSupportGREMEDY());

    ILTexImageGenerator none;
    // A null list turns no flag on, yet the texture limit is still asked for and stored.
    probe(none, nullptr, 512);
    EXPECT_FALSE(none.m_cubeMap);
    EXPECT_FALSE(none.m_nonPowerOfTwo);
    EXPECT_EQ(none.getMaxTextureSize(), 512);
}

}  // namespace
