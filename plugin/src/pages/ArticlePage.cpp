// The article page: the title over description columns that scroll
// sideways, the item's links and its logo.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <deque>
#include <string>

#include "icons/GltIconManager.h"
#include "model/ArrayObject.h"
#include "model/HyperLink.h"
#include "model/MediaInformation.h"
#include "pages/PageFrame.h"
#include "panels/ScrollbarFramework.h"
#include "text/PangoCalls.h"

namespace orbilan {
namespace gallery {

using namespace page;

namespace {

const Color ARTICLE_GREY(191, 191, 191, 255);
// Heights kept free at the bottom of the page, the links standing above the bar.
const double BAR_HEIGHT = 10, LINK_ROW = 30;

}  // namespace

// Draws from back to front: background, title, logo, text columns, bar, links. The scroll position
// is settled before the columns are drawn, so a press on the bar already moves the text in this
// drawing. Returns the link reported by drawHyperLink, the last one if there are several, or null.
const HyperLink* GltPangoCairoRender::ugtDrawFullArticle(
    unsigned int id, const Vectormath::Aos::Vector3&, double columnWidth, double columnGap,
    double lineGap, MediaInformation* item, GltIconManager* icons, double titleSize,
    double textSize, double logoScale, ScrollbarFramework& scrollbar,
    const Vectormath::Aos::Point3& pointer, const Vectormath::Aos::Point3&, unsigned char pressed,
    double&) {
    PageFrame frame(*this);
    if (!frame.ready()) return nullptr;
    frame.checkOutputMode();
    const double W = frame.width(), H = frame.height();
    double px, py;
    frame.pointerPixels(pointer, px, py);
    // Painted before the item is looked at, so a missing item leaves a blank white page.
    cairo_rectangle(m_cairo, 0, 0, m_surfaceWidth, m_surfaceHeight);
    setColour(*this, WHITE);
    cairo_fill(m_cairo);
    if (!item) return nullptr;

    TextStyle title{titleSize, 700, ARTICLE_GREY};
    title.width = W;
    double tw, th;
    drawText(*this, item->getTitle(), title, 0, 0, &tw, &th);

    cairo_surface_t* logo = linkIcon(icons, item->getLogo());
    // A scale of zero or less leaves the logo out.
    if (logo && logoScale > 0) {
        const double lw = iconWidth(logo) * logoScale, lh = iconHeight(logo) * logoScale;
        drawIcon(logo, W - lw, 0, lw, lh, 1.0);
    }

    // Columns between the title and the links, scrolled sideways.
    const double columnTop = th + lineGap;
    // A page 800 high with a title of 40 and a line gap of 10 has columns from 50 on, 710 high.
    const double columnHeight = H - columnTop - LINK_ROW - BAR_HEIGHT;
    ArrayObject* lines = item->getDescription();
    TextStyle text{textSize, 500, BLACK};
    text.width = columnWidth;
    // The text has to wrap in full, since the next column takes over what does not fit.
    text.ellipsize = false;
    double w, lineHeight;
    // Measures one line in the text style; the result tells how many lines fit into a column.
    layoutText(*this, "TEST", text, w, lineHeight);
    // Takes the same sizes as the drawing loop below. Change both together, or the bar no longer
    // matches the columns.
    const double contentWidth = gltGetColumnBasedDescriptionsWidth(
        id, 0, columnHeight, textSize, lineGap, columnGap, columnWidth, (PangoWeight)500, lines);
    scrollbar.setScrollbarSize(BAR_HEIGHT);
    scrollbar.setX(0);
    scrollbar.setY(H - BAR_HEIGHT);
    scrollbar.setScrollbarRange(W);
    const double thumb = scrollbar.getScrollbarCoverSize(contentWidth);
    // A press in the bar's strip centres the thumb on the pointer: at 500 with a thumb of 200, the
    // location becomes 400.
    if (pressed && py >= scrollbar.getY() && py < H && px >= 0 && px < W)
        scrollbar.setScrollLocation(px - thumb / 2, contentWidth);
    const double offset = scrollbar.getScrollStartPosition(contentWidth);

    // A column shorter than one line holds nothing.
    if (lines && lineHeight > 0 && columnHeight >= lineHeight && columnWidth > 0) {
        std::deque<std::string> work;
        for (unsigned int i = 0; i < lines->getSize(); ++i) work.push_back(lines->getString(i));
        double column = 0, position = 0;
        // Columns left of the page are laid out too, because their breaks decide where the visible
        // text begins.
        while (!work.empty() && column * (columnWidth + columnGap) - offset < W) {
            const std::string line = work.front();
            work.pop_front();
            const double x = column * (columnWidth + columnGap) - offset;
            double lw, lh;
            layoutText(*this, line, text, lw, lh);
            cairo_save(m_cairo);
            // The whole paragraph is drawn and the clip cuts it to its column; the restore lifts
            // the clip again.
            cairo_rectangle(m_cairo, x, columnTop, columnWidth, columnHeight);
            cairo_clip(m_cairo);
            showText(*this, x, columnTop + position, text.colour);
            cairo_restore(m_cairo);
            if (position + lh < columnHeight) {
                position += lh + lineGap;
                continue;
            }
            // What the column cuts off goes on at the top of the next one.
            const int n = (int)((columnHeight - position) / lineHeight);
            // With 30 pixels left and lines of 20, n is 1: the text from the second line on goes
            // back to the front of the queue. start_index is a byte offset, as substr needs. At
            // the top of a column n is at least 1, so each new column uses up some text.
            if (n < pangoCalls().layout_get_line_count(layout()))
                work.push_front(line.substr(pangoCalls().layout_get_line_readonly(layout(), n)->start_index));
            ++column;
            position = 0;
        }
    }

    if (contentWidth > W) {
        cairo_rectangle(m_cairo, 0, H - BAR_HEIGHT, W, BAR_HEIGHT);
        setColour(*this, ARTICLE_GREY, 0.75);
        cairo_fill(m_cairo);
        cairo_rectangle(m_cairo, scrollbar.getScrollLocation(), H - BAR_HEIGHT, thumb, BAR_HEIGHT);
        setColour(*this, ARTICLE_GREY);
        cairo_fill(m_cairo);
    }

    const HyperLink* activated = nullptr;
    ArrayObject* links = item->getHyperLinks();
    double x = 0;
    const double linkY = H - BAR_HEIGHT - LINK_ROW + 4;
    for (unsigned int i = 0; links && i < links->getSize() && x < W; ++i) {
        const UUID* element = links->getElements()[i];
        // Checked before getHyperLink, as the array can hold other value objects or null.
        if (!element || element->getType() != UUID::HYPERLINK) continue;
        const HyperLink* link = links->getHyperLink(i);
        TextStyle linkText{textSize, 500, LINK};
        double lw, lh;
        layoutText(*this, link->text, linkText, lw, lh);
        if (drawHyperLink(link, icons, x, linkY, -1, -1, 0, LINK, LINK_HOVER, px, py, pressed))
            activated = link;
        // Advances by what was drawn, text or icon: a text 60 wide puts the next link 76 further
        // on.
        x += (link->textLink ? lw : iconWidth(linkIcon(icons, link))) + 16;
    }
    return activated;
}

}  // namespace gallery
}  // namespace orbilan
