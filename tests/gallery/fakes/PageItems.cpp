/*
 * Turns the plain values of a PageValues into an attribute record and paints that record to a
 * cairo surface. putPageValues fills an InformationObject, makePageItem builds a heap-allocated
 * MediaInformation from it, and renderPage draws such an item. Each renderPage call makes its own
 * drawing surface, properties and renderer, so the item and the PageIcons are what calls can have
 * in common.
 */
#include "PageItems.h"

#include <map>
#include <string>

#include "MapProperties.h"
#include "PageIcons.h"
#include "interfaces/CameraParameters.h"
#include "model/ArrayObject.h"
#include "model/Credit.h"
#include "model/GalleryUtils.h"
#include "model/HyperLink.h"
#include "model/Icon.h"
#include "model/InformationKey.h"
#include "pages/HyperTextRender.h"
#include "text/GltPangoCairoRender.h"

using namespace orbilan::gallery;

namespace gallery_test {

namespace {

HyperLink* iconLink(unsigned int picture, const char* href) {
    return new HyperLink(new Icon(picture), href, GalleryUtils::generateUniqueId());
}

ArrayObject* lines(const std::vector<std::string>& texts) {
    ArrayObject* array = new ArrayObject(GalleryUtils::generateUniqueId());
    for (const std::string& text : texts) array->add(text);
    return array;
}

}  // namespace

void putPageValues(InformationObject& info, const PageValues& v) {
    info.put(InformationKey::TITLE, v.title);
    // Empty texts and lists, and numbers not above zero, leave their key out altogether, so the
    // page meets a missing attribute and not an empty one. A rating of 0 puts no Credit at all.
    // The title is the exception: it is put even when empty.
    if (!v.author.empty())
        info.put(InformationKey::AUTHOR,
                 new HyperLink(v.author, "http://author.invalid/", GalleryUtils::generateUniqueId()));
    if (!v.price.empty()) info.put(InformationKey::PRICE, v.price);
    if (!v.listPrice.empty()) info.put(InformationKey::LIST_PRICE, v.listPrice);
    if (v.rating > 0)
        info.put(InformationKey::CREDIT, new Credit(v.rating, GalleryUtils::generateUniqueId()));
    if (v.duration > 0) info.put(InformationKey::DURATION, v.duration);
    if (v.population > 0) info.put(InformationKey::POPULATION, v.population);
    if (v.bytes > 0) info.put(InformationKey::MEDIA_CONTENT_SIZE, v.bytes);
    if (v.mediaWidth > 0) info.put(InformationKey::MEDIA_WIDTH, v.mediaWidth);
    if (v.mediaHeight > 0) info.put(InformationKey::MEDIA_HEIGHT, v.mediaHeight);
    // Whole seconds only; the nanoseconds are 0.
    if (v.time > 0) info.put(InformationKey::TIMESTAMP, timespec{(time_t)v.time, 0});
    if (!v.description.empty()) info.put(InformationKey::DESCRIPTION, lines(v.description));
    if (!v.features.empty()) info.put(InformationKey::FEATURES, lines(v.features));
    // Both logos lead to the same address but show different pictures, 900 and 901. The shop link
    // is wrapped in an array although it is alone, since HYPERLINKS holds a list.
    if (v.links) {
        info.put(InformationKey::LOGO, iconLink(PageIcons::LOGO, "http://logo.invalid/"));
        info.put(InformationKey::FULL_LOGO, iconLink(PageIcons::FULL_LOGO, "http://logo.invalid/"));
        info.put(InformationKey::CONTENT_LINK,
                 new HyperLink("content", "http://content.invalid/", GalleryUtils::generateUniqueId()));
        ArrayObject* shop = new ArrayObject(GalleryUtils::generateUniqueId());
        shop->add(new HyperLink("shop", "http://shop.invalid/", GalleryUtils::generateUniqueId()));
        info.put(InformationKey::HYPERLINKS, shop);
    }
}

MediaInformation* makePageItem(unsigned int id, const PageValues& v) {
    InformationObject info;
    putPageValues(info, v);
    // The cast does not check templateIndex, so the caller must pass a value of the TEMPLATE
    // enumeration.
    return new MediaInformation(id, info, (MediaInformation::TEMPLATE)v.templateIndex,
                                MediaInformation::TIMING_ALWAYS, MediaInformation::MODE_BELOW);
}

cairo_surface_t* renderPage(MediaInformation* item, bool full, PageIcons& icons,
                            double quadWidth) {
    GltPangoCairoRender surface(&icons.generator, 16);
    MapProperties properties;
    HyperTextRender page(&icons.generator, &properties, &surface);
    // A null item is drawn with id 0 and a picture size of 0 x 0.
    const Vectormath::Aos::Vector3 picture(item ? (float)item->getMediaWidth() : 0.0f,
                                           item ? (float)item->getMediaHeight() : 0.0f, 0.0f);
    HyperLink* clicked = nullptr;
    // The quad's height is fixed at 1, so quadWidth is also its aspect ratio: 1.5 gives a page
    // half again as wide as it is high. The clicked link is not passed on to the caller.
    page.ugtDrawHyperTextPage(CameraParameters(), item ? item->getId() : 0, picture, item,
                              &icons.icons, &icons.iconSet, Color(0, 0, 0, 255),
                              Vectormath::Aos::Vector3((float)quadWidth, 1.0f, 1.0f), full,
                              full, &clicked);
    // The surface is taken out while the renderer still exists, because page, properties and
    // surface all end with this function.
    return page.takePendingSurface();
}

}  // namespace gallery_test
