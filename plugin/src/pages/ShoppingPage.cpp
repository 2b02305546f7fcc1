// The shopping pages: a product card for tiles, and the full page with
// prices, rating, a scrolled feature and description area, the shop button
// and the text zoom buttons.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "icons/GltIconManager.h"
#include "model/ArrayObject.h"
#include "model/Credit.h"
#include "model/HyperLink.h"
#include "model/MediaInformation.h"
#include "pages/PageFrame.h"
#include "panels/ScrollbarFramework.h"

namespace orbilan {
namespace gallery {

using namespace page;

namespace {

const Color CARD_WHITE(255, 255, 255, 255);
const Color TITLE_DARK(19, 19, 19, 255);
const Color PRICE_BLUE(30, 132, 221, 255);
const Color FEATURE_DARK(32, 32, 32, 255);
const Color SCROLLBAR_THUMB(5, 137, 229, 255);

// The scrolled window runs from 152 to 667, clear of the buttons that start at 722.
const double TEXT_TOP = 152, TEXT_HEIGHT = 515;
// Steps of an eighth are exact in binary: 24 of them lead from 1 to 4 and 6 from 1 to 0.25, with
// no rounding drift.
const double ZOOM_STEP = 0.125, SMALLEST_SCALE = 0.25, LARGEST_SCALE = 4.0;

// The path is kept after the fill for the outline, which is centred on the edge, half of it inside
// the card. No clip is set, unlike fillPage.
void fillCard(GltPangoCairoRender& page, double width, double height, double lineWidth) {
    cairo_t* cr = page.m_cairo;
    cairo_rectangle(cr, 0, 0, width, height);
    setColour(page, CARD_WHITE);
    cairo_fill_preserve(cr);
    setColour(page, FRAME_GREY);
    cairo_set_line_width(cr, lineWidth);
    cairo_stroke(cr);
}

void strikeThrough(GltPangoCairoRender& page, double x, double y, double width,
                   double lineWidth) {
    cairo_t* cr = page.m_cairo;
    setColour(page, FRAME_GREY);
    cairo_set_line_width(cr, lineWidth);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + width, y);
    cairo_stroke(cr);
}

// The first element decides for the whole list: when it is missing, of another type or empty, the
// full page leaves out all the features. The type is checked before getString reads it.
bool hasText(ArrayObject* lines) {
    return lines && lines->getSize() > 0 && lines->getElements()[0] &&
           lines->getElements()[0]->getType() == UUID::STRING_OBJECT &&
           !lines->getString(0).empty();
}

// The first link of the item, when it is one.
HyperLink* shopLink(MediaInformation* item) {
    ArrayObject* links = item->getHyperLinks();
    if (!links || links->getSize() == 0 || !links->getElements()[0] ||
        links->getElements()[0]->getType() != UUID::HYPERLINK)
        return nullptr;
    return links->getHyperLink(0);
}

}  // namespace

// Lays out a card in fixed 400 by 300 coordinates, with the prices set from the right edge. Null
// is answered on every path, so a tile reports no link.
const HyperLink* GltPangoCairoRender::ugtDrawPreviewShopping(
    unsigned int, const Vectormath::Aos::Vector3&, MediaInformation* item, GltIconManager* icons,
    IconSet* iconSet, ScrollbarFramework&, const Vectormath::Aos::Point3&,
    const Vectormath::Aos::Point3&, unsigned char) {
    PageFrame frame(*this);
    if (!frame.ready()) return nullptr;
    // Two device pixels at whatever scale the context has; the same width strikes out the list
    // price.
    const double outline = deviceLength(*this, 2);
    fillCard(*this, 400, 300, outline);
    frame.checkOutputMode();
    const double W = frame.width();
    if (!item) return nullptr;

    TextStyle title{20, 500, BLACK};
    title.width = 388;
    title.height = pixelsHigh(56);
    title.justify = false;
    drawText(*this, item->getTitle(), title, 12, 242);

    TextStyle price{24, 700, PRICE_BLUE};
    price.width = 256;
    price.height = pixelsHigh(20);
    double pw, ph;
    layoutText(*this, item->getPrice(), price, pw, ph);
    // Shown before the list price is laid out, which would replace this text in the shared layout.
    showText(*this, W - 10 - pw, 212, price.colour);

    TextStyle listPrice = price;
    listPrice.colour = FRAME_GREY;
    double lw, lh;
    layoutText(*this, item->getListPrice(), listPrice, lw, lh);
    // With W 400, a price 60 wide starts at 330; a list price 50 wide then starts at 270 and ends
    // at 320, ten short of it.
    const double x = W - pw - lw - 20;
    showText(*this, x, 212, listPrice.colour);
    strikeThrough(*this, x, 212 + lh / 2, lw, outline);

    if (item->getCredit()) drawRating(*this, icons, iconSet, item->getCredit()->rating, 302, 270, 16, 18);
    cairo_reset_clip(m_cairo);
    return nullptr;
}

// Works in order: heading and prices, content height, scroll position, clipped text, scrollbar,
// then the bottom row. fontScale is read at the start and written only by the zoom buttons at the
// end, so this drawing keeps its old scale throughout. A press on a zoom button answers no link.
const HyperLink* GltPangoCairoRender::ugtDrawFullShopping(
    unsigned int id, const Vectormath::Aos::Vector3&, MediaInformation* item,
    GltIconManager* icons, IconSet* iconSet, RepaintableComponent* target,
    ScrollbarFramework& scrollbar, const Vectormath::Aos::Point3& pointer,
    const Vectormath::Aos::Point3&, unsigned char pressed, double& fontScale) {
    // The scale may come from the host's properties: held to the zoom's range.
    const double scale = std::isnan(fontScale)
                             ? 1.0
                             : std::min(std::max(fontScale, SMALLEST_SCALE), LARGEST_SCALE);
    const double featurePixels = 18 * scale, descriptionPixels = 25 * scale;
    PageFrame frame(*this);
    if (!frame.ready()) return nullptr;
    fillCard(*this, 1400, 800, 2.0);
    frame.checkOutputMode();
    const double W = frame.width();
    double px, py;
    frame.pointerPixels(pointer, px, py);
    if (!item) return nullptr;

    TextStyle title{30, 700, TITLE_DARK};
    title.width = 876;
    title.height = pixelsHigh(60);
    title.justify = false;
    title.spacing = 18;
    drawText(*this, item->getTitle(), title, 500, 30);

    TextStyle price{24, 500, PRICE_BLUE};
    price.width = 150;
    price.alignment = PANGO_ALIGN_RIGHT;
    drawText(*this, item->getPrice(), price, 1205, 120);

    TextStyle listPrice = price;
    listPrice.colour = FRAME_GREY;
    listPrice.alignment = PANGO_ALIGN_LEFT;
    double lw, lh;
    layoutText(*this, item->getListPrice(), listPrice, lw, lh);
    // Ends at 1185, 20 before the price's box: a list price 70 wide starts at 1115.
    showText(*this, 1185 - lw, 120, listPrice.colour);
    strikeThrough(*this, 1185 - lw, 120 + lh / 2, lw, 2.0);

    if (item->getCredit()) drawRating(*this, icons, iconSet, item->getCredit()->rating, 503, 126, 19, 24);
    cairo_reset_clip(m_cairo);

    // The bar's place and range have to be set before the getters and the press test below use
    // them.
    scrollbar.setY(TEXT_TOP);
    scrollbar.setX(W - scrollbar.getScrollbarSize() - 10);
    scrollbar.setScrollbarRange(TEXT_HEIGHT);

    ArrayObject* features = item->getFeature();
    ArrayObject* description = item->getDescription();
    const bool showFeatures = hasText(features);
    const bool showDescription = description && description->getSize() > 0;
    TextStyle feature{featurePixels, 500, FEATURE_DARK};
    feature.width = 840;
    feature.height = -1024;
    feature.ellipsize = false;
    feature.justify = false;
    feature.spacing = 14;
    TextStyle text{descriptionPixels, 500, BLACK};
    text.width = 870;
    text.height = -1024;
    text.ellipsize = false;
    text.spacing = 14;

    // Measured once per item; each measure starts afresh, as both share the cache.
    double contentHeight;
    if ((int)id == m_measuredId) {
        contentHeight = m_measured;
    } else {
        // The constants are the gaps the drawing adds: 8 at the top and 8 before the description
        // make 16. Features add 8 after their last line, so their 24 replaces the 16.
        contentHeight = 16;
        double w, h;
        if (showFeatures) {
            // Laying out an empty text puts this style's font, width and spacing into the shared
            // layout before the measuring call.
            layoutText(*this, "", feature, w, h);
            clearCache();
            contentHeight = 24 + gltGetDescriptionHeight(id, featurePixels, featurePixels,
                                                         (PangoWeight)500, features);
        }
        if (showDescription) {
            layoutText(*this, "", text, w, h);
            clearCache();
            contentHeight += gltGetDescriptionHeight(id, descriptionPixels, descriptionPixels,
                                                     (PangoWeight)500, description);
        }
        m_measured = contentHeight;
        m_measuredId = (int)id;
    }

    const double left = scrollbar.getX(), top = scrollbar.getY();
    const double barWidth = scrollbar.getScrollbarSize(), range = scrollbar.getScrollbarRange();
    const double thumb = scrollbar.getScrollbarCoverSize(contentHeight);
    // A press on the bar centres the thumb on the pointer: at 352, with top 152 and a thumb of
    // 100, the location asked for is 150. This comes before the offset is read, so the text drawn
    // now already follows.
    if (pressed && px >= left && px < left + barWidth && py >= top && py < top + range)
        scrollbar.setScrollLocation(py - top - thumb / 2, contentHeight);
    const double offset = scrollbar.getScrollStartPosition(contentHeight);

    // Lines partly scrolled out would otherwise paint over the title above or the buttons below.
    cairo_rectangle(m_cairo, 500, TEXT_TOP, W - 500, TEXT_HEIGHT);
    cairo_clip(m_cairo);
    strokeHairline(*this, FRAME_GREY, 500, TEXT_TOP, 1375, TEXT_TOP);

    // y counts from the top of the content; TEXT_TOP + y - offset is the place on the page.
    double y = 8;
    if (showFeatures) {
        cairo_save(m_cairo);
        for (unsigned int i = 0; i < features->getSize(); ++i) {
            double fw, fh;
            layoutText(*this, features->getString(i), feature, fw, fh);
            // Lines wholly above the window are measured but not shown: y 8, offset 40 and height
            // 30 end at -2. The loop goes through them all, as the rule and the description are
            // placed by the final y.
            if (y - offset + fh > 0) showText(*this, 525, TEXT_TOP + y - offset, feature.colour);
            y += fh;
        }
        y += 8;
        strokeHairline(*this, FRAME_GREY, 500, TEXT_TOP + y - offset, 1375, TEXT_TOP + y - offset);
        cairo_restore(m_cairo);
    }
    if (showDescription) {
        cairo_save(m_cairo);
        text.width = 860;
        y += 8;
        // Stops at the first paragraph starting below the window: y 700 with offset 100 is 600,
        // past 515. y is not used afterwards, since the content height is already known.
        for (unsigned int i = 0; i < description->getSize() && y - offset <= TEXT_HEIGHT; ++i) {
            double dw, dh;
            layoutText(*this, description->getString(i), text, dw, dh);
            if (y - offset + dh > 0) showText(*this, 503, TEXT_TOP + y - offset, text.colour);
            y += dh;
        }
        cairo_restore(m_cairo);
    }

    if (contentHeight > TEXT_HEIGHT) {
        cairo_save(m_cairo);
        cairo_set_operator(m_cairo, CAIRO_OPERATOR_OVER);
        drawIcon(iconByNumber(icons, iconSet, IconSet::SCROLLBAR_BACKGROUND, target), left, top,
                 barWidth, range, 1.0);
        cairo_surface_t* upper = iconByNumber(icons, iconSet, IconSet::SCROLLBAR_UP, target);
        cairo_surface_t* lower = iconByNumber(icons, iconSet, IconSet::SCROLLBAR_DOWN, target);
        const double t1 = iconHeight(upper), t2 = iconHeight(lower);
        const double location = scrollbar.getScrollLocation(), middle = left + barWidth / 2;
        if (upper) {
            // The fill overlaps each cap by a pixel to leave no seam: with a thumb of 100 and caps
            // of 8 it covers 7 to 93, and the caps are drawn over its ends.
            cairo_rectangle(m_cairo, middle - iconWidth(upper) / 2, top + location + t1 - 1,
                            iconWidth(upper), thumb - t1 - t2 + 2);
            setColour(*this, SCROLLBAR_THUMB);
            cairo_fill(m_cairo);
            drawIcon(upper, middle - iconWidth(upper) / 2, top + location, 1.0);
        }
        drawIcon(lower, middle - iconWidth(lower) / 2, top + location + thumb - t2, 1.0);
        cairo_restore(m_cairo);
    }
    // The bottom row lies outside the text window, so that clip has to go first.
    cairo_reset_clip(m_cairo);

    const HyperLink* activated = nullptr;
    cairo_surface_t* store = iconByNumber(icons, iconSet, IconSet::SHOPPING_GO_TO_STORE_DEFAULT);
    HyperLink* shop = shopLink(item);
    // Without a link or a loaded icon there is no button and no press to report.
    if (shop && store) {
        const IconButton button = iconButton(1184, 722, store, px, py, pressed);
        drawIconButton(*this, button,
                       iconByNumber(icons, iconSet, IconSet::SHOPPING_GO_TO_STORE_HOVER),
                       iconByNumber(icons, iconSet, IconSet::SHOPPING_GO_TO_STORE_PRESS));
        if (button.pressed) activated = shop;
    }
    cairo_rectangle(m_cairo, 1164, 729, 2, 30);
    setColour(*this, BLACK);
    cairo_fill(m_cairo);

    cairo_surface_t* fullLogo = linkIcon(icons, item->getFullLogo(), target);
    if (fullLogo) drawIcon(fullLogo, 987, 722, 1.0);

    const IconButton enlarge = iconButton(
        543, 727, iconByNumber(icons, iconSet, IconSet::ENLARGE_NORMAL), px, py, pressed);
    if (enlarge.normal) {
        drawIconButton(*this, enlarge, iconByNumber(icons, iconSet, IconSet::ENLARGE_HOVER),
                       iconByNumber(icons, iconSet, IconSet::ENLARGE_CLICK));
        // Steps from the held scale, so the result stays in range: 1 becomes 1.125, and 4 stays 4.
        if (enlarge.pressed) fontScale = std::min(scale + ZOOM_STEP, LARGEST_SCALE);
    }
    const IconButton reduce = iconButton(
        508, 727, iconByNumber(icons, iconSet, IconSet::REDUCE_NORMAL), px, py, pressed);
    if (reduce.normal) {
        drawIconButton(*this, reduce, iconByNumber(icons, iconSet, IconSet::REDUCE_HOVER),
                       iconByNumber(icons, iconSet, IconSet::REDUCE_CLICK));
        if (reduce.pressed) fontScale = std::max(scale - ZOOM_STEP, SMALLEST_SCALE);
    }
    return activated;
}

}  // namespace gallery
}  // namespace orbilan
