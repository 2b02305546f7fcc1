// A plug-in library for the loader tests. Built once per kind:
// TEST_PLUGIN_GENERAL: one general component that registers itself under its
// domain when started and, when stopped, unregisters and declares the
// library safe to free.
// TEST_PLUGIN_FACTORY: one factory component that makes marker objects for
// OBRoleID_ApplicationTools type 0 and never declares itself safe to free.
#include <cstdio>

#include "OBGuids.h"
#include "OBPlugin.h"
#include "OBXmbGuiManager.h"
#include "test_plugin_api.h"

namespace {

class CMarker final : public ITestPluginMarker {
public:
    // Keeps the outer pointer without taking a reference, so it is valid only while its owner
    // keeps that object alive.
    explicit CMarker(IUnknown* outer) : m_outer(outer) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_ITestPluginMarker || iid == IID_IUnknown) return OBAnswerInterface<ITestPluginMarker>(this, out);
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    const char* PluginName() override { return TEST_PLUGIN_NAME; }
    IUnknown* Outer() override { return m_outer; }

private:
    LONG m_nRef = 0;
    IUnknown* m_outer;
};

// One object stands for the library and for its component. The three bases each bring their own
// IUnknown part, but AddRef and Release override them all and share one count.
class CPlugin : public IOBPlugin, public IOBGuiGeneralPlugin, public IOBComponentFactoryPlugin {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // IUnknown is answered through the IOBPlugin base whichever interface was asked, so
        // comparing IUnknown pointers identifies the object.
        if (iid == IID_IUnknown) return OBAnswerInterface<IOBPlugin>(this, out);
        if (iid == IID_IOBGuiGeneralPlugin) return OBAnswerInterface<IOBGuiGeneralPlugin>(this, out);
        if (iid == IID_IOBComponentFactoryPlugin) return OBAnswerInterface<IOBComponentFactoryPlugin>(this, out);
        // The marker is a separate object with its own count, so a caller that gets it holds no
        // reference to the plug-in.
        if (iid == IID_ITestPluginMarker) return m_marker->QueryInterface(iid, out);
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&m_nRef); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG n = InterlockedDecrement(&m_nRef);
        if (n == 0) delete this;
        return (ULONG)n;
    }

    // IOBPlugin
    HRESULT SetPluginCallback(IOBPluginCallback* callback) override {
        m_callback = callback;
        return S_OK;
    }
    HRESULT GetPluginName(const char** name) override {
        *name = TEST_PLUGIN_NAME;
        return S_OK;
    }
    HRESULT Reserved() override { return E_NOTIMPL; }
    HRESULT GetComponentCount(ULONG* count) override {
        *count = 2;
        return S_OK;
    }
    // Component 0 is of an unknown kind and must be left alone.
    HRESULT GetComponentType(ULONG index, GUID* type) override {
        if (index == 0) {
            *type = IID_ITestPluginMarker;
            return S_OK;
        }
        if (index != 1) return E_INVALIDARG;
#ifdef TEST_PLUGIN_GENERAL
        *type = IID_IOBGuiGeneralPlugin;
#else
        *type = IID_IOBComponentFactoryPlugin;
#endif
        return S_OK;
    }
    HRESULT GetComponent(ULONG index, REFIID iid, void** out) override {
        // Component 0 cannot be fetched, although GetComponentType reports a kind for it.
        // Component 1 is the plug-in itself, queried for the interface wanted.
        if (index != 1) return E_INVALIDARG;
        return QueryInterface(iid, out);
    }
    HRESULT Shutdown() override {
        printf("%s: Shutdown\n", TEST_PLUGIN_NAME);
        return S_OK;
    }

    // IOBGuiGeneralPlugin
    HRESULT Start(IOBXmbGuiManager* manager) override {
        m_manager = manager;
        return manager->Register(TestPluginDomain(TEST_PLUGIN_NAME), m_marker);
    }
    HRESULT Stop() override {
        if (m_manager) m_manager->Unregister(TestPluginDomain(TEST_PLUGIN_NAME));
        m_manager = nullptr;
        // Comes after Unregister because the marker's code lives in this library and must be out
        // of the manager before the library may be unloaded.
        if (m_callback) m_callback->SafeToFree(this);
        return S_OK;
    }

    // IOBComponentFactoryPlugin
    HRESULT CreateComponent(REFGUID role, DWORD type, IUnknown* outer, REFIID iid, void** out) override {
        if (role != OBRoleID_ApplicationTools || type != 0) return E_FAIL;
        // The smart pointer holds the first reference and QueryInterface adds the caller's. If the
        // interface is unknown, the marker is destroyed on return and E_NOINTERFACE goes back.
        CComPtr<ITestPluginMarker> marker(new CMarker(outer));
        return marker->QueryInterface(iid, out);
    }

private:
    virtual ~CPlugin() = default;

    LONG m_nRef = 0;
    IOBPluginCallback* m_callback = nullptr;
    IOBXmbGuiManager* m_manager = nullptr;
    // Made with the plug-in and kept for its whole life; its outer object is null, unlike a
    // factory marker, which carries the one passed in.
    CComPtr<ITestPluginMarker> m_marker{new CMarker(nullptr)};
};

}  // namespace

// C linkage and default visibility keep the name unmangled and exported, so a loader can look it
// up by name.
extern "C" __attribute__((visibility("default"))) HRESULT CreateOBPlugin(IOBPlugin** out) {
    CPlugin* plugin = new CPlugin();
    // The count starts at 0, so this gives the caller the one reference it must later release.
    plugin->AddRef();
    *out = plugin;
    return S_OK;
}
