// CTavlet's own steps in the Windows programs' widgets, the later edition:
// buttons that run functions, the view kind, and (in the installer) the
// parent that meets a widget last, the separators of menus and the focus
// moved among children by key. The earlier build (WELKARA) keeps tamboro's
// order, menu metrics, key path and press focus.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "TavletTheme.h"
#include "Tavlet/tavlet_input.h"
#include "Tavlet/tavlet_util.h"
#include "TavletTheme/tavlet_theme_surface.h"
#include "tavlet_script_values.h"
#include "tavlet_view.h"

void CTavlet::CreateButtonData() { m_data.stat = new _tagSButtonData(); }

void CTavlet::FreeOtherKindData() {
    if (m_class == ETavletClass_View) ViewFreeRecord();
}

// This edition keeps no busy count: Destroy waits for nothing.
void CTavlet::BusyEnter() {}
void CTavlet::BusyLeave() {}
void CTavlet::BusyWaitBeforeDestroy() {}
void CTavlet::BusyDestroyDone() {}

#ifdef WELKARA
// The earlier build keeps tamboro's order and key path, and its theme's menu
// metrics.
// No input-method console ships: the keys stay the box's own and, where it
// does not act on them, its parent's.
const STavletEdition kTavletEdition = {
    ETavletStyle_NeedFocus,  // pressFocusStyles
    false,  // partsBeforeParent
    S_OK,  // nothingDrawn
    false,  // blendOnDraw
    S_FALSE,  // noConsoleKey
    true,  // typedKeysReachParent
    false,  // releasesPressOnLeave
    false,  // clientOriginAtBorder
    false,  // focusPassesToFirstChild
    true,  // orphanChildShownAlone
    false,  // hideLeavesParentFocus
    false,  // rangeMovesNotify
    true,  // scrollPosClamps
    true,  // lineInfoForTextsOnly
    true,  // insertsWholeCharacters
    ":?;,./\\-=+_'\"[]{}|!@#$%^&*()<>~`",  // typablePunctuation
    false,  // typesZeroByte
    true,  // progressFromClientOrigin
    true,  // staticLastLineToEnd
    false,  // staticEllipsis
    false,  // dropListTextInClient
    true,  // menuFlipsOnlyToFit
    100.0f,  // tipDepth
    true,  // tipLabelFitsText
    false,  // tipShownAfterLabel
};

void CTavlet::ReadMenuItemConfig(ITavletTheme* theme) {
    theme->GetMenuItemConfig(&m_data.menu->nItemHeight, &m_data.menu->nIconWidth, &m_data.menu->surfaceCheck);
}

void CTavlet::DrawName(ITavletTheme* theme, DWORD style, DWORD state) {
    theme->DrawText(m_surface, m_class, style, state, m_font, m_strName.c_str());
}

void CTavlet::FreeButtonData() {
    if (_tagSButtonData* b = ButtonData()) {
        delete b->lineInfo;
        delete b;
    }
}

// The earlier build registers no identifiers, and keeps the parent's menu
// pop-up.
void CTavlet::ForgetUuid() {}

void CTavlet::ReleaseMenuPopup() { TavletRelease(m_menuPopup); }

// Its view has no interface, and its client origin on the screen leaves
// the view point out.
const IID* CTavlet::OtherKindFace() const { return nullptr; }

void CTavlet::ScreenViewShift(int*, int*) {}

void CTavlet::OtherKindFocused(ITavlet*) {}

// Its buttons show their state pictures when checked.
static void OwnCheckedPictures(const CTavlet*, OBSurface**, OBSurface**, OBSurface**) {}

// Its menus draw no separators, and the parent keeps the menu pop-up.
bool CTavlet::MenuSeparatorItem(DWORD, DWORD, int, int*, ITavlet**) { return false; }

static void FocusOpenedMenu(CTavlet* t) { t->MenuPopupAtParent(); }

void CTavlet::MenuClosed() { MenuLeaveParent(); }
#else
const STavletEdition kTavletEdition = {
    ETavletStyle_NeedFocus | ETavletStyle_HoverFocus,  // pressFocusStyles
    true,  // partsBeforeParent
    S_OK,  // nothingDrawn
    false,  // blendOnDraw
    S_FALSE,  // noConsoleKey
    true,  // typedKeysReachParent
    true,  // releasesPressOnLeave
    true,  // clientOriginAtBorder
    true,  // focusPassesToFirstChild
    true,  // orphanChildShownAlone
    true,  // hideLeavesParentFocus
    true,  // rangeMovesNotify
    true,  // scrollPosClamps
    true,  // lineInfoForTextsOnly
    true,  // insertsWholeCharacters
    ":?;,./\\-=+_'\"[]{}|!@#$%^&*()<>~`",  // typablePunctuation
    false,  // typesZeroByte
    true,  // progressFromClientOrigin
    true,  // staticLastLineToEnd
    true,  // staticEllipsis
    true,  // dropListTextInClient
    true,  // menuFlipsOnlyToFit
    100.0f,  // tipDepth
    true,  // tipLabelFitsText
    true,  // tipShownAfterLabel
};

// The installer's theme also gives the separators' height, colour and margins.
void CTavlet::ReadMenuItemConfig(ITavletTheme* theme) {
    SMenuItemConfig config = SMenuItemConfig();
    if (SUCCEEDED(theme->GetMenuItemConfig(&config))) {
        m_data.menu->nItemHeight = config.nItemHeight;
        m_data.menu->nIconWidth = config.nIconWidth;
        m_data.menu->surfaceCheck = config.pCheckImage;
        m_data.menu->nSeparatorHeight = config.nSeparatorHeight;
        for (int i = 0; i < 4; ++i) {
            m_data.menu->clrSeparator[i] = config.clrSeparator[i];
            m_data.menu->rgnSeparatorMargins[i] = config.rgnSeparatorMargins[i];
        }
    }
}

// The installer's theme draws the name in the widget's text colour.
void CTavlet::DrawName(ITavletTheme* theme, DWORD style, DWORD state) {
    theme->DrawText(m_surface, m_class, style, state, m_color, m_font, m_strName.c_str());
}

void CTavlet::FreeButtonData() {
    if (_tagSButtonData* b = ButtonData()) {
        delete b->lineInfo;
        theme_surface::Clear(b->checkedDown);
        theme_surface::Clear(b->checkedNormal);
        theme_surface::Clear(b->checkedHover);
        delete b;
    }
}

void CTavlet::ForgetUuid() { SetUuid(nullptr); }

// The menu takes the focus itself: the parent keeps no pop-up.
void CTavlet::ReleaseMenuPopup() {}

const IID* CTavlet::OtherKindFace() const { return m_class == ETavletClass_View ? &IID_ITavletView : nullptr; }

// A view's client origin shows its view point.
void CTavlet::ScreenViewShift(int* left, int* top) {
    if (m_class != ETavletClass_View) return;
    int vx, vy;
    ViewPoint(&vx, &vy);
    *left -= vx;
    *top -= vy;
}

// A button's own checked pictures, where it has them, stand in for its state
// pictures.
static void OwnCheckedPictures(const CTavlet* t, OBSurface** down, OBSurface** normal, OBSurface** hover) {
    const _tagSButtonData* b = t->ButtonData();
    if (!b) return;
    if (b->checkedDown) *down = b->checkedDown;
    if (b->checkedNormal) *normal = b->checkedNormal;
    if (b->checkedHover) *hover = b->checkedHover;
}

bool CTavlet::MenuSeparatorItem(DWORD flags, DWORD id, int w, int* y, ITavlet** item) {
    if (!(flags & ETavletMenu_Separator)) return false;
    const _tagSMenuData* md = m_data.menu;
    const int sh = md->nSeparatorHeight;
    if (item) {
        const int* m = md->rgnSeparatorMargins;
        const int* c = md->clrSeparator;
        CreateInstance(m_mgr, ETavletClass_Static, ETavletStyle_Visible | ETavletStyle_Child | ETavletStyle_Disabled,
                       "", m[0], *y + m[1], std::max(0, w - m[0] - m[2]), std::max(0, sh - m[1] - m[3]), 4.0f, m_self,
                       id, nullptr, item);
        if (*item) (*item)->SetBgColor((BYTE)c[0], (BYTE)c[1], (BYTE)c[2], (BYTE)c[3]);
    }
    *y += sh;
    return true;
}

// This edition has no menu pop-up of the parent: the menu takes the focus.
static void FocusOpenedMenu(CTavlet* t) { t->SetFocus(); }

void CTavlet::MenuClosed() {}

// A view shows its newly focused child.
void CTavlet::OtherKindFocused(ITavlet* focus) {
    if (m_class == ETavletClass_View) ViewShowChild(focus);
}
#endif

// ---- client borders, depth, owner -------------------------------------------

float CTavlet::GetTopLevelDepth() {
    if (IsChild()) {
        if (ITavlet* parent = ParentRef()) {
            const float depth = parent->GetTopLevelDepth();
            parent->Release();
            return depth;
        }
    }
    return m_depth;
}

HRESULT CTavlet::GetClientBorders(int* left, int* top, int* right, int* bottom) {
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    if (left) *left = m_rgnBorder.left;
    if (top) *top = m_rgnBorder.top;
    if (right) *right = m_rgnBorder.right;
    if (bottom) *bottom = m_rgnBorder.bottom;
    return S_OK;
}

HRESULT CTavlet::SetCallback(ITavletCallback* cb) {
    RefReplace(m_cb, cb);
    if (cb) cb->OnTavletMessage(ETavletMessage_CallbackSet, (DWORD_PTR)m_self, 0);
    return S_OK;
}

HRESULT CTavlet::GetCallback(ITavletCallback** cb) {
    if (!cb) return E_INVALIDARG;
    *cb = RefCopy(m_cb);
    return S_OK;
}

#ifndef WELKARA
// ---- tips, registration and script functions ----------------------------------

HRESULT CTavlet::GetToolTips(const char** text) {
    if (!text) return E_INVALIDARG;
    *text = m_strTips.c_str();
    return S_OK;
}

HRESULT CTavlet::SetUuid(const GUID* id) {
    GUID* old;
    {
        std::lock_guard<std::mutex> lock(m_refMutex);
        old = m_pUuid;
        m_pUuid = nullptr;
    }
    if (old) {
        if (m_mgr) m_mgr->Unregister(*old);
        delete old;
    }
    if (!id || !m_mgr) return S_OK;
    // An identifier another object holds is not kept, so that no later
    // SetUuid or Destroy unregisters that object.
    if (FAILED(m_mgr->Register(*id, m_self))) return S_OK;
    std::lock_guard<std::mutex> lock(m_refMutex);
    m_pUuid = new GUID(*id);
    return S_OK;
}

HRESULT CTavlet::Function(const char* name, IUnknown* argument, IUnknown** result) {
    if (result) *result = nullptr;
    if (!HasCallback()) return E_FAIL;
    CComPtr<ITSList> list;
    CComPtr<ITSString> text;
    OBCreateScriptList(&list);
    OBCreateScriptString(&text, name);
    list->AddItem(text);
    if (argument) {
        list->AddItem(argument);
    } else {
        CComPtr<ITSInteger> zero;
        OBCreateScriptInteger(&zero, 0);
        list->AddItem(zero);
    }
    if (SendMessage(ETavletMessage_Function, (DWORD_PTR)"C", (DWORD_PTR)(ITSList*)list) != S_OK) return E_FAIL;
    if (!result) return S_OK;
    ULONG count = 0;
    list->GetCount(&count);
    if (count < 3) return E_FAIL;
    list->GetItem(2, IID_IUnknown, reinterpret_cast<void**>(result));
    return S_OK;
}
#endif

// ---- buttons that run functions ----------------------------------------------

_tagSButtonData* CTavlet::ButtonData() const {
    return m_class == ETavletClass_Button ? static_cast<_tagSButtonData*>(m_data.stat) : nullptr;
}

HRESULT CTavlet::SetFunction(const char* pszName) {
    _tagSButtonData* b = ButtonData();
    if (!b) return E_NOINTERFACE;
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    b->function = pszName ? pszName : "";
    return S_OK;
}

HRESULT CTavlet::GetFunction(const char** ppszName) {
    _tagSButtonData* b = ButtonData();
    if (!b) return E_NOINTERFACE;
    if (!ppszName) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    *ppszName = b->function.c_str();
    return S_OK;
}

#ifndef WELKARA
HRESULT CTavlet::SetCheckedStateImages(OBSurface* down, OBSurface* base, OBSurface* hover) {
    _tagSButtonData* b = ButtonData();
    if (!b) return E_NOINTERFACE;
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        OBSurface** kept[] = {&b->checkedDown, &b->checkedNormal, &b->checkedHover};
        OBSurface* given[] = {down, base, hover};
        for (int i = 0; i < 3; ++i) {
            theme_surface::Clear(*kept[i]);
            if (given[i]) *kept[i] = theme_surface::Retain(given[i]);
        }
    }
    Redraw(nullptr, TRUE);
    return S_OK;
}
#endif


// In this edition only buttons show checked pictures: the earlier build's are
// their state pictures, the installer's may have their own.
bool CTavlet::CheckedImage(bool hovered, OBSurface** image) const {
    if (m_class != ETavletClass_Button) return false;
    OBSurface* down = m_surfaceBgDown;
    OBSurface* normal = m_surfaceBgNormal;
    OBSurface* hover = m_surfaceBgHover;
    OwnCheckedPictures(this, &down, &normal, &hover);
    *image = hover && hovered ? hover : (down ? down : normal);
    return true;
}

// ---- edit boxes ---------------------------------------------------------------

// What the clipboard gave, in the pieces a line reader with a 512-byte
// buffer hands out: up to a line feed, at most 511 bytes. Each piece ends at
// its first zero byte.
std::vector<std::string> CTavlet::PastePieces(const std::string& text) {
    const size_t kPiece = 511;
    std::vector<std::string> pieces;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        end = end == std::string::npos ? text.size() : end + 1;
        end = std::min(end, pos + kPiece);
        std::string piece = text.substr(pos, end - pos);
        piece.resize(strnlen(piece.c_str(), piece.size()));
        pieces.push_back(piece);
        pos = end;
    }
    return pieces;
}

// ---- menus, scroll bars and drop lists ----------------------------------------

void CTavlet::KeepFullness(float fullness) { m_data.scroll->fFullness = fullness; }

// Above every widget of this one's window.
void CTavlet::RaiseDropList(ITavletListBox* list) { list->SetDepth(GetTopLevelDepth() + 0.1f, TRUE); }

// The item that has the focus when the menu opens: the first that is
// neither a separator nor disabled, the last such one when it opened
// upwards. One reference, or null.
static ITavlet* FirstFocusItem(CTavlet* t, bool upwards) {
    std::lock_guard<std::mutex> lock(t->m_refMutex);
    const _tagSMenuData* md = t->m_data.menu;
    const size_t count = std::min(md->vxItems->size(), md->vxFlags->size());
    for (size_t n = 0; n < count; ++n) {
        const size_t i = upwards ? count - 1 - n : n;
        if ((*md->vxFlags)[i] & (ETavletMenu_Separator | ETavletMenu_Disabled)) continue;
        if (ITavlet* item = (*md->vxItems)[i]) {
            item->AddRef();
            return item;
        }
    }
    return nullptr;
}

// An opened menu gives the focus on to its first item.
void CTavlet::MenuTakeFocus(bool upwards) {
    FocusOpenedMenu(this);
    if (ITavlet* item = FirstFocusItem(this, upwards)) {
        item->SetFocus();
        item->Release();
    }
}

// A menu passes its items' function calls on too, but stays open for them.
bool CTavlet::MenuPassesOn(ETavletMessage msg) {
    return msg == ETavletMessage_Command || msg == ETavletMessage_RunFunction;
}

// ---- the view kind --------------------------------------------------------------

bool CTavlet::CreateOtherKindData() {
    if (m_class != ETavletClass_View) return false;
    ViewCreateRecord();
    return true;
}

void CTavlet::CreateOtherKindParts() {
    if (m_class == ETavletClass_View) ViewCreateBars();
}

bool CTavlet::DrawOtherKindClient() {
    if (m_class != ETavletClass_View) return false;
    ViewDrawContent(m_surface);
    return true;
}

void CTavlet::ClientViewShift(int* x, int* y) {
    if (m_class != ETavletClass_View) return;
    int vx, vy;
    ViewPoint(&vx, &vy);
    *x += ScaleX(vx);
    *y += ScaleY(vy);
}

// A bar of a view that scrolled moves the view point and the bars with it.
void CTavlet::OtherKindScrolled(DWORD_PTR barId, int pos) {
    if (m_class == ETavletClass_View) ViewBarScrolled(barId, pos);
}

void CTavlet::SubtractViewPoint(int* x, int* y) const {
    if (m_class != ETavletClass_View) return;
    *x -= ScaleX(m_data.view->nViewX);
    *y -= ScaleY(m_data.view->nViewY);
}

namespace tavlet_input {

#ifdef WELKARA

HRESULT ProcessKey(CTavlet* t, const char* record) { return ProcessKeyInOrder(t, record); }
#else
namespace {

// ---- focus navigation among the children -------------------------------------

bool Eligible(ITavlet* child) {
    DWORD style = 0;
    child->GetStyle(&style);
    const DWORD needed = ETavletStyle_Visible | ETavletStyle_NeedFocus | ETavletStyle_Child;
    return (style & needed) == needed && !(style & ETavletStyle_Disabled);
}

// The children that can take the focus, in list order, one reference each.
std::vector<ITavlet*> EligibleChildren(CTavlet* t) {
    std::vector<ITavlet*> out;
    t->ForEachChild([&out](ITavlet* child) {
        if (Eligible(child)) {
            child->AddRef();
            out.push_back(child);
        }
        return false;
    });
    return out;
}

// The next (or previous) eligible child after the focused one, no wrap;
// the first one without a focused child.
ITavlet* NextInOrder(const std::vector<ITavlet*>& children, ITavlet* focus, bool backwards) {
    if (children.empty()) return nullptr;
    const auto at = std::find(children.begin(), children.end(), focus);
    if (!focus) return children.front();
    if (at == children.end()) return nullptr;
    if (backwards) return at == children.begin() ? nullptr : *(at - 1);
    return at + 1 == children.end() ? nullptr : *(at + 1);
}

// The child an arrow key moves to from the focused one: the nearest (by
// the sum of the distances along both axes) of those that lie that way
// inside the cone the focused child's shape spans; on a tie the earlier.
ITavlet* NearestThatWay(const std::vector<ITavlet*>& children, ITavlet* focus, BYTE code) {
    int x = 0, y = 0, w = 0, h = 0, alpha = 0;
    float s = 1.0f;
    focus->GetPosition(&x, &y, &s, &alpha);
    focus->GetSize(&w, &h);
    const int fw = (int)(w * s), fh = (int)(s * h);
    const int cx = (int)(x + fw * 0.5), cy = (int)(y + fh * 0.5);
    const double shape = (double)fw / (double)fh;
    const bool vertical = code == EInputCode_Up || code == EInputCode_Down;
    ITavlet* candidate = nullptr;
    int best = 0;
    for (ITavlet* k : children) {
        int X = 0, Y = 0, cw = 0, ch = 0;
        float ks = 1.0f;
        k->GetPosition(&X, &Y, &ks, &alpha);
        k->GetSize(&cw, &ch);
        int px = 0, py = 0;
        bool ahead = false;
        if (vertical) {
            px = X < cx && cx < X + cw ? cx : (cx >= X + cw ? X + cw : X);
            py = code == EInputCode_Up ? Y + ch : Y;
            ahead = code == EInputCode_Up ? Y + ch < cy : Y > cy;
        } else {
            py = Y < cy && cy < Y + ch ? cy : (cy >= Y + ch ? Y + ch : Y);
            px = code == EInputCode_Left ? X + cw : X;
            ahead = code == EInputCode_Left ? X + cw < cx : X > cx;
        }
        if (!ahead) continue;
        const int a = std::abs(px - cx), b = std::abs(py - cy);
        const double ratio = (double)a / (double)b;  // b == 0: infinite
        if (vertical ? !(ratio <= shape) : !(ratio >= shape)) continue;
        if (!candidate || a + b < best) {
            candidate = k;
            best = a + b;
        }
    }
    return candidate;
}

// Code 131 and the arrow keys move the focus among the children; S_OK when
// it moved.
HRESULT NavigateFocus(CTavlet* t, const char* record) {
    const BYTE code = (BYTE)record[0];
    const bool next = code == EInputCode_NextControl;
    if (!next && code != EInputCode_Left && code != EInputCode_Right && code != EInputCode_Up &&
        code != EInputCode_Down)
        return S_FALSE;
    std::vector<ITavlet*> children = EligibleChildren(t);
    ITavlet* focus = t->RefCopy(t->m_focus);
    ITavlet* target = nullptr;
    if (next) target = NextInOrder(children, focus, (BYTE)record[1] == EInputModifier_Shift);
    else if (!focus) target = children.empty() ? nullptr : children.front();
    else target = NearestThatWay(children, focus, code);
    if (target) target->SetFocus();
    TavletRelease(focus);
    for (ITavlet* child : children) child->Release();
    return target ? S_OK : S_FALSE;
}

// ---- buttons -----------------------------------------------------------------

// Space and Enter press a button; their release, which only reaches the
// button that saw the press, clicks it.
HRESULT ButtonKey(CTavlet* t, const char* record, HRESULT result) {
    if (t->HasStyle(ETavletStyle_HoverFocus) && !t->HasState(ETavletState_Hovered)) BecomeHovered(t);
    const BYTE code = (BYTE)record[0];
    if (code == ' ' || code == 13) {
        if (!t->HasState(ETavletState_Pressed)) {
            t->m_state |= ETavletState_Pressed;
            t->Redraw(nullptr, TRUE);
        }
        return S_OK;
    }
    const BYTE released = (BYTE)record[1];
    if (code == EInputCode_Release && (released == ' ' || released == 13) && t->HasState(ETavletState_Pressed)) {
        t->m_state &= ~(DWORD)ETavletState_Pressed;
        t->Redraw(nullptr, TRUE);
        ButtonClicked(t);
        return S_OK;
    }
    return result;
}

}  // namespace

// The focused child first, then the release gate, the owner, the kind and
// the focus moves among the children.
HRESULT ProcessKey(CTavlet* t, const char* record) {
    HRESULT result = S_FALSE;
    if (ITavlet* focus = t->RefCopy(t->m_focus)) {
        const HRESULT hr = ProcessChild(focus, record);
        focus->Release();
        if (hr == S_OK) {
            t->lastKey = 0xFF;
            return S_OK;
        }
        result = hr;
    }
    const BYTE code = (BYTE)record[0];
    // A release counts only where its press was handled.
    if (code == EInputCode_Release && (BYTE)record[1] != t->lastKey) {
        t->lastKey = 0xFF;
        return S_OK;
    }
    t->lastKey = code;
    if (t->HasCallback()) {
        const HRESULT hr = t->CallCallback(ETavletMessage_Input, (DWORD_PTR)record, 0);
        if (hr == S_OK) return S_OK;
        result = hr;
    }
    switch (t->m_class) {
    case ETavletClass_ListBox:
        if (code != EInputCode_Release) result = ListKey(t, code, result);
        break;
    case ETavletClass_Button:
        result = ButtonKey(t, record, result);
        break;
    case ETavletClass_DropList:
        if ((code == ' ' || code == 13) && !IsMoving(t)) t->DropListOpen();
        break;
    case ETavletClass_Menu:
        if (code != EInputCode_Release) result = MenuKey(t, code, result);
        break;
    case ETavletClass_Edit:
        result = t->EditProcessKey(record, result);
        break;
    default:
        break;
    }
    if (result == S_FALSE && t->HasStyle(ETavletStyle_NeedFocus) && !t->HasStyle(ETavletStyle_IgnoreChildren))
        result = NavigateFocus(t, record);
    return result;
}
#endif

// A button's click: the parent is told, then asked to run the button's
// function when it names one.
void ButtonClicked(CTavlet* t) {
    NotifyParent(t, ETavletNotify_ButtonClick, 0);
    std::string function;
    if (_tagSButtonData* b = t->ButtonData()) {
        std::lock_guard<std::recursive_mutex> lock(t->m_drawMutex);
        function = b->function;
    }
    if (function.empty()) return;
    if (ITavlet* parent = t->ParentRef()) {
        parent->SendMessage(ETavletMessage_RunFunction, (DWORD_PTR)function.c_str(), 0);
        parent->Release();
    }
}

// A view's children lie on its plane, moved by the view point.
void AddViewPoint(CTavlet* t, SOBIPMouseEvent* ev) {
    if (t->m_class != ETavletClass_View) return;
    const double fx = 1024.0 / SCREEN_WIDTH, fy = 600.0 / SCREEN_HEIGHT;
    int vx = 0, vy = 0;
    t->ViewPoint(&vx, &vy);
    ev->x += (int)(vx / fx);
    ev->y += (int)(vy / fy);
}

// The wheel scrolls a view's plane.
HRESULT OtherKindMouse(CTavlet* t, const SOBIPMouseEvent& ev, bool inClient, HRESULT result) {
    if (t->m_class == ETavletClass_View && inClient && ev.type == EInputCode_Wheel) {
        t->ViewWheel(ev.wheel);
        return S_OK;
    }
    return result;
}

}  // namespace tavlet_input
