/*
 * Measures labels and cuts overlong ones at whole UTF-8 characters, so no partial character is
 * left before the suffix.
 */
#include "XmbItems/ob_xmb_label.h"

#include "XmbItems/ob_xmb_motion.h"
#include "util.h"

namespace xmb {

int TextWidth(IDirectFBFont* font, const std::string& text) {
    int width = 0;
    if (font) font->GetStringWidth(font, text.c_str(), -1, &width);
    return width;
}

void ShortenLabel(IDirectFBFont* font, std::string& label, const std::string& suffix) {
    const int limit = MapX(300);
    int width = TextWidth(font, label);
    if (width <= limit) return;
    label.resize(label.size() > suffix.size() ? label.size() - suffix.size() : 0);
    const int suffixWidth = TextWidth(font, suffix);
    // width still holds the uncut label's width on the first test, so the loop body runs at least
    // once unless the label is already empty.
    while (!label.empty() && width + suffixWidth > limit) {
        label.resize((size_t)Utf8GetPreviousIndex(label.c_str(), (int)label.size()));
        width = TextWidth(font, label);
    }
    label += suffix;
}

// The dot is kept: "a.tar.gz" gives ".gz".
std::string LabelExtension(const std::string& label) {
    size_t dot = label.rfind('.');
    return dot == std::string::npos ? std::string() : label.substr(dot);
}

}  // namespace xmb
