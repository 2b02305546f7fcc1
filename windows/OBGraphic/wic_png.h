// PNG files through the imaging components' own PNG decoder.
#pragma once

#include "OBWindows.h"

// The PNG file's pixels as a top-down 32-bit premultiplied bitmap, as GDI+
// gives them; null when the file is no PNG or does not decode.
HBITMAP OBDecodePngFile(const wchar_t* path);
