// The GUI manager: the top-level screen that hosts menu items, the wallpaper,
// outside callbacks and input filters, and carries the component environment.
#pragma once

#include "OBGraphicTypes.h"

#include "OBAppEnvironment.h"
#include "OBGuids.h"
#include "OBPlugin.h"
#include "OBUnknown.h"

// The screen size in pixels, chosen by the program at start-up. Layout is
// designed for 1024 x 600: a design value v becomes v / (1024.0 / SCREEN_WIDTH)
// pixels horizontally and v / (600.0 / SCREEN_HEIGHT) vertically, truncated.
extern int SCREEN_WIDTH;
extern int SCREEN_HEIGHT;

struct IOBGraphicUniverse;
struct IOBInputManager;
struct IOBXmbTopLevelItem;

OB_DEFINE_GUID(IID_IOBXmbGuiManagerCallback, 0x9E155552, 0x3FA3, 0x11DE, 0x81, 0x01, 0x00, 0xA0, 0xD1, 0xDF, 0x15, 0x2B);
OB_DEFINE_GUID(IID_IOBGuiInputFilter, 0x39D512A4, 0x6626, 0x11DE, 0xA5, 0x2A, 0x00, 0xA0, 0xD1, 0xDF, 0x15, 0x2B);

struct IOBXmbGuiManagerCallback : IUnknown {
    virtual HRESULT Notify(DWORD code, DWORD param1, DWORD param2) = 0;
};

struct IOBGuiInputFilter : IUnknown {
    // S_OK swallows the record; anything else passes it on.
    virtual HRESULT FilterInput(const char* record) = 0;
};

struct IOBXmbGuiManager : IUnknown {
    enum EWPStyle {
        EWPStyle_Scale = 0,
        EWPStyle_Stretch = 1,
        EWPStyle_Center = 2,
    };

    virtual HRESULT Open(IOBGraphicUniverse* universe, IOBInputManager* inputManager) = 0;
    virtual HRESULT GetInputManager(IOBInputManager** out) = 0;
    virtual HRESULT GetUniverse(IOBGraphicUniverse** out) = 0;
    virtual HRESULT AddItem(IOBXmbTopLevelItem* item) = 0;
    virtual HRESULT Fade(BOOL fadeOut, BOOL wallpaper) = 0;
    virtual HRESULT Activate(BOOL active) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT SetWallpaper(OBSurface* surface, EWPStyle style) = 0;
    virtual HRESULT PushWallpaper(OBSurface* surface) = 0;
    virtual HRESULT PopWallpaper() = 0;
    virtual HRESULT Advise(IOBXmbGuiManagerCallback* callback) = 0;
    virtual HRESULT Unadvise(IOBXmbGuiManagerCallback* callback) = 0;
    virtual HRESULT AddInputFilter(IOBGuiInputFilter* filter) = 0;
    virtual HRESULT RemoveInputFilter(IOBGuiInputFilter* filter) = 0;
    // Lists the (plug-in, component index) pairs whose component type is `kind`.
    virtual HRESULT EnumPlugins(REFGUID kind, IEnumOBPlugin** out) = 0;
    virtual HRESULT CreateComponent(REFGUID role, DWORD type, IUnknown* outer, REFIID iid, void** out) = 0;
    virtual HRESULT Register(REFGUID domain, IUnknown* object) = 0;
    virtual HRESULT Unregister(REFGUID domain) = 0;
    virtual HRESULT Lookup(REFGUID domain, REFIID iid, void** out) = 0;
};
