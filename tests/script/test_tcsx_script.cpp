// The ".tcsx" interpreter as a widget's owner callback: its hooks and the
// message table, statements and values, scopes, the built-in methods across
// widgets and the caps on nesting. Scripts are read by the real XML parser.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <string>

#include "tavlet_later_fakes.h"
#include "tavlet_script_tcsx_callback.h"
#include "tcsx_script_format.h"
#include "temp_dir_support.h"

using test_support::CFakeGuiManager;
using test_support::CFakeWidget;

namespace {

const ETavletMessage kRunFunction = static_cast<ETavletMessage>(15);
const ETavletMessage kCallbackSet = static_cast<ETavletMessage>(16);
const ETavletMessage kFunction = static_cast<ETavletMessage>(0xF000);
const ETavletMessage kQueryWeight = static_cast<ETavletMessage>(0x10008);
const ETavletMessage kQueryGroup = static_cast<ETavletMessage>(0x1000D);

DWORD_PTR Param(const void* p) { return reinterpret_cast<DWORD_PTR>(p); }

// A script whose "onFunction" runs the body.
std::string FunctionScript(const std::string& body) {
    return "<TavletCallback onFunction=\"run\"><Function id=\"run\" args=\"name,value\">" + body +
           "</Function></TavletCallback>";
}

// SetText on the widget in "tavlet" with the value of the expression.
std::string SetText(const std::string& expression) {
    return "<CallMethod name=\"SetText\"><Object name=\"tavlet\"/>" + expression + "</CallMethod>";
}

class TcsxScript : public ::testing::Test {
protected:
    void SetUp() override {
        panel = new CFakeWidget("panel", 0, nullptr);
        button = new CFakeWidget("button", 1, panel);
        label = new CFakeWidget("label", 2, panel);
    }

    // The callbacks go first: each holds its widget.
    void TearDown() override {
        for (CFakeWidget* w : {button, label, panel.p}) {
            CComPtr<ITavletCallback> owner;
            std::swap(owner, w->callback);
        }
    }

    CComPtr<IXmlElement> Parse(const std::string& xml) {
        CComPtr<IXmlElement> root;
        EXPECT_EQ(S_OK, gui->Parser()->StringRead(xml.c_str(), &root)) << xml;
        return root;
    }

    CComPtr<ITavletCallback> Script(const std::string& xml, const std::string& element = "<PopUp/>") {
        CComPtr<IXmlElement> root = Parse(xml), own = Parse(element);
        return CComPtr<ITavletCallback>(new CTavletScriptTcsxCallback(root, own, gui));
    }

    // The script becomes the widget's owner; Create attaches it.
    CComPtr<ITavletCallback> Attach(CFakeWidget* widget, const std::string& xml,
                                    const std::string& element = "<PopUp/>") {
        CComPtr<ITavletCallback> callback = Script(xml, element);
        EXPECT_EQ(0, widget->Own(callback));
        return callback;
    }

    HRESULT Run(CFakeWidget* widget, const char* name = "go", DWORD_PTR value = 0) {
        return widget->callback->OnTavletMessage(kRunFunction, Param(name), value);
    }

    // The panel's text after its script ran the body once, from "start". The
    // message's own result does not depend on the run.
    std::string TextAfterRun(const std::string& body) {
        panel->text = "start";
        Attach(panel, FunctionScript(body));
        EXPECT_EQ(0, Run(panel)) << body;
        return panel->text;
    }

    CComPtr<CFakeGuiManager> gui{new CFakeGuiManager()};
    CComPtr<CFakeWidget> panel;
    CFakeWidget* button = nullptr;
    CFakeWidget* label = nullptr;
};

}  // namespace

TEST_F(TcsxScript, ScriptNamesEndInTheLowerCaseSuffixAfterOneByte) {
    const struct {
        const char* name;
        bool script;
    } cases[] = {{"a.tcsx", true},   {"C:\\ui\\panel.tcsx", true}, {".tcsx", false},      {"A.TCSX", false},
                 {"a.tcsx ", false}, {"a.tcsx.bak", false},         {"a.tcs", false},      {"", false}};
    for (const auto& c : cases) EXPECT_EQ(c.script, IsTcsxScriptName(c.name)) << c.name;
    EXPECT_FALSE(IsTcsxScriptName(nullptr));
}

TEST_F(TcsxScript, AScriptFileIsReadOnlyWithItsNameAndRoot) {
    test_support::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    std::ofstream(dir / "a.tcsx") << "<TavletCallback/>";
    std::ofstream(dir / "other.tcsx") << "<Callback onInit=\"x\"/>";
    std::ofstream(dir / "broken.tcsx") << "<TavletCallback>";
    std::ofstream(dir / "plain.xml") << "<TavletCallback/>";

    CComPtr<IXmlElement> root;
    EXPECT_EQ(S_OK, ReadTcsxScript(gui->Parser(), (dir / "a.tcsx").c_str(), &root));
    EXPECT_TRUE(root);
    for (const std::string& path : {dir / "other.tcsx", dir / "broken.tcsx", dir / "missing.tcsx", dir / "plain.xml",
                                    std::string("http://127.0.0.1:9/a.tcsx")}) {
        CComPtr<IXmlElement> refused;
        EXPECT_EQ(E_FAIL, ReadTcsxScript(gui->Parser(), path.c_str(), &refused)) << path;
        EXPECT_FALSE(refused) << path;
    }
}

TEST_F(TcsxScript, FunctionsAreFoundByTheirIdAndTakeTheirParameters) {
    CComPtr<IXmlElement> root = Parse(
        "<TavletCallback onInit=\"b\" onCommand=\"none\">"
        "<Function id=\"a\" args=\"first\"/><Function id=\"b\" args=\"x,,y\"/><Function id=\"b\" args=\"second\"/>"
        "<Func id=\"c\"/></TavletCallback>");
    CComPtr<IXmlElement> b = FindHookFunction(root, kTcsxOnInit);
    ASSERT_TRUE(b);
    EXPECT_EQ((std::vector<std::string>{"x", "", "y"}), ScriptParameterNames(b));
    EXPECT_EQ((std::vector<std::string>{"first"}), ScriptParameterNames(FindScriptFunction(root, "a")));
    EXPECT_FALSE(FindScriptFunction(root, "c"));
    EXPECT_FALSE(FindScriptFunction(root, "A"));
    EXPECT_FALSE(FindHookFunction(root, kTcsxOnCommand));
    EXPECT_FALSE(FindHookFunction(root, kTcsxOnDestroy));
    EXPECT_TRUE(ScriptParameterNames(Parse("<Function id=\"z\"/>")).empty());
}

TEST_F(TcsxScript, DecimalTextReadsAsLongAsItIsANumber) {
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{"12abc", 12},   {" -5", -5},         {"+7", 7},           {"x1", 0},
                 {"", 0},         {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"0012", 12}};
    for (const auto& c : cases) EXPECT_EQ(c.value, ScriptDecimal(c.text)) << c.text;
    EXPECT_EQ(0, ScriptDecimal(nullptr));
}

TEST_F(TcsxScript, AScriptWithoutHooksAnswersTheMessageTable) {
    CComPtr<ITavletCallback> callback = Attach(panel, "<TavletCallback/>");
    const struct {
        ETavletMessage message;
        HRESULT result;
    } cases[] = {
        {kCallbackSet, 0},           {ETavletMessage_Command, 0}, {kRunFunction, 1},          {ETavletMessage_Clock, 0},
        {ETavletMessage_Notify, 0},  {ETavletMessage_Draw, 1},    {ETavletMessage_Size, 1},   {kFunction, 1},
        {ETavletMessage_Activate, 0}, {ETavletMessage_Close, 1},  {ETavletMessage_DrawItem, 1},
        {ETavletMessage_QueryDragSource, 1},
    };
    for (const auto& c : cases) {
        const DWORD_PTR param = c.message == kCallbackSet ? Param(static_cast<ITavlet*>(panel.p)) : Param("x");
        EXPECT_EQ(c.result, callback->OnTavletMessage(c.message, param, 0)) << (int)c.message;
    }
    EXPECT_EQ(1, callback->OnTavletMessage(ETavletMessage_Destroy, 0, 0));
    EXPECT_EQ("panel", panel->text);
}

TEST_F(TcsxScript, HooksRunTheirFunctionsWithTheMessageParameters) {
    CComPtr<ITavletCallback> callback = Attach(
        panel,
        "<TavletCallback onInit=\"init\" onCommand=\"command\" onFunction=\"function\" onDestroy=\"destroy\">"
        "<Function id=\"init\">" +
            SetText("<Add><CallMethod name=\"GetText\"><Object name=\"tavlet\"/></CallMethod><String value=\"+i\"/></Add>") +
            "</Function>"
            "<Function id=\"command\" args=\"id,value\">" +
            SetText("<Add><Add><Object name=\"id\"/><String value=\":\"/></Add><Object name=\"value\"/></Add>") +
            "</Function>"
            "<Function id=\"function\" args=\"name,value\">" +
            SetText("<Add><Object name=\"name\"/><Object name=\"value\"/></Add>") +
            "</Function>"
            "<Function id=\"destroy\" args=\"a,b\">" +
            SetText("<String value=\"destroyed\"/>") + "</Function></TavletCallback>");
    // Create ran onInit; CallbackSet runs it again.
    EXPECT_EQ("panel+i", panel->text);
    EXPECT_EQ(0, callback->OnTavletMessage(kCallbackSet, Param(static_cast<ITavlet*>(panel.p)), 0));
    EXPECT_EQ("panel+i+i", panel->text);

    // Parameters are signed 32-bit numbers.
    EXPECT_EQ(0, callback->OnTavletMessage(ETavletMessage_Command, 7, (DWORD_PTR)0xFFFFFFFFu));
    EXPECT_EQ("7:-1", panel->text);
    EXPECT_EQ(0, callback->OnTavletMessage(kRunFunction, Param("Save"), 3));
    EXPECT_EQ("Save3", panel->text);

    EXPECT_EQ(1, callback->OnTavletMessage(ETavletMessage_Destroy, 0, 0));
    EXPECT_EQ("destroyed", panel->text);
    // Spent: nothing runs, and the rows still give their results.
    EXPECT_EQ(0, callback->OnTavletMessage(ETavletMessage_Command, 1, 2));
    EXPECT_EQ(1, callback->OnTavletMessage(kRunFunction, Param("Save"), 3));
    EXPECT_EQ(0, callback->OnTavletMessage(ETavletMessage_Create, Param(static_cast<ITavlet*>(label)), 0));
    EXPECT_EQ("destroyed", panel->text);
    EXPECT_EQ("label", label->text);
}

TEST_F(TcsxScript, ExpressionsGiveTheirValues) {
    const struct {
        const char* expression;
        const char* text;
    } cases[] = {
        {"<Integer value=\"12abc\"/>", "12abc"},
        {"<Add><Integer value=\"12abc\"/><Integer value=\"1\"/></Add>", "13"},
        {"<Add><Integer value=\"2147483647\"/><Integer value=\"1\"/></Add>", "-2147483648"},
        {"<Add><Integer value=\"-2147483648\"/><Integer value=\"-1\"/></Add>", "2147483647"},
        {"<Add><Integer value=\"99999999999\"/><Integer value=\"0\"/></Add>", "2147483647"},
        {"<Add><String value=\"a\"/><Integer value=\"5\"/></Add>", "a5"},
        {"<Add><Integer value=\"5\"/><String value=\"\"/></Add>", "5"},
        {"<Equal><String value=\"1\"/><Integer value=\"1\"/></Equal>", "1"},
        {"<Equal><Integer value=\"01\"/><Integer value=\"1\"/></Equal>", "1"},
        {"<Equal><String value=\"01\"/><Integer value=\"1\"/></Equal>", "0"},
        {"<Equal><Integer value=\"x\"/><Integer value=\"0\"/></Equal>", "1"},
        {"<Equal><Object name=\"tavlet\"/><Object name=\"tavlet\"/></Equal>", "1"},
        {"<Statements><String value=\"inner\"/></Statements>", "0"},
        // Extra operands are evaluated and ignored.
        {"<Add><Integer value=\"1\"/><Integer value=\"2\"/><Integer value=\"40\"/></Add>", "3"},
        // A literal without its attribute reads as empty.
        {"<Add><String/><Integer/></Add>", ""},
        {"<Integer/>", ""},
        // Any other name has no value; its children still run.
        {"<Group><String value=\"kept\"/></Group><String value=\"second\"/>", "second"},
        {"<CallMethod name=\"GetText\"><Object name=\"tavlet\"/></CallMethod>", "start"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, TextAfterRun(SetText(c.expression))) << c.expression;
    // A "Function" inside a body is a name without an action: its children run inline.
    EXPECT_EQ("inline", TextAfterRun("<Function id=\"run\">" + SetText("<String value=\"inline\"/>") + "</Function>"));
}

TEST_F(TcsxScript, TheFirstFailingStatementEndsTheFunction) {
    const std::string after = SetText("<String value=\"after\"/>");
    const struct {
        std::string body;
        const char* text;
    } cases[] = {
        // Failures end the run before "after".
        {"<Assign><Object name=\"x\"/></Assign>", "start"},
        {"<Add><Integer value=\"1\"/></Add>", "start"},
        {"<Equal/>", "start"},
        {"<CallMethod name=\"SetText\"/>", "start"},
        {"<Return/>", "start"},
        {"<If><Integer value=\"1\"/></If>", "start"},
        {"<If><Add/><Statements/></If>", "start"},
        {"<If><Object name=\"nowhere\"/><Statements/></If>", "start"},
        {"<If><Integer value=\"1\"/><Add/></If>", "start"},
        {"<Add><Object name=\"nowhere\"/><Integer value=\"1\"/></Add>", "start"},
        {"<Assign><Object name=\"x\"/><Object name=\"nowhere\"/></Assign>", "start"},
        // A failure deep inside passes up through every element.
        {"<Group><Group><Equal><Integer value=\"1\"/></Equal></Group></Group>", "start"},
        // A method that gives no value leaves its statement short of an operand.
        {"<Assign><Object name=\"x\"/><CallMethod name=\"Nope\"><Object name=\"tavlet\"/></CallMethod></Assign>",
         "start"},
        // A failed or unknown method only gives no value: the run goes on.
        {"<CallMethod name=\"Nope\"><Object name=\"tavlet\"/></CallMethod>", "after"},
        {"<CallMethod name=\"Show\"><Integer value=\"1\"/><Integer value=\"0\"/></CallMethod>", "after"},
        {"<CallMethod name=\"SetText\"><Object name=\"nowhere\"/><String value=\"x\"/></CallMethod>", "after"},
        {"<XObject type=\"IUnknown\" value=\"12345\"/>", "after"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, TextAfterRun(c.body + after)) << c.body;
}

TEST_F(TcsxScript, IfRunsOneBranchAndReturnEndsTheFunction) {
    const std::string yes = SetText("<String value=\"yes\"/>"), no = SetText("<String value=\"no\"/>");
    const struct {
        std::string body;
        const char* text;
    } cases[] = {
        {"<If><Integer value=\"0\"/>" + yes + no + "</If>", "no"},
        {"<If><Integer value=\"7\"/>" + yes + no + "</If>", "yes"},
        {"<If><Integer value=\"0\"/>" + yes + "</If>", "start"},
        // A String condition always holds, even the empty text or the text 0.
        {"<If><String value=\"0\"/>" + yes + no + "</If>", "yes"},
        {"<If><String value=\"\"/>" + yes + no + "</If>", "yes"},
        {"<If><Equal><String value=\"a\"/><String value=\"b\"/></Equal>" + yes + no + "</If>", "no"},
        // Children after the third never run.
        {"<If><Integer value=\"0\"/>" + yes + no + SetText("<String value=\"fourth\"/>") + "</If>", "no"},
        // Return inside a branch: nothing after the If runs, and the
        // enclosing elements skip their own action.
        {"<If><Integer value=\"1\"/><Return><Integer value=\"5\"/></Return></If>" + no, "start"},
        {"<CallMethod name=\"SetText\"><Object name=\"tavlet\"/><If><Integer value=\"1\"/><Return><Integer "
         "value=\"5\"/></Return></If><String value=\"x\"/></CallMethod>" +
             no,
         "start"},
        {yes + "<Return><Integer value=\"1\"/></Return>" + no, "yes"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, TextAfterRun(c.body)) << c.body;
}

TEST_F(TcsxScript, VariablesLiveForOneRunButTavletStaysAssigned) {
    Attach(panel,
           "<TavletCallback onFunction=\"run\"><Function id=\"run\" args=\"name\">"
           "<If><Equal><Object name=\"name\"/><String value=\"make\"/></Equal><Statements>"
           "<Assign><Object name=\"kept\"/><String value=\"made\"/></Assign>" +
               SetText("<Object name=\"kept\"/>") +
               "</Statements></If>"
               "<If><Equal><Object name=\"name\"/><String value=\"use\"/></Equal>" +
               SetText("<Add><Object name=\"kept\"/><String value=\"!\"/></Add>") +
               "</If>"
               "<If><Equal><Object name=\"name\"/><String value=\"move\"/></Equal><Assign><Object "
               "name=\"tavlet\"/><CallMethod name=\"GetChildById\"><Object name=\"tavlet\"/><Integer "
               "value=\"2\"/></CallMethod></Assign></If>"
               "<If><Equal><Object name=\"name\"/><String value=\"write\"/></Equal>" +
               SetText("<String value=\"written\"/>") + "</If></Function></TavletCallback>");
    EXPECT_EQ(0, Run(panel, "make"));
    EXPECT_EQ("made", panel->text);
    // The next run does not see "kept": its Add fails.
    EXPECT_EQ(0, Run(panel, "use"));
    EXPECT_EQ("made", panel->text);
    // "tavlet" is shared with every later run.
    EXPECT_EQ(0, Run(panel, "move"));
    EXPECT_EQ(0, Run(panel, "write"));
    EXPECT_EQ("written", label->text);
    EXPECT_EQ("made", panel->text);
}

TEST_F(TcsxScript, ParametersBindByPositionAndShadowGlobalsForTheRun) {
    Attach(panel,
           "<TavletCallback onCommand=\"command\" onFunction=\"function\">"
           "<Function id=\"command\" args=\"a,,b\">" +
               SetText("<Add><Object name=\"a\"/><Object name=\"\"/></Add>") + SetText("<Object name=\"b\"/>") +
               "</Function>"
               "<Function id=\"function\" args=\"tavlet\">" +
               SetText("<String value=\"shadowed\"/>") +
               "</Function></TavletCallback>");
    // a and the empty name take the two numbers; b stays unset, so its
    // SetText finds no variable and gives no value.
    EXPECT_EQ(0, panel->callback->OnTavletMessage(ETavletMessage_Command, 3, 4));
    EXPECT_EQ("7", panel->text);
    // "tavlet" is the function's name text for this run: not a widget.
    EXPECT_EQ(0, Run(panel, "go"));
    EXPECT_EQ("7", panel->text);
    EXPECT_EQ(0, panel->callback->OnTavletMessage(ETavletMessage_Command, 1, 1));
    EXPECT_EQ("2", panel->text);
}

TEST_F(TcsxScript, BuiltInMethodsActOnWidgetsAcrossTheTree) {
    // The button's own script answers the function the panel asks it for.
    Attach(button, FunctionScript(SetText("<Add><String value=\"ran \"/><Object name=\"name\"/></Add>")));
    Attach(panel,
           FunctionScript(
               "<Assign><Object name=\"button\"/><CallMethod name=\"GetChildById\"><Object name=\"tavlet\"/>"
               "<Integer value=\"1\"/></CallMethod></Assign>"
               "<Assign><Object name=\"label\"/><CallMethod name=\"GetChildById\"><Object name=\"tavlet\"/>"
               "<Integer value=\"2\"/></CallMethod></Assign>"
               "<CallMethod name=\"SetCheck\"><Object name=\"button\"/><Integer value=\"1\"/></CallMethod>"
               "<CallMethod name=\"SetText\"><Object name=\"label\"/><Add><String value=\"checked \"/>"
               "<CallMethod name=\"GetCheck\"><Object name=\"button\"/></CallMethod></Add></CallMethod>"
               "<CallMethod name=\"Show\"><Object name=\"label\"/><Integer value=\"0\"/></CallMethod>"
               "<CallMethod name=\"SetFocus\"><Object name=\"button\"/></CallMethod>"
               "<CallMethod name=\"Function\"><Object name=\"button\"/><String value=\"Ping\"/></CallMethod>" +
               SetText("<Add><Add><Add><String value=\"\"/><Equal><CallMethod name=\"GetParent\"><Object "
                       "name=\"button\"/></CallMethod><Object name=\"tavlet\"/></Equal></Add>"
                       "<CallMethod name=\"GetChildById\"><Object name=\"tavlet\"/><Integer value=\"9\"/>"
                       "</CallMethod></Add><CallMethod name=\"GetParent\"><Object name=\"tavlet\"/></CallMethod>"
                       "</Add>")));
    EXPECT_EQ(0, Run(panel, "Go"));
    EXPECT_EQ(ETButtonState_Checked, button->check);
    EXPECT_EQ("checked 1", label->text);
    EXPECT_FALSE(label->visible);
    EXPECT_EQ(1, button->focusCalls);
    // Function ran the button's own script before the panel went on.
    EXPECT_EQ("ran Ping", button->text);
    // GetParent of the button is the panel (1), a missing child and the
    // top-level widget's parent are Integer 0.
    EXPECT_EQ("100", panel->text);
}

TEST_F(TcsxScript, AMethodOnAMissingWidgetGivesNoValue) {
    Attach(panel, FunctionScript(
                      "<Assign><Object name=\"top\"/><CallMethod name=\"GetParent\"><Object name=\"tavlet\"/>"
                      "</CallMethod></Assign>"
                      "<CallMethod name=\"SetText\"><Object name=\"top\"/><String value=\"lost\"/></CallMethod>" +
                      SetText("<CallMethod name=\"GetText\"><Object name=\"top\"/></CallMethod>") +
                      SetText("<String value=\"went on\"/>")));
    EXPECT_EQ(0, Run(panel));
    EXPECT_EQ("went on", panel->text);
}

TEST_F(TcsxScript, AMenuLevelHandsEscapeAndActivationToItsParent) {
    CComPtr<ITavletCallback> callback = Attach(button, "<TavletCallback/>", "<Menu menuTavlet=\"1\"/>");
    const char escape[] = {(char)154, 0, 0};
    const char enter[] = {13, 0, 0};
    EXPECT_EQ(S_OK, callback->OnTavletMessage(ETavletMessage_Input, Param(escape), 0));
    EXPECT_EQ(1, panel->focusCalls);
    EXPECT_EQ(1, callback->OnTavletMessage(ETavletMessage_Input, Param(enter), 0));
    EXPECT_EQ(1, panel->focusCalls);

    EXPECT_EQ(0, callback->OnTavletMessage(ETavletMessage_Activate, 1, 0));
    ASSERT_EQ(1u, panel->sent.size());
    EXPECT_EQ((int)ETavletMessage_Custom, panel->sent[0].first);
    EXPECT_EQ(Param(static_cast<ITavlet*>(button)), panel->sent[0].second);
    EXPECT_EQ(0, callback->OnTavletMessage(ETavletMessage_Activate, 0, 0));
    EXPECT_EQ(1u, panel->sent.size());

    // Without "menuTavlet" every key is left to the widget, and a top-level
    // menu level has no parent to give the key to.
    CComPtr<ITavletCallback> plain = Attach(label, "<TavletCallback/>");
    EXPECT_EQ(1, plain->OnTavletMessage(ETavletMessage_Input, Param(escape), 0));
    CComPtr<ITavletCallback> top = Attach(panel, "<TavletCallback/>", "<PopUp menuTavlet=\"2\"/>");
    EXPECT_EQ(1, top->OnTavletMessage(ETavletMessage_Input, Param(escape), 0));
    EXPECT_EQ(1, panel->focusCalls);
}

TEST_F(TcsxScript, WeightAndGroupComeFromTheWidgetsElement) {
    CComPtr<ITavletCallback> callback =
        Attach(panel, "<TavletCallback/>", "<PopUp weight=\"0.5\" group=\"" + std::string(300, 'g') + "\"/>");
    float weight = 0.0f;
    EXPECT_EQ(0, callback->OnTavletMessage(kQueryWeight, Param(&weight), 0));
    EXPECT_FLOAT_EQ(0.5f, weight);
    // The group is cut to the documented buffer size, terminator included.
    char group[kTcsxGroupBufferSize + 16];
    std::memset(group, 'x', sizeof group);
    EXPECT_EQ(0, callback->OnTavletMessage(kQueryGroup, Param(group), 0));
    EXPECT_EQ(std::string(kTcsxGroupBufferSize - 1, 'g'), std::string(group));
    EXPECT_EQ('x', group[kTcsxGroupBufferSize]);

    CComPtr<ITavletCallback> bare = Attach(label, "<TavletCallback/>");
    EXPECT_EQ(E_FAIL, bare->OnTavletMessage(kQueryWeight, Param(&weight), 0));
    EXPECT_EQ(E_FAIL, bare->OnTavletMessage(kQueryGroup, Param(group), 0));
}

TEST_F(TcsxScript, ASelfRecursiveScriptStopsAtTheCap) {
    Attach(panel, FunctionScript(SetText("<Add><CallMethod name=\"GetText\"><Object name=\"tavlet\"/></CallMethod>"
                                         "<String value=\"x\"/></Add>") +
                                 "<CallMethod name=\"Function\"><Object name=\"tavlet\"/><Object "
                                 "name=\"name\"/></CallMethod>"));
    panel->text.clear();
    EXPECT_EQ(0, Run(panel));
    EXPECT_EQ(std::string(kTcsxMostNestedRuns, 'x'), panel->text);
    // The cap is per nesting: the next run gets the whole depth again.
    panel->text.clear();
    EXPECT_EQ(0, Run(panel));
    EXPECT_EQ((size_t)kTcsxMostNestedRuns, panel->text.size());
}

TEST_F(TcsxScript, StatementsNestedPastTheCapAcrossRunsFail) {
    auto nested = [](int depth, const std::string& inner) {
        std::string open, close;
        for (int i = 0; i < depth; ++i) {
            open += "<Group>";
            close += "</Group>";
        }
        return open + inner + close;
    };
    // As deep as one document can hold, statements run.
    EXPECT_EQ("after", TextAfterRun(nested(240, SetText("<String value=\"deep\"/>")) +
                                    SetText("<String value=\"after\"/>")));

    // Each run appends an x, then asks for itself 20 elements deeper: the
    // runs share the statement depth, so the thirteenth run is the last
    // whose four-deep SetText still fits under the cap.
    static_assert(kTcsxMostNestedStatements == 256, "the count below is for this cap");
    Attach(panel, FunctionScript(SetText("<Add><CallMethod name=\"GetText\"><Object name=\"tavlet\"/></CallMethod>"
                                         "<String value=\"x\"/></Add>") +
                                 nested(20, "<CallMethod name=\"Function\"><Object name=\"tavlet\"/><Object "
                                            "name=\"name\"/></CallMethod>")));
    panel->text.clear();
    EXPECT_EQ(0, Run(panel));
    EXPECT_EQ(std::string(13, 'x'), panel->text);
}

namespace {

std::string Repeated(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) repeated += text;
    return repeated;
}

// A script whose run counts itself on the panel (when `counted`), and then,
// unless the label's text says it is `limit` runs deep, runs itself `width`
// times one level deeper; the label is back to what it was once the run
// ended without failing. Each run also reads a variable `padding` times, a
// statement that makes no value.
std::string FanOutScript(int width, size_t limit, bool counted, int padding = 0) {
    const std::string calls = Repeated(
        "<CallMethod name=\"Function\"><Object name=\"tavlet\"/><Object name=\"name\"/></CallMethod>", width);
    const std::string count = counted ? SetText("<Add><CallMethod name=\"GetText\"><Object name=\"tavlet\"/>"
                                                "</CallMethod><String value=\"x\"/></Add>")
                                      : "";
    return FunctionScript(
        "<Assign><Object name=\"label\"/><CallMethod name=\"GetChildById\"><Object name=\"tavlet\"/>"
        "<Integer value=\"2\"/></CallMethod></Assign>"
        "<Assign><Object name=\"depth\"/><CallMethod name=\"GetText\"><Object name=\"label\"/></CallMethod>"
        "</Assign>" +
        count + Repeated("<Object name=\"depth\"/>", padding) +
        "<If><Equal><Object name=\"depth\"/><String value=\"" + std::string(limit, 'd') +
        "\"/></Equal><Statements/><Statements>"
        "<CallMethod name=\"SetText\"><Object name=\"label\"/><Add><Object name=\"depth\"/><String value=\"d\"/>"
        "</Add></CallMethod>" +
        calls + "<CallMethod name=\"SetText\"><Object name=\"label\"/><Object name=\"depth\"/></CallMethod>"
                "</Statements></If>");
}

}  // namespace

TEST_F(TcsxScript, ARunawayScriptFailsItsRunWithALineInTheLog) {
    std::string doubling = "<Assign><Object name=\"s\"/><String value=\"x\"/></Assign>";
    for (int i = 0; i < 40; ++i)
        doubling += "<Assign><Object name=\"s\"/><Add><Object name=\"s\"/><Object name=\"s\"/></Add></Assign>";
    doubling += "<CallMethod name=\"SetText\"><Object name=\"tavlet\"/><String value=\"after\"/></CallMethod>";
    const struct {
        const char* what;
        std::string script;
        std::string reason;
        bool deepened;  // the label tells how deep the run went
    } cases[] = {
        // Each run asks for itself twice with no end: 2^32 runs within the
        // nesting bound.
        {"self-call without end", FanOutScript(2, 64, false), "runs nested deeper than 32", true},
        // Runs that end 30 deep, twice each: 2^31 runs.
        {"self-call 30 deep", FanOutScript(2, 30, false), "more than 65536 values made", true},
        // A text that doubles 40 times.
        {"doubling text", FunctionScript(doubling), "more than 16777216 bytes of text made", false},
        // 2^12 - 1 runs within the value bound, each reading a variable 100
        // times.
        {"statements without values", FanOutScript(2, 11, false, 100), "more than 262144 statements run", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        panel->text = "start";
        label->text.clear();
        Attach(panel, c.script);
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, Run(panel));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ("tcsx script: the run of function \"run\" failed: " + c.reason + "\n", log);
        // No statement ran after the failure: the label keeps the depth it
        // had, the doubling script never set "after".
        EXPECT_NE("after", panel->text);
        EXPECT_EQ(c.deepened, !label->text.empty());
        // The next run on this thread starts within every bound again.
        EXPECT_EQ("after", TextAfterRun(SetText("<String value=\"after\"/>")));
    }
}

TEST_F(TcsxScript, DeepAndWideScriptsWithinTheBoundsRunWhole) {
    const struct {
        int width;
        size_t limit;
        size_t runs;
    } cases[] = {
        {1, kTcsxMostNestedRuns - 1, kTcsxMostNestedRuns},  // as deep as runs nest
        {2, 8, 511},                                          // 2^9 - 1 runs
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runs);
        panel->text.clear();
        label->text.clear();
        Attach(panel, FanOutScript(c.width, c.limit, true));
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, Run(panel));
        EXPECT_EQ("", testing::internal::GetCapturedStderr());
        EXPECT_EQ(std::string(c.runs, 'x'), panel->text);
        EXPECT_EQ("", label->text);
    }
}
