// The input steps of CTavlet that the widget editions share, and the few
// each edition defines for itself: tavlet_first.cpp for tamboro's widgets,
// windows/tavlet/tavlet_later.cpp for the Windows programs'.
#pragma once

#include "OBInputCodes.h"
#include "Tavlet/tavlet.h"
#include "Tavlet/tavlet_edition_record.h"

namespace tavlet_input {

// ---- shared steps (tavlet_process.cpp) ----------------------------------------
HRESULT ProcessChild(ITavlet* child, const char* record);
void NotifyParent(CTavlet* t, ETavletNotify notify, DWORD_PTR value);
bool IsMoving(CTavlet* t);
void BecomeHovered(CTavlet* t);
HRESULT ListKey(CTavlet* t, BYTE code, HRESULT result);
HRESULT MenuKey(CTavlet* t, BYTE code, HRESULT result);
HRESULT ProcessMouse(CTavlet* t, const char* record);
HRESULT ProcessKeyInOrder(CTavlet* t, const char* record);

// ---- one definition per edition -----------------------------------------------
// A key record along the focus chain, the owner and the kind.
HRESULT ProcessKey(CTavlet* t, const char* record);
// A button's click as its edition tells it.
void ButtonClicked(CTavlet* t);
// Moves a mouse record in a widget's client area onto the plane its
// children lie on.
void AddViewPoint(CTavlet* t, SOBIPMouseEvent* ev);
// The mouse record for a kind the shared path does not know.
HRESULT OtherKindMouse(CTavlet* t, const SOBIPMouseEvent& ev, bool inClient, HRESULT result);

}  // namespace tavlet_input
