// The photo pages: a caption strip for tiles and the full page of opened
// photos and of every item that is not shopping or animation.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "icons/GltIconManager.h"
#include "model/HyperLink.h"
#include "model/MediaInformation.h"
#include "pages/PageFrame.h"
#include "pages/PageTexts.h"

namespace orbilan {
namespace gallery {

using namespace page;

// Draws a caption at the top left and the logo at the bottom right. The pointer is not read and
// null is answered on every path, so a tile reports no link.
const HyperLink* GltPangoCairoRender::ugtDrawPreviewPhoto(
    unsigned int, const Vectormath::Aos::Vector3&, MediaInformation* item, GltIconManager* icons,
    ScrollbarFramework&, const Vectormath::Aos::Point3&, unsigned char) {
    PageFrame frame(*this);
    if (!frame.open(0.75)) return nullptr;
    const double W = frame.width(), H = frame.height();

    cairo_surface_t* logo = item ? linkIcon(icons, item->getLogo()) : nullptr;
    const double lw = iconWidth(logo), lh = iconHeight(logo);
    if (logo) drawIcon(logo, W - lw - 4, H - lh - 4, 1.0);

    TextStyle title{14, 500, CAPTION_GREY};
    title.width = W - lw - 4;
    title.height = pixelsHigh(40);
    drawText(*this, item ? item->getTitle() : std::string(), title, 0, 0);
    return nullptr;
}

// The bottom row runs author, picture size, content size, each placed by the measured width of
// what precedes it. Answers the link pressed in this drawing; the content button is tested last
// and replaces the author if both are hit.
const HyperLink* GltPangoCairoRender::ugtDrawFullPhoto(
    unsigned int, const Vectormath::Aos::Vector3& pictureSize, MediaInformation* item,
    GltIconManager* icons, IconSet* iconSet, RepaintableComponent* target, ScrollbarFramework&,
    const Vectormath::Aos::Point3& pointer, unsigned char pressed) {
    PageFrame frame(*this);
    if (!frame.open(1.0)) return nullptr;
    const double W = frame.width(), H = frame.height();
    double px, py;
    frame.pointerPixels(pointer, px, py);
    const HyperLink* activated = nullptr;

    cairo_surface_t* contentIcon = iconByNumber(icons, iconSet, IconSet::CONTENT_LINK_NORMAL);
    TextStyle title{28, 700, WHITE};
    // The title ends just short of the content button: with W 1000 and an icon 32 wide it spans 10
    // to 958, and the button starts at 960.
    title.width = W - 20 - iconWidth(contentIcon);
    title.height = pixelsHigh(84);
    double emptyWidth, emptyLineHeight;
    // An empty text still has the height of one line, which stands in for the author's height when
    // no author is shown.
    layoutText(*this, "", title, emptyWidth, emptyLineHeight);
    drawText(*this, item ? item->getTitle() : std::string(), title, 10, 4);
    if (!item) return nullptr;

    cairo_surface_t* fullLogo = linkIcon(icons, item->getFullLogo(), target);
    const double fw = iconWidth(fullLogo);
    if (fullLogo) drawIcon(fullLogo, W - fw, H - iconHeight(fullLogo) - 8, 1.0);

    const HyperLink* author = item->getAuthor();
    const bool showAuthor =
        author && ((!author->textLink && author->icon) || !author->text.empty());
    TextStyle line{22, 500, FRAME_GREY};
    line.width = W / 4;
    double aw = 0, ah = emptyLineHeight;
    if (showAuthor) {
        // Measured first because the author stands near the bottom edge, so its top depends on its
        // height.
        layoutText(*this, author->text, line, aw, ah);
        if (drawHyperLink(author, icons, 11, H - 6 - ah, -1, -1, 0, LINK, LINK_HOVER, px, py,
                          pressed))
            activated = author;
    }

    // An author 100 wide starts at 11 and ends at 111, so the size starts at 121.
    const double sizeX = 21 + aw, sizeY = H - 5 - ah;
    double sizeWidth;
    drawText(*this, pictureSizeText(pictureSize.getX(), pictureSize.getY()), line, sizeX, sizeY,
             &sizeWidth);
    if (item->getMediaContentSize() > 0) {
        TextStyle content = line;
        // The room left before the logo: with W 1000, sizeX 121, sizeWidth 90 and a logo 60 wide,
        // 719 pixels.
        content.width = W - (sizeX + sizeWidth + 10) - fw;
        drawText(*this, contentSizeText(item->getMediaContentSize()), content,
                 sizeX + sizeWidth + 10, sizeY);
    }

    const HyperLink* contentLink = item->getContentLink();
    if (contentLink && contentIcon) {
        const IconButton button =
            iconButton(W - iconWidth(contentIcon) - 8, 8, contentIcon, px, py, pressed);
        drawIconButton(*this, button, iconByNumber(icons, iconSet, IconSet::CONTENT_LINK_HOVER),
                       iconByNumber(icons, iconSet, IconSet::CONTENT_LINK_PRESS));
        if (button.pressed) activated = contentLink;
    }
    return activated;
}

}  // namespace gallery
}  // namespace orbilan
