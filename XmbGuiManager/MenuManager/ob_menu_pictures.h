// Picture files and fonts of the menu manager's caches and the wallpapers,
// made by the universe's system: DirectFB's in tamboro, the graphic
// universe's own surfaces in the Windows programs.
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

#ifndef _WIN32
// Starts rendering a picture as OBRenderPictureFile(universe, path, width,
// height, nullptr, premultiplied) does, on a thread of its own, so that the
// decoding overlaps the caller's other work; the next call of
// OBRenderPictureFile with those arguments waits for it and takes the
// surface. One picture at a time: a new preparation drops the one before.
void OBPreparePictureFile(IOBGraphicUniverse* universe, const char* path, int width, int height,
                          bool premultiplied);

// Waits for a prepared picture nobody has taken and releases it; to be
// called before the universe closes.
void OBDropPreparedPicture();
#endif

// The font of that file at that height in pixels, or null.
OBFont* OBCreateFontOfFile(IOBGraphicUniverse* universe, const char* path, int height);

// True when every pixel of the surface has alpha 255.
bool OBSurfaceIsOpaque(OBSurface* surface);
