// The system's own types: GDI+ and the other system headers need them.
#pragma once

#include "OBWindows.h"
