// A wall over the fake media source with every icon of the table as a flat
// picture of its own colour, loaded through the resource stand-in, and a GL
// window to upload and draw the panels in.
#pragma once

#include <X11/Xlib.h>
#include <cairo.h>

#include <string>

#include "FakeMediaSource.h"
#include "FakeResourceSource.h"
#include "GlTestContext.h"
#include "RecordingGalleryEventListener.h"
#include "RecordingRendererListener.h"
#include "interfaces/CameraParameters.h"
#include "interfaces/KeySymbolHelper.h"
#include "model/IconSet.h"
#include "temp_dir_support.h"
#include "wall/GlWallComposer.h"

namespace gallery_test {

// The picture of icon n is n x 37 mod 256 in red, so a pixel tells its icon.
int iconOfPixel(unsigned int argb);
// The icon whose picture covers the surface at (x, y), or -1.
int iconAt(cairo_surface_t* surface, int x, int y);
// The pixel of the surface at (x, y), premultiplied ARGB.
unsigned int pixelAt(cairo_surface_t* surface, int x, int y);
// The window's pixel at (x, y) from the top left, as 0xRRGGBB.
unsigned int windowPixel(int windowHeight, int x, int y);

XEvent press(int x, int y, int button = Button1, unsigned long time = 0);
XEvent release(int x, int y, int button = Button1, unsigned long time = 0);
XEvent motion(int x, int y);
XEvent key(unsigned long keysym);

// Key events carry their key symbol in the keycode field.
class CodeIsSymbol : public orbilan::gallery::KeySymbolHelper {
public:
    unsigned long getKeySymbol(XEvent& event) override { return event.xkey.keycode; }
};

class BarsFixture {
public:
    // Bottom-bar pictures as in the bar's own example: centre 600 x 60,
    // wheel frames 80 x 60 (clear of the scroll buttons) unless wider.
    // With a picture folder, every picture has the size of its file there.
    BarsFixture(int width, int height, int wheelWidth = 80, const std::string& sizesFrom = "");
    ~BarsFixture();

    bool ok() const { return gl.ok(); }
    // Icon passes until every picture asked for is loaded.
    void loadPictures();
    // Items of the template from the fake source; item 0 becomes a tile
    // and the cursor's item.
    void showItems(orbilan::gallery::MediaInformation::TEMPLATE templateIndex,
                   FakeMediaSource::AttributeFiller filler = nullptr);
    // Loads the tile of the item (the cursor's) and waits for its information.
    void loadPickedItem(unsigned int id);
    orbilan::gallery::CameraParameters& camera() { return wall.getCamera(); }
    // Compares the surface's painted area with the golden picture (or
    // writes it when GALLERY_UPDATE_GOLDEN is set).
    void expectGolden(cairo_surface_t* surface, int width, int height, const std::string& name);

    GlTestContext gl;
    test_support::TempDir pictures;
    test_support::TempDir items;
    orbilan::gallery::IconSet iconSet;
    FakeResourceSource resources;
    RecordingGalleryEventListener events;
    RecordingRendererListener listener;
    orbilan::gallery::GlWallComposer wall;
    FakeMediaSource source;
    CodeIsSymbol keys;
};

}  // namespace gallery_test
