/*
 * Interprets a script's XML tree in answer to widget messages. The constructor ties hook functions
 * to messages; OnTavletMessage turns a message's parameters into values and starts the hook's run.
 * RunStatements builds a scope from the globals and arguments, and EvaluateStatement walks each
 * element depth first, collecting its children's operands for Act. Values are shared cells, so
 * writing through one holder shows in the others. Thread-local counters bound the outermost run
 * together with the runs it nests. Create or CallbackSet attaches the widget, and Destroy drops
 * what further runs would need.
 */
#include "tavlet_script_tcsx_callback.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OBGuids.h"
#include "tcsx_script_format.h"

// A value of a script: an "XObject" element with its "type" and "value"
// texts. An object value keeps its object here too; its text (the object's
// handle in decimal) is never read back as a pointer.
struct CTavletScriptTcsxCallback::SValue {
    CComPtr<IXmlElement> element;
    CComPtr<IUnknown> object;
};

// What a child element gives its parent: a value, or the name of a
// variable that is not in scope yet (which Assign can make).
struct CTavletScriptTcsxCallback::SOperand {
    Value value;
    // For an Object element that names a known variable both members are set, and the value takes
    // precedence.
    std::string reference;
};

namespace {

typedef CTavletScriptTcsxCallback::Value Value;
typedef CTavletScriptTcsxCallback::Scope Scope;
typedef CTavletScriptTcsxCallback::SOperand SOperand;

// Escape in the input codes of the Windows builds.
const unsigned char kInputEscape = 154;

const char kInteger[] = "Integer";
const char kString[] = "String";
const char kObject[] = "IUnknown";

// Nesting of runs and statements on this thread, for every script.
thread_local int t_nestedRuns = 0;
// This depth is not reset when a statement starts another run through a widget message, so it adds
// up across nested runs.
thread_local int t_nestedStatements = 0;

enum EOverrun { EOverrun_None, EOverrun_Runs, EOverrun_Statements, EOverrun_Steps, EOverrun_Values, EOverrun_Text };

// What the outermost run on this thread and the runs it nests have made,
// and the bound it went past, after which every statement fails.
struct SRunBudget {
    size_t values = 0;
    size_t textBytes = 0;
    size_t statements = 0;
    EOverrun overrun = EOverrun_None;
};
thread_local SRunBudget t_budget;

HRESULT Overrun(EOverrun what) {
    // The first bound passed is kept, so the report names the cause and not a later consequence.
    if (t_budget.overrun == EOverrun_None) t_budget.overrun = what;
    return E_FAIL;
}

void ReportOverrun(IXmlElement* function) {
    const char* id = nullptr;
    if (FAILED(function->GetAttribute("id", &id)) || !id) id = "";
    char what[96];
    switch (t_budget.overrun) {
    case EOverrun_Runs:
        snprintf(what, sizeof what, "runs nested deeper than %d", kTcsxMostNestedRuns);
        break;
    case EOverrun_Statements:
        snprintf(what, sizeof what, "statements nested deeper than %d", kTcsxMostNestedStatements);
        break;
    case EOverrun_Steps:
        snprintf(what, sizeof what, "more than %u statements run", (unsigned)kTcsxMostStatementsPerRun);
        break;
    case EOverrun_Values:
        snprintf(what, sizeof what, "more than %u values made", (unsigned)kTcsxMostValuesPerRun);
        break;
    // The caller reports only when a bound was passed, so what is left for this case is the text
    // bound.
    default:
        snprintf(what, sizeof what, "more than %u bytes of text made", (unsigned)kTcsxMostTextBytesPerRun);
        break;
    }
    fprintf(stderr, "tcsx script: the run of function \"%s\" failed: %s\n", id, what);
}

// Counts one level for as long as it lives, so each early return restores the depth. Within
// includes the level itself: with a bound of 2, the second level passes and the third fails.
class CNesting {
public:
    explicit CNesting(int& depth) : m_depth(depth) { ++m_depth; }
    ~CNesting() { --m_depth; }
    CNesting(const CNesting&) = delete;
    CNesting& operator=(const CNesting&) = delete;
    bool Within(int most) const { return m_depth <= most; }

private:
    int& m_depth;
};

const char* Attribute(IXmlElement* element, const char* name) {
    const char* value = nullptr;
    if (!element || FAILED(element->GetAttribute(name, &value))) return nullptr;
    return value;
}

const char* TypeOf(const Value& value) { return Attribute(value->element, "type"); }
const char* TextOf(const Value& value) { return Attribute(value->element, "value"); }
bool HasType(const Value& value, const char* type) {
    const char* t = TypeOf(value);
    return t && std::strcmp(t, type) == 0;
}
std::string TextOrEmpty(const Value& value) {
    const char* text = TextOf(value);
    return text ? text : "";
}

// Keeps the low 32 bits and reads them as signed: 0xFFFFFFFF becomes -1.
int32_t SignedParam(DWORD_PTR param) { return (int32_t)(uint32_t)param; }

// The operand as a value: a value stands for itself, a reference for the
// variable of its name in the scope (null when there is none).
Value ResolveOperand(const SOperand& operand, const Scope& scope) {
    if (operand.value) return operand.value;
    auto found = scope.find(operand.reference);
    return found == scope.end() ? nullptr : found->second;
}

void ClearValue(const Value& value) {
    value->object = nullptr;
    value->element->SetAttribute("type", "");
    value->element->SetAttribute("value", "");
}

void CopyValue(const Value& target, const Value& source) {
    // Without this test, assigning a variable to itself would clear the source before it is read.
    if (target == source) return;
    ClearValue(target);
    if (const char* type = TypeOf(source)) target->element->SetAttribute("type", type);
    if (const char* text = TextOf(source)) target->element->SetAttribute("value", text);
    // The object reference is copied besides the text, because methods act on the reference and
    // not on the handle's digits.
    if (HasType(source, kObject)) target->object = source->object;
}

template <class I>
CComPtr<I> Face(IUnknown* object, REFIID iid) {
    CComPtr<I> face;
    if (!object || FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&face)))) return nullptr;
    return face;
}

}  // namespace

CTavletScriptTcsxCallback::CTavletScriptTcsxCallback(IXmlElement* script, IXmlElement* element,
                                                     IOBXmbGuiManager* gui)
    : m_guiManager(gui), m_element(element), m_script(script) {
    if (gui) gui->Lookup(Domain_GlobalService, IID_IXmlParser, reinterpret_cast<void**>(&m_xmlParser));
    if (const char* menu = Attribute(element, "menuTavlet")) m_bMenuTavlet = ScriptDecimal(menu);
    const struct {
        const char* hook;
        int message;
    } hooks[] = {{kTcsxOnFunction, ETavletMessage_RunFunction},
                 {kTcsxOnDestroy, ETavletMessage_Destroy},
                 {kTcsxOnCommand, ETavletMessage_Command}};
    for (const auto& h : hooks) {
        // Only functions the script has are stored, so an entry in m_hooks means that the hook
        // exists.
        if (CComPtr<IXmlElement> function = FindHookFunction(script, h.hook)) m_hooks[h.message] = function;
    }
}

CTavletScriptTcsxCallback::~CTavletScriptTcsxCallback() = default;

HRESULT STDMETHODCALLTYPE CTavletScriptTcsxCallback::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_ITavletCallback || iid == IID_IUnknown) return OBAnswerInterface<ITavletCallback>(this, out);
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CTavletScriptTcsxCallback::AddRef() { return (ULONG)InterlockedIncrement(&m_nRef); }

ULONG STDMETHODCALLTYPE CTavletScriptTcsxCallback::Release() {
    LONG n = InterlockedDecrement(&m_nRef);
    if (n == 0) delete this;
    return (ULONG)n;
}

HRESULT CTavletScriptTcsxCallback::OnTavletMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) {
    // A run may reach this callback again, or have its widget let it go.
    CComPtr<ITavletCallback> self(this);
    switch ((int)msg) {
    case ETavletMessage_Create:
    case ETavletMessage_CallbackSet:
        // After Destroy the script is null, so a late Create or CallbackSet does nothing.
        if (!m_script) return 0;
        // The widget is attached before the init function runs, so that function already finds the
        // global "tavlet".
        Attach(reinterpret_cast<ITavlet*>(param1));
        if (CComPtr<IXmlElement> init = FindHookFunction(m_script, kTcsxOnInit)) RunScriptFunction(init, {});
        return 0;
    case ETavletMessage_Destroy:
        RunHook(ETavletMessage_Destroy, {NewValue(kInteger, ScriptDecimalText(SignedParam(param1))),
                                         NewValue(kInteger, ScriptDecimalText(SignedParam(param2)))});
        // This must follow the hook, which still needs the parser, the manager and the widget that
        // Spend drops.
        Spend();
        return 1;
    case ETavletMessage_Activate:
        // A menu widget that is being activated tells its parent so, passing its own address as
        // the message's first parameter.
        if (m_bMenuTavlet && param1 && m_tavlet) {
            CComPtr<ITavlet> parent;
            if (SUCCEEDED(m_tavlet->GetParent(&parent)) && parent)
                parent->SendMessage(ETavletMessage_Custom, reinterpret_cast<DWORD_PTR>(m_tavlet.p), 0);
        }
        return 0;
    case ETavletMessage_Command:
        RunHook(ETavletMessage_Command, {NewValue(kInteger, ScriptDecimalText(SignedParam(param1))),
                                         NewValue(kInteger, ScriptDecimalText(SignedParam(param2)))});
        return 0;
    case ETavletMessage_Input: {
        const unsigned char* record = reinterpret_cast<const unsigned char*>(param1);
        // Only Escape in a menu widget is acted on, by moving the focus to the parent; other
        // records are answered with 1.
        if (!m_bMenuTavlet || !record || record[0] != kInputEscape || !m_tavlet) return 1;
        CComPtr<ITavlet> parent;
        if (FAILED(m_tavlet->GetParent(&parent)) || !parent) return 1;
        return parent->SetFocus();
    }
    case ETavletMessage_Clock:
    case ETavletMessage_Notify:
        return 0;
    case ETavletMessage_RunFunction: {
        // The answer 1 tells the sender that the script has no such hook, whereas 0 means it was
        // started, even if the run then failed.
        if (m_hooks.find(ETavletMessage_RunFunction) == m_hooks.end()) return 1;
        const char* name = reinterpret_cast<const char*>(param1);
        RunHook(ETavletMessage_RunFunction,
                {NewValue(kString, name ? name : ""), NewValue(kInteger, ScriptDecimalText(SignedParam(param2)))});
        return 0;
    }
    case ETavletMessage_QueryWeight: {
        const char* weight = Attribute(m_element, "weight");
        if (!weight) return E_FAIL;
        char* end = nullptr;
        const float value = std::strtof(weight, &end);
        // When no number could be read, end equals weight and the caller's float stays as it was:
        // "abc" writes nothing, "2x" writes 2.
        if (param1 && end != weight) *reinterpret_cast<float*>(param1) = value;
        return 0;
    }
    case ETavletMessage_QueryGroup: {
        const char* group = Attribute(m_element, "group");
        if (!group) return E_FAIL;
        if (char* buffer = reinterpret_cast<char*>(param1)) {
            // The caller's buffer must hold kTcsxGroupBufferSize bytes. A longer group name is cut
            // to one byte less, which leaves room for the terminator.
            const size_t length = std::min(std::strlen(group), kTcsxGroupBufferSize - 1);
            std::memcpy(buffer, group, length);
            buffer[length] = 0;
        }
        return 0;
    }
    default:
        return 1;
    }
}

void CTavletScriptTcsxCallback::Attach(ITavlet* widget) {
    m_tavlet = widget;
    // A second attach puts a new value in the globals; a run already under way keeps the old one
    // in its scope.
    m_globals["tavlet"] = NewObjectValue(widget);
}

// After the widget's end the callback runs nothing; the global "tavlet"
// stays until the callback itself goes.
void CTavletScriptTcsxCallback::Spend() {
    m_hooks.clear();
    m_guiManager = nullptr;
    m_tavlet = nullptr;
    m_element = nullptr;
    m_script = nullptr;
    m_xmlParser = nullptr;
}

void CTavletScriptTcsxCallback::RunHook(int message, std::vector<Value> arguments) {
    auto hook = m_hooks.find(message);
    if (hook == m_hooks.end()) return;
    // A run may lead to Destroy, whose Spend clears m_hooks, so the function is held here until
    // the run is over.
    CComPtr<IXmlElement> function = hook->second;
    RunScriptFunction(function, std::move(arguments));
}

HRESULT CTavletScriptTcsxCallback::RunScriptFunction(IXmlElement* function, std::vector<Value> arguments) {
    // Read before the nesting count goes up. Only the outermost run resets the budget and reports
    // an overrun, so scripts that call each other cannot gain a fresh allowance, and one failure
    // prints one line.
    const bool outermost = t_nestedRuns == 0;
    if (outermost) t_budget = SRunBudget();
    CNesting nesting(t_nestedRuns);
    const HRESULT hr =
        nesting.Within(kTcsxMostNestedRuns) ? RunStatements(function, std::move(arguments)) : Overrun(EOverrun_Runs);
    if (outermost && t_budget.overrun != EOverrun_None) ReportOverrun(function);
    return hr;
}

HRESULT CTavletScriptTcsxCallback::RunStatements(IXmlElement* function, std::vector<Value> arguments) {
    for (const Value& argument : arguments) {
        // NewValue gives null without a parser or past a bound; the run is then refused before its
        // first statement.
        if (!argument) return E_FAIL;
    }
    // The map is copied but its values are shared. Assigning to "tavlet" therefore changes the
    // global for later runs too, while a variable first made here ends with this run.
    Scope scope = m_globals;
    const std::vector<std::string> names = ScriptParameterNames(function);
    // Parameters hide globals of the same name for this run. Surplus arguments are ignored, and
    // with names a, b, c and two arguments, c gets no value from the call.
    for (size_t i = 0; i < names.size() && i < arguments.size(); ++i) scope[names[i]] = arguments[i];
    bool returned = false;
    const UINT count = function->GetChildCount();
    for (UINT i = 0; i < count && !returned; ++i) {
        CComPtr<IXmlElement> statement;
        if (FAILED(function->GetChildElement(i, &statement)) || !statement) continue;
        const HRESULT hr = EvaluateStatement(statement, scope, nullptr, returned);
        // A failure stops the run, but what earlier statements did is not undone.
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Children are evaluated before their parent, each adding its result to the parent's operands. A
// null given, as for a function's top-level statements, means the result is dropped.
HRESULT CTavletScriptTcsxCallback::EvaluateStatement(IXmlElement* element, Scope& scope, std::vector<SOperand>* given,
                                            bool& returned) {
    if (t_budget.overrun != EOverrun_None) return E_FAIL;
    CNesting nesting(t_nestedStatements);
    if (!nesting.Within(kTcsxMostNestedStatements)) return Overrun(EOverrun_Statements);
    // Operand elements count as well: an Assign of an Integer to an Object takes three steps.
    if (++t_budget.statements > kTcsxMostStatementsPerRun) return Overrun(EOverrun_Steps);
    const char* name = nullptr;
    if (FAILED(element->GetName(&name)) || !name) name = "";
    // The If must be split off before the loop below, which would run both branches.
    if (std::strcmp(name, "If") == 0) return EvaluateIf(element, scope, returned);

    std::vector<SOperand> operands;
    const UINT count = element->GetChildCount();
    for (UINT i = 0; i < count; ++i) {
        CComPtr<IXmlElement> child;
        if (FAILED(element->GetChildElement(i, &child)) || !child) continue;
        const HRESULT hr = EvaluateStatement(child, scope, &operands, returned);
        if (FAILED(hr)) return hr;
        // A Return in a child skips the remaining siblings and this element's own action, and
        // counts as success.
        if (returned) return S_OK;
    }
    const HRESULT hr = Act(element, name, scope, operands, given, returned);
    // A call that went past a bound ends this run too.
    return t_budget.overrun != EOverrun_None ? E_FAIL : hr;
}

// The If's children are not operands: the first is the condition, the
// second runs when it holds and the third, if any, when it does not. Any
// failure inside makes the If fail.
HRESULT CTavletScriptTcsxCallback::EvaluateIf(IXmlElement* element, Scope& scope, bool& returned) {
    CComPtr<IXmlElement> condition, whenTrue, whenFalse;
    if (element->GetChildCount() < 2 || FAILED(element->GetChildElement(0u, &condition)) || !condition ||
        FAILED(element->GetChildElement(1u, &whenTrue)) || !whenTrue)
        return E_FAIL;
    // The result is not checked, because a missing third child simply leaves whenFalse null.
    element->GetChildElement(2u, &whenFalse);
    std::vector<SOperand> given;
    if (FAILED(EvaluateStatement(condition, scope, &given, returned))) return E_FAIL;
    if (returned) return S_OK;
    // Only the condition's first operand decides, and a condition that gives none is an error.
    if (given.empty()) return E_FAIL;
    const Value value = ResolveOperand(given[0], scope);
    if (!value || !TypeOf(value)) return E_FAIL;
    // Only an Integer can make the condition false. An object holds, and so does the String "0".
    bool holds = true;
    if (HasType(value, kInteger)) {
        const char* text = TextOf(value);
        if (!text) return E_FAIL;
        holds = ScriptDecimal(text) != 0;
    }
    IXmlElement* branch = holds ? whenTrue.p : whenFalse.p;
    if (!branch) return S_OK;
    // The branch's operands are discarded: an If gives its parent no value.
    std::vector<SOperand> dropped;
    return FAILED(EvaluateStatement(branch, scope, &dropped, returned)) ? E_FAIL : S_OK;
}

HRESULT CTavletScriptTcsxCallback::Act(IXmlElement* element, const char* name, Scope& scope,
                                       std::vector<SOperand>& operands, std::vector<SOperand>* given,
                                       bool& returned) {
    Value value;
    if (std::strcmp(name, "Object") == 0) {
        const char* variable = Attribute(element, "name");
        SOperand operand{nullptr, variable ? variable : ""};
        // An unknown name is no error here, since Assign may still create the variable; operations
        // that need its value fail later.
        operand.value = ResolveOperand(operand, scope);
        if (given) given->push_back(operand);
        return S_OK;
    } else if (std::strcmp(name, kInteger) == 0 || std::strcmp(name, kString) == 0) {
        const char* text = Attribute(element, "value");
        value = NewValue(name, text ? text : "");
    } else if (std::strcmp(name, "Assign") == 0) {
        if (operands.size() < 2) return E_FAIL;
        Value target = operands[0].value;
        if (!target) {
            // The variable is created in the scope by this access and filled with an untyped cell,
            // unless a later operand's evaluation has made it meanwhile.
            Value& variable = scope[operands[0].reference];
            if (!variable) variable = NewValue(nullptr, std::string());
            target = variable;
        }
        // The source is resolved after the target exists. Assigning an unknown x to itself thus
        // finds the new cell, copies nothing and succeeds.
        const Value source = ResolveOperand(operands[1], scope);
        if (!target || !source) return E_FAIL;
        CopyValue(target, source);
        return S_OK;
    } else if (std::strcmp(name, "Add") == 0 || std::strcmp(name, "Equal") == 0) {
        if (operands.size() < 2) return E_FAIL;
        const Value a = ResolveOperand(operands[0], scope), b = ResolveOperand(operands[1], scope);
        if (!a || !b) return E_FAIL;
        // One String is enough to make the operation textual: the String "7" plus the Integer 5
        // gives "75", while two Integers give 12.
        const bool texts = HasType(a, kString) || HasType(b, kString);
        if (name[0] == 'A' && texts) {
            value = NewValue(kString, TextOrEmpty(a) + TextOrEmpty(b));
        } else if (name[0] == 'A') {
            // The unsigned sum wraps where a signed one would be undefined: 2147483647 + 1 gives
            // -2147483648.
            const uint32_t sum = (uint32_t)ScriptDecimal(TextOf(a)) + (uint32_t)ScriptDecimal(TextOf(b));
            value = NewValue(kInteger, ScriptDecimalText((int32_t)sum));
        } else {
            bool equal;
            if (texts) {
                equal = TextOrEmpty(a) == TextOrEmpty(b);
            } else if (HasType(a, kObject) && HasType(b, kObject)) {
                // Handles past 32 bits would be held at the ends of the range.
                equal = a->object == b->object;
            } else {
                // Mixed types without a String are compared as numbers, through the handle's
                // digits where one side is an object.
                equal = ScriptDecimal(TextOf(a)) == ScriptDecimal(TextOf(b));
            }
            value = NewValue(kInteger, equal ? "1" : "0");
        }
    } else if (std::strcmp(name, "Statements") == 0) {
        // The children have already run in order; their operands are ignored, and as a condition
        // the block counts as false.
        value = NewValue(kInteger, "0");
    } else if (std::strcmp(name, "CallMethod") == 0) {
        if (operands.empty()) return E_FAIL;
        const char* method = Attribute(element, "name");
        value = InvokeBuiltinMethod(method ? method : "", operands);
        // A call that could not be made is no failure in itself but gives no operand. An Assign
        // that has it as its source then finds one operand instead of two and fails.
        if (!value) return S_OK;
    } else if (std::strcmp(name, "Return") == 0) {
        if (operands.empty()) return E_FAIL;
        // The flag is what ends the function: EvaluateStatement, EvaluateIf and RunStatements each
        // stop on it with success.
        returned = true;
        value = NewValue(kInteger, "0");
    } else {
        // An element of unknown name does nothing itself, though its children have been evaluated.
        return S_OK;
    }
    if (!value) return E_FAIL;
    if (given) given->push_back(SOperand{value, std::string()});
    return S_OK;
}

CTavletScriptTcsxCallback::Value CTavletScriptTcsxCallback::InvokeBuiltinMethod(const char* method,
                                                                                std::vector<SOperand>& operands) {
    // Local variables arrive with their value already set by Act, so the globals are consulted
    // only for names the scope did not hold.
    const Value target = ResolveOperand(operands[0], m_globals);
    if (!target || !HasType(target, kObject) || !target->object) return nullptr;
    const Value argument = operands.size() > 1 ? ResolveOperand(operands[1], m_globals) : nullptr;
    // Just one of the two pointers is filled: the check methods use asButton, the rest use widget.
    // A new button method must be added to this test, or it would work on a null pointer.
    const bool button = std::strcmp(method, "GetCheck") == 0 || std::strcmp(method, "SetCheck") == 0;
    CComPtr<ITavletButton> asButton = button ? Face<ITavletButton>(target->object, IID_ITavletButton) : nullptr;
    CComPtr<ITavlet> widget = button ? nullptr : Face<ITavlet>(target->object, IID_ITavlet);
    if (!widget && !asButton) return nullptr;

    if (std::strcmp(method, "GetParent") == 0) {
        CComPtr<ITavlet> parent;
        widget->GetParent(&parent);
        // With no parent the result is the Integer 0, so a script can use it directly as a
        // condition: an object holds, 0 does not.
        return parent ? NewObjectValue(parent) : NewValue(kInteger, "0");
    }
    if (std::strcmp(method, "SetFocus") == 0) {
        widget->SetFocus();
        return NewValue(kInteger, "0");
    }
    if (std::strcmp(method, "GetText") == 0) {
        const char* text = nullptr;
        widget->GetName(&text);
        return NewValue(kString, text ? text : "");
    }
    if (std::strcmp(method, "GetCheck") == 0) {
        ETButtonState state = ETButtonState_Unchecked;
        asButton->GetCheck(&state);
        // Only the checked bit is tested, so other bits in the state do not matter.
        return NewValue(kInteger, (state & ETButtonState_Checked) ? "1" : "0");
    }
    // The methods with an argument.
    if (!argument) return nullptr;
    if (std::strcmp(method, "Show") == 0) {
        widget->Show(ScriptDecimal(TextOf(argument)) ? EShowTavlet_Show : EShowTavlet_Hide);
    } else if (std::strcmp(method, "GetChildById") == 0) {
        CComPtr<ITavlet> child;
        widget->GetChildById((DWORD)ScriptDecimal(TextOf(argument)), &child);
        return child ? NewObjectValue(child) : NewValue(kInteger, "0");
    } else if (std::strcmp(method, "SetText") == 0) {
        widget->SetName(TextOrEmpty(argument).c_str());
    } else if (std::strcmp(method, "Function") == 0) {
        // The message carries just a pointer, so this local keeps the text alive until SendMessage
        // returns. If the receiver runs a script in turn, that run nests in this one and shares
        // its budget.
        const std::string function = TextOrEmpty(argument);
        widget->SendMessage(ETavletMessage_RunFunction, reinterpret_cast<DWORD_PTR>(function.c_str()), 0);
    } else if (std::strcmp(method, "SetCheck") == 0) {
        asButton->SetCheck(ScriptDecimal(TextOf(argument)) ? ETButtonState_Checked : ETButtonState_Unchecked);
    } else {
        return nullptr;
    }
    // Methods without a result of their own give 0, so the call can still stand as an operand.
    return NewValue(kInteger, "0");
}

CTavletScriptTcsxCallback::Value CTavletScriptTcsxCallback::NewValue(const char* type, const std::string& text) {
    // Outside a run only the arguments of the next run are made.
    if (t_nestedRuns > 0) {
        if (t_budget.overrun != EOverrun_None) return nullptr;
        // The text is counted before the element is made, so the value that would pass a bound is
        // not created. Reaching a bound exactly is allowed; when both are passed at once, the
        // value count is the one reported.
        t_budget.textBytes += text.size();
        EOverrun past = EOverrun_None;
        if (++t_budget.values > kTcsxMostValuesPerRun) past = EOverrun_Values;
        else if (t_budget.textBytes > kTcsxMostTextBytesPerRun) past = EOverrun_Text;
        if (past != EOverrun_None) {
            Overrun(past);
            return nullptr;
        }
    }
    CComPtr<IXmlElement> element;
    if (!m_xmlParser || FAILED(m_xmlParser->CreateElement("XObject", &element)) || !element) return nullptr;
    // A null type leaves the cell blank, for a variable that Assign is about to fill through
    // CopyValue.
    if (type) {
        element->SetAttribute("type", type);
        element->SetAttribute("value", text.c_str());
    }
    Value value = std::make_shared<SValue>();
    value->element = element;
    return value;
}

CTavletScriptTcsxCallback::Value CTavletScriptTcsxCallback::NewObjectValue(IUnknown* object) {
    Value value = NewValue(kObject, std::to_string((long long)(intptr_t)object));
    // The value holds a reference, so the object lives at least as long as some variable or
    // operand shares this cell. Without the null test, a spent budget or a missing parser would
    // crash here.
    if (value) value->object = object;
    return value;
}
