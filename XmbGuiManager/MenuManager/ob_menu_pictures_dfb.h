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

// Starts decoding a picture file of width x height on a thread of its own,
// before the universe is open (the decoding needs no DirectFB), so that it
// overlaps DirectFB's start. The next rendering of that file at that size,
// prepared or not, takes the pixels instead of decoding the file again. Only
// opaque 8-bit RGB and RGBA PNG files of that very size are decoded so,
// whose pixels are the same as DirectFB's provider's; any other file is
// left to the provider. One picture at a time.
void OBDecodePictureAhead(const char* path, int width, int height);

// While lent, DirectFB's next image provider for the file decoded ahead
// (its background picture, read while it starts) renders the decoded pixels
// into a surface that takes them as they are, instead of decoding the file
// again; any other rendering of it is DirectFB's own. Lent until the
// provider is made or the lending ends.
void OBLendDecodedPicture(bool lend);

// Waits for a prepared picture nobody has taken and releases it; to be
// called before the universe closes. A picture decoded ahead and not taken
// is dropped too.
void OBDropPreparedPicture();
