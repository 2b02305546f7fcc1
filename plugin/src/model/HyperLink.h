// A link of a media item: a text link or an icon link. The host also fills
// the fields one by one, so they are public.
#pragma once

#include <string>

#include "model/UUID.h"

namespace orbilan {
namespace gallery {

class Icon;

class HyperLink : public UUID {
public:
    // A text link.
    HyperLink(const std::string& text, const std::string& href, unsigned int id);
    // An icon link; the link takes the icon, which may be null.
    HyperLink(Icon* icon, const std::string& href, unsigned int id);
    ~HyperLink() override;
    HyperLink(const HyperLink&) = delete;
    HyperLink& operator=(const HyperLink&) = delete;

    TYPE getType() const override { return HYPERLINK; }
    unsigned int getId() const override { return id; }

    bool isTextLink() const { return textLink; }
    const std::string& getText() const { return text; }
    const std::string& getHref() const { return href; }
    Icon* getIcon() const { return icon; }

    bool textLink;
    std::string text;
    std::string href;
    Icon* icon;  // owned
    unsigned int id;
};

}  // namespace gallery
}  // namespace orbilan
