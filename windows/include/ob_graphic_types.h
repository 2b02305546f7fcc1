// The graphic universe's picture, font and rectangle types.
#pragma once

#include "OBGraphic.h"
typedef IOBGraphicSurface OBSurface;
typedef IOBGraphicFont OBFont;
typedef SOBRect OBRect;
