// Comparison of a painted surface with a golden picture of
// tests/gallery/golden (GALLERY_UPDATE_GOLDEN=1 rewrites the picture).
#pragma once

#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace gallery_test {

// The share of pixels whose channels differ by more than a quarter of their
// range; text edges move a little between cairo and freetype versions.
double differingShare(cairo_surface_t* a, cairo_surface_t* b);

// Empty when the surface looks like FOLDER/NAME.png (at most 1% of the
// pixels differ), else why not; a copy of the surface is left in keepIn for
// a look. The folder is taken from the test's working directory.
std::string compareWithGolden(cairo_surface_t* surface, const std::string& name,
                              const std::string& keepIn, const std::string& folder = "golden");

}  // namespace gallery_test
