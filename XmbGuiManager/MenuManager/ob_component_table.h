// The environment's own component table, asked after the factory plug-ins.
#pragma once

#include "OBUnknown.h"

// Creates the component of `role` and `type` and returns one reference to it
// in *object; E_FAIL for an unknown role or type or when creation failed.
HRESULT OBCreateBuiltinComponent(REFGUID role, DWORD type, IUnknown** object);
