// CTavletScriptConsole: the console the widget framework registers under
// Domain_ScriptConsole. It offers each script to the script engines of the
// plug-ins, found on first use, and reads a ".tcsx" script itself when
// none takes it.
#pragma once

#include <vector>
#ifndef WELKARA
#include <mutex>
#endif

#include "TavletScriptConsole.h"

class CTavletScriptConsole final : public ITavletScriptConsole {
public:
    CTavletScriptConsole() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT Initialize(IOBXmbGuiManager* manager) override;
    HRESULT Uninitialize() override;
    // The first engine that answers without failing wins. The earlier build
    // stops there with E_FAIL; the later one then reads a script whose name
    // ends in ".tcsx" and whose root is "TavletCallback", anew on each call.
    HRESULT CreateCallback(const char* script, IXmlElement* element, ITavletCallback** callback) override;

private:
    ~CTavletScriptConsole();
    // While no engine is known, asks the plug-ins for engines again.
    void FindEngines();
    std::vector<CComPtr<ITavletScriptConsole>> Engines();

    LONG m_nRef = 0;
    CComPtr<IOBXmbGuiManager> m_guiManager;
    std::vector<CComPtr<ITavletScriptConsole>> m_engines;
#ifndef WELKARA
    // Guards the engine list; engines are called outside it.
    std::mutex m_mutex;
#endif
};
