// Binary interface of plug-in libraries loaded from "Plugins/". Outside
// libraries bind by slot position, so the order of every operation is fixed.
#pragma once

#include "OBGuids.h"
#include "OBUnknown.h"

struct IOBXmbGuiManager;
struct IOBPlugin;

struct IOBPluginCallback : IUnknown {
    // A plug-in whose library may be unloaded without warning says so here.
    virtual HRESULT SafeToFree(IOBPlugin* plugin) = 0;
};

struct IOBPlugin : IUnknown {
    virtual HRESULT SetPluginCallback(IOBPluginCallback* callback) = 0;  // slot 3
    virtual HRESULT GetPluginName(const char** name) = 0;                // slot 4
    virtual HRESULT Reserved() = 0;                                      // slot 5, never called
    virtual HRESULT GetComponentCount(ULONG* count) = 0;                 // slot 6
    virtual HRESULT GetComponentType(ULONG index, GUID* type) = 0;       // slot 7
    virtual HRESULT GetComponent(ULONG index, REFIID iid, void** out) = 0;  // slot 8
    virtual HRESULT Shutdown() = 0;                                      // slot 9
};

// A component started with the GUI manager and stopped at its Close.
struct IOBGuiGeneralPlugin : IUnknown {
    virtual HRESULT Start(IOBXmbGuiManager* manager) = 0;
    virtual HRESULT Stop() = 0;
};

// A component factory asked before the environment's own table.
struct IOBComponentFactoryPlugin : IUnknown {
    virtual HRESULT CreateComponent(REFGUID role, DWORD type, IUnknown* outer, REFIID iid, void** out) = 0;
};

struct IEnumOBPlugin : IUnknown {
    virtual HRESULT Clone(IEnumOBPlugin** out) = 0;
    // Copies up to `count` (plug-in, component index) pairs; E_FAIL at the end.
    virtual HRESULT Next(ULONG count, IOBPlugin** plugins, ULONG* indexes, ULONG* fetched) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Skip(ULONG count) = 0;
};

// The entry point every plug-in library exports as "CreateOBPlugin".
extern "C" typedef HRESULT (*CreateOBPluginFunc)(IOBPlugin** out);
#define OB_PLUGIN_ENTRY_NAME "CreateOBPlugin"
