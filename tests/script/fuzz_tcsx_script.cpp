// The interpreter over arbitrary ".tcsx" documents: every message of the
// table on a small widget tree, the script's own functions run through
// each hook, and nothing left behind once the widgets let go.
#include <cstdlib>
#include <string>

#include "tavlet_later_fakes.h"
#include "tavlet_script_tcsx_callback.h"

using test_support::CFakeGuiManager;
using test_support::CFakeWidget;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CComPtr<CFakeGuiManager> gui(new CFakeGuiManager());
    CComPtr<IXmlElement> script, element;
    if (FAILED(gui->Parser()->StringRead(text.c_str(), &script)) || !script) return 0;
    if (FAILED(gui->Parser()->StringRead("<PopUp menuTavlet=\"1\" weight=\"0.5\" group=\"g\"/>", &element)))
        std::abort();

    CComPtr<CFakeWidget> panel(new CFakeWidget("panel", 0, nullptr));
    CFakeWidget* button = new CFakeWidget("button", 1, panel);
    new CFakeWidget("label", 2, panel);
    // The same script on the panel and on one of its children, so that
    // "Function" reaches another widget's script as well as its own.
    for (CFakeWidget* widget : {panel.p, button}) {
        CComPtr<ITavletCallback> callback(new CTavletScriptTcsxCallback(script, element, gui));
        widget->style = ETavletStyle_PassToParent;
        widget->Own(callback);
    }
    const char escape[] = {(char)154, 0, 0};
    float weight = 0.0f;
    char group[kTcsxGroupBufferSize];
    for (CFakeWidget* widget : {button, panel.p}) {
        ITavletCallback* callback = widget->callback;
        const DWORD_PTR self = reinterpret_cast<DWORD_PTR>(static_cast<ITavlet*>(widget));
        callback->OnTavletMessage(ETavletMessage_Command, 1, 2);
        for (const char* name : {"", "run", "onFunction", "Ping"})
            callback->OnTavletMessage(static_cast<ETavletMessage>(15), reinterpret_cast<DWORD_PTR>(name), 3);
        callback->OnTavletMessage(ETavletMessage_Input, reinterpret_cast<DWORD_PTR>(escape), 0);
        callback->OnTavletMessage(ETavletMessage_Activate, 1, 0);
        callback->OnTavletMessage(static_cast<ETavletMessage>(0x10008), reinterpret_cast<DWORD_PTR>(&weight), 0);
        callback->OnTavletMessage(static_cast<ETavletMessage>(0x1000D), reinterpret_cast<DWORD_PTR>(group), 0);
        callback->OnTavletMessage(static_cast<ETavletMessage>(16), self, 0);
        callback->OnTavletMessage(ETavletMessage_Destroy, 0, 0);
        callback->OnTavletMessage(ETavletMessage_Command, 1, 2);
    }
    // Every widget still answers.
    for (const auto& child : panel->children) {
        const char* name = nullptr;
        if (FAILED(child->GetName(&name)) || !name) std::abort();
    }
    for (CFakeWidget* widget : {panel.p, button}) {
        CComPtr<ITavletCallback> owner;
        std::swap(owner, widget->callback);
    }
    return 0;
}
