/*
 * Loads the .so files of a folder, obtains one plugin object from each and collects the components
 * it offers. General components are started with the manager, and factory components are kept for
 * CreateComponent to ask. Teardown runs the other way, components first and libraries last,
 * because the components' code lives in the libraries. CEnumOBPlugin is a separate list of plugin
 * and component index pairs, holding references of its own.
 */
#include "MenuManager/ob_plugin_host.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "MenuManager/ob_plugin_platform.h"

namespace {

bool IsPluginFileName(const std::string& name) {
    // "a.so" passes, while a bare ".so" and "a.so.1" do not. The length test comes first because
    // compare() throws when its start lies beyond the end of the string.
    return name.size() >= 4 && name.compare(name.size() - 3, 3, ".so") == 0;
}

}  // namespace

COBPluginHost::~COBPluginHost() {
    ReleaseComponents();
    UnloadLibraries();
}

HRESULT COBPluginHost::LoadPlugins(const char* folder, IOBPluginCallback* callback, IOBXmbGuiManager* manager) {
    std::vector<SOBFolderEntry> entries;
    if (OBListFolder(folder, &entries)) {
        for (const SOBFolderEntry& entry : entries) {
            if (entry.isFolderLike || !IsPluginFileName(entry.name)) continue;
            LoadLibrary(folder, entry.name.c_str(), callback);
        }
    }
    // A second pass, so that every library is loaded before the first general component's Start
    // runs.
    for (PluginRecord& record : m_vxPluginRecord) TakeComponents(record, manager);
    return S_OK;
}

void COBPluginHost::LoadLibrary(const char* folder, const char* name, IOBPluginCallback* callback) {
    std::string path = std::string(folder) + "/" + name;
    std::string error;
    void* library = OBLoadLibrary(path.c_str(), &error);
    if (!library) {
        printf("Load Dll Error: %s\n", path.c_str());
        printf("  => %s\n", error.c_str());
        return;
    }
    auto entry = reinterpret_cast<CreateOBPluginFunc>(OBFindSymbol(library, OB_PLUGIN_ENTRY_NAME));
    IOBPlugin* plugin = nullptr;
    if (entry) entry(&plugin);
    // A library without the entry symbol, or whose entry made no plugin, is closed at once and
    // leaves no record.
    if (!plugin) {
        OBFreeLibrary(library);
        return;
    }
    plugin->SetPluginCallback(callback);
    m_vxPluginRecord.push_back({plugin, library, TRUE});
}

void COBPluginHost::TakeComponents(PluginRecord& record, IOBXmbGuiManager* manager) {
    ULONG count = 0;
    record.plugin->GetComponentCount(&count);
    for (ULONG index = 0; index < count; ++index) {
        GUID type = {};
        if (FAILED(record.plugin->GetComponentType(index, &type))) continue;
        if (type == IID_IOBGuiGeneralPlugin) {
            IOBGuiGeneralPlugin* general = nullptr;
            record.plugin->GetComponent(index, IID_IOBGuiGeneralPlugin, reinterpret_cast<void**>(&general));
            if (!general) continue;
            // Holding a component makes the plugin unsafe to free until SafeToFree is called for
            // it.
            record.safeToFree = FALSE;
            general->Start(manager);
            m_vxGenPlugins.push_back(general);
        } else if (type == IID_IOBComponentFactoryPlugin) {
            IOBComponentFactoryPlugin* factory = nullptr;
            record.plugin->GetComponent(index, IID_IOBComponentFactoryPlugin, reinterpret_cast<void**>(&factory));
            if (!factory) continue;
            record.safeToFree = FALSE;
            m_vxFactoryPlugins.push_back(factory);
        }
    }
}

void COBPluginHost::ReleaseComponents() {
    // All general components stop before a factory is released, so the factories are still
    // available to CreateComponent during a Stop.
    std::vector<IOBGuiGeneralPlugin*> general;
    general.swap(m_vxGenPlugins);
    for (IOBGuiGeneralPlugin* component : general) {
        component->Stop();
        component->Release();
    }
    std::vector<IOBComponentFactoryPlugin*> factories;
    factories.swap(m_vxFactoryPlugins);
    for (IOBComponentFactoryPlugin* factory : factories) factory->Release();
}

void COBPluginHost::UnloadLibraries() {
    std::vector<PluginRecord> records;
    records.swap(m_vxPluginRecord);
    for (PluginRecord& record : records) {
        // The flag only decides whether a warning is printed; the library is unloaded either way.
        if (!record.safeToFree) {
            const char* name = nullptr;
            record.plugin->GetPluginName(&name);
            printf("Warning: Plugin \"%s\" is still not safe to free. Performing force operation.\n",
                   name ? name : "");
        }
        if (record.hdll) {
            // The order matters: Shutdown and Release run code inside the library, which
            // OBFreeLibrary may unmap.
            record.plugin->Shutdown();
            record.plugin->Release();
            OBFreeLibrary(record.hdll);
        }
    }
}

HRESULT COBPluginHost::CreateComponent(REFGUID role, DWORD type, IUnknown* outer, REFIID iid, void** out) {
    // Factories are asked in the order they were taken and the first success wins. When all
    // refuse, the caller gets E_FAIL, not the factories' own codes.
    for (IOBComponentFactoryPlugin* factory : m_vxFactoryPlugins) {
        HRESULT hr = factory->CreateComponent(role, type, outer, iid, out);
        if (SUCCEEDED(hr)) return hr;
    }
    return E_FAIL;
}

HRESULT COBPluginHost::EnumPlugins(REFGUID kind, IEnumOBPlugin** out) {
    CComPtr<CEnumOBPlugin> enumerator(new CEnumOBPlugin());
    for (const PluginRecord& record : m_vxPluginRecord) {
        ULONG count = 0;
        record.plugin->GetComponentCount(&count);
        // A plugin is listed once per matching component: with kinds A, B, A a search for A
        // appends it twice, with indexes 0 and 2.
        for (ULONG index = 0; index < count; ++index) {
            GUID type = {};
            if (SUCCEEDED(record.plugin->GetComponentType(index, &type)) && type == kind)
                enumerator->Append(record.plugin, index);
        }
    }
    // Detach hands the enumerator's reference to the caller; without `out` the CComPtr releases
    // it.
    if (out) *out = enumerator.Detach();
    return S_OK;
}

HRESULT COBPluginHost::SafeToFree(IOBPlugin* plugin) {
    for (PluginRecord& record : m_vxPluginRecord)
        if (record.plugin == plugin) record.safeToFree = TRUE;
    return S_OK;
}

// ---- CEnumOBPlugin ---------------------------------------------------------

CEnumOBPlugin::~CEnumOBPlugin() {
    // Runs the plugins' own code, so enumerators must be gone before UnloadLibraries closes the
    // libraries.
    for (IOBPlugin* plugin : m_vxPlugin) plugin->Release();
}

HRESULT STDMETHODCALLTYPE CEnumOBPlugin::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IEnumOBPlugin || iid == IID_IUnknown) return OBAnswerInterface<IEnumOBPlugin>(this, out);
    return E_NOINTERFACE;
}

void CEnumOBPlugin::Append(IOBPlugin* plugin, ULONG index) {
    plugin->AddRef();
    // The two vectors grow together, so one position, m_nCurIdx, serves both.
    m_vxPlugin.push_back(plugin);
    m_vxPluginIdx.push_back(index);
}

HRESULT CEnumOBPlugin::Clone(IEnumOBPlugin** out) {
    CComPtr<CEnumOBPlugin> copy(new CEnumOBPlugin());
    for (size_t i = 0; i < m_vxPlugin.size(); ++i) copy->Append(m_vxPlugin[i], m_vxPluginIdx[i]);
    if (out) *out = copy.Detach();
    return S_OK;
}

// A short batch is still S_OK, so callers must read `fetched`: with three entries, asking for two
// at a time gives 2, then 1, then E_FAIL with 0. Each plugin handed out carries a reference the
// caller must release.
HRESULT CEnumOBPlugin::Next(ULONG count, IOBPlugin** plugins, ULONG* indexes, ULONG* fetched) {
    if (m_nCurIdx >= m_vxPlugin.size()) {
        if (fetched) *fetched = 0;
        return E_FAIL;
    }
    ULONG copied = 0;
    for (; copied < count && m_nCurIdx < m_vxPlugin.size(); ++copied, ++m_nCurIdx) {
        if (plugins) {
            plugins[copied] = m_vxPlugin[m_nCurIdx];
            plugins[copied]->AddRef();
        }
        if (indexes) indexes[copied] = m_vxPluginIdx[m_nCurIdx];
    }
    if (fetched) *fetched = copied;
    return S_OK;
}

HRESULT CEnumOBPlugin::Reset() {
    m_nCurIdx = 0;
    return S_OK;
}

HRESULT CEnumOBPlugin::Skip(ULONG count) {
    // Held at the end of the list: with three entries, skipping 5 from position 2 gives 3, not 7,
    // and Next then reports the end.
    m_nCurIdx = std::min<size_t>(m_vxPlugin.size(), m_nCurIdx + count);
    return S_OK;
}
