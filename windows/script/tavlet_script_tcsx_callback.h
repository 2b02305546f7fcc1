// The owner callback that runs a ".tcsx" script for one widget: its hooks
// run script functions for the widget's messages, whose statements act on
// widgets through built-in methods. Every failure is a result code; the
// first failing statement ends its function. A run that goes past one of
// the bounds below fails as a whole, with every run it nests, and says so
// in one line on standard error.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OBGlobalService.h"
#include "OBXmbGuiManager.h"
#include "OBXmlElement.h"
#include "Tavlet.h"

// Function runs nest at most this deep on one thread (a script that calls a
// function of its own widget recurses).
constexpr int kTcsxMostNestedRuns = 32;
// Statements nest at most this deep on one thread, across all runs.
constexpr int kTcsxMostNestedStatements = 256;
// One run, with the runs it nests, makes at most this many values and this
// many bytes of value text: runs that each ask for several more grow
// without end well within the nesting bound.
constexpr size_t kTcsxMostValuesPerRun = 1 << 16;
constexpr size_t kTcsxMostTextBytesPerRun = 1 << 24;
// ... and runs at most this many statements: statements that make no value
// cost time all the same, in every one of the runs the value bound allows.
constexpr size_t kTcsxMostStatementsPerRun = 1 << 18;
// ETavletMessage_QueryGroup copies the group text into a buffer of this
// many bytes, its terminating zero included; a longer text is cut.
constexpr size_t kTcsxGroupBufferSize = 256;

class CTavletScriptTcsxCallback final : public ITavletCallback {
public:
    // The script's root element, the widget's own layout element and the
    // GUI manager, one reference each; the value elements are made by the
    // XML parser of the global service.
    CTavletScriptTcsxCallback(IXmlElement* script, IXmlElement* element, IOBXmbGuiManager* gui);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // 1 when the message is not handled.
    HRESULT OnTavletMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) override;

    struct SValue;
    struct SOperand;
    typedef std::shared_ptr<SValue> Value;
    typedef std::map<std::string, Value> Scope;

private:
    ~CTavletScriptTcsxCallback();

    void Attach(ITavlet* widget);
    void Spend();
    void RunHook(int message, std::vector<Value> arguments);
    HRESULT RunScriptFunction(IXmlElement* function, std::vector<Value> arguments);
    HRESULT RunStatements(IXmlElement* function, std::vector<Value> arguments);
    // One statement or expression; a value it gives goes to `given` when a
    // value is wanted. `returned` is the run's return slot: once filled,
    // every element still open ends without its own action.
    HRESULT EvaluateStatement(IXmlElement* element, Scope& scope, std::vector<SOperand>* given, bool& returned);
    HRESULT EvaluateIf(IXmlElement* element, Scope& scope, bool& returned);
    HRESULT Act(IXmlElement* element, const char* name, Scope& scope, std::vector<SOperand>& operands,
                std::vector<SOperand>* given, bool& returned);
    Value InvokeBuiltinMethod(const char* method, std::vector<SOperand>& operands);

    // A value of the type with the text; a null type makes a value with
    // neither. Null when no value element can be made.
    Value NewValue(const char* type, const std::string& text);
    Value NewObjectValue(IUnknown* object);

    LONG m_nRef = 0;
    CComPtr<ITavlet> m_tavlet;
    CComPtr<IOBXmbGuiManager> m_guiManager;
    CComPtr<IXmlParser> m_xmlParser;
    CComPtr<IXmlElement> m_element;
    CComPtr<IXmlElement> m_script;
    std::map<int, CComPtr<IXmlElement>> m_hooks;
    Scope m_globals;
    int m_bMenuTavlet = 0;
};
