// Popup menus: items, separators, check marks, owner-drawn items, building the
// item widgets and placing the menu on the screen.
#include <algorithm>
#include <cstring>

#include "OBGraphic.h"
#include "TavletTheme.h"
#include "Tavlet/tavlet.h"
#include "Tavlet/tavlet_edition_record.h"
#include "TavletTheme/tavlet_theme_surface.h"
#include "Tavlet/tavlet_util.h"

// Relays measure and draw of one owner-drawn item to the menu's owner.
class CTavletMenuODItemCallback final : public ITavletCallback {
public:
    // The count starts at 0, so the creator has to AddRef before handing the object on, as
    // MenuRecreateTavlet does. The reference to the menu held here makes a ring, menu to item to
    // callback to menu, which stays closed until one side lets go.
    CTavletMenuODItemCallback(ITavlet* menu, int idx) : m_nRef(0), m_tavlet(nullptr), m_menuTavlet(menu), m_nIdx(idx) {
        m_menuTavlet->AddRef();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_INVALIDARG;
        if (riid == IID_ITavletCallback || riid == IID_IUnknown)
            return OBAnswerInterface(static_cast<ITavletCallback*>(this), ppv);
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()

    HRESULT OnTavletMessage(ETavletMessage msg, DWORD_PTR p1, DWORD_PTR) override {
        switch (msg) {
        case ETavletMessage_Create: {
            ITavlet* item = reinterpret_cast<ITavlet*>(p1);
            // The new item is referenced before the old one is released, so a repeated message
            // with the same item cannot free it in between.
            if (item) item->AddRef();
            TavletRelease(m_tavlet);
            m_tavlet = item;
            return S_OK;
        }
        // Dropping both references here opens the ring with the menu. The destructor releases the
        // same two fields again, so this relies on TavletRelease leaving them null.
        case ETavletMessage_Destroy:
            TavletRelease(m_tavlet);
            TavletRelease(m_menuTavlet);
            return S_OK;
        case ETavletMessage_Draw:
            Draw(reinterpret_cast<OBSurface*>(p1));
            return S_OK;
        // S_FALSE means not handled. The input code stops at S_OK alone, so the button still
        // reacts to mouse and keys by itself.
        default:
            return S_FALSE;
        }
    }

private:
    ~CTavletMenuODItemCallback() {
        TavletRelease(m_tavlet);
        TavletRelease(m_menuTavlet);
    }

    // Collects the item's size, state and list values first and calls the owner last. Without a
    // menu, an item or an owner callback, nothing is drawn.
    void Draw(OBSurface* surface) {
        CTavlet* menu = CTavlet::FromTavlet(m_menuTavlet);
        if (!menu || !m_tavlet || !menu->HasCallback()) return;
        STavletMenuDrawItem item = STavletMenuDrawItem();
        item.nIdx = m_nIdx;
        OBRect rc{0, 0, 0, 0};
        void* out = nullptr;
        if (SUCCEEDED(m_tavlet->QueryInterface(IID_IOBGraphicObject, &out)) && out) {
            static_cast<IOBGraphicObject*>(out)->GetRect(&rc);
            static_cast<IOBGraphicObject*>(out)->Release();
        }
        // The owner draws relative to the item, so the position is dropped: an item at y 40 sized
        // 120 by 20 gives {0, 0, 120, 20}.
        item.rcItem = OBRect{0, 0, rc.w, rc.h};
        DWORD style = 0;
        m_tavlet->GetStyle(&style);
        // The focus style sets both state bits, so an item reached with the arrow keys looks the
        // same to the owner as a hovered one.
        if (style & ETavletStyle_Focused) item.state |= EODState_Hovered | EODState_Focused;
        {
            // The lists are read under the leaf lock only: this runs inside
            // the item's drawing, below the menu's own drawing lock.
            std::lock_guard<std::mutex> lock(menu->m_refMutex);
            const _tagSMenuData* md = menu->m_data.menu;
            // The index was fixed when the widget was built. Checking it against vxFlags covers
            // vxData and vxIds too, because AppendMenu grows the lists together.
            if (m_nIdx < 0 || m_nIdx >= (int)md->vxFlags->size()) return;
            if ((*md->vxFlags)[m_nIdx] & ETavletMenu_Checked) item.state |= EODState_Checked;
            item.dwData = (*md->vxData)[m_nIdx];
            item.dwId = (*md->vxIds)[m_nIdx];
        }
        // The lock is released by now. The mutex is not recursive, so an owner calling AppendMenu
        // or CheckMenuItem from its drawing would otherwise deadlock.
        menu->CallCallback(ETavletMessage_DrawItem, (DWORD_PTR)surface, (DWORD_PTR)&item);
    }

    LONG m_nRef;
    ITavlet* m_tavlet;
    ITavlet* m_menuTavlet;
    int m_nIdx;
};

// ---- items -------------------------------------------------------------------

namespace {

// What an item keeps of its text argument: an owner-drawn item keeps the
// value itself as its data and no text.
std::string MenuItemText(DWORD flags, const char* text) {
    return (flags & ETavletMenu_OwnerDraw) || !text ? std::string() : std::string(text);
}
DWORD_PTR MenuItemData(DWORD flags, const char* text) {
    // The pointer is stored as a bare value and is not read as text, so whatever it refers to
    // stays the owner's to keep alive.
    return (flags & ETavletMenu_OwnerDraw) ? (DWORD_PTR)text : 0;
}

}  // namespace

// Adds one entry to each of the five parallel lists under one lock, so that an index means the
// same item in all of them.
HRESULT CTavlet::AppendMenu(DWORD dwFlags, DWORD dwId, const char* pszString) {
    if (m_class != ETavletClass_Menu) return E_NOINTERFACE;
    _tagSMenuData* md = m_data.menu;
    std::lock_guard<std::mutex> lock(m_refMutex);
    md->vxStrings->push_back(MenuItemText(dwFlags, pszString));
    md->vxData->push_back(MenuItemData(dwFlags, pszString));
    md->vxIds->push_back(dwId);
    md->vxFlags->push_back(dwFlags);
    // The widget slot stays null until MenuRecreateTavlet fills it; clearing bValid makes the next
    // popup do that.
    md->vxItems->push_back(nullptr);
    md->bValid = FALSE;
    return S_OK;
}

#ifdef OB_TAVLET_SETUVO
// Replaces text, data and flags of one item and keeps its id. By id, the first match is changed,
// whereas CheckMenuItem changes all matches.
HRESULT CTavlet::ModifyMenu(DWORD dwFlags, DWORD dwIdOrPos, const char* pszString) {
    if (m_class != ETavletClass_Menu) return E_NOINTERFACE;
    _tagSMenuData* md = m_data.menu;
    std::lock_guard<std::mutex> lock(m_refMutex);
    const std::vector<DWORD>& ids = *md->vxIds;
    size_t i = 0;
    if (dwFlags & ETavletMenu_ByPosition) {
        if (dwIdOrPos >= ids.size()) return E_INVALIDARG;
        i = dwIdOrPos;
        // The flag describes the call and not the item, so it is removed before the flags are
        // stored.
        dwFlags &= ~(DWORD)ETavletMenu_ByPosition;
    } else {
        // The distance equals the list's size when the id is not found.
        i = (size_t)(std::find(ids.begin(), ids.end(), dwIdOrPos) - ids.begin());
        if (i == ids.size()) return E_INVALIDARG;
    }
    (*md->vxStrings)[i] = MenuItemText(dwFlags, pszString);
    (*md->vxData)[i] = MenuItemData(dwFlags, pszString);
    (*md->vxFlags)[i] = dwFlags;
    md->bValid = FALSE;
    return S_OK;
}
#endif

// By id, each item with that id is changed, and an id nobody has still returns S_OK. By position,
// an index past the end is refused.
HRESULT CTavlet::CheckMenuItem(DWORD dwId, DWORD dwCheckFlags) {
    if (m_class != ETavletClass_Menu) return E_NOINTERFACE;
    _tagSMenuData* md = m_data.menu;
    const DWORD want = dwCheckFlags & ETavletMenu_Checked;
    std::lock_guard<std::mutex> lock(m_refMutex);
    std::vector<DWORD>& flags = *md->vxFlags;
    auto apply = [&](size_t i) {
        // An item already in the wanted state leaves bValid alone, so repeating a check does not
        // cost a rebuild.
        if ((flags[i] & ETavletMenu_Checked) == want) return;
        flags[i] = (flags[i] & ~(DWORD)ETavletMenu_Checked) | want;
        md->bValid = FALSE;
    };
    if (dwCheckFlags & ETavletMenu_ByPosition) {
        if (dwId >= flags.size()) return E_INVALIDARG;
        apply(dwId);
        return S_OK;
    }
    for (size_t i = 0; i < flags.size(); ++i) {
        if ((*md->vxIds)[i] == dwId) apply(i);
    }
    return S_OK;
}

// Moves the widget pointers out under the lock and destroys them after it is released, because
// Destroy can run code that needs the same mutex. The slots stay in place as null, keeping the
// lists equally long.
void CTavlet::MenuDestroyItems() {
    if (m_class != ETavletClass_Menu) return;
    std::vector<ITavlet*> items;
    {
        std::lock_guard<std::mutex> lock(m_refMutex);
        for (ITavlet*& item : *m_data.menu->vxItems) {
            items.push_back(item);
            item = nullptr;
        }
    }
    for (ITavlet* item : items) {
        if (!item) continue;
        // The list's reference is still held during Destroy and given up only afterwards.
        item->Destroy();
        item->Release();
    }
}

namespace {

// A new transparent surface of the universe, or NULL.
OBSurface* NewSurface(IOBXmbGuiManager* mgr, int w, int h) {
    if (!mgr) return nullptr;
    IOBGraphicUniverse* universe = nullptr;
    if (FAILED(mgr->GetUniverse(&universe)) || !universe) return nullptr;
    // The caller owns the result and gives it back with theme_surface::Clear. The universe is
    // needed just for the creation.
    OBSurface* surface = theme_surface::NewSurface(universe, w, h);
    universe->Release();
    return surface;
}

}  // namespace

// Rebuilds the widgets in two passes over a copy of the lists: the first finds the menu's size,
// the second creates the items, and the results are stored at the end. Both passes must treat
// separators and row heights alike, or the items will not match the menu's height.
HRESULT CTavlet::MenuRecreateTavlet() {
    if (m_class != ETavletClass_Menu) return E_NOINTERFACE;
    _tagSMenuData* md = m_data.menu;
    MenuDestroyItems();

    std::vector<std::string> texts;
    std::vector<DWORD> ids, flags;
    std::vector<DWORD_PTR> data;
    {
        // Working on copies lets the owner's measuring and the widget creation run without the
        // lock.
        std::lock_guard<std::mutex> lock(m_refMutex);
        texts = *md->vxStrings;
        ids = *md->vxIds;
        flags = *md->vxFlags;
        data = *md->vxData;
    }
    const int count = (int)texts.size();
    const int icon = md->nIconWidth, ih = md->nItemHeight;

    int widest = 0;
    // Height starts with the borders: with 4 above and below and three plain items of 20 it ends
    // at 68.
    int height = m_rgnBorder.top + m_rgnBorder.bottom;
    for (int i = 0; i < count; ++i) {
        int w = 0;
        // With no place for a widget, the call just adds the separator's height. The second pass
        // makes the same call with one.
        if (MenuSeparatorItem(flags[i], ids[i], 0, &height, nullptr)) continue;
        if (flags[i] & ETavletMenu_OwnerDraw) {
            STavletMenuDrawItem measure = STavletMenuDrawItem();
            measure.nIdx = i;
            measure.dwData = data[i];
            measure.dwId = ids[i];
            if (HasCallback()) {
                CallCallback(ETavletMessage_MeasureItem, (DWORD_PTR)&measure, 0);
                // Only the width is taken from the owner; the row height stays nItemHeight.
                // Without a callback the width is 0, but the row still counts.
                w = measure.rcItem.w;
            }
        } else {
            std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
            if (m_font && !texts[i].empty())
                w = theme_surface::StringWidth(m_font, texts[i].c_str(), (int)texts[i].size());
        }
        widest = std::max(widest, w);
        height += ih;
    }

    // Text widths and the owner's widths are both converted by UnscaleX here, so an owner has to
    // measure in the same units as StringWidth.
    const int iw = UnscaleX(widest + 2);
    // An icon column is kept on both sides: icon 20 and text 100 give 140, with the text starting
    // at 20.
    const int w = 2 * icon + iw;
    SetSize(w + m_rgnBorder.left + m_rgnBorder.right, height);

    // The highlight every text item shows while it is hovered.
    OBSurface* hover = NewSurface(m_mgr, ScaleX(w), ScaleY(ih));
    if (hover) {
        if (ITavletTheme* theme = ThemeRef()) {
            theme->DrawSelectionFrame(hover, 0, 0, ScaleX(w), ScaleY(ih));
            theme->Release();
        }
    }
    OBSurface* check = nullptr;
    {
        // A reference of its own keeps the check image alive during the build, even if the menu's
        // image is replaced meanwhile.
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        check = theme_surface::Retain(md->surfaceCheck);
    }

    const DWORD label = ETavletStyle_Visible | ETavletStyle_Child | ETavletStaticStyle_VCenter;
    std::vector<ITavlet*> built((size_t)count, nullptr);
    // Unlike height, y starts without the top border, because children are placed within the
    // client area.
    int y = 0;
    for (int i = 0; i < count; ++i) {
        ITavlet* item = nullptr;
        if (MenuSeparatorItem(flags[i], ids[i], w, &y, &item)) {
            built[(size_t)i] = item;
            continue;
        }
        const bool ownerDraw = (flags[i] & ETavletMenu_OwnerDraw) != 0;
        ITavletCallback* cb = nullptr;
        if (ownerDraw) {
            cb = new CTavletMenuODItemCallback(m_self, i);
            // This reference keeps the callback alive during CreateInstance. Releasing it
            // afterwards also frees the callback if nothing else took it.
            cb->AddRef();
        }
        CreateInstance(m_mgr, ETavletClass_Button, 0x10461, "", 0, y, w, ih, 4.0f, m_self, ids[i], cb, &item);
        TavletRelease(cb);
        y += ih;
        // A failed item leaves a gap of one row, since y has already advanced, and a null slot in
        // the list.
        if (!item) continue;
        // Owner-drawn items get neither label nor highlight; the owner paints both through
        // ETavletMessage_DrawItem.
        if (!ownerDraw) {
            CreateInstance(m_mgr, ETavletClass_Static, label, texts[i].c_str(), icon, 0, iw, ih, 4.0f, item, ids[i],
                           nullptr, nullptr);
            item->SetStateImages(nullptr, nullptr, hover);
        }
        // The mark goes into the left icon column, for owner-drawn items as well.
        if ((flags[i] & ETavletMenu_Checked) && check) {
            ITavlet* mark = nullptr;
            CreateInstance(m_mgr, ETavletClass_Static, label, "", 0, 0, icon, ih, 4.0f, item, ids[i], nullptr, &mark);
            if (mark) {
                mark->SetStateImages(check, nullptr, nullptr);
                mark->Release();
            }
        }
        // The reference from CreateInstance passes to the list and is released by
        // MenuDestroyItems.
        built[(size_t)i] = item;
    }
    theme_surface::Clear(check);
    theme_surface::Clear(hover);

    std::lock_guard<std::mutex> lock(m_refMutex);
    std::vector<ITavlet*>& items = *md->vxItems;
    for (size_t i = 0; i < built.size() && i < items.size(); ++i) items[i] = built[i];
    // Items appended while building get their widgets at the next popup.
    for (size_t i = items.size(); i < built.size(); ++i) TavletRelease(built[i]);
    // If an item was appended during the build, say 3 built and 4 listed, the menu stays invalid
    // and is rebuilt at the next popup.
    md->bValid = items.size() == built.size();
    return S_OK;
}

// ---- popping up --------------------------------------------------------------

namespace {

struct SPlaced {
    int at;
    bool ended;  // the menu ends at the anchor (above or left of it)
};

// One axis of a popup: `center` and `end` are the flags that centre the menu
// on the anchor or end it there; `a` is the primary anchor, `b` the one used
// when the menu does not fit, `size` the menu's and `screen` the screen's.
SPlaced Place(DWORD flags, DWORD center, DWORD end, int a, int b, int size, int screen) {
    // A centred menu is not kept on the screen: size 200 at anchor 50 starts at -50.
    if (flags & center) return {a - size / 2, false};
    if (!kTavletEdition.menuFlipsOnlyToFit) {
        if (flags & end) return a - size >= 0 ? SPlaced{a - size, true} : SPlaced{b, false};
        // With anchor 900, size 200 and screen 1024 the end would be 1100, so the menu ends at b
        // instead.
        return {a + size > screen ? b - size : a, false};
    }
    // Ends at the anchor where it fits, and also where it fits on neither
    // side; otherwise it flips only to where it then fits.
    if (flags & end) {
        // With a 100, b 400, size 300 and screen 600 neither side fits and the menu starts at
        // -200. With b 200 it would end at 500, so it starts at 200.
        if (a - size >= 0 || b + size > screen) return {a - size, true};
        return {b, false};
    }
    // With a 500, size 200 and screen 600 the menu flips to 280 for b 480, but stays at 500 for b
    // 150, where flipping would start at -50.
    if (a + size > screen && b - size >= 0) return {b - size, false};
    return {a, false};
}


// `upwards` comes from the vertical placement alone; the horizontal `ended` is not used.
HRESULT ShowMenuAt(CTavlet* t, int x, int y, bool upwards) {
    t->Move(x, y, 1.0f, 0, TRUE);
    t->Move(x, y, 1.0f, 255, FALSE);
    t->MenuTakeFocus(upwards);
    t->Show(EShowTavlet_Show);
    return S_OK;
}

// Has to run before the menu's size is read, because a rebuild changes it. Clearing the focus
// makes the first Down key start at the first item and the first Up key at the last.
void PrepareItems(CTavlet* t) {
    if (!t->m_data.menu->bValid) t->MenuRecreateTavlet();
    t->SetFocus(static_cast<ITavlet*>(nullptr));
}

}  // namespace

HRESULT CTavlet::PopupMenu(DWORD dwFlags, int x, int y) {
    if (m_class != ETavletClass_Menu) return E_NOINTERFACE;
    PrepareItems(this);
    const int W = m_w, H = m_h;
    // A point has no opposite edge, so both anchors are the same. Positions are in the 1024 by 600
    // layout space, not in screen pixels.
    const SPlaced px = Place(dwFlags, 0x1, 0x2, x, x, W, 1024);
    const SPlaced py = Place(dwFlags, 0x4, 0x8, y, y, H, 600);
    return ShowMenuAt(this, px.at, py.at, py.ended);
}

HRESULT CTavlet::PopupMenu(DWORD dwFlags, const OBRect* dest) {
    if (m_class != ETavletClass_Menu) return E_NOINTERFACE;
    if (!dest) return E_INVALIDARG;
    PrepareItems(this);
    const int W = m_w, H = m_h;
    int ax, bx, ay, by;
    if (dwFlags & 0x10) ax = bx = dest->x + dest->w / 2;
    else if (dwFlags & 0x20) ax = dest->x + dest->w, bx = dest->x;
    else ax = dest->x, bx = dest->x + dest->w;
    // The second anchor is the opposite edge, so a flipped menu does not cover the rectangle. For
    // y 500, h 20, flag 0x80 and a menu 200 high, 520 + 200 passes 600, and the menu moves to 500
    // - 200 = 300.
    if (dwFlags & 0x40) ay = by = dest->y + dest->h / 2;
    else if (dwFlags & 0x80) ay = dest->y + dest->h, by = dest->y;
    else ay = dest->y, by = dest->y + dest->h;
    const SPlaced px = Place(dwFlags, 0x1, 0x2, ax, bx, W, 1024);
    const SPlaced py = Place(dwFlags, 0x4, 0x8, ay, by, H, 600);
    return ShowMenuAt(this, px.at, py.at, py.ended);
}

HRESULT CTavlet::CloseMenu() {
    HRESULT hr = Show(EShowTavlet_Hide);
    // MenuClosed follows the hiding and is kept to menus; the caller gets the result of Show.
    if (m_class == ETavletClass_Menu) MenuClosed();
    return hr;
}

#ifndef OB_TAVLET_SETUVO
// Where the parent keeps its menu pop-up (all but the installer), a menu
// that does not take the focus itself is the parent's pop-up while it is
// open.
HRESULT CTavlet::SetMenuPopup(ITavlet* menu) {
    RefReplace(m_menuPopup, menu);
    return S_OK;
}

// A menu without a parent, or with the TakeFocus style, takes the focus itself and is not entered
// at a parent.
void CTavlet::MenuPopupAtParent() {
    ITavlet* parent = ParentRef();
    if (parent && !HasStyle(ETavletMenuStyle_TakeFocus)) parent->SetMenuPopup(m_self);
    else SetFocus();
    TavletRelease(parent);
}

void CTavlet::MenuLeaveParent() {
    // Such a menu was never entered by MenuPopupAtParent, so there is nothing to take back.
    if (HasStyle(ETavletMenuStyle_TakeFocus)) return;
    if (ITavlet* parent = ParentRef()) {
        parent->SetMenuPopup(nullptr);
        parent->Release();
    }
}
#endif
