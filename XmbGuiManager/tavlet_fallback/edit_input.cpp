// Placeholder until tavlet_edit_input.cpp is in place: edit boxes take no input.
#include "tavlet.h"

HRESULT CTavlet::EditProcessMouse(const SOBIPMouseEvent*) { return S_FALSE; }
HRESULT CTavlet::EditProcessKey(const char*, HRESULT current) { return current; }
