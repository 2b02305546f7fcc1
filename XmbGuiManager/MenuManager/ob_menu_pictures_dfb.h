// DirectFB's half of the menu manager's pictures: a picture decoded ahead,
// on a thread of its own.
#pragma once

#include "MenuManager/ob_menu_pictures.h"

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
