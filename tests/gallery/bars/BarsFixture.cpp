/*
 * Paints a flat PNG for each icon number, gives the files to a real wall, and turns painted or
 * drawn pixels back into icon numbers. The colour formula is what both directions share, so a test
 * can ask which icon lies at a point without knowing any picture. The constructor paints and
 * registers the pictures, and loadPictures then runs the load passes. Tests that need media go on
 * to showItems, which attaches the fake source and stops the wall's request thread before
 * loadPickedItem runs the requests from the test itself. The event helpers fill in only the fields
 * given to them and leave the rest zero.
 */
#include <gtest/gtest.h>
// After gtest: its names clash with Xlib's macros.
#include "BarsFixture.h"

#include <GL/gl.h>

#include <map>
#include <vector>

#include "GoldenPicture.h"
#include "icons/GltIconManager.h"
#include "model/Icon.h"
#include "wait_until.h"
#include "wall/GltMediaItem.h"

using namespace orbilan::gallery;

namespace gallery_test {

namespace {

struct Size {
    int width, height;
};

// The sizes that matter to the panels' layout; every other icon is 8 x 8.
const std::map<int, Size>& sizes() {
    // Built once, on the first call. The loops walk the icon numbers between two names, so they
    // rely on the order of the enumeration: a name added inside a range takes that range's size.
    static const std::map<int, Size> table = [] {
        std::map<int, Size> s;
        s[IconSet::BOTTOM_BAR_BACKGROUND_CENTER] = {600, 60};
        s[IconSet::BOTTOM_BAR_BACKGROUND_SIDE] = {40, 60};
        for (int n = IconSet::BOTTOM_BAR_SCROLL_LEFT_DEFAULT; n <= IconSet::BOTTOM_BAR_SCROLL_RIGHT_CLICK; ++n)
            s[n] = {40, 40};
        for (int n = IconSet::BOTTOM_BAR_ROW_PLUS_DEFAULT; n <= IconSet::BOTTOM_BAR_ROW_MINUS_CLICK; ++n) s[n] = {32, 32};
        for (int n = IconSet::BOTTOM_BAR_SLIDESHOW_NORMAL; n <= IconSet::BOTTOM_BAR_SLIDESHOW_CLICK; ++n) s[n] = {40, 40};
        s[IconSet::LOGO_WITH_NAME] = {160, 48};
        for (int n = IconSet::NAVIGATION_BAR_FIRST; n <= IconSet::NAVIGATION_BAR_LAST; ++n) s[n] = {80, 60};
        for (int n = IconSet::CONTENT_LINK_NORMAL; n <= IconSet::CONTENT_LINK_PRESS; ++n) s[n] = {32, 32};
        for (int n = IconSet::SLIDESHOW_BOTTOM_HIDE_NORMAL; n <= IconSet::SLIDESHOW_BOTTOM_SHOW_HOVER; ++n)
            s[n] = {32, 16};
        s[IconSet::SLIDESHOW_BOTTOM_3DWALL_NORMAL] = s[IconSet::SLIDESHOW_BOTTOM_3DWALL_HOVER] = {48, 32};
        s[IconSet::SLIDESHOW_BOTTOM_TOP_LINE] = {600, 2};
        s[IconSet::SLIDESHOW_PLAYER_GLOW] = {800, 4};
        for (int n = IconSet::SLIDESHOW_PLAYER_PREVIOUS_NORMAL; n <= IconSet::SLIDESHOW_PLAYER_NEXT_HOVER; ++n)
            s[n] = {40, 40};
        s[IconSet::SLIDESHOW_PLAYER_ZOOM_BG] = {200, 40};
        for (int n = IconSet::SLIDESHOW_PLAYER_SETTING_NORMAL; n <= IconSet::SLIDESHOW_PLAYER_O_HOVER; ++n)
            s[n] = {32, 32};
        s[IconSet::SLIDESHOW_PLAYER_MENU] = {160, 200};
        for (int n = IconSet::SLIDESHOW_PLAYER_MZOOMIN_NORMAL; n <= IconSet::SLIDESHOW_PLAYER_MO_HOVER; ++n)
            s[n] = {24, 24};
        return s;
    }();
    return table;
}

// 37 is odd, so n x 37 mod 256 differs for all n below 256 and no two of them share a colour. Icon
// 134, for example, gets red 4958 mod 256 = 94 and green 12194 mod 256 = 162. The fixed blue of
// 0x40 keeps even icon 0 apart from black.
unsigned int colourOf(int n) { return 0xff000000u | ((n * 37) % 256) << 16 | ((n * 91) % 256) << 8 | 0x40; }

// The size of icon n's picture in the folder, or 0 x 0 when it has none.
Size sizeInFolder(const std::string& folder, int n) {
    const std::string file = IconSet::pictureFile(static_cast<IconSet::ICON_NAME>(n));
    cairo_surface_t* picture = cairo_image_surface_create_from_png((folder + "/" + file).c_str());
    Size size{0, 0};
    // A missing or unreadable file gives a surface in an error state, never a null pointer, so the
    // size stays 0 x 0 and the surface can still be destroyed below.
    if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS)
        size = {cairo_image_surface_get_width(picture), cairo_image_surface_get_height(picture)};
    cairo_surface_destroy(picture);
    return size;
}

// The size is settled in three steps, the later one winning: the table or 8 x 8, then wheelWidth
// for the wheel frames, then the folder's picture. With a folder given, wheelWidth therefore has
// no effect.
void paint(const std::string& path, int n, int wheelWidth = 80, const std::string& sizesFrom = "") {
    auto found = sizes().find(n);
    Size size = found == sizes().end() ? Size{8, 8} : found->second;
    if (n >= IconSet::NAVIGATION_BAR_FIRST && n <= IconSet::NAVIGATION_BAR_LAST) size.width = wheelWidth;
    if (!sizesFrom.empty()) size = sizeInFolder(sizesFrom, n);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height);
    cairo_t* cr = cairo_create(surface);
    const unsigned int c = colourOf(n);
    // The colour is opaque, so premultiplying leaves it as it is and the bytes read back equal
    // colourOf(n).
    cairo_set_source_rgb(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
}

XEvent buttonEvent(int type, int x, int y, int button, unsigned long time) {
    XEvent event{};
    event.type = type;
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.button = button;
    event.xbutton.time = time;
    return event;
}

}  // namespace

// Looks for an exact match, so a pixel that is blended, scaled with its neighbour or not fully
// opaque gives -1 instead of a near icon. The range searched is the one the constructor paints;
// the two have to grow together.
int iconOfPixel(unsigned int argb) {
    if ((argb >> 24) != 255) return -1;
    for (int n = 0; n <= IconSet::NAVIGATION_BAR_LAST; ++n)
        if ((colourOf(n) & 0xffffff) == (argb & 0xffffff)) return n;
    return -1;
}

unsigned int pixelAt(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // A point outside the surface reads as transparent, which iconAt turns into -1.
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(surface) || y >= cairo_image_surface_get_height(surface))
        return 0;
    return *reinterpret_cast<const unsigned int*>(data + y * stride + x * 4);
}

int iconAt(cairo_surface_t* surface, int x, int y) { return iconOfPixel(pixelAt(surface, x, y)); }

unsigned int windowPixel(int windowHeight, int x, int y) {
    unsigned char rgba[4] = {0, 0, 0, 0};
    glReadBuffer(GL_BACK);
    // GL counts rows from the bottom: in a window 300 high, y = 299 is GL's row 0. Reading the
    // back buffer gives what was drawn before any swap. Alpha is dropped, so callers put
    // 0xff000000 back before they ask iconOfPixel.
    glReadPixels(x, windowHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return static_cast<unsigned int>(rgba[0]) << 16 | rgba[1] << 8 | rgba[2];
}

XEvent press(int x, int y, int button, unsigned long time) { return buttonEvent(ButtonPress, x, y, button, time); }
XEvent release(int x, int y, int button, unsigned long time) {
    return buttonEvent(ButtonRelease, x, y, button, time);
}

XEvent motion(int x, int y) {
    XEvent event{};
    event.type = MotionNotify;
    event.xmotion.x = x;
    event.xmotion.y = y;
    return event;
}

// The key symbol travels in the keycode field, so the event only makes sense to code that reads it
// through CodeIsSymbol.
XEvent key(unsigned long keysym) {
    XEvent event{};
    event.type = KeyPress;
    event.xkey.keycode = static_cast<unsigned int>(keysym);
    return event;
}

// Members are built in the order of their declaration in the class: the folders exist before the
// sources that take their paths, and the icon set before the wall that keeps to it.
BarsFixture::BarsFixture(int width, int height, int wheelWidth, const std::string& sizesFrom)
    : gl(width, height), resources(pictures.Path()), listener(events, &resources), wall(&iconSet),
      source(items.Path()) {
    wall.setRenderEventListener(&listener);
    wall.getImageGenerator()->m_nonPowerOfTwo = true;
    wall.getImageGenerator()->m_maxTextureSize = 4096;
    for (int n = 0; n <= IconSet::NAVIGATION_BAR_LAST; ++n) {
        const std::string name = std::to_string(n) + ".png";
        paint(pictures.Path() + "/" + name, n, wheelWidth, sizesFrom);
        // Number, file name and icon all agree: icon 7 is resource 7 in 7.png.
        resources.setFile(n, name);
        iconSet.put(static_cast<IconSet::ICON_NAME>(n), new Icon(n));
    }
    // Without a GL window the wall is never given a size; tests look at ok() first and skip.
    if (gl.ok()) wall.reshape(0, 0, width, height, 0);
}

// The source is declared after the wall and so is destroyed before it. The wall has to let go of
// it here, and the wait covers a change that does not show at once.
BarsFixture::~BarsFixture() {
    wall.setMediaSource(nullptr);
    test_support::WaitUntil([&] { return wall.getMediaSource() == nullptr; });
}

void BarsFixture::loadPictures() {
    GltIconManager* icons = wall.getImageManager();
    icons->preload();
    // Ten passes are the limit, so a picture that never loads shows up as a failed check later and
    // not as an endless loop.
    for (int pass = 0; pass < 10 && icons->hasUnloadedIlImages(); ++pass) icons->litLoadIlImages();
}

// The item pictures take the colours of icons 0 to 2. An ASSERT in here or in loadPickedItem only
// leaves that function; the calling test runs on unless it checks for a failure.
void BarsFixture::showItems(MediaInformation::TEMPLATE templateIndex, FakeMediaSource::AttributeFiller filler) {
    for (int i = 0; i < 3; ++i) paint(items.Path() + "/0" + std::to_string(i) + ".png", i);
    source.setFolder(items.Path());
    source.setTemplate(templateIndex);
    if (filler) source.setAttributes(filler);
    wall.setMediaSource(&source);
    ASSERT_TRUE(test_support::WaitUntil([&] { return wall.getMediaSource() == &source; }));
    wall.stopRequestThread();
    loadPickedItem(0);
}

void BarsFixture::loadPickedItem(unsigned int id) {
    wall.setPendingRequest(id, 1);
    // Each look runs a request pass itself, because showItems has stopped the thread that would do
    // so. The tile pointer is used only while the media items are locked.
    ASSERT_TRUE(test_support::WaitUntil([&] {
        wall.iltRequestMedias();
        wall.lockMediaItems();
        GltMediaItem* tile = wall.getLastPickMediaItem();
        const bool ready = tile && tile->getActiveMediaInformation();
        wall.unLockMediaItems();
        return ready;
    }));
}

void BarsFixture::expectGolden(cairo_surface_t* surface, int width, int height, const std::string& name) {
    cairo_surface_flush(surface);
    cairo_surface_t* painted = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(painted);
    // SOURCE copies the alpha as well instead of blending, so the cut-out is an exact copy of the
    // surface's top left width x height pixels, transparent parts included.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    EXPECT_EQ(compareWithGolden(painted, name, pictures.Path()), "");
    cairo_surface_destroy(painted);
}

}  // namespace gallery_test
