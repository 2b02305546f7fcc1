// The widget's calls into the desktop and the tool tips.
#include "Tavlet/tavlet_desktop_link.h"

#include "TavletDesktop.h"
#include "Tavlet/tavlet.h"

namespace {

// The result is a counted reference that may be null, so a caller tests it first and Releases it
// when done, as each function below does.
ITavletDesktop* Desktop(CTavlet* self) {
    return static_cast<ITavletDesktop*>(self->LookupRef(Domain_Desktop, IID_ITavletDesktop));
}

ITavletToolTips* ToolTips(CTavlet* self) {
    return static_cast<ITavletToolTips*>(self->LookupRef(Domain_ToolTips, IID_ITavletToolTips));
}

}  // namespace

void TavletDesktopSetCapture(CTavlet* self, ITavlet* widget) {
    if (ITavletDesktop* desktop = Desktop(self)) {
        desktop->SetCapture(widget);
        desktop->Release();
    }
}

void TavletReleasePress(CTavlet* self) {
    // fetch_and clears the bit and returns the former state in one step, so if two threads let go
    // at once only one of them finds the bit set and releases the capture.
    if (self->m_state.fetch_and(~(DWORD)ETavletState_Pressed) & ETavletState_Pressed)
        TavletDesktopSetCapture(self, nullptr);
}

BOOL TavletDesktopHoverIs(CTavlet* self, ITavlet* widget) {
    ITavletDesktop* desktop = Desktop(self);
    if (!desktop) return FALSE;
    ITavlet* hover = nullptr;
    // GetHover hands back a reference that has to be released after the comparison. Only the
    // pointers are compared, so a null `widget` gives TRUE when nothing is hovered.
    desktop->GetHover(&hover);
    desktop->Release();
    BOOL same = hover == widget;
    if (hover) hover->Release();
    return same;
}

void TavletDesktopSetHover(CTavlet* self, ITavlet* widget) {
    if (ITavletDesktop* desktop = Desktop(self)) {
        desktop->SetHover(widget);
        desktop->Release();
    }
}

BOOL TavletToolTipsAvailable(CTavlet* self) {
    ITavletToolTips* tips = ToolTips(self);
    if (!tips) return FALSE;
    tips->Release();
    return TRUE;
}

void TavletToolTipsSet(CTavlet* self, const char* text, int x, int y, DWORD align) {
    if (ITavletToolTips* tips = ToolTips(self)) {
        tips->SetToolTips((DWORD_PTR)self, text, x, y, align);
        tips->Release();
    }
}
