// Information pages: golden pictures of every drawer, the numbers they
// write, the shopping geometry, display overrides, link clicks and the
// font-scale parking (fonts pinned by tests/gallery/fonts, dates in UTC).
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "GoldenPicture.h"
#include "MapProperties.h"
#include "PageIcons.h"
#include "PageItems.h"
#include "interfaces/CameraParameters.h"
#include "model/ArrayObject.h"
#include "model/HyperLink.h"
#include "model/MediaInformation.h"
#include "pages/HyperTextRender.h"
#include "pages/PageTexts.h"
#include "temp_dir_support.h"
#include "text/GltPangoCairoRender.h"

using namespace orbilan::gallery;
using namespace gallery_test;
using Vectormath::Aos::Point3;
using Vectormath::Aos::Vector3;

namespace {

// Draws information pages into cairo surfaces and checks them as whole pictures, as single pixels
// and through the text and geometry functions behind them. PageValues describes an item,
// makePageItem builds it, renderPage paints it, and this deleter frees the picture when its Page
// goes. The interaction tests drive HyperTextRender directly: dispatchEvent hands over the pointer
// and button, and the next draw acts on them. A press or release therefore shows its effect after
// a draw, and the order of the two calls matters.
struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { GltPangoCairoRender::deleteSurface(s); }
};
using Page = std::unique_ptr<cairo_surface_t, SurfaceFree>;

struct PageFixture : ::testing::Test {
    PageFixture() : icons(folder.Path()) {}
    // Declared before icons because members are built in this order and icons needs the folder's
    // path; on the way out the icons go first.
    test_support::TempDir folder;
    PageIcons icons;
};

struct GoldenCase {
    const char* name;
    bool full;
    double quad;
    PageValues values;
};

// Gives gtest a readable name for a failing case. It must stay in GoldenCase's namespace, where
// argument-dependent lookup finds it.
void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.name; }

PageValues photo() {
    PageValues v;
    v.title = "Harbour at dusk";
    v.author = "Mira Holm";
    v.bytes = 1536;
    v.mediaWidth = 1920;
    v.mediaHeight = 1080;
    return v;
}

PageValues animation() {
    PageValues v;
    v.templateIndex = MediaInformation::ANIMATION;
    v.title = "Night train";
    v.duration = 3725;
    v.population = 1234567;
    v.time = 1302652800;  // 2011-04-13 in UTC
    v.description = {"A train crosses the plain at night.", "Second line of the description."};
    return v;
}

// Also the starting point for the star, scrollbar, geometry and font-scale tests, so a change here
// reaches beyond the golden pictures.
PageValues shopping() {
    PageValues v;
    v.templateIndex = MediaInformation::SHOPPING;
    v.title = "Walnut desk lamp";
    v.price = "$49.00";
    v.listPrice = "$65.00";
    v.rating = 3.5;
    v.features = {"Solid walnut base", "Warm LED, 9 W"};
    v.description = {"A lamp for the desk, turned from a single block of walnut."};
    return v;
}

PageValues localFile() {
    PageValues v;
    v.templateIndex = MediaInformation::LOCAL_FILE;
    v.title = "IMG_0042.JPG";
    v.bytes = 1000;
    v.mediaWidth = 640;
    v.mediaHeight = 480;
    v.links = false;
    return v;
}

// Takes the parameter interface alone, since PageFixture already derives from ::testing::Test and
// TestWithParam would bring in a second one.
class Golden : public PageFixture, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(Golden, PageLooksAsItsGoldenPicture) {
    const GoldenCase& c = GetParam();
    std::unique_ptr<MediaInformation> item(makePageItem(7, c.values));
    Page page(renderPage(item.get(), c.full, icons, c.quad));
    ASSERT_TRUE(page);
    // An empty string means a match; otherwise the returned text appears in the failure message.
    EXPECT_EQ(compareWithGolden(page.get(), c.name, folder.Path()), "");
}

// The case name serves both as the golden picture's name and as the test's suffix, so it must be
// unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Drawers, Golden,
    ::testing::Values(GoldenCase{"photo_full", true, 1.5, photo()},
                      GoldenCase{"photo_preview", false, 1.5, photo()},
                      GoldenCase{"animation_full", true, 1.0, animation()},
                      GoldenCase{"animation_preview", false, 1.0, animation()},
                      GoldenCase{"shopping_full", true, 1.0, shopping()},
                      GoldenCase{"shopping_preview", false, 1.0, shopping()},
                      GoldenCase{"local_full", true, 1.0, localFile()},
                      GoldenCase{"local_preview", false, 1.0, localFile()}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

TEST(PageTexts, NumbersAsThePagesWriteThem) {
    using namespace orbilan::gallery::page;
    EXPECT_EQ(pictureSizeText(1920, 1080), "1920x1080");
    EXPECT_EQ(pictureSizeText(640, 480), "640x480");
    EXPECT_EQ(contentSizeText(1536), "1.5 KB");
    // 1000 / 1024 = 0.9766 is cut to two decimals, not rounded to 0.98.
    EXPECT_EQ(contentSizeText(1000), "0.97 KB");
    EXPECT_EQ(contentSizeText(1e300), "9.76563e+296 KB");
    // The slideshow callout's kilobytes and date.
    EXPECT_EQ(kilobytesText(123456), "120.56");
    // 1302652800 is exactly 15077 days of 86400 seconds, midnight UTC, so a time zone west of UTC
    // would write the 12th.
    EXPECT_EQ(dayText(1302652800), "2011-04-13");
    // Minutes do not roll over into hours: 3725 = 62 * 60 + 5. Fractions are dropped, negatives
    // count as zero, and a huge value stops at 4294967295 seconds, the largest 32-bit unsigned
    // number: 71582788 * 60 + 15.
    struct {
        double seconds;
        const char* text;
    } durations[] = {{65, "01:05"}, {3725, "62:05"}, {600, "10:00"}, {59.9, "00:59"},
                     {60, "01:00"}, {-4, "00:00"}, {1e30, "71582788:15"}};
    for (const auto& d : durations) EXPECT_EQ(durationText(d.seconds), d.text) << d.seconds;
    EXPECT_EQ(populationText(1234567), "1,234,567");
    EXPECT_EQ(populationText(999), "999");
    EXPECT_EQ(populationText(1000), "1,000");
    EXPECT_EQ(populationText(18446744073709551615ull), "18,446,744,073,709,551,615");
    EXPECT_EQ(dateText(1302652800), "2011-04-13 | ");
    // The cast comes before the shift so that it is done in time_t. The year would not fit the int
    // in struct tm, so the conversion fails and even the separator is left out.
    EXPECT_EQ(dateText((time_t)1 << 62), "") << "a time with no calendar date writes nothing";
}

// Whether the pixel is the stand-in star's gold.
bool gold(cairo_surface_t* s, int x, int y) {
    // Rows are stepped by the stride, which may exceed width * 4. Nothing checks the bounds, so x
    // and y must lie inside the surface.
    const unsigned char* p =
        cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4;
    return p[2] > 200 && p[1] > 150 && p[0] < 80;  // red, green high; blue low (BGRA)
}

TEST_F(PageFixture, StarsForHalfThreeAndAHalfAndFive) {
    struct {
        double rating;
        const char* stars;  // per star: F full, H left half, - none
    } cases[] = {{0.5, "H----"}, {3.5, "FFFH-"}, {5, "FFFFF"}, {0, "-----"},
                 {1e300, "FFFFF"}};  // stars stop at the card's edge
    for (const auto& c : cases) {
        PageValues v = shopping();
        v.rating = c.rating;
        std::unique_ptr<MediaInformation> item(makePageItem(3, v));
        Page page(renderPage(item.get(), false, icons));
        for (int k = 0; k < 5; ++k) {
            // Stars are 18 pixels apart, and each is sampled on both sides of its middle. For
            // rating 3.5 the fourth star starts at 302 + 54 = 356; x = 362 is gold and x = 366 is
            // not, which reads as H.
            const int x = 302 + 18 * k, y = 270 + 8;
            const bool left = gold(page.get(), x + 6, y), right = gold(page.get(), x + 10, y);
            // Gold on the right side alone gives '?', which matches no expected letter and so
            // fails.
            const char seen = left && right ? 'F' : left ? 'H' : right ? '?' : '-';
            EXPECT_EQ(seen, c.stars[k]) << "rating " << c.rating << ", star " << k;
        }
    }
}

TEST_F(PageFixture, ScrollbarShowsWhenFeaturesAndDescriptionOutgrowTheTextArea) {
    struct {
        int features, descriptionLines;
        bool scrollbar;
    } cases[] = {{2, 1, false}, {2, 30, true}, {30, 0, true}, {0, 0, false}};
    for (const auto& c : cases) {
        PageValues v = shopping();
        v.features.assign(c.features, "A feature line");
        v.description.assign(c.descriptionLines, "A line of the description.");
        std::unique_ptr<MediaInformation> item(makePageItem(8, v));
        Page page(renderPage(item.get(), true, icons));
        // The stand-in track is light grey, 10 wide, 10 from the right edge.
        const unsigned char* p = cairo_image_surface_get_data(page.get()) +
                                 600 * cairo_image_surface_get_stride(page.get()) + 1385 * 4;
        // x = 1385 is the middle of a track from 1380 to 1390. Equal channels between 201 and 229
        // mean light grey, which tells the track from white at 255.
        const bool track = p[0] > 200 && p[0] < 230 && p[0] == p[1] && p[1] == p[2];
        EXPECT_EQ(track, c.scrollbar) << c.features << " features, " << c.descriptionLines
                                      << " description lines";
    }
}

TEST(PageGeometry, BufferSizesImageFitAndOffsets) {
    // The geometry calls below run without a generator, properties or surface, so they must keep
    // working with all three null.
    HyperTextRender page(nullptr, nullptr, nullptr);
    const CameraParameters camera;
    PageValues v = shopping();
    std::unique_ptr<MediaInformation> shop(makePageItem(1, v));
    std::unique_ptr<MediaInformation> pic(makePageItem(2, photo()));
    // The photo page widens with the quad, 1024 * 1.5 = 1536, while the shopping page keeps its
    // fixed size.
    const Vector3 quad(1.5f, 1, 1);
    struct Size {
        MediaInformation* item;
        unsigned char full;
        float width, height;
    } sizes[] = {{shop.get(), 1, 1400, 800}, {shop.get(), 0, 400, 300},
                 {pic.get(), 1, 1536, 128},  {pic.get(), 0, 480, 40}};
    for (const Size& s : sizes) {
        const Vector3 b = page.getBufferSize(camera, Vector3(), s.item, quad, s.full);
        EXPECT_FLOAT_EQ(b.getX(), s.width);
        EXPECT_FLOAT_EQ(b.getY(), s.height);
        EXPECT_FLOAT_EQ(b.getZ(), 1);
    }
    // On the full page the picture is scaled to fit 450 x 500 and starts 25 pixels from the left
    // and top: 900 x 600 is halved to 450 x 300, and 300 x 900 is limited by height to 166.67 x
    // 500. The preview scales 542 x 400 by 0.475 and centres it on (200, 117). Offsets are
    // fractions of the page size.
    struct Fit {
        unsigned char full;
        float pictureWidth, pictureHeight, width, height, offsetX, offsetY;
    } fits[] = {
        {1, 900, 600, 450, 300, 25.0f / 1400, 25.0f / 800},
        {1, 300, 900, 166.666667f, 500, 25.0f / 1400, 25.0f / 800},
        {1, 450, 1000, 225, 500, 25.0f / 1400, 25.0f / 800},
        {0, 542, 400, 257.45f, 190, (200 - 128.725f) / 400, (117 - 95.0f) / 300},
    };
    for (const Fit& f : fits) {
        const Vector3 picture(f.pictureWidth, f.pictureHeight, 0);
        const Vector3 image = page.getImageSize(camera, picture, Vector3(), shop.get(), quad, f.full);
        EXPECT_NEAR(image.getX(), f.width, 0.01) << f.pictureWidth << "x" << f.pictureHeight;
        EXPECT_NEAR(image.getY(), f.height, 0.01) << f.pictureWidth << "x" << f.pictureHeight;
        const Vector3 offset = page.getImageOffset(camera, picture, Vector3(), shop.get(), quad, f.full);
        EXPECT_NEAR(offset.getX(), f.offsetX, 1e-5);
        EXPECT_NEAR(offset.getY(), f.offsetY, 1e-5);
    }
    const Vector3 picture(640, 480, 3);
    const Vector3 same = page.getImageSize(camera, picture, Vector3(), pic.get(), quad, 1);
    EXPECT_FLOAT_EQ(same.getX(), 640);
    EXPECT_FLOAT_EQ(same.getZ(), 3);
    const Vector3 none = page.getImageOffset(camera, picture, Vector3(), pic.get(), quad, 1);
    EXPECT_FLOAT_EQ(none.getX(), 0);
    // Scale: picture width over page width, then the aspect correction.
    const Vector3 scale = page.getImageScale(camera, Vector3(900, 600, 0), Vector3(1400, 800, 0),
                                             shop.get(), quad, 1);
    // The fitted picture is 450 x 300, so x is 450 / 1400. The correction 1.75 / 1.5 turns that
    // into y = 0.375, which is 300 / 800.
    EXPECT_NEAR(scale.getX(), 450.0 / 1400, 1e-6);
    EXPECT_NEAR(scale.getY(), 450.0 / 1400 * (1400.0 / 800) / (900.0 / 600), 1e-6);
}

TEST(PageGeometry, DisplayOverridesByTemplate) {
    HyperTextRender page(nullptr, nullptr, nullptr);
    EXPECT_EQ(page.getDisplayMode(nullptr, 1), 1);
    // Template 7 expects the same pair as PHOTO, the fallback for an unknown index. LOCAL_FILE is
    // listed twice because its answer depends on the full flag.
    struct {
        int templateIndex;
        unsigned char full;
        int mode, timing;
    } cases[] = {
        {MediaInformation::PHOTO, 1, MediaInformation::MODE_BELOW, MediaInformation::TIMING_ALWAYS},
        {MediaInformation::SHOPPING, 0, 2, 0},
        {MediaInformation::ANIMATION, 1, 0, 0},
        {MediaInformation::LOCAL_FILE, 1, 0, 0},
        {MediaInformation::LOCAL_FILE, 0, 1, 1},
        {7, 0, MediaInformation::MODE_BELOW, MediaInformation::TIMING_ALWAYS},
    };
    for (const auto& c : cases) {
        PageValues v;
        v.templateIndex = c.templateIndex;
        std::unique_ptr<MediaInformation> item(makePageItem(1, v));
        EXPECT_EQ(page.getDisplayMode(item.get(), c.full), c.mode) << c.templateIndex;
        EXPECT_EQ(page.getDisplayTiming(item.get(), c.full), c.timing) << c.templateIndex;
    }
}

// A page renderer over a surface of the wall's font size, drawn as the
// text-rendering thread draws it.
struct Renderer {
    explicit Renderer(PageIcons& icons)
        : icons(icons), surface(&icons.generator, 16), page(&icons.generator, &properties, &surface) {}
    HyperLink* draw(MediaInformation* item, unsigned char full) {
        // A marker address that is never dereferenced: a draw that left clicked unwritten would
        // fail the null checks.
        HyperLink* clicked = reinterpret_cast<HyperLink*>(1);
        page.ugtDrawHyperTextPage(CameraParameters(), item->getId(), Vector3(640, 480, 0), item,
                                  &icons.icons, &icons.iconSet, Color(0, 0, 0, 255),
                                  Vector3(1, 1, 1), full, full, &clicked);
        // No texture upload collects the picture here, so it is taken from the page and freed
        // after each draw.
        GltPangoCairoRender::deleteSurface(page.takePendingSurface());
        return clicked;
    }
    // The order matters: page holds pointers to properties and surface, so it is built after them
    // and destroyed before them.
    PageIcons& icons;
    MapProperties properties;
    GltPangoCairoRender surface;
    HyperTextRender page;
};

TEST_F(PageFixture, FontScaleIsParkedWhilePressedAndAppliedAfterTheRelease) {
    Renderer r(icons);
    std::unique_ptr<MediaInformation> item(makePageItem(6, shopping()));
    // The zoom buttons of the full shopping page, 28 pixels square.
    const Point3 enlarge((543 + 14) / 1400.0f, (727 + 14) / 800.0f, 0);
    const Point3 reduce((508 + 14) / 1400.0f, (727 + 14) / 800.0f, 0);
    // One press moves the scale by 0.125, and it stays within 0.25 and 4.0. A missing or
    // unreadable property counts as 1.0, hence 1.125 after enlarging.
    struct {
        const char* start;
        Point3 button;
        double parked, applied;
    } cases[] = {
        {"", enlarge, 1.125, 1.125},
        {"1.0", reduce, 0.875, 0.875},
        {"4.0", enlarge, 4.0, 4.0},
        {"0.25", reduce, 0.25, 0.25},
        {"not a number", enlarge, 1.125, 1.125},
    };
    for (const auto& c : cases) {
        r.properties.values.clear();
        if (*c.start) r.properties.values["PROPERTY_FONT_SCALE"] = c.start;
        r.page.dispatchEvent(c.button, 1);
        r.draw(item.get(), 1);
        r.draw(item.get(), 1);  // held down: parked again, not compounded
        EXPECT_DOUBLE_EQ(r.properties.number("PROPERTY_LAST_FONT_SCALE"), c.parked) << c.start;
        // For the row with no property set, operator[] yields an empty string, which equals its
        // empty start.
        const std::string before = r.properties.values["PROPERTY_FONT_SCALE"];
        EXPECT_EQ(before, c.start) << "nothing applied while the button is down";
        r.page.dispatchEvent(c.button, 0);
        r.draw(item.get(), 1);
        EXPECT_DOUBLE_EQ(r.properties.number("PROPERTY_FONT_SCALE"), c.applied) << c.start;
        // Moves the pointer off the page so that the next row does not begin over a button.
        r.page.dispatchEvent(Point3(-1, -1, 0), 0);
    }
}

TEST_F(PageFixture, ALinkIsReportedOnceAfterTheRelease) {
    Renderer r(icons);
    std::unique_ptr<MediaInformation> item(makePageItem(5, photo()));
    // The content-link icon, 32 pixels wide, 8 from the top right of 1024 x 128.
    const Point3 onLink((1024 - 24) / 1024.0f, 24 / 128.0f, 0);
    r.page.dispatchEvent(onLink, 1);
    EXPECT_EQ(r.draw(item.get(), 1), nullptr);
    EXPECT_EQ(r.draw(item.get(), 1), nullptr);
    // The release alone reports nothing; the draw that follows hands out the item's own link and
    // uses the click up.
    r.page.dispatchEvent(onLink, 0);
    EXPECT_EQ(r.draw(item.get(), 1), item->getContentLink());
    EXPECT_EQ(r.draw(item.get(), 1), nullptr) << "reported once";

    // A press away from every link reports nothing.
    r.page.dispatchEvent(Point3(0.5f, 0.5f, 0), 1);
    EXPECT_EQ(r.draw(item.get(), 1), nullptr);
    r.page.dispatchEvent(Point3(0.5f, 0.5f, 0), 0);
    EXPECT_EQ(r.draw(item.get(), 1), nullptr);
}

}  // namespace
