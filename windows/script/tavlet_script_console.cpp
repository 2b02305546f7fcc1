/*
 * Offers each callback request to the plug-in engines in list order, with a built-in reader as the
 * fallback in one of the two builds. The engine list is filled on demand, and CreateCallback works
 * on a copy of it. Initialize must come first, since both the search and the fallback go through
 * the manager.
 */
#include "tavlet_script_console.h"

#ifndef WELKARA
#include "OBGlobalService.h"
#include "tavlet_script_tcsx_callback.h"
#include "tcsx_script_format.h"
#endif

CTavletScriptConsole::~CTavletScriptConsole() = default;

HRESULT STDMETHODCALLTYPE CTavletScriptConsole::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (iid == IID_ITavletScriptConsole || iid == IID_IUnknown) return OBAnswerInterface<ITavletScriptConsole>(this, out);
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CTavletScriptConsole::AddRef() { return (ULONG)InterlockedIncrement(&m_nRef); }

ULONG STDMETHODCALLTYPE CTavletScriptConsole::Release() {
    // The count is kept in a local because the object may be gone by the return.
    LONG n = InterlockedDecrement(&m_nRef);
    if (n == 0) delete this;
    return (ULONG)n;
}

HRESULT CTavletScriptConsole::Initialize(IOBXmbGuiManager* manager) {
    m_guiManager = manager;
    return S_OK;
}

HRESULT CTavletScriptConsole::Uninitialize() {
    std::vector<CComPtr<ITavletScriptConsole>> engines;
    {
#ifndef WELKARA
        std::lock_guard<std::mutex> lock(m_mutex);
#endif
        // The swap empties the shared list under the lock, so the engines are shut down outside it
        // while the local references keep them alive.
        engines.swap(m_engines);
    }
    for (ITavletScriptConsole* engine : engines) engine->Uninitialize();
    engines.clear();
    m_guiManager = nullptr;
    return S_OK;
}

void CTavletScriptConsole::FindEngines() {
#ifndef WELKARA
    std::lock_guard<std::mutex> lock(m_mutex);
#endif
    CComPtr<IEnumOBPlugin> plugins;
    // An empty result is not remembered, so the next request searches again; once one engine is
    // listed, the plug-ins are not asked any more.
    if (!m_engines.empty() || !m_guiManager ||
        FAILED(m_guiManager->EnumPlugins(IID_ITavletScriptConsole, &plugins)) || !plugins)
        return;
    plugins->Reset();
    for (;;) {
        IOBPlugin* plugin = nullptr;
        ULONG index = 0, fetched = 0;
        if (FAILED(plugins->Next(1, &plugin, &index, &fetched)) || fetched != 1 || !plugin) break;
        CComPtr<ITavletScriptConsole> engine;
        if (SUCCEEDED(plugin->GetComponent(index, IID_ITavletScriptConsole, reinterpret_cast<void**>(&engine))) &&
            engine) {
            engine->Initialize(m_guiManager);
            m_engines.push_back(engine);
        }
        // The enumerator's plug-in pointer is a raw one, so its reference is given back by hand on
        // each pass.
        plugin->Release();
    }
}

std::vector<CComPtr<ITavletScriptConsole>> CTavletScriptConsole::Engines() {
#ifndef WELKARA
    std::lock_guard<std::mutex> lock(m_mutex);
#endif
    // The copy holds its own references, so an engine outlives a concurrent Uninitialize while it
    // is being called.
    return m_engines;
}

HRESULT CTavletScriptConsole::CreateCallback(const char* script, IXmlElement* element, ITavletCallback** callback) {
    if (!callback) return E_INVALIDARG;
    *callback = nullptr;
    FindEngines();
    for (ITavletScriptConsole* engine : Engines()) {
        ITavletCallback* made = nullptr;
        if (engine->CreateCallback(script, element, &made) >= 0) {
            *callback = made;
            return S_OK;
        }
    }
#ifdef WELKARA
    return E_FAIL;
#else
    CComPtr<IXmlParser> parser;
    CComPtr<IXmlElement> root;
    // The name is tested first, so a script of another kind fails without a parser lookup or a
    // read.
    if (!IsTcsxScriptName(script) || !m_guiManager ||
        FAILED(m_guiManager->Lookup(Domain_GlobalService, IID_IXmlParser, reinterpret_cast<void**>(&parser))) ||
        !parser || FAILED(ReadTcsxScript(parser, script, &root)) || !root)
        return E_FAIL;
    *callback = new CTavletScriptTcsxCallback(root, element, m_guiManager);
    (*callback)->AddRef();
    return S_OK;
#endif
}
