// Input records of every widget kind: mouse records routed by position,
// key records along the focus chain, then the owner and the kind.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Tavlet/tavlet.h"
#include "Tavlet/tavlet_desktop_link.h"
#include "TavletTheme/tavlet_theme_surface.h"
#include "Tavlet/tavlet_input.h"
#include "Tavlet/tavlet_util.h"

namespace tavlet_input {

// Returns a reference the caller must release, or null for a null widget or one that takes no
// input.
IOBInputConsumer* ConsumerOf(ITavlet* t) {
    void* out = nullptr;
    if (!t || FAILED(t->QueryInterface(IID_IOBInputConsumer, &out))) return nullptr;
    return static_cast<IOBInputConsumer*>(out);
}

HRESULT ProcessChild(ITavlet* child, const char* record) {
    IOBInputConsumer* consumer = ConsumerOf(child);
    // S_FALSE means not taken, so the parent goes on with the record itself.
    if (!consumer) return S_FALSE;
    HRESULT hr = consumer->Process(record);
    consumer->Release();
    return hr;
}

// Sends the widget's id along so that the parent can tell its children apart. Without a parent the
// notification is dropped.
void NotifyParent(CTavlet* t, ETavletNotify notify, DWORD_PTR value) {
    if (ITavlet* parent = t->ParentRef()) {
        parent->Notify(notify, t->m_id, value);
        parent->Release();
    }
}

bool IsMoving(CTavlet* t) {
    // Preset so that a GetMoving that fails without writing counts as not moving.
    BOOL moving = FALSE;
    t->GetMoving(&moving);
    return moving != FALSE;
}

// The widget shows itself hovered: through its parent when it is a child,
// else on its own.
void BecomeHovered(CTavlet* t) {
    // A child whose parent is already gone falls through and sets its own hover.
    if (t->IsChild()) {
        if (ITavlet* parent = t->ParentRef()) {
            parent->SetHover(t->Self());
            parent->Release();
            return;
        }
    }
    t->SetHover(TRUE, -1, -1);
}

// The widget forgets its hovered child and tells the child.
void DropHoveredChild(CTavlet* t, int x, int y) {
    // The pointer is taken out of m_hover before the child is told, so code run by SetHover no
    // longer finds it there.
    ITavlet* hover = t->RefTake(t->m_hover);
    if (hover) {
        hover->SetHover(FALSE, x, y);
        hover->Release();
    }
}

// PressedMouse is the counterpart: it clears the state bit and the capture together on release, so
// the two must be set together here.
void SetPressed(CTavlet* t) {
    t->m_state |= ETavletState_Pressed;
    t->Redraw(nullptr, TRUE);
    TavletDesktopSetCapture(t, t->Self());
}


// ---- scroll thumb geometry ---------------------------------------------------

struct ThumbAxis {
    int v;       // pointer position along the bar
    int length;  // bar length in pixels
    int t;       // thumb length
    int across;  // pointer position across the bar
    // Bar and thumb size across the bar, from which OnThumb centres the thumb.
    int crossLength;
    int crossT;
};

// Turns a pointer position into along and across values, so that the thumb code below needs hardly
// any difference between vertical and horizontal bars. The thumb is as large as the
// m_surfaceBgNormal image; without one its size is 0 and OnThumb never hits.
ThumbAxis AxisOf(CTavlet* t, int x, int y) {
    int tw = 0, th = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(t->m_drawMutex);
        if (t->m_surfaceBgNormal) theme_surface::GetSize(t->m_surfaceBgNormal, &tw, &th);
    }
    const int W = CTavlet::ScaleX(t->m_w), H = CTavlet::ScaleY(t->m_h);
    // When bVirtual is set the bar runs along y.
    if (t->m_data.scroll->bVirtical) return ThumbAxis{y, H, th, x, W, tw};
    return ThumbAxis{x, W, tw, y, H, th};
}

// The scroll position under the pointer.
int PositionUnder(const _tagSScrollData* sc, const ThumbAxis& a) {
    // The pointer is taken as the thumb's centre, so half a thumb at either end maps to nMin or
    // nMax. For range 0 to 100, bar 220 and thumb 20, pointer 110 gives 100 * 100 / 200 = 50.
    if (a.v < a.t / 2) return sc->nMin;
    if (a.v > a.length - a.t / 2) return sc->nMax;
    // A thumb as long as the bar leaves no travel, and the division below would be by zero.
    if (a.length - a.t <= 0) return sc->nMin;
    return (int)(sc->nMin + (double)(sc->nMax - sc->nMin) * (a.v - a.t / 2) / (a.length - a.t) + 0.5);
}

// Thumb offset along the bar for position p.
int ThumbOffset(const _tagSScrollData* sc, const ThumbAxis& a, int p) {
    // An empty range would divide by zero. Otherwise this reverses PositionUnder: position 50 of 0
    // to 100 on a bar of 220 with thumb 20 gives offset 100, centre 110.
    if (sc->nMax == sc->nMin) return 0;
    return (a.length - a.t) * (p - sc->nMin) / (sc->nMax - sc->nMin);
}

bool OnThumb(const _tagSScrollData* sc, const ThumbAxis& a) {
    const int along = ThumbOffset(sc, a, sc->nPos);
    const int across = (a.crossLength - a.crossT) / 2;
    // The far edges do not count: a thumb 12 wide on a bar 20 wide is hit from 4 to 15.
    return a.v >= along && a.v < along + a.t && a.across >= across && a.across < across + a.crossT;
}

// A move record while the thumb is held; true when the bar must be redrawn.
bool DragThumb(CTavlet* t, int x, int y) {
    _tagSScrollData* sc = t->m_data.scroll;
    const ThumbAxis a = AxisOf(t, x, y);
    // Without the commit style the position changes during the drag, and nOffsetPixel holds what
    // is left between the thumb's stepped place and the pointer. For range 0 to 3, bar 220, thumb
    // 20 and pointer 100, the position is 1, its centre 76 and the offset 24.
    if (!t->HasStyle(ETavletScrollStyle_CommitOnRelease)) {
        const int p = PositionUnder(sc, a);
        const int k = ThumbOffset(sc, a, p) + a.t / 2;
        {
            std::lock_guard<std::recursive_mutex> lock(t->m_drawMutex);
            // Beyond the end zones the position is already nMin or nMax, so no remainder may push
            // the thumb off the bar.
            sc->nOffsetPixel = (a.v < a.t / 2 || a.v > a.length - a.t / 2) ? 0 : a.v - k;
        }
        t->SetScrollPos(p, FALSE);
        return false;
    }
    int tw = a.t;
    // The two forms differ for odd thumbs alone: thumb 21 on a bar of 200 gives 190 vertically and
    // 189 horizontally.
    const int upper = sc->bVirtical ? a.length - a.t / 2 : a.length - (tw - tw / 2);
    const int k = ThumbOffset(sc, a, sc->nPos) + a.t / 2;
    std::lock_guard<std::recursive_mutex> lock(t->m_drawMutex);
    // nPos stays put until the release, so the offset is counted from its centre k and limited to
    // keep the thumb on the bar. With k 110, bar 220 and thumb 20, pointer 150 gives 40 and
    // pointer 215 gives 210 - 110 = 100.
    if (a.v < a.t / 2) sc->nOffsetPixel = a.t / 2 - k;
    else if (a.v > upper) sc->nOffsetPixel = upper - k;
    else sc->nOffsetPixel = a.v - k;
    return true;
}

// ---- list box ----------------------------------------------------------------

void ListNotifyBoth(CTavlet* t, int value) {
    // The parent hears SelChanging while nSel is still the old row and SelChange once it is the
    // new one. The lock is held just for the write, not during the notifications. The value is not
    // checked here; callers pass a valid row.
    _tagSListBoxData* lb = t->m_data.listbox;
    NotifyParent(t, ETavletNotify_SelChanging, (DWORD_PTR)t->Self());
    {
        std::lock_guard<std::recursive_mutex> lock(t->m_drawMutex);
        lb->nSel = value;
    }
    NotifyParent(t, ETavletNotify_SelChange, (DWORD_PTR)t->Self());
}

void ListSetScroll(CTavlet* t, int pos) {
    // A list without a scroll bar ignores the request, so nFirst is not moved from here.
    if (ITavletScroll* scroll = t->RefCopy(t->m_data.listbox->scroll)) {
        scroll->SetScrollPos(pos, FALSE);
        scroll->Release();
    }
}

int ListCount(CTavlet* t) {
    std::lock_guard<std::recursive_mutex> lock(t->m_drawMutex);
    return (int)t->m_data.listbox->vxItems->size();
}

// Rows and wheel of a list box, in client coordinates.
HRESULT ListMouse(CTavlet* t, const SOBIPMouseEvent& ev, bool inClient) {
    if (!inClient) return S_FALSE;
    _tagSListBoxData* lb = t->m_data.listbox;
    const int count = ListCount(t);
    // A click selects in all lists; plain pointer movement selects only with the TrackPointer
    // style.
    if (ev.type == EInputCode_Click ||
        (ev.type == EInputCode_MouseMove && t->HasStyle(ETavletListBoxStyle_TrackPointer))) {
        // Guards the division on the next line.
        if (lb->nItemHeight <= 0) return S_OK;
        // With nFirst 4, rows 20 high and y 45, the row is 4 + 2 = 6.
        const int row = lb->nFirst + ev.y / lb->nItemHeight;
        if (row == lb->nSel) {
            // Clicking the row that is already selected activates it. The count test keeps an
            // empty list quiet when nSel happens to equal the row.
            if (ev.type == EInputCode_Click && count > 0) NotifyParent(t, ETavletNotify_ButtonClick, lb->nSel);
        } else if (row >= 0 && row < count) {
            // A click below the last row reaches neither branch: the selection stays and the
            // record still counts as taken.
            ListNotifyBoth(t, row);
            t->Redraw(nullptr, TRUE);
            if (ev.type == EInputCode_Click && t->HasStyle(ETavletListBoxStyle_NotifyClick))
                NotifyParent(t, ETavletNotify_ButtonClick, lb->nSel);
        }
        return S_OK;
    }
    if (ev.type == EInputCode_Wheel && count > lb->nVisibleCount) {
        if (ev.wheel < 0 && lb->nFirst >= 1) {
            // The wheel moves three rows and stops at the ends: from row 2 it goes to 0, and with
            // 20 rows, 8 of them visible, from 11 to 12.
            ListSetScroll(t, std::max(lb->nFirst - 3, 0));
            return S_OK;
        }
        if (ev.wheel > 0 && lb->nFirst < count - lb->nVisibleCount) {
            ListSetScroll(t, std::min(lb->nFirst + 3, count - lb->nVisibleCount));
            return S_OK;
        }
    }
    // A wheel turn at the end of the list is not taken, so a surrounding widget can use it.
    return S_FALSE;
}

// Moves the selection first and then scrolls to it, since both helpers read the new nSel. `result`
// is the owner's answer and is returned for keys the list has no use for.
HRESULT ListKey(CTavlet* t, BYTE code, HRESULT result) {
    _tagSListBoxData* lb = t->m_data.listbox;
    const int count = ListCount(t);
    const int vis = lb->nVisibleCount;
    bool moved = false, scrolled = false;

    // Keeps the selected row in view.
    auto keepVisible = [&]() {
        // With 5 visible rows from 3, selecting row 8 scrolls to 8 - 5 + 1 = 4. This also runs
        // when the selection cannot move, bringing back a row that was scrolled out of view.
        if (lb->nSel < lb->nFirst) {
            ListSetScroll(t, lb->nSel);
            scrolled = true;
        } else if (lb->nSel > lb->nFirst + vis - 1) {
            ListSetScroll(t, lb->nSel - vis + 1);
            scrolled = true;
        }
    };
    // Pulls a page's top index to the selection and applies it.
    auto applyTop = [&](int top) {
        // The page's top gives way to the selection, so the selected row ends up in view even near
        // the ends.
        if (lb->nSel < top) top = lb->nSel;
        else if (lb->nSel > top + vis - 1) top = lb->nSel - vis + 1;
        if (top != lb->nFirst) {
            ListSetScroll(t, top);
            scrolled = true;
        }
    };

    switch (code) {
    case EInputCode_Up:
        if (lb->nSel > 0) {
            ListNotifyBoth(t, lb->nSel - 1);
            moved = true;
        }
        keepVisible();
        break;
    case EInputCode_Down:
        if (lb->nSel < count - 1) {
            ListNotifyBoth(t, lb->nSel + 1);
            moved = true;
        }
        keepVisible();
        break;
    // With 5 visible rows, selection 12 and top 10 become 7 and 5, so the selected row keeps its
    // place on the page.
    case EInputCode_PageUp: {
        int top = lb->nFirst;
        if (lb->nSel > 0) {
            ListNotifyBoth(t, std::max(lb->nSel - vis, 0));
            moved = true;
            top = std::max(top - vis, 0);
        }
        applyTop(top);
        break;
    }
    case EInputCode_PageDown: {
        int top = lb->nFirst;
        if (lb->nSel < count - 1) {
            ListNotifyBoth(t, std::min(lb->nSel + vis, count - 1));
            moved = true;
            // When all rows fit, the top stays and only the selection moves.
            if (count > vis) {
                top += vis;
                if (top >= count - vis) top = count - vis - 1;
            }
        }
        applyTop(top);
        break;
    }
    case 13:
        if (count > 0) NotifyParent(t, ETavletNotify_ButtonClick, lb->nSel);
        return S_OK;
    case EInputCode_Escape:
        if (t->HasStyle(ETavletStyle_NotifyLostFocus)) {
            if (ITavlet* parent = t->ParentRef()) {
                parent->SetFocus();
                parent->Release();
            }
        }
        // The key is not reported as taken even after the focus went to the parent, so the parent
        // still gets it on its way up the focus chain.
        return result;
    default:
        return result;
    }

    // A key that changed nothing, such as Up on a visible row 0, is left for the parent.
    if (!moved && !scrolled) return S_FALSE;
    // A HoverFocus list that is not hovered yet becomes hovered instead of being redrawn directly.
    if (!t->HasStyle(ETavletStyle_HoverFocus) || t->HasState(ETavletState_Hovered)) {
        if (moved) t->Redraw(nullptr, TRUE);
    } else {
        BecomeHovered(t);
    }
    return S_OK;
}

// ---- menu --------------------------------------------------------------------

HRESULT MenuKey(CTavlet* t, BYTE code, HRESULT result) {
    if (code == EInputCode_Escape) {
        t->CloseMenu();
        return S_OK;
    }
    if (code != EInputCode_Up && code != EInputCode_Down) return result;
    // The focus is copied before m_refMutex is taken, and SetFocus runs after it is released, so
    // neither nests inside the non-recursive lock.
    ITavlet* focus = t->RefCopy(t->m_focus);
    ITavlet* next = nullptr;
    {
        // The menu keeps its item lists under the reference lock.
        std::lock_guard<std::mutex> lock(t->m_refMutex);
        const std::vector<ITavlet*>& items = *t->m_data.menu->vxItems;
        const int n = (int)items.size();
        // -1 stands for no focused item: Down then picks item 0 and Up the last one. There is no
        // wrapping, so Down on the last item finds no next one.
        int i = -1;
        for (int k = 0; k < n; ++k) {
            if (focus && items[k] == focus) {
                i = k;
                break;
            }
        }
        if (code == EInputCode_Down && i + 1 < n) next = items[i + 1];
        else if (code == EInputCode_Up && i > 0) next = items[i - 1];
        else if (code == EInputCode_Up && i == -1 && n > 0) next = items[n - 1];
        // Referenced under the lock, since MenuDestroyItems may release the item as soon as the
        // lock is free.
        if (next) next->AddRef();
    }
    TavletRelease(focus);
    if (next) {
        next->SetFocus();
        next->Release();
    }
    // Arrow keys count as taken even at the ends, so they do not move anything behind the menu.
    return S_OK;
}


// ---- the two paths -----------------------------------------------------------

// A mouse record in the widget's client coordinates, and whether it lies
// inside the widget and inside its client area.
struct SMouseAt {
    SOBIPMouseEvent ev;
    bool inWindow;
    bool inClient;
};

SMouseAt MouseAt(CTavlet* t, const char* record) {
    SOBIPMouseEvent ev;
    // The record is a plain byte buffer with no promise of alignment, so it is copied rather than
    // cast.
    std::memcpy(&ev, record, sizeof ev);

    // Widget positions are in a 1024 by 600 space and the pointer is in pixels. On a screen 2048
    // wide fx would be 0.5, and a widget at x 100 would begin at pixel 200.
    const double fx = 1024.0 / SCREEN_WIDTH, fy = 600.0 / SCREEN_HEIGHT;
    const float scale = t->m_scale;
    const int wx = t->m_x, wy = t->m_y, ww = t->m_w, wh = t->m_h;
    const int left = (int)(wx / fx), top = (int)(wy / fy);
    SMouseAt at;
    // Scaling grows the widget from its top left corner, so the scale applies to the size and not
    // to the position. The right and bottom edges lie outside.
    at.inWindow = left <= ev.x && ev.x < (int)((scale * ww + wx) / fx) && top <= ev.y &&
                  ev.y < (int)((scale * wh + wy) / fy);

    SOBIPMouseEvent& copy = at.ev;
    copy = ev;
    copy.x = ev.x - left;
    copy.y = ev.y - top;
    const STavletBorders b = t->m_rgnBorder;
    const int bl = CTavlet::ScaleX(b.left), bt = CTavlet::ScaleY(b.top);
    const int cw = CTavlet::ScaleX(ww - b.left - b.right), ch = CTavlet::ScaleY(wh - b.top - b.bottom);
    // Has to be tested before copy is converted below, because the borders are scaled here to
    // match positions that still contain the scale.
    at.inClient = at.inWindow && scale * bl <= copy.x && copy.x < scale * (bl + cw) && scale * bt <= copy.y &&
                  copy.y < scale * (bt + ch);
    // Removes the scaled border and then the scale, so children and kinds work unscaled: with
    // scale 2 and border 5, position 50 becomes (50 - 10) / 2 = 20.
    copy.x = (int)((int)(copy.x - scale * bl) / scale);
    copy.y = (int)((int)(copy.y - scale * bt) / scale);
    // The view offset comes last, so it does not influence inClient.
    AddViewPoint(t, &copy);
    return at;
}

// The child under the pointer becomes the hovered one and gets the record;
// S_OK when it took it.
HRESULT RouteToChild(CTavlet* t, const SMouseAt& at) {
    const SOBIPMouseEvent& copy = at.ev;
    // Over the border or outside the widget no child may stay hovered, although the widget itself
    // can still handle the record.
    if (!at.inClient) {
        DropHoveredChild(t, copy.x, copy.y);
    } else if (!t->HasStyle(ETavletStyle_IgnoreChildren)) {
        if (ITavlet* child = t->ChildUnder(copy.x, copy.y)) {
            ITavlet* hovered = t->RefCopy(t->m_hover);
            if (hovered != child) {
                // The old child is told to drop its hover before the new one is stored, so two
                // children are not hovered at once.
                DropHoveredChild(t, copy.x, copy.y);
                t->RefReplace(t->m_hover, child);
            }
            TavletRelease(hovered);
            // Repeated for the same child too, so that it learns the current position.
            child->SetHover(TRUE, copy.x, copy.y);
            // The child gets the record in this widget's client coordinates, and its own MouseAt
            // subtracts its position from them.
            HRESULT hr = ProcessChild(child, reinterpret_cast<const char*>(&copy));
            child->Release();
            if (hr == S_OK) return S_OK;
        } else {
            DropHoveredChild(t, copy.x, copy.y);
        }
    }
    return S_FALSE;
}

// A pressed scroll bar follows the pointer; a pressed button or drop list is
// released. True when the release decided the result.
bool PressedMouse(CTavlet* t, const SMouseAt& at, bool* redraw, HRESULT* result) {
    // Runs for records outside the widget as well, so that a press can end wherever the pointer is
    // let go.
    const bool pressed = t->HasState(ETavletState_Pressed);
    const SOBIPMouseEvent& copy = at.ev;
    if (t->m_class == ETavletClass_Scroll && pressed) {
        if (copy.type == EInputCode_MouseMove) {
            *redraw = DragThumb(t, copy.x, copy.y);
        } else if (copy.type == EInputCode_MouseUp) {
            _tagSScrollData* sc = t->m_data.scroll;
            {
                std::lock_guard<std::recursive_mutex> lock(t->m_drawMutex);
                sc->nOffsetPixel = 0;
            }
            t->m_state &= ~(DWORD)ETavletState_Pressed;
            // In live mode the position was already set while dragging and the bar just needs
            // redrawing. In commit mode the position changes here for the first time.
            if (!t->HasStyle(ETavletScrollStyle_CommitOnRelease)) *redraw = true;
            else t->SetScrollPos(PositionUnder(sc, AxisOf(t, copy.x, copy.y)), FALSE);
            TavletDesktopSetCapture(t, nullptr);
        }
    } else if ((t->m_class == ETavletClass_Button || t->m_class == ETavletClass_DropList) && pressed &&
               copy.type == EInputCode_MouseUp && copy.button == 0) {
        // The state and the capture are cleared before the click or the opening runs, so the code
        // called from there finds the widget already released.
        t->m_state &= ~(DWORD)ETavletState_Pressed;
        TavletDesktopSetCapture(t, nullptr);
        *redraw = true;
        *result = S_FALSE;
        // Letting go outside the widget cancels the click, but the release is still used up here.
        if (at.inWindow) {
            if (t->m_class == ETavletClass_Button) {
                if (!IsMoving(t)) ButtonClicked(t);
                *result = S_OK;
            } else if (!IsMoving(t)) {
                t->DropListOpen();
                *result = S_OK;
            }
        }
        return true;
    }
    // A scroll bar ends up here even after a release, so KindMouse still sees the record if it
    // lies inside.
    return false;
}

// What the kind does with a record inside the widget.
HRESULT KindMouse(CTavlet* t, const SMouseAt& at, HRESULT result) {
    const SOBIPMouseEvent& copy = at.ev;
    const bool primaryPress = copy.type == EInputCode_MouseDown && copy.button == 0;
    switch (t->m_class) {
    case ETavletClass_Button:
    case ETavletClass_DropList:
        // The press only marks the widget; the click or the opening follows on mouse up in
        // PressedMouse.
        if (primaryPress) {
            SetPressed(t);
            result = S_OK;
        }
        break;
    case ETavletClass_Static:
        if (t->HasStyle(ETavletStaticStyle_NotifyClick) && copy.type == EInputCode_Click) {
            NotifyParent(t, ETavletNotify_MouseClick, (DWORD_PTR)t->Self());
            result = S_OK;
        }
        break;
    case ETavletClass_Edit:
        result = t->EditProcessMouse(&copy);
        break;
    case ETavletClass_Scroll: {
        _tagSScrollData* sc = t->m_data.scroll;
        const ThumbAxis a = AxisOf(t, copy.x, copy.y);
        if (copy.type == EInputCode_Click) {
            // A click moves the thumb's centre to the pointer at once, whereas a press on the
            // thumb starts a drag.
            t->SetScrollPos(PositionUnder(sc, a), FALSE);
            result = S_OK;
        } else if (primaryPress && OnThumb(sc, a)) {
            SetPressed(t);
        }
        break;
    }
    case ETavletClass_ListBox:
        result = ListMouse(t, copy, at.inClient);
        break;
    default:
        result = OtherKindMouse(t, copy, at.inClient, result);
        break;
    }
    return result;
}

HRESULT ProcessMouse(CTavlet* t, const char* record) {
    if (!t->IsVisible()) return S_FALSE;
    // The children, the owner and the kind below all work from this converted copy, not from the
    // original record.
    const SMouseAt at = MouseAt(t, record);
    const SOBIPMouseEvent& copy = at.ev;
    const char* copyRecord = reinterpret_cast<const char*>(&copy);

    // A click more than 5 pixels from the press on either axis counts as a drag and is swallowed
    // before children see it. After a press at (100, 40), a click at (105, 40) passes and one at
    // (106, 40) does not.
    if (copy.type == EInputCode_Click && copy.button == 0 &&
        (std::abs(copy.x - t->m_mousePressX) > 5 || std::abs(copy.y - t->m_mousePressY) > 5))
        return S_OK;
    if (RouteToChild(t, at) == S_OK) return S_OK;

    if (copy.type == EInputCode_MouseDown) {
        if (copy.button == 0) {
            // Kept in client coordinates, the same ones the distance test above compares.
            t->m_mousePressX = copy.x;
            t->m_mousePressY = copy.y;
        }
        if (t->HasStyle(kTavletEdition.pressFocusStyles)) t->SetFocus();
    }

    // The owner comes after the children and before the kind, and S_OK from it ends the
    // processing.
    if (t->CallCallback(ETavletMessage_Input, (DWORD_PTR)copyRecord, 0) == S_OK) return S_OK;

    bool redraw = false;
    HRESULT result = S_FALSE;
    const bool decided = PressedMouse(t, at, &redraw, &result);
    // The kind acts only inside the widget, and not when a release has already settled the result.
    if (!decided && at.inWindow) result = KindMouse(t, at, result);
    if (redraw) t->Redraw(nullptr, TRUE);
    return result;
}

// The focused child, the owner, then the kind: the key path of tamboro's
// widgets and of the earlier Windows build.
HRESULT ProcessKeyInOrder(CTavlet* t, const char* record) {
    HRESULT result = S_FALSE;
    if (ITavlet* focus = t->RefCopy(t->m_focus)) {
        // The focused child runs the same steps for its own focus, so the innermost focused widget
        // answers first.
        HRESULT hr = ProcessChild(focus, record);
        focus->Release();
        if (hr == S_OK) return S_OK;
    }
    HRESULT hr = t->CallCallback(ETavletMessage_Input, (DWORD_PTR)record, 0);
    if (hr == S_OK) return S_OK;
    // Whatever the owner answered short of S_OK becomes the result for keys the kind does not use.
    result = hr;

    const BYTE code = (BYTE)record[0];
    // Releases reach the focused child and the owner but not the kinds, so a key acts once per
    // press.
    if (code == EInputCode_Release) return result;
    switch (t->m_class) {
    case ETavletClass_ListBox:
        return ListKey(t, code, result);
    case ETavletClass_Button:
        // Whatever key arrives makes a HoverFocus button show itself hovered, even if it does not
        // click it.
        if (t->HasStyle(ETavletStyle_HoverFocus) && !t->HasState(ETavletState_Hovered)) BecomeHovered(t);
        if (code == ' ' || code == 13) {
            ButtonClicked(t);
            return S_OK;
        }
        return result;
    case ETavletClass_DropList:
        if ((code == ' ' || code == 13) && !IsMoving(t)) t->DropListOpen();
        return result;
    case ETavletClass_Menu:
        return MenuKey(t, code, result);
    case ETavletClass_Edit:
        return t->EditProcessKey(record, result);
    default:
        return result;
    }
}

}  // namespace tavlet_input

HRESULT CTavlet::Process(const char* record) {
    using namespace tavlet_input;
    // A disabled widget stops the record for its children too, as they are reached through it.
    if (!record || HasStyle(ETavletStyle_Disabled)) return S_FALSE;
    AddRef();  // an owner callback may release the last outside reference
    HRESULT hr = OBIsMouseRecord(record) ? ProcessMouse(this, record) : ProcessKey(this, record);
    // This may free the widget, so nothing after it touches a member; the result waits in a local.
    Release();
    return hr;
}
