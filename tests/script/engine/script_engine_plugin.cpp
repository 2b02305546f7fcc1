// A plug-in library with one script engine (component 1; component 0 is of
// another kind). The engine takes the scripts named with its suffix and
// declines every other one.
#include <cstring>

#include "OBPlugin.h"
#include "TavletScriptConsole.h"
#include "script_engine_api.h"

namespace {

class CEngineCallback final : public ITavletCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_ITavletCallback || iid == IID_IUnknown) return OBAnswerInterface<ITavletCallback>(this, out);
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    HRESULT OnTavletMessage(ETavletMessage, DWORD_PTR, DWORD_PTR) override { return kEngineAnswer; }

private:
    ~CEngineCallback() = default;
    LONG m_nRef = 0;
};

class CEngine final : public ITavletScriptConsole {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_ITavletScriptConsole || iid == IID_IUnknown)
            return OBAnswerInterface<ITavletScriptConsole>(this, out);
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    HRESULT Initialize(IOBXmbGuiManager* manager) override {
        m_manager = manager;
        // A counted reference held by hand; Uninitialize gives it back.
        m_manager->AddRef();
        return manager->Register(Domain_TestScriptEngine, static_cast<ITavletScriptConsole*>(this));
    }
    HRESULT Uninitialize() override {
        // Makes a second call, or one without Initialize, a harmless success.
        if (!m_manager) return S_OK;
        // Unregistering comes before Release, since that may drop the last reference to the
        // manager.
        m_manager->Unregister(Domain_TestScriptEngine);
        m_manager->Release();
        m_manager = nullptr;
        return S_OK;
    }
    HRESULT CreateCallback(const char* script, IXmlElement*, ITavletCallback** callback) override {
        // A null script counts as length 0 and is declined like any other name that is too short.
        const size_t length = script ? std::strlen(script) : 0, suffix = std::strlen(kEngineScriptSuffix);
        // The length test must come first, or the pointer could land before the start of the text.
        // For "panel.engine" the lengths are 12 and 7, so the comparison starts at offset 5. The
        // match is case-sensitive, and a declined script leaves the output pointer untouched.
        if (length < suffix || std::strcmp(script + length - suffix, kEngineScriptSuffix) != 0) return E_FAIL;
        *callback = new CEngineCallback();
        (*callback)->AddRef();
        // S_FALSE is still a success code, so a caller must test for failure and not for S_OK to
        // accept this callback.
        return S_FALSE;
    }

private:
    ~CEngine() = default;
    LONG m_nRef = 0;
    IOBXmbGuiManager* m_manager = nullptr;
};

class CPlugin final : public IOBPlugin {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown) return OBAnswerInterface<IOBPlugin>(this, out);
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    HRESULT SetPluginCallback(IOBPluginCallback* callback) override {
        // Stored without a reference, so the callback object must stay alive until Shutdown has
        // used it.
        m_callback = callback;
        return S_OK;
    }
    HRESULT GetPluginName(const char** name) override {
        *name = "script_engine";
        return S_OK;
    }
    HRESULT Reserved() override { return E_NOTIMPL; }
    HRESULT GetComponentCount(ULONG* count) override {
        *count = 2;
        return S_OK;
    }
    HRESULT GetComponentType(ULONG index, GUID* type) override {
        if (index > 1) return E_INVALIDARG;
        *type = index == 1 ? IID_ITavletScriptConsole : IID_ITavletCallback;
        return S_OK;
    }
    HRESULT GetComponent(ULONG index, REFIID iid, void** out) override {
        // Component 0 appears in the count and has a type, but asking for it fails; only index 1
        // can be fetched.
        if (index != 1) return E_INVALIDARG;
        return m_engine->QueryInterface(iid, out);
    }
    HRESULT Shutdown() override {
        if (m_callback) m_callback->SafeToFree(this);
        return S_OK;
    }

private:
    ~CPlugin() = default;
    LONG m_nRef = 0;
    IOBPluginCallback* m_callback = nullptr;
    // The engine's count starts at 0 and this pointer takes the first reference. Every
    // GetComponent call reaches this same engine.
    CComPtr<ITavletScriptConsole> m_engine{new CEngine()};
};

}  // namespace

// C linkage and default visibility keep the entry point findable by its plain name in the built
// library.
extern "C" __attribute__((visibility("default"))) HRESULT CreateOBPlugin(IOBPlugin** out) {
    CPlugin* plugin = new CPlugin();
    // The count starts at 0, so this is the reference the caller receives and must release.
    plugin->AddRef();
    *out = plugin;
    return S_OK;
}
