// The command server's system events of the Windows programs: widgets that
// want the broadcast texts register with the console; a named event goes to
// the handler service when one is registered.
#pragma once

#include "OBGuid.h"
#include "OBUnknown.h"
#include "Tavlet.h"

OB_DEFINE_GUID(Domain_SystemEventConsole, 0x293305BC, 0xE679, 0x11DF, 0xA8, 0x0A, 0x00, 0x25, 0xD3, 0x6E, 0xD9, 0x47);
OB_DEFINE_GUID(IID_ISystemEventConsole, 0x30026356, 0xE679, 0x11DF, 0x96, 0xF9, 0x00, 0x25, 0xD3, 0x6E, 0xD9, 0x47);
OB_DEFINE_GUID(Domain_SystemEventHandler, 0x05381ED6, 0xC6DA, 0x11DF, 0x86, 0x97, 0x00, 0x23, 0x54, 0x33, 0xEB, 0x4D);
OB_DEFINE_GUID(IID_ISystemEventHandler, 0x636A868C, 0xC6DB, 0x11DF, 0xB8, 0x6B, 0x00, 0x23, 0x54, 0x33, 0xEB, 0x4D);

// A registered widget receives each broadcast text as
// ETavletMessage_SystemEvent with the text as param1, once per registration.
struct ISystemEventConsole : IUnknown {
    // Adds the widget (duplicates allowed) and holds a reference to it.
    virtual HRESULT RegisterTavlet(ITavlet* tavlet) = 0;
    // Removes the first registration of the widget; none is no error.
    virtual HRESULT UnregisterTavlet(ITavlet* tavlet) = 0;
};

struct ISystemEventHandler : IUnknown {
    virtual HRESULT OnSystemEvent(const char* name, const char* value) = 0;
};
