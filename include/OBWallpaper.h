// The wallpaper: the bottom graphic object of a screen, which can fade and
// show pictures pushed over its own.
#pragma once

#include "OBGraphicTypes.h"

#include "OBUnknown.h"

OB_DEFINE_GUID(IID_IOBWallpaperControl, 0xBD6B4F68, 0x30AA, 0x11DE, 0xA8, 0xDB, 0x00, 0x15, 0xC5, 0x3E, 0x9F, 0x7E);

struct IOBWallpaperControl : IUnknown {
    enum EWPStyle {
        EWPStyle_Stretch = 0,
        EWPStyle_Scale = 1,   // fit inside the screen
        EWPStyle_Center = 2,
        EWPStyle_Zoom = 3,    // cover the screen
        EWPStyle_Tile = 4,
    };

    virtual HRESULT SetWallpaper(const char* path, EWPStyle style) = 0;
    virtual HRESULT GetWallpaper(const char** path, EWPStyle* style) = 0;
    virtual HRESULT SetColorize(bool on, unsigned char r, unsigned char g, unsigned char b) = 0;
    virtual HRESULT GetColorize(bool* on, unsigned char* r, unsigned char* g, unsigned char* b) = 0;
    virtual HRESULT SetAlpha(int alpha, bool immediate) = 0;
    virtual HRESULT SetDestAlpha(int alpha) = 0;
    virtual HRESULT PushWallpaper(OBSurface* surface) = 0;
    virtual HRESULT PopWallpaper() = 0;
};
