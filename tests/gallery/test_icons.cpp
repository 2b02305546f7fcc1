// The icon cache: lookups and the load queue, repaints on arrival, the
// loading animation, decoding of PNG, JPEG and ICO files, and what a
// resource source may hand over.
#include <gtest/gtest.h>

#include <cairo.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FakeResourceSource.h"
#include "PictureFolder.h"
#include "TestPictures.h"
#include "icons/GltIconManager.h"
#include "interfaces/RepaintableComponent.h"
#include "model/Icon.h"
#include "model/IconSet.h"
#include "temp_dir_support.h"
#include "texture/ILTexImageGenerator.h"

using namespace orbilan::gallery;
using gallery_test::FakeResourceSource;
using gallery_test::makePicture;
using gallery_test::writeFile;

namespace {

// Resource id of icon number 0: icon n is served as FIRST_ID + n, so number 174 has id 1174. The
// tests that serve single files use small ids such as 1, 2, 3 and 7, which lie below this range.
const unsigned int FIRST_ID = 1000;
const unsigned int LOADING_ID = FIRST_ID + IconSet::LOADING;

struct CountingComponent : RepaintableComponent {
    int repaints = 0;
    void repaint() override { ++repaints; }
};

// The channels stand in the byte order in which cairo keeps a 32-bit ARGB pixel on a little-endian
// machine, blue first. The colours are already multiplied by alpha.
struct Pixel {
    int b, g, r, a;
};

// Flushes first, because cairo may still hold drawing that has not reached the pixel memory. Rows
// lie a stride apart and a pixel takes four bytes: with a stride of 32, pixel (3, 2) starts at
// byte 2 * 32 + 3 * 4 = 76. There is no range check, so x and y must lie inside the surface.
Pixel pixelAt(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    const unsigned char* p = cairo_image_surface_get_data(surface) +
                             y * cairo_image_surface_get_stride(surface) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Runs ImageMagick through the shell and reports whether it exited with 0. The arguments are
// pasted into the command line as they stand, so the caller has to quote paths and drawing
// commands itself.
bool convert(const std::string& arguments) {
    return std::system(("convert " + arguments).c_str()) == 0;
}

class IconManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        gallery_test::fillIconSet(icons, FIRST_ID);
        generator.m_nonPowerOfTwo = true;
        generator.m_maxTextureSize = 4096;
        manager.setGlobalResourceSource(&source);
    }
    // Runs loading passes until nothing waits or the count is used up.
    void loadAll(int passes = 5) {
        // The count is needed because an icon whose file never arrives keeps hasUnloadedIlImages()
        // true for good, and the loop would not end.
        for (int i = 0; i < passes && manager.hasUnloadedIlImages(); ++i) manager.litLoadIlImages();
    }

    test_support::TempDir dir;
    IconSet icons;
    ILTexImageGenerator generator;
    FakeResourceSource source{dir.Path()};
    // The order of the members matters. The source is built from the directory's path, so dir
    // comes first. The manager holds pointers to the icon set, the generator and the source, and
    // being declared last it is destroyed before them.
    GltIconManager manager{&icons, &generator, 0};
};

TEST_F(IconManagerTest, LookupsQueueAnIconOnceAndRepaintItsWaitersOnArrival) {
    ASSERT_TRUE(makePicture(dir / "star.png", 12, 10, "gold"));
    source.setFile(7, "star.png", 1);
    CountingComponent panel, page, gone;

    // A null answer means that the icon is not loaded yet. Five lookups by three components leave
    // one queued icon, and the three by panel must count as one waiter.
    EXPECT_EQ(manager.getImageItem(7, &panel), nullptr);
    EXPECT_EQ(manager.getImageItem(7, &panel), nullptr);
    EXPECT_EQ(manager.getImageItem(7, &panel), nullptr);
    EXPECT_EQ(manager.getImageItem(7, &page), nullptr);
    EXPECT_EQ(manager.getImageItem(7, &gone), nullptr);
    // Unregistering takes the component off the waiting list but leaves the icon queued for the
    // others, as the next check shows.
    manager.unregisterRepaintableComponent(&gone);
    EXPECT_TRUE(manager.hasUnloadedIlImages());

    manager.litLoadIlImages();  // asks the source; the file is one pass late
    EXPECT_EQ(source.requests(), std::vector<unsigned int>{7});
    EXPECT_EQ(panel.repaints, 0);
    // A lookup between the request and the arrival must not queue the icon a second time. With a
    // null component nobody is added to the waiters.
    EXPECT_EQ(manager.getImageItem(7, nullptr), nullptr);
    manager.litLoadIlImages();
    // Asked for before it was there: requested once, not again.
    EXPECT_EQ(source.requests(), std::vector<unsigned int>{7});

    // Each waiting component is repainted once, whatever it asked.
    EXPECT_EQ(panel.repaints, 1);
    EXPECT_EQ(page.repaints, 1);
    EXPECT_EQ(gone.repaints, 0);
    EXPECT_FALSE(manager.hasUnloadedIlImages());
    ImageItem* item = manager.getImageItem(7, &panel);
    // Item and surface are checked apart because they say different things: an item exists once
    // loading has finished, while its surface is null if decoding failed.
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->surface, nullptr);
    EXPECT_FALSE(item->ownsPixels);  // PNG: cairo's own pixels
    EXPECT_EQ(cairo_image_surface_get_width(item->surface), 12);
    EXPECT_EQ(cairo_image_surface_get_height(item->surface), 10);
    // Loaded icons record no waiters.
    manager.litLoadIlImages();
    EXPECT_EQ(panel.repaints, 1);
}

TEST_F(IconManagerTest, PreloadRequestsEveryIconOfTheTable) {
    // The source has no files here, so a single pass has to ask for all 175 ids, 1000 to 1174, in
    // the order of the table.
    manager.preload();
    manager.litLoadIlImages();
    const std::vector<unsigned int> requested = source.requests();
    ASSERT_EQ(requested.size(), 175u);
    for (unsigned int n = 0; n < 175; ++n) EXPECT_EQ(requested[n], FIRST_ID + n);
    EXPECT_TRUE(manager.hasUnloadedIlImages());  // none of them arrives
}

TEST_F(IconManagerTest, LoadingFramesAdvanceWithTheTimeStep) {
    // The red block lies off the centre of the 32 by 32 picture, so its place in a frame tells how
    // far that frame is turned.
    ASSERT_TRUE(convert("-size 32x32 xc:none -fill red -draw 'rectangle 2,2 13,7' '" +
                        dir / "loading.png" + "'"));
    source.setFile(LOADING_ID, "loading.png");
    CountingComponent waiting;
    // The loading icon itself, while missing, gives nothing and no repaint.
    EXPECT_EQ(manager.getCairoSurface(LOADING_ID, &waiting, 0.5), nullptr);
    EXPECT_EQ(waiting.repaints, 0);
    manager.litLoadIlImages();
    manager.litLoadIlImages();
    // Fifteen frames of 24 degrees make one full turn.
    ASSERT_EQ(manager.loadingFrameCount(), 15u);
    EXPECT_EQ(waiting.repaints, 1);  // it did wait for the loading icon
    waiting.repaints = 0;

    // Frames are told apart by the picture they show: frame i is turned 24 i degrees.
    const int expected[] = {0, 0, 3, 7, 11, 14, 0, 3};
    // Id 42 has no file, so each call answers with a frame of the loading icon. The pointers are
    // gathered first and compared afterwards, so the pixel checks do not come between the calls.
    std::vector<cairo_surface_t*> shown;
    for (size_t call = 0; call < 8; ++call)
        shown.push_back(manager.getCairoSurface(42, &waiting, 0.5));
    // Handing out a loading frame repaints the caller at once, one repaint a call, and that keeps
    // the animation moving.
    EXPECT_EQ(waiting.repaints, 8);
    // A negative step asks for no frame and does not register.
    EXPECT_EQ(manager.getCairoSurface(43, nullptr, -1.0), nullptr);

    for (size_t call = 0; call < 8; ++call) {
        cairo_surface_t* frame = shown[call];
        ASSERT_NE(frame, nullptr) << call;
        const double angle = expected[call] * 24.0 * M_PI / 180.0;
        // The centre of the red block (8, 5) turned about (16, 16), y down.
        const double dx = 8 - 16, dy = 5 - 16;
        // Worked for frame 3, at 72 degrees: dx = -8 and dy = -11 give x = 16 - 2.47 + 10.46,
        // rounded to 24, and y = 16 - 7.61 - 3.40, rounded to 5. The block's centre has moved from
        // (8, 5) to (24, 5).
        const int x = (int)std::lround(16 + dx * std::cos(angle) - dy * std::sin(angle));
        const int y = (int)std::lround(16 + dx * std::sin(angle) + dy * std::cos(angle));
        const Pixel p = pixelAt(frame, x, y);
        EXPECT_GT(p.r, 200) << "call " << call << " at " << x << "," << y;
        EXPECT_GT(p.a, 200) << "call " << call;
        // Frame 7 is turned by 168 degrees, almost to the opposite side, so the block's first
        // place must be empty. Without this check a picture that is red all over would pass.
        if (expected[call] == 7) {
            EXPECT_LT(pixelAt(frame, 8, 5).a, 20) << "turned away from its place";
        }
    }
    // These compare pointers, not pixels: the same frame number must give the same surface, so the
    // frames are kept and not drawn anew for each call.
    EXPECT_EQ(shown[0], shown[1]);
    EXPECT_EQ(shown[6], shown[0]);
    EXPECT_NE(shown[2], shown[0]);
}

TEST_F(IconManagerTest, DecodesPngJpegAndTranslucentIcoIntoPremultipliedSurfaces) {
    ASSERT_TRUE(makePicture(dir / "opaque.jpg", 9, 7, "rgb(200,100,50)"));
    ASSERT_TRUE(makePicture(dir / "half.ico", 8, 8, "rgba(255,0,0,0.5)"));
    ASSERT_TRUE(makePicture(dir / "half.png", 8, 8, "rgba(0,0,255,0.5)"));
    source.setFile(1, "opaque.jpg");
    source.setFile(2, "half.ico");
    source.setFile(3, "half.png");
    for (unsigned int id = 1; id <= 3; ++id) manager.getImageItem(id, nullptr);
    loadAll();

    ImageItem* jpeg = manager.getImageItem(1, nullptr);
    ASSERT_TRUE(jpeg && jpeg->surface);
    EXPECT_TRUE(jpeg->ownsPixels);
    EXPECT_EQ(cairo_image_surface_get_width(jpeg->surface), 9);
    const Pixel j = pixelAt(jpeg->surface, 4, 3);
    EXPECT_EQ(j.a, 255);
    // JPEG is lossy, so the colours may differ a little from the ones drawn. Alpha is checked
    // exactly, since the format has none and the surface must be opaque.
    EXPECT_NEAR(j.r, 200, 6);
    EXPECT_NEAR(j.g, 100, 6);
    EXPECT_NEAR(j.b, 50, 6);

    for (unsigned int id : {2u, 3u}) {
        ImageItem* item = manager.getImageItem(id, nullptr);
        ASSERT_TRUE(item && item->surface) << id;
        const Pixel p = pixelAt(item->surface, 3, 3);
        // Half of 255 is 127.5, hence about 128 for alpha. Full red or blue at that alpha is also
        // about 128 when premultiplied; a channel stored without the multiplication would read 255
        // and fail.
        EXPECT_NEAR(p.a, 128, 2) << id;
        // Premultiplied: the colour channel is no larger than alpha.
        const int colour = id == 2 ? p.r : p.b;
        EXPECT_NEAR(colour, 128, 2) << id;
        EXPECT_LE(colour, p.a) << id;
    }
}

// The file's bytes decide how it is decoded, not its name: a PNG goes to
// cairo (the surface keeps cairo's pixels), anything else to gdk-pixbuf
// (the surface owns a converted copy).
TEST_F(IconManagerTest, ThePicturesContentNotItsNameChoosesTheDecoder) {
    // The two pictures are 6 by 5 and 5 by 6, so a width of 6 or 5 later tells which file an item
    // came from.
    ASSERT_TRUE(makePicture(dir / "photo.jpg", 6, 5, "rgb(10,200,30)"));
    ASSERT_TRUE(makePicture(dir / "icon.png", 5, 6, "rgba(0,0,255,0.5)"));
    ASSERT_EQ(std::rename((dir / "photo.jpg").c_str(), (dir / "photo.png").c_str()), 0);
    ASSERT_EQ(std::rename((dir / "icon.png").c_str(), (dir / "icon.jpg").c_str()), 0);
    // Shorter than the signature, though it begins as one.
    ASSERT_TRUE(writeFile(dir / "short.png", std::string("\x89PNG", 4)));
    source.setFile(1, "photo.png");
    source.setFile(2, "icon.jpg");
    source.setFile(3, "short.png");
    for (unsigned int id = 1; id <= 3; ++id) manager.getImageItem(id, nullptr);
    // The cut-off file may report an error. The output is captured and dropped so that it does not
    // clutter the test log.
    testing::internal::CaptureStderr();
    loadAll();
    testing::internal::GetCapturedStderr();

    ImageItem* jpeg = manager.getImageItem(1, nullptr);
    ASSERT_TRUE(jpeg && jpeg->surface);
    EXPECT_TRUE(jpeg->ownsPixels);
    EXPECT_EQ(cairo_image_surface_get_width(jpeg->surface), 6);
    EXPECT_NEAR(pixelAt(jpeg->surface, 2, 2).g, 200, 6);
    ImageItem* png = manager.getImageItem(2, nullptr);
    ASSERT_TRUE(png && png->surface);
    EXPECT_FALSE(png->ownsPixels);
    EXPECT_EQ(cairo_image_surface_get_width(png->surface), 5);
    EXPECT_NEAR(pixelAt(png->surface, 2, 2).a, 128, 2);
    ImageItem* cut = manager.getImageItem(3, nullptr);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->surface, nullptr);
}

TEST_F(IconManagerTest, FailedFilesStayFailedAndStrayEntriesAreSkipped) {
    // A PNG whose header is whole and whose pixel data are cut off.
    ASSERT_TRUE(makePicture(dir / "whole.png", 64, 64));
    const std::string png = gallery_test::readFile(dir / "whole.png");
    // The size is unsigned, so subtracting 40 from a smaller one would wrap around and substr
    // would return the whole file.
    ASSERT_GT(png.size(), 100u);
    ASSERT_TRUE(writeFile(dir / "broken.png", png.substr(0, png.size() - 40)));
    ASSERT_TRUE(writeFile(dir / "words.txt", "no picture here"));
    ASSERT_TRUE(makePicture(dir / "good.png", 4, 4));
    source.setFile(1, "broken.png");
    source.setFile(2, "words.txt");
    source.setFile(3, "good.png");
    source.deliverTwice(3);
    source.addStrayEntries();
    for (unsigned int id = 1; id <= 3; ++id) manager.getImageItem(id, nullptr);
    testing::internal::CaptureStderr();
    loadAll();
    const std::string errors = testing::internal::GetCapturedStderr();

    // The messages are matched to the letter, with the function name and the number in them, so
    // rewording them in the manager breaks this test. Each is searched for in the whole output, so
    // their order does not matter.
    EXPECT_NE(errors.find("src/GltIconManager: 294: In member function 'litLoadIlImages': No input "
                          "stream! \n"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("src/GltIconManager: 231: In member function 'litLoadIlImages': Error in "
                          "loading image: " +
                          dir / "words.txt" + ", 2\n"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("src/GltIconManager: 204: In member function 'litLoadIlImages': Error in "
                          "loading png file: " +
                          dir / "broken.png" + ", error: "),
              std::string::npos)
        << errors;
    // A failed icon counts as finished. If it stayed in the queue, the manager would report
    // unloaded images for ever.
    EXPECT_FALSE(manager.hasUnloadedIlImages());
    for (unsigned int id : {1u, 2u}) {
        ImageItem* item = manager.getImageItem(id, nullptr);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_EQ(item->surface, nullptr) << id;
        // A failed icon gives null here and not a loading frame, which would otherwise turn
        // without end.
        EXPECT_EQ(manager.getCairoSurface(id, nullptr, 0.5), nullptr);
    }
    // Failed icons are not asked for again.
    EXPECT_EQ(source.requests().size(), 3u);
    // The second delivery of 3 was dropped, the first kept.
    ImageItem* good = manager.getImageItem(3, nullptr);
    ASSERT_TRUE(good && good->surface);
    EXPECT_EQ(cairo_image_surface_get_width(good->surface), 4);
}

TEST(IconConversion, SurfaceOfABufferWithoutAlphaIsOpaque) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 3, 2);
    // The fill colour is read as red, green, blue, alpha. Its alpha byte is 0, but the buffer has
    // no alpha channel, so the surface must still come out with alpha 255.
    gdk_pixbuf_fill(pixbuf, 0x10204000);
    cairo_surface_t* surface = GltIconManager::createCairoSurface(pixbuf);
    ASSERT_NE(surface, nullptr);
    const Pixel p = pixelAt(surface, 2, 1);
    EXPECT_EQ(p.r, 0x10);
    EXPECT_EQ(p.g, 0x20);
    EXPECT_EQ(p.b, 0x40);
    EXPECT_EQ(p.a, 255);
    // The surface does not free these pixels, so the caller must. The pointer is fetched while the
    // surface still exists, and the array is deleted after the surface that uses it.
    unsigned char* data = cairo_image_surface_get_data(surface);
    cairo_surface_destroy(surface);
    delete[] data;
    g_object_unref(pixbuf);
    EXPECT_EQ(GltIconManager::createCairoSurface(nullptr), nullptr);
}

}  // namespace

// The plug-in's picture folder that the build draws has a picture for every
// icon number, served by the number's resource id.
TEST(PictureFolder, EveryIconNumberLoadsItsPicture) {
    IconSet icons;
    ILTexImageGenerator generator;
    FakeResourceSource source(GALLERY_PICTURE_DIR);
    gallery_test::servePictureFolder(source, icons, FIRST_ID);
    GltIconManager manager(&icons, &generator, 0);
    manager.setGlobalResourceSource(&source);
    manager.preload();
    for (int i = 0; i < 5 && manager.hasUnloadedIlImages(); ++i) manager.litLoadIlImages();
    for (int n = 0; n <= IconSet::NAVIGATION_BAR_LAST; ++n) {
        ImageItem* item = manager.getImageItem(FIRST_ID + n, nullptr);
        ASSERT_NE(item, nullptr) << n;
        EXPECT_NE(item->surface, nullptr) << n << " " << IconSet::pictureFile((IconSet::ICON_NAME)n);
    }
    const struct {
        int number, width, height;
    } sizes[] = {{IconSet::WALL_MEDIA_SHADOW, 128, 96}, {IconSet::LOADING, 64, 48},
                 {IconSet::NAVIGATION_BAR_FIRST + 39, 240, 56}};
    for (const auto& size : sizes) {
        // The item can be used without a null check because the loop above has already asserted
        // one for each number up to NAVIGATION_BAR_LAST.
        cairo_surface_t* surface = manager.getImageItem(FIRST_ID + size.number, nullptr)->surface;
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(cairo_image_surface_get_width(surface), size.width) << size.number;
        EXPECT_EQ(cairo_image_surface_get_height(surface), size.height) << size.number;
    }
    // One past the last number has no picture and gives an empty name.
    EXPECT_EQ(IconSet::pictureFile((IconSet::ICON_NAME)(IconSet::NAVIGATION_BAR_LAST + 1)), "");
}
