// Plug-in libraries of "Plugins/": loading, their general and factory
// components, enumeration by component kind, and unloading.
#pragma once

#include <vector>

#include "OBPlugin.h"
#include "OBXmbGuiManager.h"

typedef struct _tagPluginRecord {
    IOBPlugin* plugin;  // the reference the entry point returned
    void* hdll;
    BOOL safeToFree;
} PluginRecord;

class COBPluginHost {
public:
    COBPluginHost() = default;
    COBPluginHost(const COBPluginHost&) = delete;
    COBPluginHost& operator=(const COBPluginHost&) = delete;
    ~COBPluginHost();

    // Loads every library of `folder` in directory order and starts or keeps
    // its components. Libraries that do not load or lack the entry point are
    // skipped.
    HRESULT LoadPlugins(const char* folder, IOBPluginCallback* callback, IOBXmbGuiManager* manager);
    // Stops and releases the general components, releases the factories.
    void ReleaseComponents();
    // Shuts every plug-in down and unloads its library, warning about those
    // that did not declare themselves safe to free.
    void UnloadLibraries();

    // Asks each factory in load order; the first non-negative result wins.
    // E_FAIL when no factory made the component.
    HRESULT CreateComponent(REFGUID role, DWORD type, IUnknown* outer, REFIID iid, void** out);
    HRESULT EnumPlugins(REFGUID kind, IEnumOBPlugin** out);
    HRESULT SafeToFree(IOBPlugin* plugin);

private:
    void LoadLibrary(const char* folder, const char* name, IOBPluginCallback* callback);
    void TakeComponents(PluginRecord& record, IOBXmbGuiManager* manager);

    std::vector<PluginRecord> m_vxPluginRecord;
    std::vector<IOBGuiGeneralPlugin*> m_vxGenPlugins;
    std::vector<IOBComponentFactoryPlugin*> m_vxFactoryPlugins;
};

// The enumerator EnumPlugins hands out.
class CEnumOBPlugin : public IEnumOBPlugin {
public:
    CEnumOBPlugin() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    HRESULT Clone(IEnumOBPlugin** out) override;
    HRESULT Next(ULONG count, IOBPlugin** plugins, ULONG* indexes, ULONG* fetched) override;
    HRESULT Reset() override;
    HRESULT Skip(ULONG count) override;

    // Adds one (plug-in, component index) pair with a reference on the plug-in.
    void Append(IOBPlugin* plugin, ULONG index);

protected:
    virtual ~CEnumOBPlugin();

private:
    LONG m_nRef = 0;
    std::vector<IOBPlugin*> m_vxPlugin;
    std::vector<ULONG> m_vxPluginIdx;
    size_t m_nCurIdx = 0;
};
