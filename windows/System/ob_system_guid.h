// GUID, IID, REFIID, REFGUID and their comparison come from the system.
#pragma once

#include "OBWindows.h"
