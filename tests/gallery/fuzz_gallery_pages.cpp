// Arbitrary bytes turned into an item record of any template with any
// attribute values, painted by every page drawer in both forms through the
// page renderer, and by the article drawer.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "MapProperties.h"
#include "FuzzBytes.h"
#include "PageIcons.h"
#include "interfaces/CameraParameters.h"
#include "model/ArrayObject.h"
#include "model/Credit.h"
#include "model/GalleryException.h"
#include "model/HyperLink.h"
#include "model/Icon.h"
#include "model/InformationKey.h"
#include "model/MediaInformation.h"
#include "pages/HyperTextRender.h"
#include "text/GltPangoCairoRender.h"

using namespace orbilan::gallery;
using Vectormath::Aos::Point3;
using Vectormath::Aos::Vector3;

namespace {

using Bytes = gallery_test::FuzzBytes;

// Built on the first call and kept for the life of the process, so the pictures are written and
// loaded once and not for each input. mkdtemp writes the final name into pattern, which is why
// that is a local array, and it creates the folder that PageIcons needs.
gallery_test::PageIcons& icons() {
    static gallery_test::PageIcons* made = [] {
        char pattern[] = "/tmp/gallery-pages-fuzz-XXXXXX";
        const char* folder = mkdtemp(pattern);
        if (!folder) abort();
        return new gallery_test::PageIcons(folder);
    }();
    return *made;
}

// The first byte chooses between a text link, an icon link and a link with a null icon.
HyperLink* link(Bytes& in) {
    // Icon links name a loaded picture, one still loading or none.
    const uint8_t kind = in.byte() % 3;
    if (kind == 0) return new HyperLink(in.text(), in.text(), in.byte());
    // Gives ids 900 to 903: the three item pictures that PageIcons names, and one id beyond them.
    Icon* icon = kind == 1 ? new Icon(gallery_test::PageIcons::LOGO + in.byte() % 4) : nullptr;
    return new HyperLink(icon, in.text(), in.byte());
}

// Makes 0 to 5 entries. With links set, all are links; otherwise a byte divisible by 8 still puts
// a link among the texts, so text lists can hold values of the wrong type. The pages may answer
// those with the GalleryException caught below.
ArrayObject* array(Bytes& in, bool links) {
    ArrayObject* a = new ArrayObject(in.byte());
    for (int n = in.byte() % 6; n > 0; --n) {
        if (links || in.byte() % 8 == 0)
            a->add(link(in));
        else
            a->add(in.text());
    }
    return a;
}

// Each attribute has its own flag, so any subset can occur, including none. The order of the reads
// gives the input bytes their meaning: a read added or moved here changes what saved inputs stand
// for.
MediaInformation* item(Bytes& in) {
    InformationObject info;
    if (in.flag()) info.put(InformationKey::TITLE, in.text());
    if (in.flag()) info.put(InformationKey::DESCRIPTION, array(in, false));
    // The inner flag decides between a list of links only and a mixed one.
    if (in.flag()) info.put(InformationKey::HYPERLINKS, array(in, in.flag()));
    if (in.flag()) info.put(InformationKey::TIMESTAMP, timespec{in.raw<time_t>(), 0});
    if (in.flag()) info.put(InformationKey::LOGO, link(in));
    if (in.flag()) info.put(InformationKey::AUTHOR, link(in));
    // The numbers go in as read, without the above-zero checks of putPageValues.
    if (in.flag()) info.put(InformationKey::DURATION, in.raw<double>());
    if (in.flag()) info.put(InformationKey::CREDIT, new Credit(in.raw<double>(), in.byte()));
    if (in.flag()) info.put(InformationKey::POPULATION, in.raw<double>());
    if (in.flag()) info.put(InformationKey::PRICE, in.text());
    if (in.flag()) info.put(InformationKey::LIST_PRICE, in.text());
    if (in.flag()) info.put(InformationKey::FEATURES, array(in, false));
    if (in.flag()) info.put(InformationKey::CONTENT_LINK, link(in));
    if (in.flag()) info.put(InformationKey::MEDIA_CONTENT_SIZE, in.raw<double>());
    if (in.flag()) info.put(InformationKey::FULL_LOGO, link(in));
    // The remainder keeps the template between 0 and 4.
    return new MediaInformation(in.byte(), info, (MediaInformation::TEMPLATE)(in.byte() % 5),
                                MediaInformation::TIMING_ALWAYS, MediaInformation::MODE_BELOW);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One reader serves the whole run, so the record is made first and the later values come from
    // what it left over.
    Bytes in(data, size);
    gallery_test::PageIcons& page = icons();
    // Owned here so that the record is also freed when a page throws.
    std::unique_ptr<MediaInformation> record(item(in));
    GltPangoCairoRender surface(&page.generator, 16);
    gallery_test::MapProperties properties;
    // Arbitrary text, so the font scale need not be a number.
    properties.values["PROPERTY_FONT_SCALE"] = in.text();
    HyperTextRender renderer(&page.generator, &properties, &surface);
    const Vector3 picture(in.raw<float>(), in.raw<float>(), 0);
    // The width runs from 0.1 to about 4.08; the 0.1 keeps it above zero when the byte is 0.
    const Vector3 quad(0.1f + in.byte() / 64.0f, 1, 1);
    try {
        // The preview is drawn first, then the full page, with the same renderer, so state left by
        // the first pass is carried into the second.
        for (unsigned char full = 0; full < 2; ++full) {
            // Scales each byte to a position from 0 to 1: 51 becomes 0.2.
            renderer.dispatchEvent(Point3(in.byte() / 255.0f, in.byte() / 255.0f, 0), in.byte() & 1);
            HyperLink* clicked = nullptr;
            renderer.ugtDrawHyperTextPage(CameraParameters(), record->getId(), picture,
                                          record.get(), &page.icons, &page.iconSet,
                                          Color(0, 0, 0, 255), quad, full, full, &clicked);
            // Each pass takes and frees its own surface; otherwise one would leak per pass.
            GltPangoCairoRender::deleteSurface(renderer.takePendingSurface());
        }
        // The article is drawn straight on the surface and not through the page renderer, so the
        // surface is first switched to an output buffer of fixed size. An exception in the page
        // passes skips this part.
        surface.ugtSwitchToOutputBufferMode(640, 360);
        ScrollbarFramework scrollbar;
        double scale = 1.0;
        // The position's height is fixed at 0.99, close to the end of the 0 to 1 range, and only
        // its x comes from the input.
        surface.ugtDrawFullArticle(record->getId(), picture, 200, 20, 4, record.get(), &page.icons,
                                   24, 14, 0.5, scrollbar, Point3(in.byte() / 255.0f, 0.99f, 0),
                                   Point3(), in.byte() & 1, scale);
    } catch (const GalleryException&) {
        // Arrays holding values of the wrong type are refused this way.
    }
    return 0;
}
