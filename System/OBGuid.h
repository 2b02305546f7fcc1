// The 16-byte identifier of interfaces, registry domains and component roles.
#pragma once

#include "OBTypes.h"

// GUID, IID, REFIID, REFGUID and their comparison: the system's on Windows,
// the platform half ob_system_guid.h's elsewhere.
#include "ob_system_guid.h"

// Defines a named GUID constant in a header: one definition for the program.
#define OB_DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    inline constexpr GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
