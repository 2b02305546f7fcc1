// The script console: turns a layout widget's "script" into an owner
// callback. Script engines that plug-ins offer have the same interface and
// are asked first.
#pragma once

#include "OBGuids.h"
#include "OBXmbGuiManager.h"
#include "OBXmlElement.h"
#include "Tavlet.h"

struct ITavletScriptConsole : IUnknown {
    // Keeps the manager with one reference.
    virtual HRESULT Initialize(IOBXmbGuiManager* manager) = 0;
    // Lets the engines and the manager go.
    virtual HRESULT Uninitialize() = 0;
    // script: the full path of the script; element: the widget's own layout
    // element. S_OK with one callback reference in *callback, or E_FAIL
    // with nothing stored.
    virtual HRESULT CreateCallback(const char* script, IXmlElement* element, ITavletCallback** callback) = 0;
};
