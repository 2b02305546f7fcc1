// CTavlet's own steps in tamboro's widgets, the first edition: the parent
// takes a widget before its parts exist, buttons only tell their parent, and
// there is no view kind.
#include "TavletTheme.h"
#include "Tavlet/tavlet_input.h"

const STavletEdition kTavletEdition = {ETavletStyle_NeedFocus, false};

void CTavlet::CreateButtonData() { m_data.stat = new _tagSStaticData(); }

void CTavlet::ReadMenuItemConfig(ITavletTheme* theme) {
    theme->GetMenuItemConfig(&m_data.menu->nItemHeight, &m_data.menu->nIconWidth, &m_data.menu->surfaceCheck);
}

// This edition's kinds are all shared.
bool CTavlet::CreateOtherKindData() { return false; }

void CTavlet::CreateOtherKindParts() {}

namespace tavlet_input {

HRESULT ProcessKey(CTavlet* t, const char* record) { return ProcessKeyInOrder(t, record); }

// The parent alone hears of the click: these buttons name no function.
void ButtonClicked(CTavlet* t) { NotifyParent(t, ETavletNotify_ButtonClick, 0); }

// This edition has no view kind: every plane is the client area.
void AddViewPoint(CTavlet*, SOBIPMouseEvent*) {}

HRESULT OtherKindMouse(CTavlet*, const SOBIPMouseEvent&, bool, HRESULT result) { return result; }

}  // namespace tavlet_input
