// List box and drop list: the row model, selection, hot row, top index and
// the drop list's popup list.
#include <algorithm>
#include <cstdio>

#include "OBXmlElement.h"
#include "TavletTheme.h"
#include "Tavlet/tavlet.h"
#include "TavletTheme/tavlet_theme_surface.h"
#include "Tavlet/tavlet_util.h"

namespace {

void NotifyParent(CTavlet* t, ETavletNotify notify, DWORD_PTR value) {
    // The reference from ParentRef is released after the call. Callers in these list functions
    // send notifications without holding the draw lock themselves.
    if (ITavlet* parent = t->ParentRef()) {
        parent->Notify(notify, t->m_id, value);
        parent->Release();
    }
}

// The Text font of the theme, or its title font when the theme has no text
// font; one reference or NULL.
OBFont* ThemeTextFont(ITavletTheme* theme) {
    if (!theme) return nullptr;
    OBFont* font = nullptr;
    // A success code with a null font counts as no font, and the search goes on to the title font.
    // The reference passes to the caller, which stores it in m_font without adding another.
    if (SUCCEEDED(theme->GetDefaultFont(ETavletFontType_Text, &font)) && font) return font;
    font = nullptr;
    if (SUCCEEDED(theme->GetDefaultFont(ETavletFontType_PopUpTitle, &font)) && font) return font;
    return nullptr;
}

// "itemMargins" of the theme's "ListBoxs" section; zeros without it.
void ReadItemMargins(ITavletTheme* theme, int margins[4]) {
    // The zeros are written first so that the early returns below leave usable margins.
    margins[0] = margins[1] = margins[2] = margins[3] = 0;
    if (!theme) return;
    IXmlElement* section = nullptr;
    if (FAILED(theme->GetCustomTheme("ListBoxs", &section)) || !section) return;
    const char* value = nullptr;
    // The numbers that parse are kept and the rest stay 0, so "4,5" gives
    // 4, 5, 0, 0.
    if (SUCCEEDED(section->GetAttribute("itemMargins", &value)) && value)
        std::sscanf(value, "%d,%d,%d,%d", &margins[0], &margins[1], &margins[2], &margins[3]);
    // Released only after the attribute has been parsed, since value may point into the section.
    section->Release();
}

}  // namespace

// ---- set-up ------------------------------------------------------------------

void CTavlet::ListBoxCreate(ITavletTheme* theme) {
    // Sets up an empty list: its scroll bar at the right edge, the font, and the row metrics that
    // the scrolling code relies on.
    _tagSListBoxData* lb = m_data.listbox;
    ITavlet* scroll = nullptr;
    CreateInstance(m_mgr, ETavletClass_Scroll, ETavletStyle_Child, nullptr, m_w - 24, 0, 24, m_h, 0.0f, m_self,
                   0x10000, nullptr, &scroll);
    if (scroll) {
        // The reference from CreateInstance is kept here, not released; ListBoxBordersChanged
        // gives it up when it replaces the bar.
        lb->scroll = static_cast<ITavletScroll*>(scroll);
        lb->scroll->SetScrollRange(0, 1);
    }
    OBFont* font = ThemeTextFont(theme);
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        theme_surface::Clear(m_font);
        m_font = font;
        lb->nFontHeight = theme_surface::FontHeight(font);
        ReadItemMargins(theme, lb->nItemMargins);
        // The second and fourth margins add to the height of a row. With a font height of 16 and
        // scaled margins of 1 and 2 a row is 19 high, and a list 200 high shows 10 whole rows.
        lb->nItemHeight = lb->nFontHeight + ScaleY(lb->nItemMargins[1]) + ScaleY(lb->nItemMargins[3]);
        // A list without a font still gets rows one pixel high rather than
        // a division by zero.
        if (lb->nItemHeight <= 0) lb->nItemHeight = 1;
        lb->nVisibleCount = ScaleY(m_h) / lb->nItemHeight;
        lb->nFirst = 0;
        // The selection starts at 0 although there are no rows yet, so the first row added is the
        // selected one. For the hot row -1 means none.
        lb->nSel = 0;
        lb->nHot = -1;
    }
}

// The popup list is created once with a placeholder position; DropListOpen places it each time it
// opens.
void CTavlet::DropListCreate() {
    ITavlet* list = nullptr;
    CreateInstance(m_mgr, ETavletClass_ListBox, 0x32200, nullptr, 0, 0, m_w, 134, m_depth + 0.1f, m_self, 0x10000,
                   nullptr, &list);
    if (list) {
        void* face = nullptr;
        // QueryInterface yields a reference of its own, which the drop list keeps, so the one from
        // CreateInstance is released. If either call yields nothing, lb stays null and the
        // forwarding methods below answer E_FAIL.
        list->QueryInterface(IID_ITavletListBox, &face);
        m_data.droplist->lb = static_cast<ITavletListBox*>(face);
        list->Release();
    }
    ITavletTheme* theme = ThemeRef();
    OBFont* font = ThemeTextFont(theme);
    TavletRelease(theme);
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        theme_surface::Clear(m_font);
        m_font = font;
    }
    if (m_data.droplist->lb) m_data.droplist->lb->SetClientBorders(10, 4, 5, 10);
}

namespace {

// What SetItemHeight does after the row metrics changed: the scroll range
// and visibility and a top index that still fills the view.
void ApplyRowMetrics(CTavlet* t) {
    // Works on the metrics already stored in the list, so the caller has to update nItemHeight and
    // nVisibleCount first.
    _tagSListBoxData* lb = t->m_data.listbox;
    const int count = (int)lb->vxItems->size();
    // The counted copy keeps the bar alive for these calls even if the list replaces its bar
    // meanwhile.
    ITavletScroll* scroll = t->RefCopy(lb->scroll);
    if (!scroll) return;
    if (count > lb->nVisibleCount) {
        // The position of the bar is the index of the top row: 20 rows with 8 visible give a range
        // of 0 to 12.
        scroll->SetScrollRange(0, count - lb->nVisibleCount);
        if (!t->HasStyle(ETavletListBoxStyle_NoScroll)) scroll->Show(EShowTavlet_Show);
        // Larger rows or a smaller view can leave blank space below the last row. With 20 rows, 8
        // visible and a top index of 15, the top index goes back to 12.
        if (lb->nFirst >= 1 && lb->nFirst + lb->nVisibleCount > count) {
            lb->nFirst = std::max(count - lb->nVisibleCount, 0);
            scroll->SetScrollPos(lb->nFirst, FALSE);
        }
    } else {
        scroll->Show(EShowTavlet_Hide);
    }
    scroll->Release();
}

int ClientHeight(CTavlet* t) {
    OBRect client;
    t->GetClientRect(&client);
    return client.h;
}

}  // namespace

// Recomputes the row height from the new font, which also replaces a height set through
// SetItemHeight. A font of the same height leaves everything as it was. Redrawing is left to the
// caller.
void CTavlet::ListBoxFontChanged() {
    _tagSListBoxData* lb = m_data.listbox;
    const int fh = theme_surface::FontHeight(m_font);
    if (fh == lb->nFontHeight) return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        lb->nFontHeight = fh;
        lb->nItemHeight = fh + ScaleY(lb->nItemMargins[1]) + ScaleY(lb->nItemMargins[3]);
        if (lb->nItemHeight <= 0) lb->nItemHeight = 1;
        lb->nVisibleCount = ClientHeight(this) / lb->nItemHeight;
    }
    ApplyRowMetrics(this);
}

// New borders change both the visible row count and the place of the bar. The bar is not moved but
// destroyed and created again inside the new client area.
void CTavlet::ListBoxBordersChanged() {
    _tagSListBoxData* lb = m_data.listbox;
    const STavletBorders b = m_rgnBorder;
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        lb->nVisibleCount = ClientHeight(this) / lb->nItemHeight;
    }
    // The bar is taken out of the list before it is destroyed, so that helpers asking for it in
    // the meantime find none and skip their work. If the new bar cannot be created the list goes
    // on without one.
    ITavletScroll* old = RefTake(lb->scroll);
    if (old) {
        old->Destroy();
        old->Release();
    }
    ITavlet* created = nullptr;
    // The bar sits at the right end of what the borders leave: a width of 200 with borders of 10
    // and 5 puts it at 200 - 10 - 5 - 24 = 161.
    CreateInstance(m_mgr, ETavletClass_Scroll, ETavletStyle_Child, nullptr, m_w - b.left - b.right - 24, 0, 24,
                   m_h - b.top - b.bottom, 0.0f, m_self, 0x10000, nullptr, &created);
    if (!created) return;
    ITavletScroll* scroll = static_cast<ITavletScroll*>(created);
    const int count = (int)lb->vxItems->size();
    if (count > lb->nVisibleCount) {
        scroll->SetScrollRange(0, count - lb->nVisibleCount);
        // The range has to be set first, because SetScrollPos checks the position against it.
        scroll->SetScrollPos(lb->nFirst, FALSE);
        scroll->SetFullness((float)lb->nVisibleCount / (float)count);
        if (!HasStyle(ETavletListBoxStyle_NoScroll)) scroll->Show(EShowTavlet_Show);
    } else {
        scroll->SetScrollRange(0, 1);
        scroll->SetScrollPos(lb->nFirst, FALSE);
        scroll->Show(EShowTavlet_Hide);
    }
    {
        // The bar is published only once it is set up, and under m_refMutex, since other code
        // takes counted copies of this pointer.
        std::lock_guard<std::mutex> lock(m_refMutex);
        lb->scroll = scroll;
    }
}

// ---- list box helpers --------------------------------------------------------

namespace {

// After a row was added or removed: range, fullness and visibility of the
// scroll bar.
void ScrollUpdate(CTavlet* t) {
    // Unlike ApplyRowMetrics this leaves the top index alone; DeleteString corrects that itself
    // before it comes here.
    _tagSListBoxData* lb = t->m_data.listbox;
    ITavletScroll* scroll = t->RefCopy(lb->scroll);
    if (!scroll) return;
    const int count = (int)lb->vxItems->size();
    if (count > lb->nVisibleCount) {
        scroll->SetScrollRange(0, count - lb->nVisibleCount);
        // The fullness is the visible share of the rows: 8 visible of 20 give 0.4. The branch
        // guarantees a count above zero when dividing.
        scroll->SetFullness((float)lb->nVisibleCount / (float)count);
        if (!t->HasStyle(ETavletListBoxStyle_NoScroll)) scroll->Show(EShowTavlet_Show);
    } else {
        scroll->Show(EShowTavlet_Hide);
    }
    scroll->Release();
}

// Moves the bar with bSilent off, so the bar also notifies its parent of the position.
void SetScroll(CTavlet* t, int pos) {
    if (ITavletScroll* scroll = t->RefCopy(t->m_data.listbox->scroll)) {
        scroll->SetScrollPos(pos, FALSE);
        scroll->Release();
    }
}

// Takes no lock. Callers that go on to index the rows hold m_drawMutex over both the check and the
// access, so that the row cannot vanish in between.
bool InRows(CTavlet* t, int i) { return i >= 0 && i < (int)t->m_data.listbox->vxItems->size(); }

// Moves one of the two row markers (selection or hot row) with its pair of
// notifications around the change.
void MoveMarker(CTavlet* t, int* marker, int value, ETavletNotify before, ETavletNotify after) {
    // During the first notification the marker still has its old value and during the second its
    // new one. Both are sent outside the lock, and also when the value does not change.
    NotifyParent(t, before, (DWORD_PTR)t->Self());
    {
        std::lock_guard<std::recursive_mutex> lock(t->m_drawMutex);
        *marker = value;
    }
    NotifyParent(t, after, (DWORD_PTR)t->Self());
}

}  // namespace

// ---- ITavletListBox ----------------------------------------------------------

HRESULT CTavlet::AddString(const char* text, int* index) {
    if (m_class == ETavletClass_DropList) {
        return m_data.droplist->lb ? m_data.droplist->lb->AddString(text, index) : E_FAIL;
    }
    if (m_class != ETavletClass_ListBox) return E_NOINTERFACE;
    _tagSListBoxData* lb = m_data.listbox;
    int count;
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        // The texts and the item data are parallel vectors and must grow and shrink together. A
        // null text is stored as an empty one.
        lb->vxItems->push_back(text ? text : "");
        lb->vxItemData->push_back(0);
        count = (int)lb->vxItems->size();
    }
    if (index) *index = count - 1;
    ScrollUpdate(this);
    // Rows added far below the view need no redraw. With the top at 0 and 8 visible rows, the
    // redraw happens up to a count of 9 and is skipped from 10 on, which keeps filling a long list
    // cheap.
    if (count < lb->nFirst + lb->nVisibleCount + 2) Redraw(nullptr, TRUE);
    return S_OK;
}

// An index outside the list appends the row, and the index actually used is returned. Selection
// and hot row stay on the rows they marked, without notifications.
HRESULT CTavlet::InsertString(int i, const char* text, int* index) {
    if (m_class == ETavletClass_DropList) {
        if (!m_data.droplist->lb) return E_FAIL;
        HRESULT hr = m_data.droplist->lb->InsertString(i, text, index);
        // A row inserted above the selection shifts it, so the drop list takes over the popup
        // list's new value.
        if (SUCCEEDED(hr)) m_data.droplist->lb->GetCurSel(&m_data.droplist->nSel);
        return hr;
    }
    if (m_class != ETavletClass_ListBox) return E_NOINTERFACE;
    _tagSListBoxData* lb = m_data.listbox;
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        const int count = (int)lb->vxItems->size();
        if (i < 0 || i > count) i = count;
        lb->vxItems->insert(lb->vxItems->begin() + i, text ? text : "");
        lb->vxItemData->insert(lb->vxItemData->begin() + i, 0);
        const int newCount = count + 1;
        // With the selection at 2, inserting at 1 makes it 3. The second test keeps the marker
        // inside the list: on an empty list with selection 0, the first row inserted leaves it at
        // 0 and not at 1. A hot row of -1 fails the first test and stays -1.
        if (i <= lb->nSel && lb->nSel < newCount - 1) ++lb->nSel;
        if (i <= lb->nHot && lb->nHot < newCount - 1) ++lb->nHot;
    }
    if (index) *index = i;
    ScrollUpdate(this);
    Redraw(nullptr, TRUE);
    return S_OK;
}

HRESULT CTavlet::SetString(int i, const char* text) {
    if (m_class == ETavletClass_DropList) {
        if (!m_data.droplist->lb) return E_FAIL;
        HRESULT hr = m_data.droplist->lb->SetString(i, text);
        // The closed drop list is affected only by its selected row, so a change to another row
        // needs no redraw of it.
        if (SUCCEEDED(hr) && i == m_data.droplist->nSel) Redraw(nullptr, TRUE);
        return hr;
    }
    if (m_class != ETavletClass_ListBox) return E_NOINTERFACE;
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        if (!InRows(this, i)) return E_FAIL;
        (*m_data.listbox->vxItems)[i] = text ? text : "";
    }
    Redraw(nullptr, TRUE);
    return S_OK;
}

// The pointer refers to the stored text itself. The lock ends on return, so the caller has to use
// or copy the text before the row is changed or removed.
HRESULT CTavlet::GetString(int i, const char** text) {
    if (m_class == ETavletClass_DropList) {
        return m_data.droplist->lb ? m_data.droplist->lb->GetString(i, text) : E_FAIL;
    }
    if (m_class != ETavletClass_ListBox) return E_NOINTERFACE;
    if (!text) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    if (!InRows(this, i)) return E_FAIL;
    *text = (*m_data.listbox->vxItems)[i].c_str();
    return S_OK;
}

// The data belongs to the row and moves with it when rows are inserted or deleted. Setting it
// causes no redraw.
HRESULT CTavlet::SetItemData(int i, DWORD data) {
    if (m_class == ETavletClass_DropList) {
        return m_data.droplist->lb ? m_data.droplist->lb->SetItemData(i, data) : E_FAIL;
    }
    if (m_class != ETavletClass_ListBox) return E_NOINTERFACE;
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    if (!InRows(this, i)) return E_FAIL;
    (*m_data.listbox->vxItemData)[i] = data;
    return S_OK;
}

HRESULT CTavlet::GetItemData(int i, DWORD* data) {
    if (m_class == ETavletClass_DropList) {
        return m_data.droplist->lb ? m_data.droplist->lb->GetItemData(i, data) : E_FAIL;
    }
    if (m_class != ETavletClass_ListBox) return E_NOINTERFACE;
    if (!data) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    if (!InRows(this, i)) return E_FAIL;
    *data = (*m_data.listbox->vxItemData)[i];
    return S_OK;
}

// Removes the row, then corrects the selection, the hot row, the top index and the bar in that
// order. The markers and the bar may send notifications, so those steps run outside the lock.
HRESULT CTavlet::DeleteString(int i) {
    if (m_class == ETavletClass_DropList) {
        if (!m_data.droplist->lb) return E_FAIL;
        const int before = m_data.droplist->nSel;
        HRESULT hr = m_data.droplist->lb->DeleteString(i);
        if (SUCCEEDED(hr)) {
            m_data.droplist->lb->GetCurSel(&m_data.droplist->nSel);
            // If another row was deleted the selected text is the same, and only its index may
            // have moved.
            if (i == before) Redraw(nullptr, TRUE);
        }
        return hr;
    }
    if (m_class != ETavletClass_ListBox) return E_NOINTERFACE;
    _tagSListBoxData* lb = m_data.listbox;
    int count;
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        if (!InRows(this, i)) return E_FAIL;
        lb->vxItems->erase(lb->vxItems->begin() + i);
        lb->vxItemData->erase(lb->vxItemData->begin() + i);
        count = (int)lb->vxItems->size();
    }
    struct Marker {
        int* value;
        ETavletNotify before, after;
    };
    // Both markers follow the same rules and differ only in the notifications they send.
    const Marker markers[] = {{&lb->nSel, ETavletNotify_SelChanging, ETavletNotify_SelChange},
                              {&lb->nHot, ETavletNotify_HotChanging, ETavletNotify_HotChange}};
    for (const Marker& m : markers) {
        // Deleting row 1 with the marker at 3 makes it 2 silently, since it still marks the same
        // row. Deleting the last of 5 rows while it is marked moves the marker to 3 with
        // notifications, and deleting the only row moves it to -1. If a marked row in the middle
        // goes, the index stays and now marks the row after it.
        if (i < *m.value) {
            std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
            --*m.value;
        } else if (*m.value >= count) {
            MoveMarker(this, m.value, count - 1, m.before, m.after);
        }
    }
    // With 20 rows, 8 visible and the top at 12, deleting one row leaves 19 and the top becomes
    // 11.
    if (lb->nFirst >= 1 && lb->nFirst + lb->nVisibleCount > count) {
        {
            std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
            lb->nFirst = std::max(count - lb->nVisibleCount, 0);
        }
        // Done before ScrollUpdate narrows the range, so the bar is already at a position the new
        // range allows.
        SetScroll(this, lb->nFirst);
    }
    ScrollUpdate(this);
    Redraw(nullptr, TRUE);
    return S_OK;
}

// Empties the list. The popup or plain list returns to selection 0 as after creation, while a drop
// list records -1 for itself.
HRESULT CTavlet::ResetContent() {
    if (m_class == ETavletClass_DropList) {
        if (!m_data.droplist->lb) return E_FAIL;
        HRESULT hr = m_data.droplist->lb->ResetContent();
        if (SUCCEEDED(hr)) {
            m_data.droplist->nSel = -1;
            Redraw(nullptr, TRUE);
        }
        return hr;
    }
    if (m_class != ETavletClass_ListBox) return E_NOINTERFACE;
    _tagSListBoxData* lb = m_data.listbox;
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        lb->vxItems->clear();
        lb->vxItemData->clear();
    }
    // The rows are already gone when these notifications go out, so a parent that asks for a text
    // or a count in its handler sees an empty list.
    MoveMarker(this, &lb->nSel, 0, ETavletNotify_SelChanging, ETavletNotify_SelChange);
    MoveMarker(this, &lb->nHot, -1, ETavletNotify_HotChanging, ETavletNotify_HotChange);
    if (ITavletScroll* scroll = RefCopy(lb->scroll)) {
        // The range goes back to the 0 to 1 of a new list before the bar is sent to 0. The
        // position is set without bSilent, so the parent is told.
        scroll->SetScrollRange(0, 1);
        scroll->SetScrollPos(0, FALSE);
        scroll->Show(EShowTavlet_Hide);
        scroll->Release();
    }
    Redraw(nullptr, TRUE);
    return S_OK;
}

// An index outside the rows fails and keeps the old selection, so -1 cannot be used to clear it.
// Selecting the current row again still sends both notifications.
HRESULT CTavlet::SetCurSel(int i) {
    if (m_class == ETavletClass_DropList) {
        if (!m_data.droplist->lb) return E_FAIL;
        HRESULT hr = m_data.droplist->lb->SetCurSel(i);
        if (SUCCEEDED(hr)) {
            // The drop list keeps its own copy of the selection, which GetCurSel answers from, so
            // it is read back after a successful change.
            m_data.droplist->lb->GetCurSel(&m_data.droplist->nSel);
            Redraw(nullptr, TRUE);
        }
        return hr;
    }
    if (m_class != ETavletClass_ListBox) return E_NOINTERFACE;
    if (!InRows(this, i)) return E_FAIL;
    MoveMarker(this, &m_data.listbox->nSel, i, ETavletNotify_SelChanging, ETavletNotify_SelChange);
    Redraw(nullptr, TRUE);
    return S_OK;
}

HRESULT CTavlet::GetCurSel(int* pi) {
    if (!pi) return E_INVALIDARG;
    if (m_class == ETavletClass_DropList) {
        *pi = m_data.droplist->nSel;
        return S_OK;
    }
    if (m_class != ETavletClass_ListBox) return E_NOINTERFACE;
    *pi = m_data.listbox->nSel;
    return S_OK;
}

// Unlike SetCurSel, an index outside the rows is accepted and means no hot row.
HRESULT CTavlet::SetHotItem(int i) {
    if (m_class != ETavletClass_ListBox) return E_NOINTERFACE;
    MoveMarker(this, &m_data.listbox->nHot, InRows(this, i) ? i : -1, ETavletNotify_HotChanging,
               ETavletNotify_HotChange);
    Redraw(nullptr, TRUE);
    return S_OK;
}

HRESULT CTavlet::GetHotItem(int* pi) {
    if (m_class != ETavletClass_ListBox) return E_NOINTERFACE;
    if (!pi) return E_INVALIDARG;
    *pi = m_data.listbox->nHot;
    return S_OK;
}

HRESULT CTavlet::SetTopIndex(int i) {
    if (m_class != ETavletClass_ListBox) return E_NOINTERFACE;
    _tagSListBoxData* lb = m_data.listbox;
    const int count = (int)lb->vxItems->size();
    // The last page is kept full: with 20 rows and 8 visible, 15 becomes 12. When the rows all
    // fit, max turns the negative result into 0.
    if (i != 0 && i + lb->nVisibleCount > count) i = std::max(count - lb->nVisibleCount, 0);
    // The top index is not stored here; the request goes to the bar, which notifies its parent of
    // the new position.
    SetScroll(this, i);
    return S_OK;
}

HRESULT CTavlet::GetTopIndex(int* pi) {
    if (m_class != ETavletClass_ListBox) return E_NOINTERFACE;
    if (!pi) return E_INVALIDARG;
    *pi = m_data.listbox->nFirst;
    return S_OK;
}

HRESULT CTavlet::GetCount(int* pn) {
    if (m_class == ETavletClass_DropList) {
        return m_data.droplist->lb ? m_data.droplist->lb->GetCount(pn) : E_FAIL;
    }
    if (m_class != ETavletClass_ListBox) return E_NOINTERFACE;
    if (!pn) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    *pn = (int)m_data.listbox->vxItems->size();
    return S_OK;
}

HRESULT CTavlet::GetVisibleCount(int* pn) {
    if (m_class != ETavletClass_ListBox) return E_NOINTERFACE;
    if (!pn) return E_INVALIDARG;
    *pn = m_data.listbox->nVisibleCount;
    return S_OK;
}

// The height is in pixels, as it is compared with the scaled row height directly. It holds until a
// font of another height is set.
HRESULT CTavlet::SetItemHeight(int h) {
    if (m_class != ETavletClass_ListBox) return E_NOINTERFACE;
    _tagSListBoxData* lb = m_data.listbox;
    // A row height of zero or less would leave no row to show.
    if (h <= 0) return E_INVALIDARG;
    if (h == lb->nItemHeight) return S_OK;
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        lb->nItemHeight = h;
        // Only whole rows count: a client area 200 high with rows of 30 shows 6.
        lb->nVisibleCount = ClientHeight(this) / h;
    }
    ApplyRowMetrics(this);
    Redraw(nullptr, TRUE);
    return S_OK;
}

HRESULT CTavlet::SetDropListStateImages(OBSurface* base, OBSurface* down, OBSurface* hover) {
    if (m_class != ETavletClass_DropList) return E_NOINTERFACE;
    return m_data.droplist->lb ? m_data.droplist->lb->SetStateImages(base, down, hover) : E_FAIL;
}

// ---- drop list ---------------------------------------------------------------

HRESULT CTavlet::DropListOpen() {
    // Opens the popup list directly below the widget with the current selection in view.
    if (m_class != ETavletClass_DropList) return E_NOINTERFACE;
    ITavletListBox* list = RefCopy(m_data.droplist->lb);
    if (!list) return E_FAIL;
    int x = 0, y = 0;
    ClientToScreen(0, ScaleY(m_h), &x, &y);
    // ClientToScreen works in pixels, with the scaled height giving the lower edge, while Move
    // takes unscaled units, hence the conversion back.
    list->Move(UnscaleX(x), UnscaleY(y), 1.0f, 255, TRUE);
    list->SetTopIndex(m_data.droplist->nSel);
    // This notifies the popup's parent even though the selection is only repeated. With a
    // selection of -1 the call fails, and the list opens all the same.
    list->SetCurSel(m_data.droplist->nSel);
    // The list is placed, filled in and raised before it is shown, so it does not appear at its
    // old place; the focus goes to it last, once it is visible.
    RaiseDropList(list);
    list->Show(EShowTavlet_Show);
    list->SetFocus();
    list->Release();
    return S_OK;
}
