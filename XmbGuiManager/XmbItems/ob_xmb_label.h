// Label shortening of the menu items: a label wider than 300 design pixels
// in its font loses whole UTF-8 characters at its end until it fits together
// with its suffix.
#pragma once

#include <directfb.h>

#include <string>

namespace xmb {

// Width of `text` in `font`, 0 without a font.
int TextWidth(IDirectFBFont* font, const std::string& text);

// Shortens `label` in place to fit (int)(300 / (1024 / SCREEN_WIDTH)) pixels
// together with `suffix`, which is then appended; a label that fits stays as
// it is. As many bytes as the suffix is long go first, then one character at
// a time while it is too wide, at least one.
void ShortenLabel(IDirectFBFont* font, std::string& label, const std::string& suffix);

// The label's extension from its last "." to its end ("" without a dot).
std::string LabelExtension(const std::string& label);

}  // namespace xmb
