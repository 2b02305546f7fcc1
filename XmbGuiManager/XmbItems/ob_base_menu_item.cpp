/*
 * Steps a category through its sub-items and levels, and works out where the sub-items belong for
 * the current state. Down, PushDown and PopUp change m_nSubItem or m_nCurLevel; the layout methods
 * read both and hand sub-items a place, a size and an alpha. At level 0 the sub-items form a
 * column; deeper down only the current one is given any alpha.
 */
#include "XmbItems/ob_base_menu_item.h"

#include "XmbItems/ob_xmb_item_list.h"
#include "XmbItems/ob_xmb_motion.h"

using namespace xmb;

HRESULT COBBaseMenuItem::Down() {
    int count = (int)m_vxSubItems.size();
    if (count > 0 && m_nSubItem >= 0 && m_nSubItem < count - 1) {
        ++m_nSubItem;
        SetSubItemDestination();
    }
    return S_OK;
}

// Only the step from level 0 touches the manager. A further push just raises the level and sets
// the same corner destination again.
HRESULT COBBaseMenuItem::PushDown() {
    if (m_nCurLevel == 0 && m_pXmbGuiMgr) {
        // Loaded on the first push and kept for later ones.
        if (!m_pSurfaceBg) m_pSurfaceBg = LoadPicture("./solvane/Wallpaper02.png");
        m_pXmbGuiMgr->SetWallpaper(m_pSurfaceBg, IOBXmbGuiManager::EWPStyle_Stretch);
        m_pXmbGuiMgr->Activate(FALSE);
    }
    ++m_nCurLevel;
    SetDestination(50, 120, 105, 115, 127, TRUE);
    return S_OK;
}

// Reverses PushDown when level 1 becomes 0; going from 2 to 1 leaves the item in its corner.
HRESULT COBBaseMenuItem::PopUp() {
    --m_nCurLevel;
    if (m_nCurLevel == 0) {
        if (m_pXmbGuiMgr) {
            m_pXmbGuiMgr->Activate(TRUE);
            m_pXmbGuiMgr->SetWallpaper(nullptr, IOBXmbGuiManager::EWPStyle_Stretch);
        }
    } else if (m_nCurLevel > 0) {
        SetDestination(50, 120, 105, 115, 127, TRUE);
    }
    return S_OK;
}

HRESULT COBBaseMenuItem::Draw(IDirectFBSurface* target, const DFBRectangle* rc) {
    if (!target) return E_INVALIDARG;
    // Alpha 0 skips the item's own picture and label, but the sub-items below are still drawn.
    if (m_fAlpha != 0) {
        target->SetBlittingFlags(target, (DFBSurfaceBlittingFlags)(DSBLIT_BLEND_ALPHACHANNEL |
                                                                   DSBLIT_BLEND_COLORALPHA | DSBLIT_SRC_PREMULTCOLOR));
        target->SetPorterDuff(target, DSPD_SRC_OVER);
        target->SetColor(target, 255, 255, 255, AlphaByte(m_fAlpha));
        // m_fx and m_fy are the centre: x 320 with width 100 starts at 270 before mapping.
        DFBRectangle dst = {MapX((int)(m_fx - m_fWidth / 2)), MapY((int)(m_fy - m_fHeight / 2)),
                            MapX((int)m_fWidth), MapY((int)m_fHeight)};
        IDirectFBSurface* picture = m_bActive ? m_pSurfaceh : m_pSurface;
        if (picture) target->StretchBlit(target, picture, nullptr, &dst);
        if (m_bActive) DrawLabel(target, rc);
    }
    std::lock_guard<std::mutex> lock(m_SubItemMutex);
    for (IOBXmbItem* item : m_vxSubItems) item->Draw(target, rc);
    return S_OK;
}

HRESULT COBBaseMenuItem::SetSubItemDestination() {
    // The list shows only for an active item whose target alpha is 255, so it goes as soon as a
    // fade-out is set.
    int listAlpha = m_bActive && m_fDesAlpha == 255 ? 255 : 0;
    for (int i = 0; i < (int)m_vxSubItems.size(); ++i) {
        bool current = i == m_nSubItem;
        // Rows depend on i alone: row 2 lies at 88 + 544 = 632 below the item, whichever entry is
        // current. At level 1 the entries share x 80, at level 2 x -220.
        if (m_nCurLevel == 0)
            m_vxSubItems[i]->SetDestination(m_desRect.x, m_desRect.y + 88 + 272 * i, 282, 282, listAlpha, current);
        else if (m_nCurLevel > 0)
            m_vxSubItems[i]->SetDestination(380 - 300 * m_nCurLevel, 301, 100, 100, current ? 255 : 0, current);
    }
    return S_OK;
}

// At level 0 this uses the present centre m_fx, m_fy, where SetSubItemDestination uses the target
// m_desRect.
HRESULT COBBaseMenuItem::SetSubItemPosition() {
    int listAlpha = m_bActive && m_fDesAlpha == 255 ? 255 : 0;
    for (int i = 0; i < (int)m_vxSubItems.size(); ++i) {
        bool current = i == m_nSubItem;
        if (m_nCurLevel == 0)
            m_vxSubItems[i]->SetPosition((int)m_fx, (int)m_fy + 88 + 272 * i, 282, 282, listAlpha, current);
        else if (m_nCurLevel > 0 && current)
            m_vxSubItems[i]->SetPosition((int)m_fx, (int)(m_fy + 83), 282, 282, listAlpha, TRUE);
        else if (m_nCurLevel > 0)
            m_vxSubItems[i]->SetPosition((int)m_fx, (int)(m_fy + 83 + 282 * i), 282, 282, 0, FALSE);
    }
    return S_OK;
}

HRESULT COBBaseMenuItem::InitSubItemPosition(unsigned index) {
    if (index >= m_vxSubItems.size()) return S_OK;
    int i = (int)index;
    bool current = i == m_nSubItem;
    // An entry starts at 141, half of 282, with alpha 0, so it is unseen until it is given an
    // alpha.
    if (m_nCurLevel == 0)
        m_vxSubItems[i]->SetPosition((int)m_fx, (int)(m_fy + 88 + 272 * i), 141, 141, 0, current);
    else if (m_nCurLevel > 0)
        m_vxSubItems[i]->SetPosition((int)m_fx, (int)(m_fy + 83 + (current ? 0 : 282 * i)), 141, 141, 0, current);
    return S_OK;
}
