// DirectFB's picture, font and rectangle types.
#pragma once

#include <directfb.h>
typedef IDirectFBSurface OBSurface;
typedef IDirectFBFont OBFont;
typedef DFBRectangle OBRect;
