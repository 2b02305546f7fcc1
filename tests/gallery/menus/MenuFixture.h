// What the menu panel tests share: the picture folder's icons loaded up
// front, a window-sized camera, pointer events in panel pixels and reading
// the painted surface.
#pragma once

#include <X11/Xlib.h>
#include <cairo.h>

#include <cstdint>
#include <string>

#include "PictureFolderIcons.h"
#include "PointerEvents.h"
#include "interfaces/CameraParameters.h"
#include "temp_dir_support.h"
#include "text/GltPangoCairoRender.h"

namespace gallery_test {

struct MenuFixture {
    // Resource ids of row pictures beside the icon table: a title, its
    // hover picture (the next id) and a small row icon.
    static constexpr unsigned int TITLE = 5000, TITLE_HOVER = 5001, ROW_ICON = 5002;

    MenuFixture() {
        camera.width = 1024;
        camera.height = 600;
        pictures.source.setFile(TITLE, "folder.png");
        pictures.source.setFile(TITLE_HOVER, "back_folder.png");
        pictures.source.setFile(ROW_ICON, "star.png");
        pictures.icons.preload();
        for (unsigned int id : {TITLE, TITLE_HOVER, ROW_ICON}) pictures.icons.getImageItem(id, nullptr);
        pictures.load();
    }

    PictureFolderIcons pictures;
    orbilan::gallery::CameraParameters camera;
    test_support::TempDir out;
};

// One pixel of the panel's surface as 0xAARRGGBB (premultiplied).
inline uint32_t pixel(orbilan::gallery::GltPangoCairoRender& panel, int x, int y) {
    cairo_surface_t* surface = panel.getCairoSurface();
    cairo_surface_flush(surface);
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const uint32_t*>(row)[x];
}

inline int alpha(uint32_t argb) { return (int)(argb >> 24); }

// Whether a pixel is close to the colour (0xRRGGBB, opaque).
inline bool near(uint32_t argb, uint32_t rgb, int tolerance = 40) {
    for (int shift : {0, 8, 16})
        if (std::abs((int)((argb >> shift) & 0xFF) - (int)((rgb >> shift) & 0xFF)) > tolerance) return false;
    return alpha(argb) > 200;
}

}  // namespace gallery_test
