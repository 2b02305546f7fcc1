/*
 * Lays the children of a tree item out as a fan and turns clicks into moves within it. Process
 * passes records to the child at deeper levels and gives clicks at level 0 to ProcessClick, which
 * hit-tests the children and then changes m_nSubItem or calls ActivateSubItem. A change of
 * m_nSubItem has to be followed by SetSubItemDestination, since the fan places depend on the
 * distance from the current child.
 */
#include "XmbItems/ob_base_tree_item.h"

#include <cstring>

#include "OBInputCodes.h"
#include "XmbItems/ob_xmb_item_list.h"
#include "XmbItems/ob_xmb_motion.h"

using namespace xmb;

namespace {

// Fan places of the children by their distance from the current one.
struct SFanPlace {
    int dx, dy, size, alpha;
};
// The two tables mirror each other about y 300: distance 1 lies 126 below or above it, at 426 or
// 174.
const SFanPlace kFanBelow[4] = {{512, 300, 240, 255}, {572, 426, 97, 95}, {615, 488, 87, 64}, {645, 548, 71, 48}};
const SFanPlace kFanAbove[4] = {{512, 300, 240, 255}, {572, 174, 97, 95}, {615, 112, 87, 64}, {645, 52, 71, 48}};

// A design rectangle of the given size around a design centre, on the screen.
bool InsideAround(int cx, int cy, int w, int h, int x, int y) {
    // The right and bottom edges are outside: at a scale of 1, centre 50 and width 105 cover x
    // from -2 to 102.
    int sw = MapX(w), sh = MapY(h);
    int left = MapX(cx) - sw / 2, top = MapY(cy) - sh / 2;
    return left <= x && x < left + sw && top <= y && y < top + sh;
}

}  // namespace

HRESULT COBBaseTreeItem::ActivateSubItem() {
    if (m_nSubItem >= 0 && m_nSubItem < (int)m_vxSubItems.size()) return m_vxSubItems[m_nSubItem]->Activate();
    return S_OK;
}

HRESULT COBBaseTreeItem::SetPosition(int x, int y, int w, int h, int alpha, BOOL active) {
    // The base call comes first, as SetSubItemPosition reads m_fx and m_fy at deeper levels.
    COBXmbBaseSubMenuItem::SetPosition(x, y, w, h, alpha, active);
    SetSubItemPosition();
    return S_OK;
}

HRESULT COBBaseTreeItem::Clock() {
    HRESULT hr = COBXmbBaseTreeItem::Clock();
    // An opened item skips SnapAlpha and returns the base's result.
    return !m_bActivated && SnapAlpha() ? S_OK : hr;
}

HRESULT COBBaseTreeItem::Process(const char* record) {
    if (!record) return S_OK;
    if (m_nCurLevel != 0) return PassInputToChild(record);
    // The cast keeps codes above 127 from comparing as negative where char is signed.
    if ((unsigned char)record[0] != EInputCode_Click) return COBXmbBaseTreeItem::Process(record);
    return ProcessClick(record);
}

HRESULT COBBaseTreeItem::ProcessClick(const char* record) {
    // Copied rather than cast, so the record needs no alignment; it must hold at least sizeof
    // event bytes.
    SOBIPMouseEvent event;
    memcpy(&event, record, sizeof event);
    // Nearest first, because the places overlap: the current child spans y 180 to 420 and the next
    // one starts near 378, so the shared strip belongs to the current one. Distances beyond 3 have
    // alpha 0 in the fan and are not tried.
    static const int kOrder[7] = {0, 1, -1, 2, -2, 3, -3};
    int count = (int)m_vxSubItems.size();
    for (int offset : kOrder) {
        int i = m_nSubItem + offset;
        if (i < 0 || i >= count) continue;
        BOOL hit = FALSE;
        m_vxSubItems[i]->HitTest(event.x, event.y, &hit);
        if (!hit) continue;
        if (i != m_nSubItem) {
            m_nSubItem = i;
            SetSubItemDestination();
        } else {
            ActivateSubItem();
        }
        return S_OK;
    }
    // Reached when no child was hit, also with an empty list. The first rectangle lies where
    // COBBaseMenuItem::PushDown sends its item.
    if (InsideAround(50, 120, 105, 116, event.x, event.y) ||
        InsideAround(m_curDestRect.x, m_curDestRect.y, m_curDestRect.w, m_curDestRect.h, event.x, event.y))
        LeaveInputManager();
    return S_OK;
}

HRESULT COBBaseTreeItem::DrawLabel(IDirectFBSurface* target, const DFBRectangle*) {
    if (!target || !m_pFont) return S_OK;
    unsigned char a = AlphaByte(m_fAlpha);
    target->SetFont(target, m_pFont);
    target->SetDrawingFlags(target, DSDRAW_BLEND);
    const char* text = m_str.c_str();
    if (m_bActive && !m_bActivated) {
        DrawLeafLabel(target, true, a);
    } else if (m_bActive) {
        // The black copy is drawn first, 2 design units right and down, so that the white text
        // lies over its shadow.
        target->SetColor(target, 0, 0, 0, a);
        target->DrawString(target, text, -1, MapX((int)m_fx + 2), MapY(m_fy + 52), DSTF_CENTER);
        target->SetColor(target, 255, 255, 255, a);
        target->DrawString(target, text, -1, MapX((int)m_fx), MapY(m_fy + 50), DSTF_CENTER);
    } else {
        target->SetColor(target, 255, 255, 255, a);
        target->DrawString(target, text, -1, MapX((int)(m_fx + m_fWidth / 2 + 20)), MapY(m_fy - 15),
                           (DFBSurfaceTextFlags)(DSTF_TOP | DSTF_LEFT));
    }
    return S_OK;
}

HRESULT COBBaseTreeItem::SetSubItemDestination() {
    bool open = m_bActivated != FALSE;
    for (int i = 0; i < (int)m_vxSubItems.size(); ++i) {
        int k = ListDistance(i, m_nSubItem);
        bool current = i == m_nSubItem;
        if (m_nCurLevel == 0) {
            // Children more than 3 away share the outermost place with alpha 0, which also keeps
            // the index inside the table. Two above the current child means (615, 112), size 87
            // and, while open, alpha 64.
            const SFanPlace& place = (i < m_nSubItem ? kFanAbove : kFanBelow)[k < 4 ? k : 3];
            int alpha = open && k < 4 ? place.alpha : 0;
            m_vxSubItems[i]->SetDestination(place.dx, place.dy, place.size, place.size, alpha, current);
        } else {
            int size = k == 0 ? 84 : k == 1 ? 97 : k == 2 ? 87 : 71;
            m_vxSubItems[i]->SetDestination(m_desRect.x + 300, m_desRect.y, size, size, current ? 255 : 0, current);
        }
    }
    return S_OK;
}

HRESULT COBBaseTreeItem::SetSubItemPosition() {
    int open = m_bActivated ? 255 : 0;
    for (int i = 0; i < (int)m_vxSubItems.size(); ++i) {
        int k = ListDistance(i, m_nSubItem);
        // Rows go up from 275 above the current child and down from 325 below it: distance 1 gives
        // 191 or 409.
        int y = i < m_nSubItem ? 275 - 84 * k : i == m_nSubItem ? 300 : 325 + 84 * k;
        bool current = i == m_nSubItem;
        if (m_nCurLevel == 0)
            m_vxSubItems[i]->SetPosition(512, y, 42, 42, open, current);
        else if (current)
            m_vxSubItems[i]->SetPosition((int)(m_fx + 100), (int)m_fy, 84, 84, 255, TRUE);
        else
            m_vxSubItems[i]->SetPosition((int)(m_fx + 100), y, 42, 42, 0, FALSE);
    }
    return S_OK;
}

HRESULT COBBaseTreeItem::InitSubItemPosition(unsigned index) {
    if (index >= m_vxSubItems.size()) return S_OK;
    int i = (int)index;
    int k = ListDistance(i, m_nSubItem);
    int y = i < m_nSubItem ? 275 - 84 * k : i == m_nSubItem ? 300 : 325 + 84 * k;
    bool current = i == m_nSubItem;
    // The places match SetSubItemPosition, but at level 0 alpha is 0 even when the item is open,
    // so the child starts unseen.
    if (m_nCurLevel == 0)
        m_vxSubItems[i]->SetPosition(512, y, 42, 42, 0, current);
    else if (current)
        m_vxSubItems[i]->SetPosition((int)(m_fx + 100), (int)m_fy, 84, 84, 255, TRUE);
    else
        m_vxSubItems[i]->SetPosition((int)(m_fx + 100), y, 42, 42, 0, FALSE);
    return S_OK;
}
