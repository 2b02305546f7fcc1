// What the command server works with in tests: the real universe on
// DirectFB's dummy system, the input manager with the DirectFB provider and
// the settings service, registered in an environment of a real registry.
#pragma once

#include "OBAppEnvironment.h"
#include "OBGlobalService.h"
#include "OBGraphic.h"
#include "ob_dfb_keyboard_input_provider.h"
#include "MenuManager/ob_domain_registry.h"

class CTestEnvironment : public IOBAppEnvironment {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IOBAppEnvironment) return OBAnswerInterface<IOBAppEnvironment>(this, out);
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&m_nRef); }
    // Not owned by its references.
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)InterlockedDecrement(&m_nRef); }
    HRESULT CreateComponent(REFGUID, DWORD, IUnknown*, REFIID, void**) override { return E_FAIL; }
    HRESULT Register(REFGUID domain, IUnknown* object) override { return registry.Register(domain, object); }
    HRESULT Unregister(REFGUID domain) override { return registry.Unregister(domain); }
    HRESULT Lookup(REFGUID domain, REFIID iid, void** out) override { return registry.Lookup(domain, iid, out); }

    COBDomainRegistry registry;
    LONG m_nRef = 0;
};

class CServerWorld {
public:
    CServerWorld() = default;
    CServerWorld(const CServerWorld&) = delete;
    CServerWorld& operator=(const CServerWorld&) = delete;
    ~CServerWorld() { Close(); }

    // Opens everything; null, or the step that failed.
    const char* Open() {
        if (OBCreateGraphicUniverse(&universe) != S_OK) return "universe";
        universe->SetOption("System", "dummy");
        if (universe->Open(1024, 600, 0) != S_OK) return "open universe";
        if (OBCreateInputManager(&input) != S_OK) return "input manager";
        input->Open();
        if (OBCreateGraphicInputProvider(universe, &provider) != S_OK) return "input provider";
        provider->Open(input);
        env.Register(Domain_InputProvider, provider);
        if (CreateGlobalService(IID_IOBAppSettingsEx, reinterpret_cast<void**>(&settings)) != S_OK) return "settings";
        env.Register(Domain_GlobalService, settings);
        return nullptr;
    }

    // Closes and releases what Open made, last first.
    void Close() {
        env.registry.Clear();
        if (settings) settings->Release();
        if (provider) {
            provider->Close();
            provider->Release();
        }
        if (input) {
            input->Close();
            input->Release();
        }
        if (universe) {
            universe->Close();
            universe->Release();
        }
        settings = nullptr;
        provider = nullptr;
        input = nullptr;
        universe = nullptr;
    }

    IOBGraphicUniverse* universe = nullptr;
    IOBInputManager* input = nullptr;
    IOBInputProvider* provider = nullptr;
    IOBAppSettingsEx* settings = nullptr;
    CTestEnvironment env;
};
