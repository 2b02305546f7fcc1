/*
 * Builds a menu row from a text and an optional icon, and frees the icon with the row.
 */
#include "model/LabelItem.h"

#include "model/Icon.h"

namespace orbilan {
namespace gallery {

LabelItem::LabelItem() : m_icon(nullptr) {}

LabelItem::LabelItem(const std::string& text) : m_text(text), m_icon(nullptr) {}

LabelItem::LabelItem(Icon* icon, const std::string& text) : m_text(text), m_icon(icon) {}

// Without an icon this deletes null, which does nothing.
LabelItem::~LabelItem() { delete m_icon; }

}  // namespace gallery
}  // namespace orbilan
