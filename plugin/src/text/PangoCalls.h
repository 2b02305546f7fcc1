// The pango calls of the gallery's text drawing, taken from pangocairo
// mapped at the first text a surface lays out (dlopen): a start that draws
// no text loads none of pango, harfbuzz and what they bring along, nor has
// every symbol lookup of the GL driver search them.
#pragma once

#include <pango/pangocairo.h>

namespace orbilan {
namespace gallery {

#define GALLERY_PANGO_CALLS(CALL)                                                          \
    CALL(cairo_context_set_resolution) CALL(cairo_create_context) CALL(cairo_show_layout)  \
    CALL(cairo_update_context) CALL(font_description_free) CALL(font_description_new)      \
    CALL(font_description_set_absolute_size) CALL(font_description_set_family)             \
    CALL(font_description_set_weight) CALL(layout_get_line_count)                          \
    CALL(layout_get_line_readonly) CALL(layout_get_pixel_extents) CALL(layout_get_pixel_size) \
    CALL(layout_new) CALL(layout_set_alignment) CALL(layout_set_ellipsize)                 \
    CALL(layout_set_font_description) CALL(layout_set_height) CALL(layout_set_justify)     \
    CALL(layout_set_spacing) CALL(layout_set_text) CALL(layout_set_width)

// pango_<name> as <name>.
struct PangoCalls {
#define GALLERY_PANGO_SLOT(name) decltype(&pango_##name) name;
    GALLERY_PANGO_CALLS(GALLERY_PANGO_SLOT)
#undef GALLERY_PANGO_SLOT
};

// The calls, pangocairo mapped at the first use and kept for the process;
// throws GalleryException when it cannot be mapped.
const PangoCalls& pangoCalls();

}  // namespace gallery
}  // namespace orbilan
