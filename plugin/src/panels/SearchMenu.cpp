/*
 * Opens, closes, paints and navigates a drop-down list over a tree of nodes. isNeedUpdate advances
 * the model, the open state and the slide by the elapsed time and tells whether a paint is due.
 * ugtUpdate takes the events and paints; a press found while painting goes to navigateTo, which
 * moves to another node or selects a leaf and tells the model. gltDraw shows the finished picture.
 * The current node, the selection and the slide are shared between these calls under the panel
 * lock.
 */
#include "panels/SearchMenu.h"

#include <cairo.h>

#include <algorithm>

#include "icons/GltIconManager.h"
#include "interfaces/CameraParameters.h"
#include "interfaces/SearchMenuModel.h"
#include "model/MenuTreeNode.h"
#include "panels/MenuPainting.h"
#include "text/PangoCalls.h"

namespace orbilan {
namespace gallery {

namespace {
const double ROW = 30;
const double OPEN_WIDTH = 213, MAX_HEIGHT = 256;
const double IDLE_WIDTH = 256, IDLE_HEIGHT = 32;
const double THICKNESS = 10;
const double BAR_X = OPEN_WIDTH - THICKNESS - 8;
const double PI = 3.141592653589793;
}  // namespace

GltSearchMenu::GltSearchMenu(GltIconManager* icons, IconSet* iconSet, KeySymbolHelper* keys)
    : MenuPanel(icons, iconSet, keys, 14) {
    m_scrollbar.setScrollbarSize(THICKNESS);
}

void GltSearchMenu::setSearchMenuModel(SearchMenuModel* model) {
    std::lock_guard<PanelProtocol> lock(m_protocol);
    m_model = model;
    m_current = model ? model->getRoot() : nullptr;
}

MenuTreeNode* GltSearchMenu::getCurrentNode() {
    std::lock_guard<PanelProtocol> lock(m_protocol);
    return m_current;
}

MenuTreeNode* GltSearchMenu::getSelectedNode() {
    std::lock_guard<PanelProtocol> lock(m_protocol);
    return m_selected;
}

double GltSearchMenu::getSlide() {
    std::lock_guard<PanelProtocol> lock(m_protocol);
    return m_slide;
}

void GltSearchMenu::focusOut() {
    m_closeRequested = true;
    MenuPanel::focusOut();
}

bool GltSearchMenu::isNeedUpdate(double elapsedSeconds) {
    std::lock_guard<PanelProtocol> lock(m_protocol);
    bool result = false;
    // The model is called with the panel lock held, so it must not call back into the getters
    // here, which take the same non-recursive lock.
    if (m_model && m_model->update(elapsedSeconds)) {
        result = true;
        m_current = m_model->getRoot();
    }
    if (m_protocol.isPaintWanted()) result = true;
    if (m_model) {
        // The notify call stands first so that it is made on each pass, whether the menu is idle
        // or not.
        if (m_model->notifyAndClearOpenMenu() && m_idle) {
            m_idle = false;
            result = true;
        }
        if (m_model->notifyAndClearCloseMenu() && !m_idle) {
            result = true;
            m_closeRequested = true;
        }
    }
    // Tested last, so a close wins over an open from the same pass. The exchange uses up the
    // request even when the menu is idle; left standing, it would shut the menu at its next
    // opening.
    if (m_closeRequested.exchange(false) && !m_idle) {
        m_idle = true;
        result = true;
    }
    // The slide runs from 1 or -1 to 0 at 4 widths a second, a quarter of a second in all; 0.05
    // seconds takes 1 to 0.8. The step that reaches 0 also reports true, so the resting place gets
    // painted.
    if (m_slideState == FROM_RIGHT) {
        m_slide -= 4 * elapsedSeconds;
        if (m_slide < 0) {
            m_slide = 0;
            m_slideState = AT_REST;
        }
        result = true;
    } else if (m_slideState == FROM_LEFT) {
        m_slide += 4 * elapsedSeconds;
        if (m_slide > 0) {
            m_slide = 0;
            m_slideState = AT_REST;
        }
        result = true;
    }
    return result;
}

void GltSearchMenu::ugtUpdate(const CameraParameters& camera) {
    cairo_surface_t* arrow = menuPicture(m_icons, m_iconSet, IconSet::SEARCH_MENU_ARROW_NORMAL, this, -1);
    cairo_surface_t* titleBar = menuPicture(m_icons, m_iconSet, IconSet::SEARCH_MENU_TITLE_BAR, this, -1);
    cairo_surface_t* back = menuPicture(m_icons, m_iconSet, IconSet::SEARCH_MENU_BACK_NORMAL, this, -1);
    takeEvents();
    m_protocol.clearRepaint();

    std::lock_guard<PanelProtocol> lock(m_protocol);
    // Without a tree there is nothing to paint until the model's update
    // brings one; asking every frame would redraw the whole wall for nothing.
    if (!m_current) return;
    // Pictures still being loaded.
    if (!arrow || !titleBar || !back) {
        // The flag was cleared above; without this request the menu could wait for an unrelated
        // event before it is painted.
        repaint();
        return;
    }
    if (m_idle) {
        {
            PangoCairoLockGuard text;
            m_height = IDLE_HEIGHT;
            m_width = IDLE_WIDTH;
            m_y = 0;
            m_x = camera.width / 2 - IDLE_WIDTH / 2;
            ugtSwitchToOutputBufferMode((int)IDLE_WIDTH, (int)IDLE_HEIGHT);
            cairo_save(m_cairo);
            // SOURCE writes the transparent pixels over the old ones; with OVER, an alpha of 0
            // would leave what was there.
            cairo_set_operator(m_cairo, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_rgba(m_cairo, 0, 0, 0, 0);
            cairo_rectangle(m_cairo, 0, 0, IDLE_WIDTH, IDLE_HEIGHT);
            cairo_fill(m_cairo);
            cairo_restore(m_cairo);
            cairo_surface_flush(m_surface);
        }
        m_protocol.flagNewSurface();
        return;
    }
    MenuTreeNode* target = nullptr;
    {
        PangoCairoLockGuard text;
        target = paintOpenMenu(camera);
    }
    m_protocol.flagNewSurface();
    // Done after the text lock is released but still under the panel lock, which guards the nodes.
    // The picture just flagged shows the node from before the press.
    if (target) navigateTo(target);
}

MenuTreeNode* GltSearchMenu::paintOpenMenu(const CameraParameters& camera) {
    auto picture = [&](IconSet::ICON_NAME number) {
        return menuPicture(m_icons, m_iconSet, number, this, -1);
    };
    cairo_surface_t* titleBar = picture(IconSet::SEARCH_MENU_TITLE_BAR);
    cairo_surface_t* back = picture(IconSet::SEARCH_MENU_BACK_NORMAL);
    setLayoutFont(*this, 12, PANGO_WEIGHT_BOLD);
    double layoutWidth = pictureWidth(titleBar);

    const unsigned int children = m_current->numChildren();
    double total = 0;
    for (unsigned int i = 0; i < children; ++i)
        if (m_current->getChildAt(i)) total += ROW;
    // Eight rows make 240 and fit without a margin; nine make 270, so the list gets 32 pixels at
    // the top and the height stops at 256.
    const double margin = total > MAX_HEIGHT ? 32 : 0;
    const double height = std::min(margin + total, MAX_HEIGHT);
    m_width = OPEN_WIDTH;
    m_height = height;
    m_y = 0;
    // The right edge stays 32 pixels from the window's.
    m_x = camera.width - OPEN_WIDTH - 32;
    ugtSwitchToOutputBufferMode((int)OPEN_WIDTH, (int)height);
    cairo_t* cr = m_cairo;
    if (layout()) {
        pangoCalls().layout_set_alignment(layout(), PANGO_ALIGN_LEFT);
        pangoCalls().layout_set_width(layout(), (int)(layoutWidth * PANGO_SCALE));
    }

    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_new_path(cr);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, OPEN_WIDTH, 0);
    // Only the bottom corners are round; cairo_arc joins each arc to the point before it with a
    // straight line.
    cairo_arc(cr, OPEN_WIDTH - 10, height - 10, 10, 0, PI / 2);
    cairo_arc(cr, 10, height - 10, 10, PI / 2, PI);
    cairo_close_path(cr);
    const double fill[4] = {60, 60, 60, 0.6}, line[4] = {4, 46, 70, 1.0};
    fillAndOutline(cr, fill, line);

    MenuTreeNode* target = nullptr;
    // The back button lies over the first row: a press it takes is no row's.
    bool pressTaken = false;
    if (m_current != (m_model ? m_model->getRoot() : nullptr)) {
        const double w = pictureWidth(back), h = pictureHeight(back);
        pressTaken = m_pointer.isPressIn(8, 8, w, h);
        if (pressTaken && m_current->getParent()) {
            target = m_current->getParent();
            m_slide = -1;
            m_slideState = FROM_LEFT;
        }
        cairo_surface_t* hover = picture(IconSet::SEARCH_MENU_BACK_HOVER);
        drawIcon(m_pointer.isOver(8, 8, w, h) && hover ? hover : back, 8, 8, 1.0);
    }

    // The wheel moves the content by whole rows, so the thumb is turned into a content offset,
    // shifted and turned back. With 600 pixels of rows on a track of 220, one step of 30 moves the
    // thumb about 11 pixels. The range used is still that of the last paint.
    m_scrollbar.setScrollStartPosition(m_scrollbar.getScrollStartPosition(total) + ROW * m_pointer.wheel(),
                                       total);
    const double barY = margin, range = height - margin - 4;
    m_scrollbar.setX(BAR_X);
    m_scrollbar.setY(barY);
    m_scrollbar.setScrollbarRange(range);
    m_pointer.dragThumb(m_scrollbar, BAR_X, barY, THICKNESS, range, total);

    // Rows scrolled up past the margin must not cover the strip with the back button.
    cairo_rectangle(cr, 0, margin, OPEN_WIDTH, height - margin);
    cairo_clip(cr);
    cairo_surface_t* underline = picture(IconSet::SIDE_MENU_SUBMENU_UNDERLINE);
    cairo_surface_t* more = picture(IconSet::SEARCH_MENU_MORE);
    double rowY = margin - m_scrollbar.getScrollStartPosition(total);
    for (unsigned int i = 0; i < children && rowY <= height; ++i, rowY += ROW) {
        MenuTreeNode* child = m_current->getChildAt(i);
        if (!child) continue;
        double textWidth = 0, textHeight = 0;
        // Measured under the width the row before left.
        measureText(*this, child->getText(), textWidth, textHeight);
        if (rowY + textHeight < barY) continue;
        double textX = 32 + m_slide * OPEN_WIDTH;
        // rowY + 15 is the middle of a 30-pixel row: at rowY 32, text 18 high starts at 38.
        const double textTop = rowY + 15 - textHeight / 2;
        double barTop = textTop;
        cairo_surface_t* icon = m_icons ? m_icons->getCairoSurface(child->getIcon(), this, -1) : nullptr;
        const double iconX = textX;
        if (icon) {
            barTop = rowY + 15 - pictureHeight(icon) / 2;
            textX += pictureWidth(icon) + 8;
        }
        bool highlighted = child == m_selected;
        // The selected row is already highlighted and takes no press.
        if (!highlighted && !pressTaken &&
            m_pointer.isPressIn(textX, rowY, OPEN_WIDTH - THICKNESS - textX, ROW)) {
            highlighted = true;
            target = child;
            if (!child->isLeaf()) {
                m_slide = 1;
                m_slideState = FROM_RIGHT;
            }
        } else if (!highlighted) {
            highlighted = m_pointer.isOver(textX, rowY, OPEN_WIDTH - THICKNESS - textX, ROW);
        }
        if (highlighted) drawIcon(underline, 10, barTop, BAR_X - 20, 18, 1.0);
        if (icon) drawIcon(icon, iconX, barTop, 1.0);
        pangoCalls().layout_set_width(layout(), (int)((OPEN_WIDTH - textX) * PANGO_SCALE));
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_move_to(cr, textX, textTop);
        showLayout(cr, layout());
        if (!child->isLeaf() && more)
            drawIcon(more, textX + textWidth + 8, textTop + (textHeight - pictureHeight(more)) / 2, 1.0);
    }
    cairo_reset_clip(cr);
    // Eight rows give 0 + 240 against a height of 240 and no bar; nine give 32 + 270 = 302 against
    // 256 and get one.
    if (barY + total > height) {
        const MenuScrollbarPictures bar{picture(IconSet::SCROLLBAR_BACKGROUND), picture(IconSet::SCROLLBAR_UP),
                                        picture(IconSet::SCROLLBAR_DOWN)};
        drawMenuScrollbar(*this, bar, BAR_X, barY, THICKNESS, range, BAR_X + THICKNESS / 2,
                          barY + m_scrollbar.getScrollLocation(), m_scrollbar.getScrollbarCoverSize(total));
    }
    cairo_restore(cr);
    cairo_surface_flush(m_surface);
    return target;
}

// Walks from the pressed node down the default children to a leaf or to a node without a usable
// default. m_current trails one step behind: pressing A, with default branch B and B's default
// leaf C, ends with B's children shown and C selected. A pressed leaf leaves m_current alone, and
// a branch where the walk stops becomes current with nothing selected.
void GltSearchMenu::navigateTo(MenuTreeNode* target) {
    MenuTreeNode* node = target;
    while (!node->isLeaf()) {
        const int index = node->getDefaultChildIndex();
        MenuTreeNode* next = index >= 0 && (unsigned int)index < node->numChildren() ? node->getChildAt(index) : nullptr;
        if (!next) break;
        m_current = node;
        node = next;
    }
    if (!node->isLeaf()) {
        m_selected = nullptr;
        m_current = node;
    } else {
        m_selected = node;
    }
    if (m_model) m_model->setSelectedNode(node);
}

void GltSearchMenu::gltDraw(const CameraParameters& camera) {
    uploadAndDraw(camera, [this] { return DrawnSize{m_width, m_height}; });
}

}  // namespace gallery
}  // namespace orbilan
