// Named images, fonts and language strings of the shell.
#pragma once

#include "OBGraphicTypes.h"

#include "OBUnknown.h"

OB_DEFINE_GUID(IID_IOBXmbResourceManager, 0xA00581B4, 0xD312, 0x11DD, 0x96, 0x34, 0x00, 0x0D, 0x60, 0x8F, 0x3A, 0xDA);

struct IOBXmbResourceManager : IUnknown {
    // A named image of the built-in table at its design size scaled to the
    // screen, or any other name as an image file at its own size. Cached.
    virtual HRESULT LoadImage(const char* name, OBSurface** out) = 0;
    // A font of the language's font table. Cached.
    virtual HRESULT LoadFont(const char* id, OBFont** out) = 0;
    // The text of `key`; when there is none, the key itself and E_FAIL.
    // The text stays valid until the language is loaded again.
    virtual HRESULT LoadString(const char* key, const char** text) = 0;
};
