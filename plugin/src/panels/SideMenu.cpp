/*
 * Paints a side menu: a column of title pictures and, when expanded, list rows beside it, one run
 * of which can scroll. isNeedUpdate keeps the collapse timer and reports whether a paint is due.
 * ugtUpdate takes the events and calls paintMenu, which measures the rows, derives the panel's
 * geometry and then draws, testing rows against the pointer as it goes. A clicked row goes to the
 * model after the painting. The scroll position, the pointer state and the collapsed state carry
 * over from one paint to the next.
 */
#include "panels/SideMenu.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "icons/GltIconManager.h"
#include "interfaces/CameraParameters.h"
#include "interfaces/UserMenuListModel.h"
#include "model/Icon.h"
#include "model/LabelItem.h"
#include "panels/MenuPainting.h"
#include "text/PangoCalls.h"

namespace orbilan {
namespace gallery {

namespace {
const double TITLE_STEP = 52;
const double FIRST_LEVEL_STEP = 26;
const double EXPANDED_WIDTH = 300, COLLAPSED_WIDTH = 85;
const double COLLAPSE_AFTER = 1.0 / 60;
const double PI = 3.141592653589793;
}  // namespace

// What the measuring pass finds and the geometry made of it; y values are
// panel-local once the panel's own y is known.
struct GltSideMenu::Layout {
    int titles = 0;
    // Includes a 13-pixel margin above the first row.
    double listHeight = 0;
    double groupTop = 0;
    // Counted among the list rows, titles left out; -1 when the group's start is not among them.
    int groupFirst = -1;
    double groupHeight = 0;
    std::string selectedTitle;
    double visibleList = 0;  // V
    double listTop = 0;      // local
    double titleTop = 0;     // local
    double width = 0, height = 0;
    double thickness = 0;
};

GltSideMenu::GltSideMenu(UserMenuListModel* model, GltIconManager* icons, IconSet* iconSet,
                         KeySymbolHelper* keys)
    : MenuPanel(icons, iconSet, keys, 13), m_model(model) {}

void GltSideMenu::setModel(UserMenuListModel* model) {
    m_model = model;
    repaint();
}

bool GltSideMenu::isContained(double x, double y) {
    // Window column 0 is never over the menu.
    const bool over = isInside(x, y) && x > 0;
    if (m_pointerOver.exchange(over) != over) repaint();
    return over;
}

void GltSideMenu::show() {
    m_collapsed = false;
    // The pointer counts as over the menu until isContained finds otherwise; without that the
    // collapse timer would soon close it again.
    m_pointerOver = true;
    repaint();
}

void GltSideMenu::idle() {
    std::lock_guard<PanelProtocol> lock(m_protocol);
    m_idle = true;
}

bool GltSideMenu::isNeedUpdate(double elapsedSeconds) {
    std::lock_guard<PanelProtocol> lock(m_protocol);
    UserMenuListModel* model = m_model;
    bool result = (model && model->update(elapsedSeconds)) || m_protocol.isPaintWanted();
    m_lastElapsed = elapsedSeconds;
    // The timer adds up the time away from the menu: with frames of 0.01 seconds the second makes
    // 0.02, above 1/60, and collapses it. A thumb drag keeps the menu open with the pointer
    // outside.
    if (m_pointerOver || m_pointer.isDragging()) {
        m_collapseTimer = 0;
    } else if (!m_collapsed) {
        m_collapseTimer += elapsedSeconds;
        if (m_collapseTimer > COLLAPSE_AFTER) {
            m_collapsed = true;
            m_collapseTimer = 0;
            result = true;
        }
    }
    // This sets no result, since isContained and show ask for a repaint themselves.
    if (m_pointerOver) m_collapsed = false;
    return result;
}

void GltSideMenu::ugtUpdate(const CameraParameters& camera) {
    XEvent event;
    UserMenuListModel* model = m_model;
    if (!model) {
        // Nothing will handle the events or be painted: nothing is kept
        // and the menu asks no more.
        while (m_protocol.takeEvent(event)) {
        }
        m_protocol.clearRepaint();
        return;
    }
    const double time = m_lastElapsed;
    cairo_surface_t* topTitle = menuPicture(m_icons, m_iconSet, IconSet::SIDE_MENU_TOP_TITLE, this, time);
    cairo_surface_t* track = menuPicture(m_icons, m_iconSet, IconSet::SCROLLBAR_BACKGROUND, this, time);
    takeEvents();
    if (!track || !topTitle) return;

    std::lock_guard<PanelProtocol> lock(m_protocol);
    // Cleared before paintMenu, whose own requests for pictures not yet there must last until the
    // next pass.
    m_protocol.clearRepaint();
    int clicked = -1;
    {
        PangoCairoLockGuard text;
        try {
            clicked = paintMenu(camera, model);
        } catch (...) {
            std::fprintf(stderr,
                         "src/SideMenu: 858: In member function 'ugtUpdate': Unknow error in updating "
                         "SideMenu!\n");
        }
    }
    if (clicked >= 0) {
        // Runs after the text lock is released but under the panel lock, so the model must not
        // call back into methods that take it.
        model->setSelectIndex(clicked);
        // Back to the top of the group. With a content length of 0 the thumb's end becomes minus
        // infinity or no number, and either way the location ends at 0.
        m_scrollbar.setScrollLocation(0, 0);
    }
    m_protocol.flagNewSurface();
}

int GltSideMenu::paintMenu(const CameraParameters& camera, UserMenuListModel* model) {
    const double time = m_lastElapsed;
    auto picture = [&](IconSet::ICON_NAME number) {
        return menuPicture(m_icons, m_iconSet, number, this, time);
    };
    cairo_surface_t* doubleArrow = picture(IconSet::SIDE_MENU_DOUBLE_ARROW);
    cairo_surface_t* topTitle = picture(IconSet::SIDE_MENU_TOP_TITLE);
    MenuScrollbarPictures bar{picture(IconSet::SCROLLBAR_BACKGROUND), nullptr, nullptr};
    if (!topTitle || !bar.track) return -1;
    const bool collapsed = m_collapsed;
    const unsigned int rows = model->getNumberOfElements();
    const int groupStart = model->getScrollableGroupStartIndex();
    const int groupEnd = model->getScrollableGroupEndIndex();
    auto inGroup = [&](int row) { return row >= groupStart && row <= groupEnd; };

    setLayoutFont(*this, 13, PANGO_WEIGHT_BOLD);
    if (layout()) {
        pangoCalls().layout_set_alignment(layout(), PANGO_ALIGN_LEFT);
        pangoCalls().layout_set_width(layout(), 300 * PANGO_SCALE);
    }
    Layout l;
    l.thickness = pictureWidth(bar.track);
    double textWidth = 0, textHeight = 0;
    int listRows = 0;
    // First pass: titles are only counted, while list rows add up their heights. The drawing pass
    // must step by the same 26 or text height + 5, or the rows drift away from the group's clip.
    for (unsigned int i = 0; i < rows; ++i) {
        LabelItem* item = model->getLabelItemAt((int)i);
        if (!item) continue;
        measureText(*this, item->getText(), textWidth, textHeight);
        if (model->isTitleAt((int)i)) {
            ++l.titles;
            if (model->isSelectedAt((int)i)) l.selectedTitle = item->getText();
            continue;
        }
        const double h = model->getLevelAt(i) <= 1 ? FIRST_LEVEL_STEP : textHeight + 5;
        if (inGroup((int)i)) {
            if ((int)i == groupStart) {
                l.groupTop = l.listHeight;
                l.groupFirst = listRows;
            }
            l.groupHeight += h;
        }
        if (listRows == 0) l.listHeight += 13;
        l.listHeight += h;
        ++listRows;
    }

    // A is the list's top before y is taken off. It moves up when the list would pass M, but not
    // above Ht + 15, which keeps y from going negative. With three titles, Ht 30, M 1000 and L
    // 200, A is 100, height 331, y 55 and listTop 45. With M 300 and L 400, A falls to -130 and is
    // raised to 45, height stops at 300, 255 pixels of list stay visible and y is 0.
    const double T = l.titles, Ht = pictureHeight(topTitle), M = m_maxHeight;
    const double L = l.listHeight + 7;
    double height = TITLE_STEP * T + 70;
    double A = Ht + 70;
    if (Ht + A + L > M) A = M - L - Ht;
    if (A < Ht + 15) A = Ht + 15;
    if (Ht + L + A > height) height = Ht + L + A + 1;
    if (height > M) height = M;
    // A window with no room left for the menu (or an absurd one) gives it none.
    if (!(height > 0)) height = 0;
    l.visibleList = L + A > height ? height - A : L;
    const double width = collapsed ? COLLAPSED_WIDTH : EXPANDED_WIDTH;
    const double y = A >= 70 ? 55 : A - 15 - Ht;
    m_width = width;
    m_height = height;
    m_y = y;
    l.listTop = A - y;
    l.titleTop = 70 - y;
    l.width = width;
    l.height = height;

    const double G = l.groupHeight;
    m_scrollbar.setScrollbarSize(l.thickness);
    // A wheel step moves the thumb itself by 12 pixels; setScrollLocation holds it within the
    // track of the last paint.
    m_scrollbar.setScrollLocation(m_scrollbar.getScrollLocation() + 12 * m_pointer.wheel(), G);
    double barX = width - l.thickness - 4 - 10;
    if (l.groupFirst < 0) {
        // Without a group rows reach the panel's edge.
        barX = width;
    } else {
        m_scrollbar.setY(l.groupTop + l.listTop);
        // The group gets what the other rows leave: with height 300, listTop 45, L 400 and G 354
        // that is 255 - 46 = 209.
        m_scrollbar.setScrollbarRange((height - l.listTop) - (L - G));
    }
    m_scrollbar.setX(barX);
    const double barY = m_scrollbar.getY(), range = m_scrollbar.getScrollbarRange();
    m_pointer.dragThumb(m_scrollbar, barX, barY, l.thickness, range, G);

    // A window too low for the titles or too narrow for the menu leaves the surface at its last
    // requested size.
    if (camera.height - y >= TITLE_STEP * T && camera.width - m_x >= width)
        ugtSwitchToOutputBufferMode((int)width, (int)height);
    else
        ugtSwitchToOutputBufferMode(m_requestedWidth, m_requestedHeight);
    cairo_t* cr = m_cairo;

    cairo_save(cr);
    // SOURCE replaces the old pixels, alpha included, so a translucent background does not build
    // up over earlier paints.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    const Color background = getBackgroundColor();
    cairo_set_source_rgba(cr, background.red / 255.0, background.green / 255.0,
                          background.blue / 255.0, background.alpha / 255.0);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    drawRoundedRectangle(0, l.titleTop, 43, TITLE_STEP * T, 10);
    cairo_set_source_rgba(cr, 13 / 255.0, 14 / 255.0, 14 / 255.0, 0.8);
    cairo_fill(cr);

    cairo_surface_t* underline = picture(IconSet::SIDE_MENU_SUBMENU_UNDERLINE);
    cairo_surface_t* arrowSelect = picture(IconSet::SIDE_MENU_SUBMENU_ARROW_SELECT);
    cairo_surface_t* arrowNormal = picture(IconSet::SIDE_MENU_SUBMENU_ARROW_NORMAL);
    const double w7 = pictureWidth(doubleArrow), h7 = pictureHeight(doubleArrow);
    const double w8 = pictureWidth(topTitle), h8 = Ht;
    const double scrollStart = m_scrollbar.getScrollStartPosition(G);
    double titleY = l.titleTop, listY = l.listTop;
    bool listStarted = false;
    int clicked = -1;
    for (unsigned int i = 0; i < rows; ++i) {
        LabelItem* item = model->getLabelItemAt((int)i);
        if (!item) continue;
        const bool selected = model->isSelectedAt((int)i);
        if (model->isTitleAt((int)i)) {
            cairo_reset_clip(cr);
            const double top = titleY;
            titleY += TITLE_STEP;
            cairo_surface_t* own = m_icons ? m_icons->getCairoSurface(item->getIcon(), this, time) : nullptr;
            // The step is already added, so a title without its picture keeps its slot and those
            // below do not move up.
            if (!own) continue;
            const double iw0 = pictureWidth(own), ih0 = pictureHeight(own);
            if (!selected && m_pointer.isPressIn(0, top, iw0, ih0)) clicked = (int)i;
            if (!selected && !m_pointer.isOver(0, top, iw0, ih0)) {
                drawIcon(own, 0, top, 1.0);
                continue;
            }
            // The highlighted picture is the one whose id follows the title's own. Until it is
            // there the title is left out and a repaint is asked for.
            cairo_surface_t* hover =
                item->getIcon() ? m_icons->getCairoSurface(item->getIcon()->getId() + 1, this, time) : nullptr;
            if (!hover) {
                repaint();
                continue;
            }
            drawIcon(hover, 0, top, 1.0);
            if (!selected || !doubleArrow || collapsed) continue;
            const double iw = pictureWidth(hover), ih = pictureHeight(hover);
            drawIcon(doubleArrow, iw, top + ih / 2 - h7 / 2, 1.0);
            // L is the list's height plus 7, so with 7 or less no row would show inside a frame.
            if (l.visibleList <= 7) continue;
            // The frame is at least as tall as the title column: three titles make 156, so a list
            // of 120 still gets 156. Y is the list's top as long as no list row precedes the
            // selected title.
            const double Y = listY, V2 = std::max(l.visibleList, TITLE_STEP * T);
            cairo_new_path(cr);
            cairo_move_to(cr, iw + w7, Y);
            cairo_line_to(cr, iw + w8 + 7, Y);
            cairo_arc(cr, iw + w8 - 3, Y + V2 - 10, 10, 0, PI / 2);
            cairo_arc(cr, iw + w7 + 10, Y + V2 - 10, 10, PI / 2, PI);
            cairo_close_path(cr);
            const double fill[4] = {28, 29, 29, 0.6}, line[4] = {4, 46, 70, 1.0};
            fillAndOutline(cr, fill, line);
            drawIcon(topTitle, iw + w7, Y - h8, 1.0);
            setLayoutFont(*this, 14, PANGO_WEIGHT_BOLD);
            pangoCalls().layout_set_alignment(layout(), PANGO_ALIGN_CENTER);
            pangoCalls().layout_set_width(layout(), (int)(w8 * PANGO_SCALE));
            measureText(*this, l.selectedTitle, textWidth, textHeight);
            cairo_set_source_rgb(cr, 1 / 255.0, 133 / 255.0, 218 / 255.0);
            // Centres the text on the title picture, which spans h8 above Y: with h8 40 and text
            // 20 high it runs from Y - 30 to Y - 10.
            cairo_move_to(cr, iw + w7, Y - (h8 + textHeight) / 2);
            showLayout(cr, layout());
            // The list rows need the smaller font and left alignment back.
            setLayoutFont(*this, 13, PANGO_WEIGHT_BOLD);
            pangoCalls().layout_set_alignment(layout(), PANGO_ALIGN_LEFT);
            continue;
        }
        if (collapsed) continue;
        // The list's top margin, as measured: else the group's clip, which
        // starts at the measured group top, would cut its first row.
        if (!listStarted) listY += 13;
        listStarted = true;
        const bool firstLevel = model->getLevelAt(i) <= 1;
        measureText(*this, item->getText(), textWidth, textHeight);
        const bool grouped = l.groupFirst >= 0 && inGroup((int)i);
        if (l.groupFirst >= 0 && (int)i == groupStart) {
            cairo_reset_clip(cr);
            const double x = firstLevel ? 69 : 104;
            cairo_rectangle(cr, x, barY, width - x, range);
            cairo_clip(cr);
        }
        if (l.groupFirst >= 0 && (int)i == groupEnd) cairo_reset_clip(cr);
        // Only r is scrolled; listY goes on adding unscrolled heights, as the measuring pass did.
        const double r = grouped ? listY - scrollStart : listY;
        listY += firstLevel ? FIRST_LEVEL_STEP : textHeight + 5;
        double x = firstLevel ? 69 : 104;
        if (firstLevel) {
            cairo_surface_t* arrow = selected ? arrowSelect : arrowNormal;
            if (!arrow) {
                repaint();
            } else {
                if (selected) drawIcon(underline, x, r, barX - x, 24, 1.0);
                drawIcon(arrow, x, r + 13 - pictureHeight(arrow) / 2, 1.0);
                x += 13;
            }
        }
        cairo_surface_t* icon = item->getIcon() && m_icons ? m_icons->getCairoSurface(item->getIcon(), this, time) : nullptr;
        if (icon) {
            drawIcon(icon, x, r + 13 - pictureHeight(icon) / 2, 1.0);
            x += pictureWidth(icon) + 5;
        }
        // Hover and press start at the x left by the arrow and the icon, so those lie outside the
        // row's hit box.
        const bool hovered = !selected && m_pointer.isOver(x, r, barX - x, textHeight);
        if (hovered || (selected && !firstLevel))
            drawIcon(underline, x, r + 13 - textHeight / 2, barX - x - 10, textHeight, 1.0);
        pangoCalls().layout_set_width(layout(), (int)((barX - x) * PANGO_SCALE));
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_move_to(cr, x, r + 13 - textHeight / 2);
        showLayout(cr, layout());
        if (!selected && m_pointer.isPressIn(x, r, barX - x, textHeight)) clicked = (int)i;
    }
    cairo_reset_clip(cr);

    // The bar shows only when the whole group would pass the panel's bottom: barY 84 and G 354
    // give 438 against a height of 300.
    if (l.groupFirst >= 0 && !collapsed && barY + G > height) {
        bar.up = picture(IconSet::SCROLLBAR_UP);
        bar.down = picture(IconSet::SCROLLBAR_DOWN);
        drawMenuScrollbar(*this, bar, barX - 2, barY, l.thickness + 4, range, barX + l.thickness / 2,
                          barY + m_scrollbar.getScrollLocation(), m_scrollbar.getScrollbarCoverSize(G));
    }
    cairo_surface_flush(m_surface);
    cairo_restore(cr);
    // A cairo context keeps its first error, so one test after the drawing covers the calls before
    // it.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        std::fprintf(stderr, "src/SideMenu: 853: In member function 'ugtUpdate': Error in updating SideMenu, error code: %d\n",
                     (int)cairo_status(cr));
    return clicked;
}

void GltSideMenu::gltDraw(const CameraParameters& camera) {
    // Expanding and collapsing change the size from one paint to the next.
    uploadAndDraw(camera, [this] { return DrawnSize{double(m_requestedWidth), double(m_requestedHeight)}; });
}

// For alignments up to CENTRE a quarter of the cell's spare width goes to the left, so a picture
// 60 wide in a cell of 100 starts at 10. TOP and MIDDLE are fixed drops of 7 and 22, while CENTRE
// halves the spare height. A picture larger than its cell gets no shift from the spare space.
void GltSideMenu::drawIcon(cairo_surface_t* picture, double x, double y, double width, double height,
                           double cellWidth, double cellHeight, ALIGN align) {
    const double dx = align <= CENTRE ? std::max((cellWidth - width) / 4, 0.0) : 0.0;
    double dy = 0;
    if (align == TOP) dy = 7;
    else if (align == MIDDLE) dy = 22;
    else if (align == CENTRE) dy = std::max((cellHeight - height) / 2, 0.0);
    GltPangoCairoRender::drawIcon(picture, x + dx, y + dy, width, height, 1.0);
}

}  // namespace gallery
}  // namespace orbilan
