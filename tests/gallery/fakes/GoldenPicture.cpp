/*
 * Compares a painted surface with a stored PNG, pixel by pixel, and reports the reason for a
 * mismatch as text. The checks run from readable to same size to similar pixels, and this order
 * matters because the pixel loop trusts both pictures to have the same dimensions.
 */
#include "GoldenPicture.h"

#include <cairo.h>

#include <cstdlib>

namespace gallery_test {

// Both must be image surfaces of equal size with four bytes per pixel; the size is taken from the
// first alone.
double differingShare(cairo_surface_t* a, cairo_surface_t* b) {
    const int width = cairo_image_surface_get_width(a), height = cairo_image_surface_get_height(a);
    // Finishes pending drawing before the pixel memory is read directly.
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    // Rows may be padded, so each surface is stepped by its own stride.
    const int sa = cairo_image_surface_get_stride(a), sb = cairo_image_surface_get_stride(b);
    long differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                if (std::abs(pa[y * sa + x * 4 + c] - pb[y * sb + x * 4 + c]) > 64) {
                    // The break counts a pixel once however many channels differ. A channel
                    // difference of 64 is still accepted, 65 is not.
                    ++differing;
                    break;
                }
    return (double)differing / ((double)width * height);
}

std::string compareWithGolden(cairo_surface_t* surface, const std::string& name,
                              const std::string& keepIn, const std::string& folder) {
    const std::string golden = folder + "/" + name + ".png";
    // Being set is enough, whatever the value. Nothing is compared in this mode, so the call
    // succeeds if the file can be written.
    if (std::getenv("GALLERY_UPDATE_GOLDEN")) {
        if (cairo_surface_write_to_png(surface, golden.c_str()) != CAIRO_STATUS_SUCCESS)
            return "cannot write " + golden;
        return std::string();
    }
    const std::string saved = keepIn + "/" + name + ".png";
    // Saved before the checks, so the messages below can refer to it.
    cairo_surface_write_to_png(surface, saved.c_str());
    // On failure cairo returns an error surface rather than null, so the status can be queried and
    // the surface destroyed on every path.
    cairo_surface_t* expected = cairo_image_surface_create_from_png(golden.c_str());
    std::string why;
    if (cairo_surface_status(expected) != CAIRO_STATUS_SUCCESS) {
        why = "cannot read " + golden;
    } else if (cairo_image_surface_get_width(surface) != cairo_image_surface_get_width(expected) ||
               cairo_image_surface_get_height(surface) != cairo_image_surface_get_height(expected)) {
        why = "the size differs from " + golden + "'s; see " + saved;
    } else if (differingShare(surface, expected) >= 0.01) {
        // In a 100 by 100 picture, 99 differing pixels pass and 100 end up here.
        why = "compare " + saved + " with " + golden;
    }
    cairo_surface_destroy(expected);
    return why;
}

}  // namespace gallery_test
