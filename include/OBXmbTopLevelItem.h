// A top-level menu category hosted and laid out by the GUI manager.
#pragma once

#include "OBGraphic.h"
#include "OBGraphicTypes.h"
#include "OBUnknown.h"

struct IOBXmbGuiManager;

OB_DEFINE_GUID(IID_IOBXmbTopLevelItem, 0xCB61DBD6, 0xC04E, 0x11DD, 0xB5, 0xE5, 0x00, 0x12, 0xF0, 0xA1, 0x21, 0x37);

struct IOBXmbTopLevelItem : IOBGraphicObject {
    virtual HRESULT Open(IOBXmbGuiManager* manager) = 0;
    // Eased move towards the rectangle and alpha.
    virtual HRESULT SetDestination(int x, int y, int w, int h, int alpha, BOOL focused) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Up() = 0;
    virtual HRESULT Down() = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT DrawLabel(OBSurface* target, const OBRect* rc) = 0;
    // Immediate move.
    virtual HRESULT SetPosition(int x, int y, int w, int h, int alpha, BOOL focused) = 0;
    virtual HRESULT Fade(BOOL fadeOut) = 0;
    virtual HRESULT SetCurrentSubItem(int index) = 0;
};
