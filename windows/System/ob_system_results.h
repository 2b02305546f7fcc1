// S_OK, S_FALSE, the E_ codes, SUCCEEDED and FAILED are the system's.
#pragma once

#include "OBWindows.h"
