// The input steps of tamboro's widgets, the first edition.
#include "Tavlet/tavlet_input.h"

namespace tavlet_input {

const STavletEditionInput kTavletEdition = {ETavletStyle_NeedFocus};

HRESULT ProcessKey(CTavlet* t, const char* record) { return ProcessKeyInOrder(t, record); }

// The parent alone hears of the click: these buttons name no function.
void ButtonClicked(CTavlet* t) { NotifyParent(t, ETavletNotify_ButtonClick, 0); }

// This edition has no view kind: every plane is the client area.
void AddViewPoint(CTavlet*, SOBIPMouseEvent*) {}

HRESULT OtherKindMouse(CTavlet*, const SOBIPMouseEvent&, bool, HRESULT result) { return result; }

}  // namespace tavlet_input
