/*
 * Runs one menu entry that owns a column of children and decides who gets each input record.
 * m_nCurLevel counts the levels open below the item: at 0 it handles a record itself, otherwise
 * the record goes to the current child, which decides the same way. Children that open or close
 * report through PushDown and PopUp, and each report travels on to the parent, so the counts along
 * the chain agree. m_nSubItem names the current child and steers input, layout and drawing order
 * alike. The list changes under m_mutex, which Clock and Draw also hold while they walk the
 * children.
 */
#include "XmbItems/ob_xmb_base_tree_item.h"

#include <cstring>

#include "OBGuids.h"
#include "OBInputCodes.h"
#include "OBResourceManager.h"
#include "Tavlet.h"
#include "TavletDesktop.h"
#include "XmbItems/ob_xmb_item_list.h"
#include "XmbItems/ob_xmb_motion.h"

using namespace xmb;

COBXmbBaseTreeItem::COBXmbBaseTreeItem(IOBXmbGuiManager* manager, IOBXmbTreeItemCallback* parent,
                                       const char* image, const char* activeImage, const char* label, float x,
                                       float y, float depth, int alpha, bool active, bool ownConsumer)
    : COBXmbBaseSubMenuItem(manager, image, activeImage, label, x, y, depth, alpha, active),
      m_treeCallback(parent),
      m_bOwnConsumer(ownConsumer),
      m_strNoMediaFile("NoMediaFileWasFound") {
    // This reference and the one a parent's list holds on its entries form a cycle, which Close
    // breaks from both sides.
    if (m_treeCallback) m_treeCallback->AddRef();
    CComPtr<IOBXmbResourceManager> resources;
    if (manager &&
        SUCCEEDED(manager->QueryInterface(IID_IOBXmbResourceManager, reinterpret_cast<void**>(&resources))) &&
        resources) {
        if (FAILED(resources->LoadFont("Info", &m_pInfoFont))) m_pInfoFont = nullptr;
        // When the lookup yields no text, the key itself stays as the message.
        const char* text = nullptr;
        resources->LoadString("NoMediaFileWasFound", &text);
        if (text) m_strNoMediaFile = text;
    }
}

COBXmbBaseTreeItem::~COBXmbBaseTreeItem() {
    // DirectFB interfaces are C structs of function pointers, so the object is passed to its own
    // method.
    if (m_pInfoFont) m_pInfoFont->Release(m_pInfoFont);
    // After Close the list is empty and the callback null, so both steps then do nothing; they
    // matter for an item destroyed without Close.
    for (IOBXmbItem* item : m_vxSubItems) item->Release();
    if (m_inputMgr) m_inputMgr->Release();
    if (m_treeCallback) m_treeCallback->Release();
}

HRESULT STDMETHODCALLTYPE COBXmbBaseTreeItem::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IOBInputConsumer) return OBAnswerInterface<IOBInputConsumer>(this, out);
    if (iid == IID_IOBXmbTreeItem) return OBAnswerInterface<IOBXmbTreeItem>(this, out);
    return COBXmbBaseSubMenuItem::QueryInterface(iid, out);
}

// ---- Opening and leaving ---------------------------------------------------

HRESULT COBXmbBaseTreeItem::Activate() {
    // Telling the parent first raises its level above 0, and from then on it forwards input
    // records to this item.
    if (m_treeCallback) m_treeCallback->PushDown();
    if (m_inputMgr) {
        IOBInputManager* held = m_inputMgr;
        m_inputMgr = nullptr;
        held->Release();
    }
    // Without its own consumer the item registers nowhere and receives its records through the
    // parent's PassInputToChild.
    if (m_bOwnConsumer && m_pXmbGuiMgr) {
        m_pXmbGuiMgr->GetInputManager(&m_inputMgr);
        if (m_inputMgr) m_inputMgr->AddConsumer(ConsumerPart(), nullptr);
    }
    // Must be set before the layout below, which gives the children alpha 255 or 0 depending on
    // it.
    m_bActivated = TRUE;
    // Children survive leaving the level, so a second activation only lays them out again.
    // Populate runs whenever the list is empty; the base version adds nothing.
    if (m_vxSubItems.empty())
        Populate();
    else
        SetSubItemDestination();
    return S_OK;
}

// Closes only the deepest open level. With two levels open below, the item counts 2, its child 1
// and the grandchild 0: the call passes down to the grandchild, which closes, and its PopUp brings
// the counts to 1 and 0.
HRESULT COBXmbBaseTreeItem::LeaveInputManager() {
    if (m_nCurLevel != 0) return PassLeaveInputManagerToChild();
    m_bActivated = FALSE;
    // The local reference keeps the manager alive until RemoveConsumer returns, even though the
    // member is dropped during that call.
    if (m_inputMgr) {
        // The manager calls ReleaseInputManager, which lets go of m_inputMgr.
        CComPtr<IOBInputManager> mgr(m_inputMgr);
        mgr->RemoveConsumer(ConsumerPart());
    }
    if (m_treeCallback) m_treeCallback->PopUp();
    m_bIsEmpty = false;
    return S_OK;
}

HRESULT COBXmbBaseTreeItem::PassLeaveInputManagerToChild() {
    // The index is -1 while the list is empty, so it is checked before use.
    if (m_nSubItem < 0 || m_nSubItem >= (int)m_vxSubItems.size()) return E_FAIL;
    CComPtr<IOBInputConsumer> child;
    HRESULT hr = m_vxSubItems[m_nSubItem]->QueryInterface(IID_IOBInputConsumer, reinterpret_cast<void**>(&child));
    // A child that does not take input ends the forwarding here, and its query result goes back to
    // the caller.
    if (FAILED(hr) || !child) return hr;
    return child->LeaveInputManager();
}

HRESULT COBXmbBaseTreeItem::PassInputToChild(const char* record) {
    if (m_nSubItem < 0 || m_nSubItem >= (int)m_vxSubItems.size()) return E_FAIL;
    CComPtr<IOBInputConsumer> child;
    HRESULT hr = m_vxSubItems[m_nSubItem]->QueryInterface(IID_IOBInputConsumer, reinterpret_cast<void**>(&child));
    if (FAILED(hr) || !child) return hr;
    return child->Process(record);
}

// Takes the new reference before giving up the old one, so attaching the manager already held
// cannot destroy it in between.
HRESULT COBXmbBaseTreeItem::AttachInputManager(IOBInputManager* mgr) {
    if (mgr) mgr->AddRef();
    if (m_inputMgr) m_inputMgr->Release();
    m_inputMgr = mgr;
    return S_OK;
}

// The member is cleared before the release, so a nested call finds null and does not release a
// second time.
HRESULT COBXmbBaseTreeItem::ReleaseInputManager() {
    IOBInputManager* mgr = m_inputMgr;
    m_inputMgr = nullptr;
    if (mgr) mgr->Release();
    return S_OK;
}

HRESULT COBXmbBaseTreeItem::OnFocus() {
    m_bFocused = true;
    return S_OK;
}

HRESULT COBXmbBaseTreeItem::OnLostFocus() {
    m_bFocused = false;
    return S_OK;
}

// The label shows only at level 0: it goes when the first level below opens and returns when PopUp
// brings the count back to 0.
HRESULT COBXmbBaseTreeItem::PushDown() {
    ++m_nCurLevel;
    if (m_treeCallback) m_treeCallback->PushDown();
    m_bShowLabel = m_nCurLevel == 0;
    return S_OK;
}

HRESULT COBXmbBaseTreeItem::PopUp() {
    --m_nCurLevel;
    if (m_treeCallback) m_treeCallback->PopUp();
    m_bShowLabel = m_nCurLevel == 0;
    return S_OK;
}

// ---- Input -----------------------------------------------------------------

void COBXmbBaseTreeItem::StepSubItem(int step) {
    m_nSubItem += step;
    SetSubItemDestination();
}

void COBXmbBaseTreeItem::HandFocusDown() {
    if (!m_pXmbGuiMgr) return;
    CComPtr<ITavletDesktop> desktop;
    if (FAILED(m_pXmbGuiMgr->Lookup(Domain_Desktop, IID_ITavletDesktop, reinterpret_cast<void**>(&desktop))) ||
        !desktop)
        return;
    // Two points in design units, tried in order; the first one with a widget under it gets the
    // message and ends the search.
    static const int kPoints[2][2] = {{50, 550}, {590, 595}};
    for (const auto& point : kPoints) {
        CComPtr<ITavlet> widget;
        if (SUCCEEDED(desktop->FindTavletByPoint(MapX(point[0]), MapY(point[1]), &widget)) && widget) {
            widget->SendMessage((ETavletMessage)(ETavletMessage_Custom + 5), 0, 0);
            return;
        }
    }
}

// Reads two bytes at once, so a record must hold at least the code and the modifiers. Returns S_OK
// for unused codes too.
HRESULT COBXmbBaseTreeItem::ProcessAtLevel0(const char* record) {
    unsigned char code = (unsigned char)record[0];
    unsigned char modifiers = (unsigned char)record[1];
    int count = (int)m_vxSubItems.size();
    switch (code) {
    case EInputCode_Escape:
    case EInputCode_Left:
    case EInputCode_Backspace:
        // These keys close the level only without modifiers, while Back closes it regardless.
        if (modifiers == 0) LeaveInputManager();
        break;
    case EInputCode_Back:
        LeaveInputManager();
        break;
    case EInputCode_Up:
        if (m_nSubItem > 0) StepSubItem(-1);
        break;
    case EInputCode_Down:
        // The unsigned comparison also covers the empty list: index -1 and count - 1 = -1 become
        // the same large number, the test fails and the focus moves on. With three children, index
        // 2 fails as 2 < 2.
        if ((unsigned)m_nSubItem < (unsigned)(count - 1))
            StepSubItem(1);
        else
            HandFocusDown();
        break;
    case 13:
        if (m_nSubItem >= 0 && m_nSubItem < count) m_vxSubItems[m_nSubItem]->Activate();
        break;
    default:
        // Unlike the Down key, the wheel stops at the last child and does not hand the focus on.
        // The record is copied into the event because a byte pointer need not be aligned for the
        // struct.
        if (OBIsMouseRecord(record) && code == EInputCode_Wheel) {
            SOBIPMouseEvent event;
            memcpy(&event, record, sizeof event);
            if (event.wheel > 0 && m_nSubItem + 1 < count)
                StepSubItem(1);
            else if (event.wheel < 0 && m_nSubItem > 0)
                StepSubItem(-1);
        }
        break;
    }
    return S_OK;
}

HRESULT COBXmbBaseTreeItem::Process(const char* record) {
    if (!record) return S_OK;
    if (m_nCurLevel != 0) return PassInputToChild(record);
    return ProcessAtLevel0(record);
}

// Opens the children named along a path, one per level: "a/b" selects and activates child "a",
// then lets it browse "b". The first child with an equal name wins, and an unknown name ends the
// walk with S_OK.
HRESULT COBXmbBaseTreeItem::Browse(const char* path) {
    if (!path) return S_OK;
    const char* slash = strchr(path, '/');
    std::string head = slash ? std::string(path, slash) : std::string(path);
    std::string rest = slash ? std::string(slash + 1) : std::string(path);
    int found = -1;
    for (int i = 0; i < (int)m_vxSubItems.size(); ++i) {
        const char* name = nullptr;
        if (SUCCEEDED(m_vxSubItems[i]->GetName(&name)) && name && head == name) {
            found = i;
            break;
        }
    }
    if (found < 0) return S_OK;
    if (found != m_nSubItem) {
        m_nSubItem = found;
        SetSubItemDestination();
    }
    // Holds the child through Activate and Browse, even if the list drops it meanwhile. Activation
    // comes first because it gives an empty child the chance to populate before its names are
    // searched.
    CComPtr<IOBXmbItem> child(m_vxSubItems[found]);
    child->Activate();
    CComPtr<IOBXmbTreeItem> tree;
    if (SUCCEEDED(child->QueryInterface(IID_IOBXmbTreeItem, reinterpret_cast<void**>(&tree))) && tree)
        tree->Browse(rest.c_str());
    return S_OK;
}

// ---- Children --------------------------------------------------------------

void COBXmbBaseTreeItem::InsertItem(unsigned index, IOBXmbItem* item) {
    if (!item) return;
    bool appended = false;
    index = InsertListItem(m_vxSubItems, m_nSubItem, m_mutex, index, item, &appended);
    if (appended) item->Fade(m_bFade ? TRUE : FALSE);
    SetSubItemDestination();
    InitSubItemPosition(index);
}

unsigned COBXmbBaseTreeItem::GetItemCount() { return (unsigned)m_vxSubItems.size(); }

void COBXmbBaseTreeItem::RemoveItem(unsigned index) {
    IOBXmbItem* removed = TakeListItem(m_vxSubItems, m_nSubItem, m_mutex, index);
    // The list's reference comes back with the entry and is dropped after the lock is gone, so a
    // destructor does not run under m_mutex.
    if (removed) removed->Release();
    SetSubItemDestination();
}

// An item not in the list yields the count as index, which the other overload treats as nothing to
// remove.
void COBXmbBaseTreeItem::RemoveItem(IOBXmbItem* item) { RemoveItem(FindListItem(m_vxSubItems, item)); }

// The visitor runs with m_mutex held. It must not insert or remove children of this item, since
// std::mutex cannot be locked twice by one thread.
void COBXmbBaseTreeItem::ForEachSubItem(const std::function<void(IOBXmbItem*)>& visit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (IOBXmbItem* item : m_vxSubItems) visit(item);
}

// After this the item no longer reports level changes upwards, and its children are closed and
// released.
HRESULT COBXmbBaseTreeItem::Close() {
    COBXmbBaseSubMenuItem::Close();
    IOBXmbTreeItemCallback* parent = m_treeCallback;
    m_treeCallback = nullptr;
    if (parent) parent->Release();
    CloseListItems(m_vxSubItems, m_mutex);
    return S_OK;
}

HRESULT COBXmbBaseTreeItem::SetDestination(int x, int y, int w, int h, int alpha, BOOL active) {
    COBXmbBaseSubMenuItem::SetDestination(x, y, w, h, alpha, active);
    // While a deeper level is open the children's targets derive from m_desRect, so they are
    // computed again.
    SetSubItemDestination();
    return S_OK;
}

HRESULT COBXmbBaseTreeItem::Fade(BOOL fadeOut) {
    // Remembered so that InsertItem can apply it to children appended later.
    m_bFade = fadeOut != FALSE;
    COBXmbBaseSubMenuItem::Fade(fadeOut);
    for (IOBXmbItem* item : m_vxSubItems) item->Fade(fadeOut);
    return S_OK;
}

// Returns S_FALSE only if the item and all its children do. The loop has no early exit, so each
// child gets its tick.
HRESULT COBXmbBaseTreeItem::Clock() {
    HRESULT idle = S_FALSE;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (IOBXmbItem* item : m_vxSubItems)
            if (item->Clock() != S_FALSE) idle = S_OK;
    }
    HRESULT own = COBXmbBaseSubMenuItem::Clock();
    return idle == S_FALSE && own == S_FALSE ? S_FALSE : S_OK;
}

HRESULT COBXmbBaseTreeItem::Draw(IDirectFBSurface* target, const DFBRectangle* rc) {
    if (!target) return E_INVALIDARG;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int count = (int)m_vxSubItems.size();
        // Draws from the farthest rows inwards so that nearer ones cover them, the current child
        // last. With four children and index 1 the order is 3, 0, 2, 1.
        for (int d = count; d >= 1; --d) {
            int before = m_nSubItem - d, after = m_nSubItem + d;
            if (before >= 0 && before < count) m_vxSubItems[before]->Draw(target, rc);
            if (after >= 0 && after < count) m_vxSubItems[after]->Draw(target, rc);
        }
        if (m_nSubItem >= 0 && m_nSubItem < count) m_vxSubItems[m_nSubItem]->Draw(target, rc);
    }
    // The black copy, two design units right and down, forms a shadow under the white text.
    if (m_bIsEmpty && m_pFont) {
        target->SetFont(target, m_pFont);
        target->SetDrawingFlags(target, DSDRAW_BLEND);
        target->SetColor(target, 0, 0, 0, 255);
        target->DrawString(target, m_strNoMediaFile.c_str(), -1, MapX(514), MapY(302), DSTF_CENTER);
        target->SetColor(target, 255, 255, 255, 255);
        target->DrawString(target, m_strNoMediaFile.c_str(), -1, MapX(512), MapY(300), DSTF_CENTER);
    }
    return COBXmbBaseSubMenuItem::Draw(target, rc);
}

// ---- Layout ----------------------------------------------------------------

// Rows above the current one stack upwards from 275, rows below downwards
// from 325, 282 design units apart; the current row sits at 300.
int COBXmbBaseTreeItem::SubItemTop(int i) const {
    int k = ListDistance(i, m_nSubItem);
    return i < m_nSubItem ? 275 - 282 * k : i == m_nSubItem ? 300 : 325 + 282 * k;
}

// At level 0 the children form the column at x 512, visible only while the item is open. With a
// deeper level open they all head for alpha 0, the current one beside this item's own target.
HRESULT COBXmbBaseTreeItem::SetSubItemDestination() {
    int open = m_bActivated ? 255 : 0;
    for (int i = 0; i < (int)m_vxSubItems.size(); ++i) {
        int y = SubItemTop(i);
        bool current = i == m_nSubItem;
        if (m_nCurLevel == 0)
            m_vxSubItems[i]->SetDestination(512, y, 282, 282, open, current);
        else if (current)
            m_vxSubItems[i]->SetDestination(m_desRect.x + 100, m_desRect.y, m_desRect.w, m_desRect.h, 0, TRUE);
        else
            m_vxSubItems[i]->SetDestination(m_desRect.x + 100, y, 282, 282, 0, FALSE);
    }
    return S_OK;
}

// Places the children directly, using the item's present position where the destinations use its
// target. Column entries get 141 units, half their target size.
HRESULT COBXmbBaseTreeItem::SetSubItemPosition() {
    int open = m_bActivated ? 255 : 0;
    for (int i = 0; i < (int)m_vxSubItems.size(); ++i) {
        int y = SubItemTop(i);
        bool current = i == m_nSubItem;
        if (m_nCurLevel == 0)
            m_vxSubItems[i]->SetPosition(512, y, 141, 141, open, current);
        else if (current)
            m_vxSubItems[i]->SetPosition((int)(m_fx + 100), (int)m_fy, m_desRect.w, m_desRect.h, 255, TRUE);
        else
            m_vxSubItems[i]->SetPosition((int)(m_fx + 100), y, 141, 141, 0, FALSE);
    }
    return S_OK;
}

// Same placement for a single child, except that at level 0 it starts at alpha 0 even in an open
// column, below its target of 255.
HRESULT COBXmbBaseTreeItem::InitSubItemPosition(unsigned index) {
    if (index >= m_vxSubItems.size()) return S_OK;
    int i = (int)index;
    int y = SubItemTop(i);
    bool current = i == m_nSubItem;
    if (m_nCurLevel == 0)
        m_vxSubItems[i]->SetPosition(512, y, 141, 141, 0, current);
    else if (current)
        m_vxSubItems[i]->SetPosition((int)(m_fx + 100), (int)m_fy, m_desRect.w, m_desRect.h, 255, TRUE);
    else
        m_vxSubItems[i]->SetPosition((int)(m_fx + 100), y, 141, 141, 0, FALSE);
    return S_OK;
}
