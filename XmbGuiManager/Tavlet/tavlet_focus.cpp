// Widget focus, hover, messages, notifications, showing and closing.
#include <cstring>

#include "Tavlet/tavlet.h"
#include "Tavlet/tavlet_desktop_link.h"
#include "Tavlet/tavlet_edition_record.h"
#include "Tavlet/tavlet_util.h"

namespace {

// The caller owns the returned reference and must release it. Null comes back both for a null
// widget and for one that does not answer the interface, so callers test the result before using
// it.
IOBInputConsumer* ConsumerOf(ITavlet* t) {
    if (!t) return nullptr;
    void* out = nullptr;
    if (FAILED(t->QueryInterface(IID_IOBInputConsumer, &out))) return nullptr;
    return static_cast<IOBInputConsumer*>(out);
}

// A hover image, the frame style, hover focus or a hover-underlined button
// make the hovered look differ from the normal one.
bool HoverChangesLook(CTavlet* t, bool withHoverFocus) {
    if (t->m_surfaceBgHover || t->HasStyle(ETavletStyle_Frame)) return true;
    if (withHoverFocus && t->HasStyle(ETavletStyle_HoverFocus)) return true;
    return t->m_class == ETavletClass_Button && t->HasStyle(ETavletButtonStyle_HoverUnderline);
}

}  // namespace

// ---- focus -------------------------------------------------------------------

// A focus-taking container hands the focus on to its first child that is
// shown, enabled and takes the focus; only that one is tried.
void CTavlet::FocusFirstChild() {
    if (!HasStyle(ETavletStyle_NeedFocus)) return;
    {
        // The lock covers just this check. The child's SetFocus below comes back into this
        // widget's SetFocus(ITavlet*), which takes m_refMutex again, and a std::mutex may not be
        // locked twice by one thread.
        std::lock_guard<std::mutex> lock(m_refMutex);
        if (m_focus) return;
    }
    ITavlet* first = nullptr;
    ForEachChild([&](ITavlet* child) {
        DWORD style = 0;
        child->GetStyle(&style);
        const DWORD wanted = ETavletStyle_Visible | ETavletStyle_NeedFocus | ETavletStyle_Child;
        // All three wanted bits must be set: a child that is visible and takes the focus but lacks
        // the child style is passed over, as is a disabled one.
        if ((style & wanted) != wanted || (style & ETavletStyle_Disabled)) return false;
        // The reference keeps the child alive after the walk, because SetFocus is called on it
        // once the walk is over.
        child->AddRef();
        first = child;
        return true;
    });
    if (first) {
        first->SetFocus();
        first->Release();
    }
}

HRESULT CTavlet::SetFocus() {
    // Cut from its parent, a destroyed widget would otherwise stand on the
    // input stack as a window of its own and take every key.
    if (IsDestroyed()) return S_FALSE;
    // A widget with a parent gets the focus through it: the parent records it and, when not
    // focused itself, climbs on with its own SetFocus. Any other widget, including a child-style
    // one without a parent, deals with the input manager directly.
    ITavlet* parent = IsChild() ? ParentRef() : nullptr;
    if (parent) {
        parent->SetFocus(m_self);
        if (HasStyle(ETavletStyle_HoverFocus) && !HasState(ETavletState_Hovered)) parent->SetHover(m_self);
        parent->Release();
    } else if (IOBInputManager* inputMgr = RefCopy(m_inputMgr)) {
        inputMgr->MoveToTop(static_cast<IOBInputConsumer*>(this));
        inputMgr->Release();
    } else if (m_mgr) {
        IOBInputManager* mgr = nullptr;
        if (SUCCEEDED(m_mgr->GetInputManager(&mgr)) && mgr) {
            // With no input manager stored yet, the first focus puts the widget on the input
            // stack; later calls find m_inputMgr set and take the MoveToTop branch.
            AttachInputManager(mgr);
            mgr->Release();
        }
    }
    // This cannot recurse without end. The child's SetFocus calls this widget's SetFocus(child),
    // which stores m_focus before it may come here again, and FocusFirstChild returns at once when
    // m_focus is set.
    if (kTavletEdition.focusPassesToFirstChild) FocusFirstChild();
    return S_OK;
}

HRESULT CTavlet::SetFocus(ITavlet* focus) {
    ITavlet* old;
    {
        std::lock_guard<std::mutex> lock(m_refMutex);
        old = m_focus;
    }
    // Choosing the same child again still runs this widget's own SetFocus, so that a window lying
    // behind others comes forward. Clearing a focus that is already empty does nothing.
    if (focus == old) {
        if (focus) SetFocus();
        return S_OK;
    }
    // The old child hears of the loss only while this container is itself focused. Otherwise it
    // was already told when the container lost the focus, through ChildFocusCall.
    if (old && HasStyle(ETavletStyle_Focused)) {
        if (IOBInputConsumer* consumer = ConsumerOf(old)) {
            consumer->OnLostFocus();
            consumer->Release();
        }
    }
    // m_focus must hold the new child before SetFocus below runs: when this container then gets
    // OnFocus, ChildFocusCall reads m_focus to find the child to pass the focus to.
    RefReplace(m_focus, focus);
    if (focus) {
        if (HasStyle(ETavletStyle_Focused)) {
            if (IOBInputConsumer* consumer = ConsumerOf(focus)) {
                consumer->OnFocus();
                consumer->Release();
            }
        } else {
            SetFocus();
        }
    }
    // Unless the owner took care of it, the widget's kind may show the child.
    if (SendMessage(ETavletMessage_FocusedCtrlChanged, 0, 0) == S_FALSE && focus) OtherKindFocused(focus);
    return S_OK;
}

HRESULT CTavlet::GetFocusedCtrl(ITavlet** focus) {
    // The answer is S_OK even when no child has the focus, so callers must test the returned
    // pointer, and release it when it is set.
    if (!focus) return E_INVALIDARG;
    *focus = RefCopy(m_focus);
    return S_OK;
}

HRESULT CTavlet::AttachInputManager(IOBInputManager* pMgr) {
    RefReplace(m_inputMgr, pMgr);
    // A null manager just clears the stored one; the widget is not taken off any stack here.
    if (!pMgr) return S_OK;
    pMgr->AddConsumer(static_cast<IOBInputConsumer*>(this), nullptr);
    // Destroyed on another thread meanwhile: its own removal from the stack
    // may have come before it was on it.
    if (IsDestroyed()) pMgr->RemoveConsumer(static_cast<IOBInputConsumer*>(this));
    return S_OK;
}

HRESULT CTavlet::ReleaseInputManager() {
    // This drops the reference only. Taking the widget off the input stack is the work of
    // LeaveInputManager, which needs m_inputMgr still set.
    RefReplace(m_inputMgr, static_cast<IOBInputManager*>(nullptr));
    return S_OK;
}

namespace {

// In the installer a widget held down that loses the focus lets the pointer
// go, so that it does not stay pressed.
void ReleasePressOnFocusLoss(CTavlet* t) {
    if (kTavletEdition.releasesPressOnLeave) TavletReleasePress(t);
}

// Passes a gain or loss of focus one level down; the child's own OnFocus or OnLostFocus carries it
// further. m_focus is left as it is, so a container that regains the focus gives it back to the
// same child.
void ChildFocusCall(CTavlet* t, bool gain) {
    ITavlet* focus = nullptr;
    t->GetFocusedCtrl(&focus);
    if (!focus) return;
    if (IOBInputConsumer* consumer = ConsumerOf(focus)) {
        if (gain) consumer->OnFocus();
        else consumer->OnLostFocus();
        consumer->Release();
    }
    focus->Release();
}

void NotifyParentLostFocus(CTavlet* t) {
    if (!t->HasStyle(ETavletStyle_NotifyLostFocus)) return;
    if (ITavlet* parent = t->ParentRef()) {
        // The second parameter must be a widget pointer: for this kind of notification Notify
        // casts it back to ITavlet and takes a reference on it.
        parent->Notify(ETavletNotify_LostFocus, t->m_id, (DWORD_PTR)t->Self());
        parent->Release();
    }
}

}  // namespace

HRESULT CTavlet::OnFocus() {
    if (HasStyle(ETavletStyle_Focused)) return S_OK;
    // The bit is set before any callback runs, so a nested OnFocus returns at once and the
    // SetHover calls below do not try to take the focus again.
    m_style |= ETavletStyle_Focused;
    // Each BlockDraw(+1) needs its BlockDraw(-1), so no early return may be put between them. The
    // one Redraw for the whole change follows the pair.
    BlockDraw(+1);
    CallCallback(ETavletMessage_Activate, 1, 0);
    ChildFocusCall(this, true);
    if (IsPlainEdit()) TellConsoleFocus(TRUE);
    if (HasStyle(ETavletStyle_HoverFocus) && !HasState(ETavletState_Hovered)) {
        ITavlet* parent = IsChild() ? ParentRef() : nullptr;
        if (parent) {
            parent->SetHover(m_self);
            parent->Release();
        } else if (!IsChild()) {
            // The negative coordinates keep the tool tip away: SetHover shows tips only when both
            // x and y are at least 0, and here the focus, not the pointer, brought the hover.
            SetHover(TRUE, -1, -1);
        }
    }
    BlockDraw(-1);
    Redraw(nullptr, FALSE);
    return S_OK;
}

HRESULT CTavlet::OnLostFocus() {
    if (!HasStyle(ETavletStyle_Focused)) return S_OK;
    // Cleared first, so that a second OnLostFocus arriving from one of the calls below returns at
    // once.
    m_style &= ~(DWORD)ETavletStyle_Focused;
    BlockDraw(+1);
    ReleasePressOnFocusLoss(this);
    CallCallback(ETavletMessage_Activate, 0, 0);
    if (IsPlainEdit()) TellConsoleFocus(FALSE);
    ChildFocusCall(this, false);
    if (m_class == ETavletClass_Edit) {
        // The edit box's selection flag and state change together under the draw lock.
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        m_data.edit->bShowSel = FALSE;
        m_data.edit->nState = 7;
    }
    if (HasStyle(ETavletStyle_HoverFocus) && HasState(ETavletState_Hovered)) {
        ITavlet* parent = IsChild() ? ParentRef() : nullptr;
        if (parent) {
            // Going through the parent also empties its m_hover, which then sends SetHover(FALSE)
            // back to this widget. A widget without a parent clears its own hover directly.
            parent->SetHover(static_cast<ITavlet*>(nullptr));
            parent->Release();
        } else {
            SetHover(FALSE, 0, 0);
        }
    }
    if (m_class == ETavletClass_Menu) CloseMenu();
    BlockDraw(-1);
    Redraw(nullptr, FALSE);
    // The parent hears of it last, when this widget's state is settled. A drop list, for example,
    // answers by hiding its list box and putting the old selection back.
    NotifyParentLostFocus(this);
    return S_OK;
}

// A shorter form of OnLostFocus for a widget that leaves the input stack: it does not touch the
// hover, the edit box's selection or an open menu.
HRESULT CTavlet::LeaveInputManager() {
    if (HasStyle(ETavletStyle_Focused)) {
        // With the bit gone before RemoveConsumer below, an OnLostFocus that the removal might
        // cause finds nothing left to do.
        m_style &= ~(DWORD)ETavletStyle_Focused;
        BlockDraw(+1);
        ReleasePressOnFocusLoss(this);
        CallCallback(ETavletMessage_Activate, 0, 0);
        ChildFocusCall(this, false);
        BlockDraw(-1);
        Redraw(nullptr, FALSE);
        NotifyParentLostFocus(this);
    }
    IOBInputManager* inputMgr = RefCopy(m_inputMgr);
    if (inputMgr) {
        inputMgr->RemoveConsumer(static_cast<IOBInputConsumer*>(this));
        inputMgr->Release();
    }
    return S_OK;
}

// ---- hover -------------------------------------------------------------------

HRESULT CTavlet::SetHover(BOOL bHover, int x, int y) {
    if (!bHover) {
        // m_hover is emptied before the child is told, so the child finds itself no longer
        // recorded here and does not call back to clear it.
        ITavlet* child = RefTake(m_hover);
        if (child) {
            child->SetHover(FALSE, 0, 0);
            child->Release();
        }
        // The atomic exchange lets one caller through and ends the recursion:
        // parent->SetHover(nullptr) below calls this method again, which finds the bit clear and
        // answers S_FALSE.
        DWORD before = m_state.fetch_and(~(DWORD)ETavletState_Hovered);
        if (!(before & ETavletState_Hovered)) return S_FALSE;
        ITavlet* parent = IsChild() ? ParentRef() : nullptr;
        if (parent) {
            ITavlet* hovered = nullptr;
            parent->GetHover(&hovered);
            if (hovered == m_self) parent->SetHover(static_cast<ITavlet*>(nullptr));
            TavletRelease(hovered);
            parent->Release();
        } else if (TavletDesktopHoverIs(this, m_self)) {
            TavletDesktopSetHover(this, nullptr);
        }
        // Passing true counts the hover-focus style as a change of look, since gaining the hover
        // redraws such a widget as well.
        if (HoverChangesLook(this, true)) Redraw(nullptr, TRUE);
        if (!m_strTips.empty()) TavletToolTipsSet(this, nullptr, 0, 0, 0);
        return S_OK;
    }

    // Set before SetFocus below, which would otherwise see a hover-focus widget without hover and
    // ask the parent to hover it again.
    DWORD before = m_state.fetch_or(ETavletState_Hovered);
    if (before & ETavletState_Hovered) return S_FALSE;
    if (HasStyle(ETavletStyle_HoverFocus)) {
        bool takeFocus = !HasStyle(ETavletStyle_Focused);
        if (takeFocus && m_mgr) {
            // A focused top-level window with 0x200 keeps the focus against
            // hover focus from another window.
            IOBInputManager* inputMgr = nullptr;
            if (SUCCEEDED(m_mgr->GetInputManager(&inputMgr)) && inputMgr) {
                IOBInputConsumer* consumer = nullptr;
                if (SUCCEEDED(inputMgr->GetFocusedConsumer(&consumer)) && consumer) {
                    void* out = nullptr;
                    if (SUCCEEDED(consumer->QueryInterface(IID_ITavlet, &out)) && out) {
                        ITavlet* focused = static_cast<ITavlet*>(out);
                        DWORD style = 0;
                        focused->GetStyle(&style);
                        if (style & ETavletStyle_NoActiveFrame) {
                            ITavlet* top = nullptr;
                            GetTopLevelTavlet(&top);
                            // The focused window blocks only other windows: if it is this widget's
                            // own top level, the focus may still move within it.
                            if (top != focused) takeFocus = false;
                            TavletRelease(top);
                        }
                        focused->Release();
                    }
                    consumer->Release();
                }
                inputMgr->Release();
            }
        }
        // A widget that gains the focus is redrawn at the end of OnFocus, so only the other case
        // needs a redraw here.
        if (takeFocus) SetFocus();
        else Redraw(nullptr, TRUE);
    } else if (HoverChangesLook(this, false)) {
        Redraw(nullptr, TRUE);
    }
    if (x >= 0 && y >= 0) ShowTips();
    return S_OK;
}

HRESULT CTavlet::GetHover(ITavlet** hover) {
    if (!hover) return E_INVALIDARG;
    *hover = RefCopy(m_hover);
    return S_OK;
}

HRESULT CTavlet::SetHover(ITavlet* hover) {
    ITavlet* old;
    {
        std::lock_guard<std::mutex> lock(m_refMutex);
        if (hover == m_hover) return S_OK;
        // The reference moves from m_hover to old and is released below. The calls on old run
        // outside the lock, because old asks this widget for its hover and that needs m_refMutex.
        old = m_hover;
        m_hover = nullptr;
    }
    if (old) {
        old->SetHover(FALSE, 0, 0);
        old->Release();
    }
    RefReplace(m_hover, hover);
    // A new hover climbs: each parent records its child and the top level registers with the
    // desktop. A null hover stops here, so this container stays hovered itself.
    if (hover) {
        hover->SetHover(TRUE, 0, 0);
        ITavlet* parent = IsChild() ? ParentRef() : nullptr;
        if (parent) {
            parent->SetHover(m_self);
            parent->Release();
        } else {
            TavletDesktopSetHover(this, m_self);
        }
    }
    return S_OK;
}

HRESULT CTavlet::GetMoving(BOOL* bMoving) {
    if (!bMoving) return E_INVALIDARG;
    // A child that is not moving itself gives its parent's answer, so it counts as moving while a
    // widget above it is moved.
    if (!m_bMoving && IsChild()) {
        if (ITavlet* parent = ParentRef()) {
            HRESULT hr = parent->GetMoving(bMoving);
            parent->Release();
            return hr;
        }
    }
    *bMoving = m_bMoving;
    return S_OK;
}

// ---- notifications and messages ----------------------------------------------

HRESULT CTavlet::Notify(ETavletNotify notify, DWORD_PTR param1, DWORD_PTR param2) {
    const bool fromOwnPart = param1 == 0x10000;
    if (notify == ETavletNotify_Scroll && fromOwnPart &&
        (m_class == ETavletClass_ListBox || m_class == ETavletClass_Edit)) {
        // The bar's position becomes the first shown line. If it is 3 and param2 is 3, nothing is
        // redrawn; with 5 it is stored under the draw lock and the widget redraws.
        int* first = m_class == ETavletClass_ListBox ? &m_data.listbox->nFirst : &m_data.edit->nFirst;
        if (*first != (int)param2) {
            {
                std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
                *first = (int)param2;
            }
            Redraw(nullptr, TRUE);
        }
    } else if (notify != ETavletNotify_ButtonClick && notify != ETavletNotify_Scroll) {
        ITavlet* child = reinterpret_cast<ITavlet*>(param2);
        // Held until the message has been handled, since a handler may drop the child.
        if (child) child->AddRef();
        if (m_class == ETavletClass_DropList && fromOwnPart && notify == ETavletNotify_LostFocus &&
            m_data.droplist->lb) {
            m_data.droplist->lb->Show(EShowTavlet_Hide);
            // Leaving the list without a choice undoes the browsing: with nSel 2 and row 5 marked,
            // the list box goes back to row 2.
            m_data.droplist->lb->SetCurSel(m_data.droplist->nSel);
        }
        // The record lives on this stack frame, so a handler must not keep its address after the
        // message returns.
        STavletNotify record{(UINT)notify, child};
        SendMessage(ETavletMessage_Notify, param1, (DWORD_PTR)&record);
        TavletRelease(child);
        return S_OK;
    }
    if (notify == ETavletNotify_Scroll) OtherKindScrolled(param1, (int)param2);
    if (m_class == ETavletClass_DropList && fromOwnPart) {
        if (m_data.droplist->lb) m_data.droplist->lb->Show(EShowTavlet_Hide);
        SetFocus();
        ITavlet* parent = ParentRef();
        // Sent while nSel still holds the old choice; SelChange follows once the new one is
        // stored. The answer is ignored, so the parent cannot stop the change this way.
        if (parent) parent->Notify(ETavletNotify_SelChanging, m_id, (DWORD_PTR)m_self);
        m_data.droplist->nSel = (int)param2;
        if (parent) {
            parent->Notify(ETavletNotify_SelChange, m_id, (DWORD_PTR)m_self);
            parent->Release();
        }
        Redraw(nullptr, TRUE);
    }
    SendMessage(ETavletMessage_Command, param1, param2);
    return S_OK;
}

HRESULT CTavlet::SendMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) {
    // S_FALSE means not handled. Each later step runs only while the result is still S_FALSE, so
    // any other value, errors included, ends the search.
    HRESULT result = S_FALSE;
    if (msg == ETavletMessage_QueryDragSource) {
        // x sits in the upper 16 bits and y in the lower. The int16_t cast keeps the sign: 0xFFF6
        // becomes -10.
        const int x = (int16_t)((param1 >> 16) & 0xFFFF);
        const int y = (int16_t)(param1 & 0xFFFF);
        const float scale = m_scale;
        const int bx = ScaleX(m_rgnBorder.left), by = ScaleY(m_rgnBorder.top);
        const int cw = ScaleX(m_w - m_rgnBorder.left - m_rgnBorder.right);
        const int ch = ScaleY(m_h - m_rgnBorder.top - m_rgnBorder.bottom);
        int lx = x - ScaleX(m_x), ly = y - ScaleY(m_y);
        // The right and bottom edges are exclusive. With bx 4, cw 100 and scale 2, lx from 8 to
        // 207 is inside, and lx 108 becomes (108 - 8) / 2 = 50 below.
        const bool inside = bx * scale <= lx && lx < (bx + cw) * scale && by * scale <= ly && ly < (by + ch) * scale;
        lx = (int)((lx - bx * scale) / scale);
        ly = (int)((ly - by * scale) / scale);
        // Repacked even when the point is outside, so the widget's own callback also gets client
        // coordinates. The masks keep a negative y from spilling into x.
        param1 = (((DWORD_PTR)lx & 0xFFFF) << 16) | ((DWORD_PTR)ly & 0xFFFF);
        if (inside && !HasStyle(ETavletStyle_IgnoreChildren)) {
            if (ITavlet* child = ChildUnder(lx, ly)) {
                result = child->SendMessage(ETavletMessage_QueryDragSource, param1, 0);
                child->Release();
            }
        }
    }
    if (result == S_FALSE && HasCallback()) result = CallCallback(msg, param1, param2);
    // A drag query came down from the parent, which asks its children first; sending it back up
    // would make the two call each other without end.
    if (result == S_FALSE && HasStyle(ETavletStyle_PassToParent) && msg != ETavletMessage_QueryDragSource &&
        msg != ETavletMessage_DorpDragSource) {
        if (ITavlet* parent = ParentRef()) {
            result = parent->SendMessage(msg, param1, param2);
            parent->Release();
        }
    }
    if (result == S_FALSE && m_class == ETavletClass_Menu && MenuPassesOn(msg)) {
        if (ITavlet* parent = ParentRef()) {
            result = parent->SendMessage(msg, param1, param2);
            parent->Release();
        }
        // Reached only if the menu's own callback left the command unhandled. The parent hears of
        // it before the menu closes, and its answer does not matter here.
        if (msg == ETavletMessage_Command) CloseMenu();
    }
    return result;
}

// ---- show and close ----------------------------------------------------------

HRESULT CTavlet::Show(EShowTavlet sv) {
    switch (sv) {
    case EShowTavlet_Show: {
        // The old style tells whether the widget was already visible, so a second Show neither
        // adds it to the universe again nor redraws.
        DWORD before = m_style.fetch_or(ETavletStyle_Visible);
        if (before & ETavletStyle_Visible) return S_OK;
        const bool child = IsChild();
        ITavlet* parent = child ? ParentRef() : nullptr;
        if (!child || (!parent && kTavletEdition.orphanChildShownAlone)) {
            IOBGraphicUniverse* universe = nullptr;
            if (m_mgr && SUCCEEDED(m_mgr->GetUniverse(&universe)) && universe) {
                universe->AddObject(static_cast<IOBGraphicObject*>(this));
                universe->Release();
            }
        } else if (parent) {
            // A child is not an object of the universe here; its parent paints it, so the parent
            // redraws the area it covers.
            OBRect rc;
            GetRect(&rc);
            parent->Redraw(&rc, TRUE);
        }
        TavletRelease(parent);
        return S_OK;
    }
    case EShowTavlet_Hide: {
        DWORD before = m_style.fetch_and(~(DWORD)ETavletStyle_Visible);
        if (!(before & ETavletStyle_Visible)) return S_OK;
        if (HasState(ETavletState_Hovered)) SetHover(FALSE, 0, 0);
        // Gives up the focus and the place on the input stack, so a hidden widget gets no more
        // keys from there.
        LeaveInputManager();
        if (kTavletEdition.hideLeavesParentFocus) LeaveParentFocus();
        OBRect rc;
        GetRect(&rc);
        if (IOBGraphicUniverse* universe = UniverseRef()) {
            universe->RemoveObject(static_cast<IOBGraphicObject*>(this));
            // Invalidated after the removal, so that the repaint of this area no longer includes
            // the widget.
            universe->InvalidateRect(&rc);
            universe->Release();
        } else if (IsChild()) {
            if (ITavlet* parent = ParentRef()) {
                parent->Redraw(&rc, TRUE);
                parent->Release();
            }
        }
        return S_OK;
    }
    default:
        return E_NOTIMPL;
    }
}

// A hidden child does not keep its parent's focus.
void CTavlet::LeaveParentFocus() {
    ITavlet* parent = IsChild() ? ParentRef() : nullptr;
    if (!parent) return;
    ITavlet* focused = nullptr;
    parent->GetFocusedCtrl(&focused);
    // Cleared only if this widget still holds it; a sibling's focus is left alone.
    if (focused == m_self) parent->SetFocus(static_cast<ITavlet*>(nullptr));
    TavletRelease(focused);
    parent->Release();
}

HRESULT CTavlet::Close() {
    HRESULT hr = SendMessage(ETavletMessage_Close, 0, 0);
    // The callback has the first say: any answer but S_FALSE ends the closing here and the widget
    // stays as the callback left it.
    if (hr != S_FALSE) return hr;
    if (m_class == ETavletClass_ListBox && HasStyle(ETavletStyle_NotifyLostFocus)) {
        if (ITavlet* parent = ParentRef()) {
            // Such a list box is not destroyed. The parent takes the focus instead, and the list
            // box's loss of it reaches the parent as a notification, on which a drop list hides
            // it.
            parent->SetFocus();
            parent->Release();
            return S_FALSE;
        }
    }
    if (m_class == ETavletClass_Menu) return CloseMenu();
    return Destroy();
}
