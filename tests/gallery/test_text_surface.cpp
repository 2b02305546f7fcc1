// The text drawing surface: buffer sizing, tooltips, links, icons, the
// measuring caches and the font list (fonts pinned by tests/gallery/fonts).
#include <gtest/gtest.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <string>

#include "FakeResourceSource.h"
#include "TestPictures.h"
#include "icons/GltIconManager.h"
#include "model/ArrayObject.h"
#include "model/GalleryException.h"
#include "model/HyperLink.h"
#include "model/Icon.h"
#include "model/IconSet.h"
#include "temp_dir_support.h"
#include "text/GltPangoCairoRender.h"
#include "texture/ILTexImageGenerator.h"

using namespace orbilan::gallery;

namespace {

// Reads one pixel's alpha straight from the image memory. In cairo's 32-bit format a pixel takes 4
// bytes, and alpha is the last of them on a little-endian machine. Rows are found by the stride,
// which may be wider than the pixels need. Nothing checks x and y, so they must lie inside the
// buffer.
int alphaAt(GltPangoCairoRender& surface, int x, int y) {
    cairo_surface_t* s = surface.getCairoSurface();
    // Cairo may hold back drawing; without the flush the bytes read below could be stale.
    cairo_surface_flush(s);
    return cairo_image_surface_get_data(s)[y * cairo_image_surface_get_stride(s) + x * 4 + 3];
}

// Paints the whole surface transparent.
void clear(GltPangoCairoRender& surface) { surface.clearSurface(Color(0, 0, 0, 0)); }

// A generator as a GL start with or without non-power-of-two textures leaves it.
struct Generator : ILTexImageGenerator {
    // Sets the fields directly, so no GL context is needed. The limit of 4096 is above every size
    // these tests ask for.
    explicit Generator(bool npot) {
        m_nonPowerOfTwo = npot;
        m_maxTextureSize = 4096;
    }
};

// Each row sizes the surface twice with the same numbers. Without non-power-of-two textures 300 by
// 100 rounds up to 512 by 128 and is built again on the repeat, while 256 by 64 already fits and
// is kept. Zero and negative sizes still give a 1 by 1 buffer.
TEST(SurfaceSizing, PowerOfTwoBuffersAndWhenTheyAreMadeAfresh) {
    struct Case {
        bool npot;
        int width, height;
        int surfaceWidth, surfaceHeight;
        bool keptOnRepeat;
    } cases[] = {
        {false, 300, 100, 512, 128, false},
        {true, 300, 100, 300, 100, true},
        {false, 256, 64, 256, 64, true},
        {true, 0, 0, 1, 1, true},
        {false, -5, -7, 1, 1, false},
    };
    for (const Case& c : cases) {
        Generator generator(c.npot);
        GltPangoCairoRender surface(&generator, 16);
        surface.ugtSwitchToOutputBufferMode(c.width, c.height);
        cairo_surface_t* s = surface.getCairoSurface();
        ASSERT_NE(s, nullptr);
        const std::string label = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(cairo_image_surface_get_width(s), c.surfaceWidth) << label;
        EXPECT_EQ(cairo_image_surface_get_height(s), c.surfaceHeight) << label;
        // The request is stored as given, not as clamped or rounded: -5 stays -5 although the
        // buffer is 1 wide.
        EXPECT_EQ(surface.m_requestedWidth, c.width) << label;
        EXPECT_EQ(surface.m_requestedHeight, c.height) << label;
        // A context made afresh has cairo's default line width again.
        cairo_set_line_width(surface.m_cairo, 7.0);
        surface.ugtSwitchToOutputBufferMode(c.width, c.height);
        // Cairo's default width is 2.0, so a 7.0 that outlives the second call means the context
        // was kept.
        EXPECT_EQ(cairo_get_line_width(surface.m_cairo) == 7.0, c.keptOnRepeat) << label;
    }
}

// A cairo context stays in its first error and ignores all later drawing. The second call asks for
// the same size, which would otherwise keep the context, so only its status can cause the rebuild.
TEST(SurfaceSizing, ContextLeftInAnErrorStateIsMadeAfresh) {
    Generator generator(true);
    GltPangoCairoRender surface(&generator, 16);
    surface.ugtSwitchToOutputBufferMode(40, 20);
    cairo_restore(surface.m_cairo);  // a restore without a save breaks the context for good
    ASSERT_NE(cairo_status(surface.m_cairo), CAIRO_STATUS_SUCCESS);
    surface.ugtSwitchToOutputBufferMode(40, 20);
    EXPECT_EQ(cairo_status(surface.m_cairo), CAIRO_STATUS_SUCCESS);
    // Starting from transparent, the opaque alpha read below can only come from the second clear.
    clear(surface);
    surface.clearSurface(Color(0, 0, 0, 255));
    EXPECT_EQ(alphaAt(surface, 5, 5), 255) << "the new context paints";
}

TEST(SurfaceSizing, ALineBufferGrowsWithItsFontSize) {
    Generator generator(true);
    GltPangoCairoRender surface(&generator, 16);
    surface.gltSetMaxLineWidthInPixels(200);
    // The large size comes first, so the buffer must follow the font down as well as up: 80 rows
    // for size 40, then 20 for size 10, with the width staying at 200.
    for (double size : {40.0, 10.0}) {
        surface.gltSetFontSize(size);
        cairo_surface_t* s = surface.getCairoSurface();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(surface.m_surfaceHeight, (int)(2 * size));
        EXPECT_EQ(cairo_image_surface_get_height(s), surface.m_surfaceHeight) << size;
        EXPECT_EQ(cairo_image_surface_get_width(s), 200) << size;
    }
}

// Detaching hands over the surface and also drops the drawing context, so nothing may be painted
// until a new size call has built both again.
TEST(SurfaceSizing, DetachedSurfaceBelongsToTheCaller) {
    Generator generator(true);
    GltPangoCairoRender surface(&generator, 16);
    surface.ugtSwitchToOutputBufferMode(40, 20);
    cairo_surface_t* page = surface.getAndDetachSurface();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(surface.getCairoSurface(), nullptr);
    EXPECT_EQ(surface.m_cairo, nullptr);
    // The same size makes a surface again, since there is none.
    surface.ugtSwitchToOutputBufferMode(40, 20);
    EXPECT_NE(surface.getCairoSurface(), nullptr);
    // The detached page is read after the new surface exists, which shows that the rebuild did not
    // touch it. The caller then frees it through deleteSurface, which also accepts null.
    EXPECT_EQ(cairo_image_surface_get_width(page), 40);
    GltPangoCairoRender::deleteSurface(page);
    GltPangoCairoRender::deleteSurface(nullptr);
}

TEST(Tooltip, StandsOnTheBottomLineAndKeepsInsideTheRequestedWidth) {
    Generator generator(false);
    GltPangoCairoRender surface(&generator, 16);
    surface.ugtSwitchToOutputBufferMode(200, 60);  // a 256 by 64 buffer
    clear(surface);
    surface.ugtDrawTooltip(150, 0, "", 50);
    // Row 45 lies just above the bottom edge of 50, where a tooltip would show; every fifth column
    // of the 256 is sampled.
    for (int x = 0; x < 256; x += 5) ASSERT_EQ(alphaAt(surface, x, 45), 0) << "empty text drew";

    surface.ugtDrawTooltip(150, 3, "a tooltip of some width", 50);
    int tw = 0, th = 0;
    // The layout still holds the tooltip's text, so its pixel size gives the drawn extent.
    pango_layout_get_pixel_size(surface.layout(), &tw, &th);
    // The two bounds make the later checks meaningful: from x = 150 a text wider than 60 would run
    // past 200 and has to move, and one narrower than 200 still fits after the move.
    ASSERT_GT(tw, 60);
    ASSERT_LT(tw, 200);
    // Moved left so that its right edge meets the requested width, not the buffer's.
    EXPECT_GT(alphaAt(surface, 199, 49), 0);
    // Column 201 is outside the requested width but inside the 256 wide buffer, so it can be read
    // and must be untouched.
    EXPECT_EQ(alphaAt(surface, 201, 49), 0);
    EXPECT_GT(alphaAt(surface, 200 - tw, 49), 0);
    EXPECT_EQ(alphaAt(surface, 200 - tw - 2, 49), 0);
    // Its bottom edge is the bottom argument; y is not used.
    EXPECT_GT(alphaAt(surface, 199, 50 - th), 0);
    EXPECT_EQ(alphaAt(surface, 199, 50), 0);
    EXPECT_EQ(alphaAt(surface, 199, 4), 0);
}

// The text starts at 10, 10, so a pointer at 12, 12 is just inside and one at 9, 12 is a pixel too
// far left. The result is 1 only when the pointer is over a link with a target and the button is
// down.
TEST(Links, HoverNeedsATargetAndPressReportsOnlyWhileHovered) {
    Generator generator(true);
    GltPangoCairoRender surface(&generator, 16);
    surface.ugtSwitchToOutputBufferMode(300, 60);
    HyperLink link("More pictures", "http://example.com/more", 5);
    HyperLink dead("No target", "", 6);
    const Color normal(10, 20, 30, 255), hover(250, 0, 0, 255);
    struct Case {
        const HyperLink* link;
        double px, py;
        unsigned char pressed;
        unsigned char activated;
    } cases[] = {
        {&link, 12, 12, 1, 1},   // over the text, pressed
        {&link, 12, 12, 0, 0},   // over it, not pressed
        {&link, 290, 50, 1, 0},  // elsewhere
        {&link, 9, 12, 1, 0},    // left of it
        {&dead, 12, 12, 1, 0},   // no target: never hovered
    };
    for (const Case& c : cases) {
        clear(surface);
        EXPECT_EQ(surface.drawHyperLink(c.link, nullptr, 10, 10, -1, -1, 0, normal, hover, c.px,
                                        c.py, c.pressed),
                  c.activated)
            << c.link->text << " at " << c.px << "," << c.py;
    }

    // An icon link whose icon is not loaded draws nothing and is never hovered.
    test_support::TempDir dir;
    IconSet icons;
    GltIconManager manager(&icons, &generator, 0);
    HyperLink iconLink(new Icon(77), "http://example.com/store", 7);
    clear(surface);
    // Nothing was added to the icon set, so icon 77 has no picture. The same pointer and press
    // activate the text link above, so the 0 here comes from the missing icon.
    EXPECT_EQ(surface.drawHyperLink(&iconLink, &manager, 10, 10, -1, -1, 0, normal, hover, 12, 12,
                                    1),
              0);
    for (int x = 0; x < 300; x += 3) ASSERT_EQ(alphaAt(surface, x, 12), 0);
}

TEST(Icons, DrawnScaledIntoTheirRectangleAndNothingForFailedSurfaces) {
    Generator generator(true);
    GltPangoCairoRender surface(&generator, 16);
    surface.ugtSwitchToOutputBufferMode(40, 40);
    clear(surface);
    cairo_surface_t* icon = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    cairo_t* cr = cairo_create(icon);
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // The 4 by 4 icon is stretched by 5 across and by 2.5 down, so the rectangle is filled without
    // keeping the proportions.
    surface.drawIcon(icon, 10, 10, 20, 10, 1.0);
    // Inside the rectangle (20 by 10 at 10, 10) and clear of it; the edges blur.
    EXPECT_EQ(alphaAt(surface, 15, 15), 255);
    EXPECT_EQ(alphaAt(surface, 25, 14), 255);
    // The outside samples keep 3 to 5 pixels away from the edges at 10, 20 and 30, beyond the
    // reach of the blur.
    EXPECT_EQ(alphaAt(surface, 34, 15), 0);
    EXPECT_EQ(alphaAt(surface, 20, 23), 0);
    EXPECT_EQ(alphaAt(surface, 5, 15), 0);
    // Without a width and height the icon keeps its own size and covers 30 to 33 each way. Half of
    // 255 is 127.5, hence the tolerance of 1 around 128.
    surface.drawIcon(icon, 30, 30, 0.5);
    EXPECT_NEAR(alphaAt(surface, 32, 32), 128, 1);
    cairo_surface_destroy(icon);

    // What cairo gives for a PNG it cannot read: an error surface of no size.
    cairo_surface_t* failed = cairo_image_surface_create_from_png("/nonexistent/icon.png");
    // Cairo returns an error surface here, not null, so a null check would not catch it. Using it
    // as a source would put the drawing context into an error it cannot leave, which is why the
    // context's status is checked after both calls.
    ASSERT_NE(cairo_surface_status(failed), CAIRO_STATUS_SUCCESS);
    clear(surface);
    surface.drawIcon(failed, 0, 0, 40, 40, 1.0);
    surface.drawIcon(failed, 0, 0, 1.0);
    EXPECT_EQ(cairo_status(surface.m_cairo), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(alphaAt(surface, 20, 20), 0);
    cairo_surface_destroy(failed);
}

// The first argument is the cache key. Item 9 keeps its two-line height after a third line is
// added, while the new key 10 measures all three lines and gets one and a half times as much.
TEST(Measuring, CachedPerItemUntilClearedOrResized) {
    Generator generator(true);
    GltPangoCairoRender surface(&generator, 16);
    surface.ugtSwitchToOutputBufferMode(200, 100);
    ArrayObject lines(1);
    lines.add("first line");
    lines.add("second line");
    const double two = surface.gltGetDescriptionHeight(9, 16, 4, PANGO_WEIGHT_NORMAL, &lines);
    EXPECT_GT(two, 2 * 16.0);
    lines.add("third line");
    EXPECT_EQ(surface.gltGetDescriptionHeight(9, 16, 4, PANGO_WEIGHT_NORMAL, &lines), two);
    const double three = surface.gltGetDescriptionHeight(10, 16, 4, PANGO_WEIGHT_NORMAL, &lines);
    EXPECT_NEAR(three, two * 1.5, 0.01);
    surface.clearCache();
    // A null list measures as 0. Key 10 held the three-line height before, so the 0 also shows
    // that the cache was emptied.
    EXPECT_EQ(surface.gltGetDescriptionHeight(10, 16, 4, PANGO_WEIGHT_NORMAL, nullptr), 0.0);
    EXPECT_EQ(surface.gltGetDescriptionHeight(11, 16, 4, PANGO_WEIGHT_NORMAL, &lines), three);
    surface.ugtSwitchToOutputBufferMode(201, 100);  // a resize forgets it
    // Key 11 was cached at size 16; a larger height at size 30 means it was measured again.
    EXPECT_EQ(surface.gltGetDescriptionHeight(11, 30, 4, PANGO_WEIGHT_NORMAL, &lines) > three, true);
}

TEST(Measuring, ColumnsOfTheArticleFlowAndEnd) {
    Generator generator(true);
    GltPangoCairoRender surface(&generator, 16);
    surface.ugtSwitchToOutputBufferMode(200, 100);
    // Pango counts widths in 1/1024 pixel, so this wraps at 100 pixels, the column width passed
    // below. Ellipsizing must be off, or a long text would be cut to one line instead of wrapping.
    pango_layout_set_width(surface.layout(), 100 * PANGO_SCALE);
    pango_layout_set_ellipsize(surface.layout(), PANGO_ELLIPSIZE_NONE);
    pango_layout_set_wrap(surface.layout(), PANGO_WRAP_WORD);
    ArrayObject lines(1);
    for (int i = 0; i < 5; ++i) lines.add("word");
    // Each text is one line (about 19 pixels); columns of 45 hold two of them.
    EXPECT_EQ(surface.gltGetColumnBasedDescriptionsWidth(1, 0, 45, 16, 0, 10, 100,
                                                         PANGO_WEIGHT_NORMAL, &lines),
              3 * 110.0);
    surface.clearCache();
    // Columns shorter than one line hold nothing: the measure ends.
    const double tiny = surface.gltGetColumnBasedDescriptionsWidth(2, 0, 5, 16, 0, 10, 100,
                                                                   PANGO_WEIGHT_NORMAL, &lines);
    // A line of 19 pixels can never fit a column of 5, so moving on to the next column must not go
    // on forever or give an infinite width.
    EXPECT_TRUE(std::isfinite(tiny));
    surface.clearCache();
    // A long text is split across columns at the line that no longer fits.
    ArrayObject one(2);
    one.add("many words that wrap over several lines of a narrow column of text");
    const double split = surface.gltGetColumnBasedDescriptionsWidth(3, 0, 45, 16, 0, 10, 100,
                                                                    PANGO_WEIGHT_NORMAL, &one);
    // There is only one text, so three or more columns can only come from breaking it between its
    // wrapped lines.
    EXPECT_GE(split, 3 * 110.0);
}

TEST(Fonts, FixedFamiliesFirstThenTheChineseFallback) {
    Generator generator(true);
    GltPangoCairoRender surface(&generator, 16);
    // Droid Sans Fallback stands twice because the fixed list already names it and the fallback is
    // then appended. The result depends on the installed fonts.
    EXPECT_EQ(GltPangoCairoRender::pickFontFamily(30),
              "Nimbus Sans L, Arial, Droid Sans Fallback, Droidsans, Sans, Droid Sans Fallback");
    // Pango stores font sizes in 1/1024 units, so 16 becomes 16384.
    EXPECT_EQ(pango_font_description_get_size(surface.fontDescription()), 16 * 1024);
    EXPECT_EQ(pango_font_description_get_weight(surface.fontDescription()), 500);
}

TEST(Locking, TheGuardReleasesTheLockWhenAPaintThrows) {
    try {
        PangoCairoLockGuard lock;
        throw GalleryException("paint failed");
    } catch (const GalleryException&) {
    }
    // The guard's destructor runs while the exception unwinds. A trylock does not wait, so the
    // check cannot hang, and 0 means the mutex was obtained; it is released again for later tests.
    EXPECT_EQ(pthread_mutex_trylock(&GltPangoCairoRender::PANGO_CAIRO_LOCK), 0);
    pthread_mutex_unlock(&GltPangoCairoRender::PANGO_CAIRO_LOCK);
}

}  // namespace
