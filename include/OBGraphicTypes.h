// The picture, font and rectangle types that the shared interfaces pass:
// OBSurface, OBFont and OBRect. Each build's include path gives the
// platform's half, ob_graphic_types.h: DirectFB's types in tamboro
// (include/posix/), the graphic universe's own in the Windows programs
// (windows/include/).
#pragma once

#include "ob_graphic_types.h"
