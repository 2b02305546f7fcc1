// The animation pages: a caption with the running time for tiles, and the
// full page with the description, the audience and the date.
#include <cairo.h>

#include <string>

#include "icons/GltIconManager.h"
#include "model/ArrayObject.h"
#include "model/HyperLink.h"
#include "model/MediaInformation.h"
#include "pages/PageFrame.h"
#include "pages/PageTexts.h"
#include "panels/ScrollbarFramework.h"

namespace orbilan {
namespace gallery {

using namespace page;

// Draws the title first, then stops if there is no item, so a missing item leaves an empty
// caption. The result is null in every case: the preview offers no link to activate.
const HyperLink* GltPangoCairoRender::ugtDrawPreviewAnimation(
    unsigned int, const Vectormath::Aos::Vector3&, MediaInformation* item, GltIconManager* icons,
    RepaintableComponent* target, ScrollbarFramework&, const Vectormath::Aos::Point3&,
    unsigned char) {
    PageFrame frame(*this);
    if (!frame.open(1.0)) return nullptr;
    const double W = frame.width(), H = frame.height();

    TextStyle title{14, 500, CAPTION_GREY};
    // Keeps 62 pixels free at the right, where the duration is drawn on the same line.
    title.width = W - 62;
    title.height = pixelsHigh(40);
    drawText(*this, item ? item->getTitle() : std::string(), title, 0, 0);
    if (!item) return nullptr;

    if (item->getDuration() > 0) {
        TextStyle duration{15, 700, WHITE};
        duration.width = 32;
        duration.height = -1024;
        double dw, dh;
        layoutText(*this, durationText(item->getDuration()), duration, dw, dh);
        // The measured width sets the text flush right: with W at 320 and dw at 30 it starts at
        // 290.
        showText(*this, W - dw, 0, duration.colour);
    }

    cairo_surface_t* logo = linkIcon(icons, item->getLogo(), target);
    if (logo) drawIcon(logo, W - iconWidth(logo) - 2, H - iconHeight(logo) - 2, 1.0);
    return nullptr;
}

// Lays out the left side from the title downwards and the right side from the edge inwards:
// content icon, audience, date. Returns the content link while its button is pressed, otherwise
// null.
const HyperLink* GltPangoCairoRender::ugtDrawFullAnimation(
    unsigned int, const Vectormath::Aos::Vector3&, MediaInformation* item, GltIconManager* icons,
    IconSet* iconSet, RepaintableComponent* target, ScrollbarFramework& scrollbar,
    const Vectormath::Aos::Point3& pointer, unsigned char pressed) {
    PageFrame frame(*this);
    if (!frame.open(1.0)) return nullptr;
    const double W = frame.width(), H = frame.height();
    double px, py;
    frame.pointerPixels(pointer, px, py);

    TextStyle title{30, 700, WHITE};
    title.width = 0.65 * W;
    title.height = 30;
    double tw, th;
    // The measured height th decides where the description starts.
    drawText(*this, item ? item->getTitle() : std::string(), title, 10, 4, &tw, &th);
    if (!item) return nullptr;

    cairo_surface_t* fullLogo = linkIcon(icons, item->getFullLogo(), target);
    ArrayObject* lines = item->getDescription();
    if (lines && lines->getSize() > 0) {
        // What is left below the title and a gap of 5: a page 128 high with a title of 30 leaves
        // 93.
        const double range = H - 5 - th;
        scrollbar.setScrollbarRange(range);
        TextStyle description{18, 500, DESCRIPTION_GREY};
        description.width = W - iconWidth(fullLogo) - 20;
        description.height = pixelsHigh(range);
        cairo_save(m_cairo);
        double above = 0;
        for (unsigned int i = 0; i < lines->getSize() && above <= range; ++i) {
            double lw, lh;
            layoutText(*this, lines->getString(i), description, lw, lh);
            showText(*this, 11, th + 5 + above, description.colour);
            above += lh;
        }
        cairo_restore(m_cairo);
    }

    const HyperLink* activated = nullptr;
    cairo_surface_t* contentIcon = iconByNumber(icons, iconSet, IconSet::CONTENT_LINK_NORMAL);
    // Stays 0 without a content link, so the audience and the date move up to the right edge.
    double iw = 0;
    if (item->getContentLink() && contentIcon) {
        iw = iconWidth(contentIcon);
        const IconButton button = iconButton(W - iw - 4, 4, contentIcon, px, py, pressed);
        drawIconButton(*this, button, iconByNumber(icons, iconSet, IconSet::CONTENT_LINK_HOVER),
                       iconByNumber(icons, iconSet, IconSet::CONTENT_LINK_PRESS));
        if (button.pressed) activated = item->getContentLink();
    }

    // The date stands left of the audience, or at the right edge without it.
    double dateRight = W - iw - 4, dateMiddle = 14;
    if (item->getPopulation() != 0) {
        TextStyle population{20, 700, WHITE};
        population.width = W / 4;
        double pw, ph;
        layoutText(*this, populationText(item->getPopulation()), population, pw, ph);
        // With W 1024, an icon of 24 and a text of 50, the audience starts at 940, and the date
        // ends there.
        dateRight = W - iw - pw - 10;
        // The middle of the audience text, so that the smaller date is centred on it: a height of
        // 24 gives 16, and a date 18 high starts at 7.
        dateMiddle = 4 + ph / 2;
        showText(*this, dateRight, 4, population.colour);
    }
    // A time of zero seconds or earlier counts as no date.
    if (item->getTimestamp().tv_sec > 0) {
        TextStyle date{14, 500, WHITE};
        date.width = 100;
        double dw, dh;
        layoutText(*this, dateText(item->getTimestamp().tv_sec), date, dw, dh);
        showText(*this, dateRight - dw, dateMiddle - dh / 2, date.colour);
    }

    if (fullLogo)
        drawIcon(fullLogo, W - iconWidth(fullLogo) - 4, H - iconHeight(fullLogo) - 10, 1.0);
    return activated;
}

}  // namespace gallery
}  // namespace orbilan
