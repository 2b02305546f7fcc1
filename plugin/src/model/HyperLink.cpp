/*
 * Builds links shown as text or as an icon, with textLink recording which.
 */
#include "model/HyperLink.h"

#include "model/Icon.h"

namespace orbilan {
namespace gallery {

HyperLink::HyperLink(const std::string& t, const std::string& h, unsigned int i)
    : textLink(true), text(t), href(h), icon(nullptr), id(i) {}

HyperLink::HyperLink(Icon* ic, const std::string& h, unsigned int i)
    : textLink(false), href(h), icon(ic), id(i) {}

// Text links hold a null icon, which delete ignores.
HyperLink::~HyperLink() { delete icon; }

}  // namespace gallery
}  // namespace orbilan
