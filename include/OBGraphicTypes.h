// The picture, font and rectangle types that the shared interfaces pass:
// DirectFB's in tamboro, the graphic universe's own in the Windows programs.
#pragma once

#ifdef _WIN32
#include "OBGraphic.h"
typedef IOBGraphicSurface OBSurface;
typedef IOBGraphicFont OBFont;
typedef SOBRect OBRect;
#else
#include <directfb.h>
typedef IDirectFBSurface OBSurface;
typedef IDirectFBFont OBFont;
typedef DFBRectangle OBRect;
#endif
