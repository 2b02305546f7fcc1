// A menu row: its text and an optional icon that the row owns.
#pragma once

#include <string>

namespace orbilan {
namespace gallery {

class Icon;

class LabelItem {
public:
    LabelItem();
    explicit LabelItem(const std::string& text);
    // The row takes the icon.
    LabelItem(Icon* icon, const std::string& text);
    ~LabelItem();
    LabelItem(const LabelItem&) = delete;
    LabelItem& operator=(const LabelItem&) = delete;

    const std::string& getText() const { return m_text; }
    void setText(const std::string& text) { m_text = text; }
    Icon* getIcon() const { return m_icon; }

private:
    std::string m_text;
    Icon* m_icon;
};

}  // namespace gallery
}  // namespace orbilan
