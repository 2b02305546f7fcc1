// Picture files and fonts of the menu manager's caches and the wallpapers,
// made by the universe's system: DirectFB's in tamboro, the graphic
// universe's own surfaces in the Windows programs. DirectFB's half also
// prepares a picture ahead (ob_menu_pictures_dfb.h).
#pragma once

#include "OBGraphic.h"
#include "OBGraphicTypes.h"

// The size of a picture file in pixels; false when it does not read.
bool OBPictureFileSize(IOBGraphicUniverse* universe, const char* path, int* width, int* height);

// A new ARGB surface of width x height (0 for either: the picture's own
// size) with the picture stretched over `where`, or over the whole surface
// when `where` is null; the rest is transparent. Null when the file does
// not read or the size is not allowed. DirectFB keeps premultiplied and
// straight pixels apart and blends them differently; the Windows surfaces
// are always premultiplied.
OBSurface* OBRenderPictureFile(IOBGraphicUniverse* universe, const char* path, int width, int height,
                               const OBRect* where, bool premultiplied);

// The font of that file at that height in pixels, or null.
OBFont* OBCreateFontOfFile(IOBGraphicUniverse* universe, const char* path, int height);

// True when every pixel of the surface has alpha 255.
bool OBSurfaceIsOpaque(OBSurface* surface);
