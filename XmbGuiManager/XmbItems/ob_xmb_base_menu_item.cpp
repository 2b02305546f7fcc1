/*
 * Animates one category and lays out its column. SetDestination stores the wanted place,
 * CalculateCurrentDestination turns it into the animation target, and Clock moves the current
 * values one step nearer, invalidating the old and new areas in the joined universe. Changes of
 * selection, list or destination lay the column out again from m_desRect, and the sub-items then
 * ease by themselves when Clock reaches them. Open supplies the manager, pictures and font, and
 * Clock does nothing until JoinUniverse has given a universe. Clock and Draw hold the list mutex
 * while they walk the sub-items.
 */
#include "XmbItems/ob_xmb_base_menu_item.h"

#include <cstring>

#include "OBResourceManager.h"
#include "XmbItems/ob_xmb_item_list.h"
#include "XmbItems/ob_xmb_motion.h"

using namespace xmb;

namespace {

// Copies a picture name into its fixed field; a longer name is cut.
void CopyName(char (&field)[255], const char* name) {
    // A null name leaves the field as its initializer made it, an empty string. Otherwise at most
    // 254 bytes are kept, with the last byte reserved for the terminator.
    if (!name) return;
    strncpy(field, name, sizeof field - 1);
    field[sizeof field - 1] = 0;
}

}  // namespace

COBXmbBaseMenuItem::COBXmbBaseMenuItem(const char* image, const char* activeImage, const char* label, float x,
                                       float y, float w, float h, float depth, int alpha, bool active)
    : m_bActive(active), m_str(label ? label : "") {
    CopyName(m_aFilePath, image);
    CopyName(m_aFilePathH, activeImage);
    m_fx = x;
    m_fy = y;
    m_fWidth = w;
    m_fHeight = h;
    m_fDepth = depth;
    m_fAlpha = m_fDesAlpha = (float)alpha;
    // The destination holds whole numbers, so a start at x 10.5 gets the target 10 and eases over
    // the difference. The item otherwise starts at rest on its target.
    m_desRect = {(int)x, (int)y, (int)w, (int)h};
    CalculateCurrentDestination();
}

// Pictures, font and manager are given back in Close, not here, so Close has to run before the
// last reference goes.
COBXmbBaseMenuItem::~COBXmbBaseMenuItem() {
    // Close released what the category held; this is what it did not reach.
    for (IOBXmbItem* item : m_vxSubItems) item->Release();
    if (m_pUniverse) m_pUniverse->Release();
}

HRESULT STDMETHODCALLTYPE COBXmbBaseMenuItem::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IOBXmbTopLevelItem || iid == IID_IOBGraphicObject || iid == IID_IUnknown)
        return OBAnswerInterface<IOBXmbTopLevelItem>(this, out);
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE COBXmbBaseMenuItem::AddRef() { return (ULONG)InterlockedIncrement(&m_nRef); }

ULONG STDMETHODCALLTYPE COBXmbBaseMenuItem::Release() {
    // The new count is kept in a local because the member is gone once the object has deleted
    // itself. The count starts at 0, so the first AddRef makes the first owner.
    LONG n = InterlockedDecrement(&m_nRef);
    if (n == 0) delete this;
    return (ULONG)n;
}

IDirectFBSurface* COBXmbBaseMenuItem::LoadPicture(const char* name) const {
    // Before Open and after Close there is no manager, and the result is null.
    if (!m_pXmbGuiMgr) return nullptr;
    CComPtr<IOBXmbResourceManager> resources;
    if (FAILED(m_pXmbGuiMgr->QueryInterface(IID_IOBXmbResourceManager, reinterpret_cast<void**>(&resources))) ||
        !resources)
        return nullptr;
    IDirectFBSurface* surface = nullptr;
    if (FAILED(resources->LoadImage(name, &surface))) return nullptr;
    return surface;
}

HRESULT COBXmbBaseMenuItem::Open(IOBXmbGuiManager* manager) {
    if (!manager) return E_INVALIDARG;
    // The new reference is taken before the old one is dropped, so opening again with the same
    // manager can't release it to zero in between.
    manager->AddRef();
    if (m_pXmbGuiMgr) m_pXmbGuiMgr->Release();
    m_pXmbGuiMgr = manager;
    manager->AddItem(this);

    CComPtr<IOBXmbResourceManager> resources;
    if (SUCCEEDED(manager->QueryInterface(IID_IOBXmbResourceManager, reinterpret_cast<void**>(&resources))) &&
        resources) {
        if (FAILED(resources->LoadImage(m_aFilePath, &m_pSurface))) m_pSurface = nullptr;
        if (FAILED(resources->LoadImage(m_aFilePathH, &m_pSurfaceh))) m_pSurfaceh = nullptr;
        if (FAILED(resources->LoadFont("Main", &m_pFont))) m_pFont = nullptr;
    }
    resources = nullptr;
    // Populate is the hook for derived categories. It runs when the manager, pictures and font are
    // in place, and the layout after it covers the sub-items it added.
    Populate();
    SetSubItemDestination();
    return S_OK;
}

void COBXmbBaseMenuItem::CalculateCurrentDestination() {
    if (!m_bFadeOut) {
        m_curDestRect = m_desRect;
        m_fCurDestAlpha = m_fDesAlpha;
    } else {
        // Fading out drifts the target, grows it by a fifth and takes the alpha to 0; a width of
        // 84 becomes 100 after truncation. m_desRect stays untouched, so fading in again returns
        // to the place the host gave.
        m_curDestRect = {FadeX(m_desRect.x), FadeY(m_desRect.y), (int)(m_desRect.w * 1.2), (int)(m_desRect.h * 1.2)};
        m_fCurDestAlpha = 0;
    }
    m_bChanging = TRUE;
}

HRESULT COBXmbBaseMenuItem::SetDestination(int x, int y, int w, int h, int alpha, BOOL active) {
    m_desRect = {x, y, w, h};
    m_fDesAlpha = (float)alpha;
    m_bActive = active != FALSE;
    CalculateCurrentDestination();
    // The column is computed from m_desRect and m_bActive, so both must be set before this call.
    SetSubItemDestination();
    return S_OK;
}

HRESULT COBXmbBaseMenuItem::SetPosition(int x, int y, int w, int h, int alpha, BOOL active) {
    // Only the current values jump. The destination stays as it was, and a following
    // SetDestination makes Clock ease from here.
    m_fx = (float)x;
    m_fy = (float)y;
    m_fWidth = (float)w;
    m_fHeight = (float)h;
    m_fAlpha = (float)alpha;
    m_bActive = active != FALSE;
    SetSubItemPosition();
    return S_OK;
}

HRESULT COBXmbBaseMenuItem::Activate() {
    // The range test also covers an index of -1, where there is no current sub-item to activate.
    if (m_nSubItem >= 0 && m_nSubItem < (int)m_vxSubItems.size()) return m_vxSubItems[m_nSubItem]->Activate();
    return S_OK;
}

HRESULT COBXmbBaseMenuItem::Up() {
    if (m_nSubItem >= 1) {
        --m_nSubItem;
        SetSubItemDestination();
    }
    return S_OK;
}

HRESULT COBXmbBaseMenuItem::Down() {
    int count = (int)m_vxSubItems.size();
    if (count > 0 && m_nSubItem >= 0 && m_nSubItem < count - 1) {
        ++m_nSubItem;
        SetSubItemDestination();
        return S_OK;
    }
    // S_FALSE tells the caller that the selection is already at the end: with three sub-items,
    // index 2 gives it. An empty list with index -1 gives it too, since count - 1 is then -1 as
    // well.
    return (unsigned)m_nSubItem == (unsigned)(count - 1) ? S_FALSE : S_OK;
}

HRESULT COBXmbBaseMenuItem::SetCurrentSubItem(int index) {
    unsigned count = (unsigned)m_vxSubItems.size();
    // As unsigned, a negative index is larger than the count, so both -1 and 7 select index 2 in a
    // list of three. An empty list gives -1.
    if ((unsigned)index >= count) index = (int)count - 1;
    if (index != m_nSubItem) {
        m_nSubItem = index;
        SetSubItemDestination();
    }
    // The result is the index now selected, not a success code, and for an empty list it is
    // negative.
    return (HRESULT)m_nSubItem;
}

HRESULT COBXmbBaseMenuItem::Fade(BOOL fadeOut) {
    // Both sides are reduced to 0 or 1, since a BOOL may hold another nonzero value. A repeated
    // request stops here and doesn't reach the sub-items.
    if ((m_bFadeOut ? 1 : 0) == (fadeOut ? 1 : 0)) return S_OK;
    m_bFadeOut = fadeOut != FALSE;
    CalculateCurrentDestination();
    for (IOBXmbItem* item : m_vxSubItems) item->Fade(fadeOut);
    return S_OK;
}

HRESULT COBXmbBaseMenuItem::Close() {
    IOBXmbGuiManager* manager = m_pXmbGuiMgr;
    // The member is cleared before the release, so code that runs during it finds no manager, and
    // a second Close has nothing left to release.
    m_pXmbGuiMgr = nullptr;
    if (manager) manager->Release();
    for (IDirectFBSurface** surface : {&m_pSurface, &m_pSurfaceh, &m_pSurfaceBg}) {
        if (*surface) (*surface)->Release(*surface);
        *surface = nullptr;
    }
    if (m_pFont) m_pFont->Release(m_pFont);
    m_pFont = nullptr;
    CloseListItems(m_vxSubItems, m_SubItemMutex);
    return S_OK;
}

HRESULT COBXmbBaseMenuItem::JoinUniverse(IOBGraphicUniverse* universe) {
    // AddRef comes first for the case that the same universe is joined again.
    if (universe) universe->AddRef();
    if (m_pUniverse) m_pUniverse->Release();
    m_pUniverse = universe;
    return S_OK;
}

HRESULT COBXmbBaseMenuItem::LeaveUniverse() {
    IOBGraphicUniverse* universe = m_pUniverse;
    m_pUniverse = nullptr;
    if (universe) universe->Release();
    return S_OK;
}

// The rectangle holds the centre and size in layout units, not the mapped top left corner that
// ScreenRect computes.
HRESULT COBXmbBaseMenuItem::GetRect(DFBRectangle* out) {
    if (!out) return E_INVALIDARG;
    *out = {(int)m_fx, (int)m_fy, (int)m_fWidth, (int)m_fHeight};
    return S_OK;
}

DFBRectangle COBXmbBaseMenuItem::ScreenRect() const {
    // m_fx and m_fy are the centre: at x 100 with width 84 the left edge is 58 before mapping.
    return {MapX(m_fx - m_fWidth / 2), MapY(m_fy - m_fHeight / 2), MapX(m_fWidth), MapY(m_fHeight)};
}

HRESULT COBXmbBaseMenuItem::Clock() {
    if (!m_pUniverse) return S_OK;
    // S_FALSE is returned only when neither a sub-item nor the category itself had anything to do.
    HRESULT idle = S_FALSE;
    {
        std::lock_guard<std::mutex> lock(m_SubItemMutex);
        for (IOBXmbItem* item : m_vxSubItems)
            if (item->Clock() != S_FALSE) idle = S_OK;
    }
    if (!m_bChanging) return idle;
    // The comparison is exact, so coming to rest depends on EaseStep and EaseAlpha landing on the
    // target value itself.
    if (m_fx == (float)m_curDestRect.x && m_fy == (float)m_curDestRect.y && m_fWidth == (float)m_curDestRect.w &&
        m_fHeight == (float)m_curDestRect.h && m_fAlpha == m_fCurDestAlpha) {
        // The clock that finds the target reached still refreshes once and reports S_OK; the
        // category counts as idle from the next one.
        m_bChanging = FALSE;
        DFBRectangle rc = ScreenRect();
        m_pUniverse->InvalidateRect(&rc);
        return S_OK;
    }
    // The area is invalidated before and after the step, so the picture is erased where it was and
    // drawn where it is now.
    DFBRectangle before = ScreenRect();
    m_pUniverse->InvalidateRect(&before);
    m_fx = EaseStep(m_fx, (float)m_curDestRect.x);
    m_fy = EaseStep(m_fy, (float)m_curDestRect.y);
    m_fWidth = EaseStep(m_fWidth, (float)m_curDestRect.w);
    m_fHeight = EaseStep(m_fHeight, (float)m_curDestRect.h);
    m_fAlpha = EaseAlpha(m_fAlpha, m_fCurDestAlpha);
    DFBRectangle after = ScreenRect();
    m_pUniverse->InvalidateRect(&after);
    return S_OK;
}

HRESULT COBXmbBaseMenuItem::Draw(IDirectFBSurface* target, const DFBRectangle* rc) {
    if (!target) return E_INVALIDARG;
    {
        std::lock_guard<std::mutex> lock(m_SubItemMutex);
        // Sub-items are drawn first, so the category's icon and label lie over them. They set
        // their own colour and blending on the same surface, which is why the category sets its
        // state afterwards.
        for (IOBXmbItem* item : m_vxSubItems) item->Draw(target, rc);
    }
    target->SetBlittingFlags(target, (DFBSurfaceBlittingFlags)(DSBLIT_BLEND_ALPHACHANNEL | DSBLIT_BLEND_COLORALPHA |
                                                               DSBLIT_DEMULTIPLY));
    target->SetPorterDuff(target, DSPD_NONE);
    target->SetColor(target, 255, 255, 255, AlphaByte(m_fAlpha));
    DFBRectangle dst = {MapX((int)(m_fx - m_fWidth / 2)), MapY((int)(m_fy - m_fHeight / 2)), MapX((int)m_fWidth),
                        MapY((int)m_fHeight)};
    // An active category uses the highlighted picture alone; if that one didn't load, no icon is
    // drawn, but the label still can be.
    IDirectFBSurface* picture = m_bActive ? m_pSurfaceh : m_pSurface;
    if (picture) target->StretchBlit(target, picture, nullptr, &dst);
    if (m_bActive && m_nCurLevel == 0) DrawLabel(target, rc);
    return S_OK;
}

HRESULT COBXmbBaseMenuItem::DrawLabel(IDirectFBSurface* target, const DFBRectangle*) {
    if (!target || !m_pFont) return S_OK;
    target->SetColor(target, 255, 255, 255, AlphaByte(m_fAlpha));
    target->SetDrawingFlags(target, DSDRAW_BLEND);
    target->SetFont(target, m_pFont);
    // DSTF_CENTER centres the text on m_fx, under the icon, with its top 40 units below the icon's
    // centre.
    target->DrawString(target, m_str.c_str(), -1, MapX((int)m_fx), MapY(m_fy + 40),
                       (DFBSurfaceTextFlags)(DSTF_TOP | DSTF_CENTER));
    return S_OK;
}

// ---- Sub-items -------------------------------------------------------------

void COBXmbBaseMenuItem::InsertItem(unsigned index, IOBXmbItem* item) {
    if (!item) return;
    bool appended = false;
    // The returned index is the one to use from here on, as it may differ from the one asked for.
    index = InsertListItem(m_vxSubItems, m_nSubItem, m_SubItemMutex, index, item, &appended);
    SetSubItemDestination();
    // The new sub-item gets its start values after its destination, so the next clocks ease it
    // from one to the other.
    InitSubItemPosition(index);
}

unsigned COBXmbBaseMenuItem::GetItemCount() { return (unsigned)m_vxSubItems.size(); }

void COBXmbBaseMenuItem::RemoveItem(unsigned index) {
    IOBXmbItem* removed = TakeListItem(m_vxSubItems, m_nSubItem, m_SubItemMutex, index);
    // The reference is dropped once the item is out of the list, so Clock and Draw can't meet a
    // deleted item.
    if (removed) removed->Release();
    SetSubItemDestination();
}

void COBXmbBaseMenuItem::RemoveItem(IOBXmbItem* item) { RemoveItem(FindListItem(m_vxSubItems, item)); }

void COBXmbBaseMenuItem::ForEachSubItem(const std::function<void(IOBXmbItem*)>& visit) {
    // The mutex isn't recursive, so `visit` must not change this list or call ForEachSubItem
    // again.
    std::lock_guard<std::mutex> lock(m_SubItemMutex);
    for (IOBXmbItem* item : m_vxSubItems) visit(item);
}

HRESULT COBXmbBaseMenuItem::SetSubItemDestination() {
    // Below level 0 the neighbours fade to 0 and only the current sub-item stays visible, as the
    // parent of the open level. An inactive category hides its whole column.
    int shown = m_bActive && m_nCurLevel == 0 ? 255 : 0;
    int current = m_bActive ? 255 : 0;
    for (int i = 0; i < (int)m_vxSubItems.size(); ++i) {
        // With m_desRect.y at 180 and a distance of 1, the centres are -21 above, 396 for the
        // current sub-item and 703 below. The gap above the current one leaves room for the
        // category's own icon.
        int k = ListDistance(i, m_nSubItem);
        if (i < m_nSubItem)
            m_vxSubItems[i]->SetDestination(m_desRect.x, m_desRect.y + 81 - 282 * k, 282, 282, shown, FALSE);
        else if (i == m_nSubItem)
            m_vxSubItems[i]->SetDestination(m_desRect.x, m_desRect.y + 216, 282, 282, current, TRUE);
        else
            m_vxSubItems[i]->SetDestination(m_desRect.x, m_desRect.y + 241 + 282 * k, 282, 282, shown, FALSE);
    }
    return S_OK;
}

HRESULT COBXmbBaseMenuItem::SetSubItemPosition() {
    int shown = m_bActive && m_nCurLevel == 0 ? 255 : 0;
    int current = m_bActive ? 255 : 0;
    // This layout follows the category's current position, not its destination. Sub-items above
    // use the offset 111 where the destination has 81: at y 180 and distance 1 they are put at 9
    // and then ease to -21.
    int x = (int)m_fx;
    for (int i = 0; i < (int)m_vxSubItems.size(); ++i) {
        int k = ListDistance(i, m_nSubItem);
        if (i < m_nSubItem)
            m_vxSubItems[i]->SetPosition(x, (int)(m_fy + 111 - 282 * k), 282, 282, shown, FALSE);
        else if (i == m_nSubItem)
            m_vxSubItems[i]->SetPosition(x, (int)(m_fy + 216), 282, 282, current, TRUE);
        else
            m_vxSubItems[i]->SetPosition(x, (int)(m_fy + 241 + 282 * k), 282, 282, shown, FALSE);
    }
    return S_OK;
}

HRESULT COBXmbBaseMenuItem::InitSubItemPosition(unsigned index) {
    if (index >= m_vxSubItems.size()) return S_OK;
    int i = (int)index;
    int k = ListDistance(i, m_nSubItem);
    int x = (int)m_fx;
    int y;
    if (i < m_nSubItem)
        y = (int)(m_fy + 111 - 282 * k);  // above the current one, easing down into place
    else if (i == m_nSubItem)
        y = (int)(m_fy + 216);
    else
        y = (int)(m_fy + 241 + 282 * k);
    // Half the box size and alpha 0 make a new sub-item grow and fade in toward its 282 box.
    m_vxSubItems[i]->SetPosition(x, y, 141, 141, 0, i == m_nSubItem);
    return S_OK;
}

// ---- Levels ----------------------------------------------------------------

HRESULT COBXmbBaseMenuItem::PushDown() {
    if (m_nCurLevel == 0 && m_pXmbGuiMgr) {
        // The background is loaded on first use and kept until Close, so opening the level again
        // doesn't load it twice.
        if (!m_pSurfaceBg) m_pSurfaceBg = LoadPicture("./data/bg_sub_darker.jpg");
        m_bPushedWallpaper = m_pSurfaceBg && SUCCEEDED(m_pXmbGuiMgr->PushWallpaper(m_pSurfaceBg));
        m_pXmbGuiMgr->Activate(FALSE);
    }
    // The level is raised before SetDestination because the layout reads it. The icon's x becomes
    // 70 at level 1 and -30 at level 2.
    ++m_nCurLevel;
    SetDestination(170 - 100 * m_nCurLevel, 180, 84, 84, 255, TRUE);
    return S_OK;
}

HRESULT COBXmbBaseMenuItem::PopUp() {
    // The level is lowered without a test, so each call must match an earlier PushDown.
    --m_nCurLevel;
    if (m_nCurLevel > 0) {
        SetDestination(170 - 100 * m_nCurLevel, 180, 84, 84, 255, TRUE);
    } else if (m_pXmbGuiMgr) {
        // Back at level 0 no destination is set here; the manager is made active again instead.
        // The wallpaper is popped only if PushDown managed to push it, and clearing the flag
        // prevents a second pop.
        m_pXmbGuiMgr->Activate(TRUE);
        if (m_bPushedWallpaper) m_pXmbGuiMgr->PopWallpaper();
        m_bPushedWallpaper = false;
    }
    return S_OK;
}
