// The message box: the buttons of each set with the custom set's bracketed
// labels, the text margins and decorations of the theme's "MessageBoxes"
// element, and the modal loop with an idle and a busy input provider.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "OBGlobalService.h"
#include "OBInputCodes.h"
#include "gdi_graphic_universe.h"
#include "Tavlet/tavlet.h"
#include "TavletCore/tavletcore_messagebox.h"
#include "widget_world_win.h"

namespace {

// "Static 'text' x,y wxh" or "Button 'text'=id", one child a line.
std::string Describe(ITavlet* widget) {
    // A widget that is not a CTavlet gives "?". Buttons are described without their geometry, so
    // the expected text does not depend on where the theme places them.
    CTavlet* t = CTavlet::FromTavlet(widget);
    if (!t) return "?";
    int x = 0, y = 0, alpha = 0, w = 0, h = 0;
    float scale = 1.0f;
    widget->GetPosition(&x, &y, &scale, &alpha);
    widget->GetSize(&w, &h);
    DWORD id = 0;
    widget->GetCtrlId(&id);
    const std::string text = "'" + t->m_strName + "'";
    if (t->m_class == ETavletClass_Button) return "Button " + text + "=" + std::to_string(id);
    return std::string(t->m_class == ETavletClass_Static ? "Static " : "Widget ") + text + " " + std::to_string(x) +
           "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h);
}

std::vector<ITavlet*> Children(ITavlet* widget) {
    CTavlet* t = CTavlet::FromTavlet(widget);
    // The list is copied under its own lock, and the lock ends with the function. The pointers
    // carry no references, so they are good only while the widget keeps its children.
    std::lock_guard<std::recursive_mutex> lock(t->m_childrenMutex);
    return t->m_vxChildren;
}

// The buttons as "label=id ...", the focused one marked with "*".
std::string Buttons(ITavlet* dialog) {
    // Null when nothing has the focus; then no button gets the star.
    CComPtr<ITavlet> focused;
    dialog->GetFocusedCtrl(&focused);
    std::string out;
    for (ITavlet* child : Children(dialog)) {
        if (CTavlet::FromTavlet(child)->m_class != ETavletClass_Button) continue;
        DWORD id = 0;
        child->GetCtrlId(&id);
        if (!out.empty()) out += " ";
        out += (child == focused.p ? "*" : "") + CTavlet::FromTavlet(child)->m_strName + "=" + std::to_string(id);
    }
    return out;
}

// The client rectangle is in scaled pixels and is turned back into design units, the unit the
// layout's margins and button heights are given in.
int ClientHeight(ITavlet* dialog) {
    OBRect rc = {0, 0, 0, 0};
    dialog->GetClientRect(&rc);
    return CTavlet::UnscaleY(rc.h);
}

int ClientWidth(ITavlet* dialog) {
    OBRect rc = {0, 0, 0, 0};
    dialog->GetClientRect(&rc);
    return CTavlet::UnscaleX(rc.w);
}

class MessageBoxLayout : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world.ThemeRead());
        // This is the theme's own element and not a copy, so attributes and children that a test
        // adds are seen by the next box that reads the section.
        ASSERT_TRUE(SUCCEEDED(world.theme->GetCustomTheme("MessageBoxes", &section)));
    }

    // The dialog as the box lays it out when it is created, without the
    // backdrop and the modal loop.
    CComPtr<ITavlet> Dialog(DWORD style, const char* text) {
        box = new CMessageBoxTavlet(world.host, text, (ETavletMessageBoxStyle)style);
        CComPtr<ITavlet> dialog;
        // Created with no size at all: the box is the callback, and it sizes and fills the dialog
        // during this call. The tests can therefore measure as soon as Dialog returns.
        OBCreateTavlet(world.host, ETavletClass_PopUp, 0x62, "Title", 0, 0, 0, 0, 10.0f, nullptr, 0, box, &dialog);
        // Kept so that TearDown can destroy each dialog of a test, including those made in a loop.
        if (dialog) created.push_back(dialog);
        return dialog;
    }

    void TearDown() override {
        for (ITavlet* dialog : created) dialog->Destroy();
        created.clear();
    }

    test_support::CWidgetWorld world;
    CComPtr<IXmlElement> section;
    CComPtr<CMessageBoxTavlet> box;  // of the last dialog
    std::vector<CComPtr<ITavlet>> created;
};

TEST_F(MessageBoxLayout, EachSetGivesItsButtonsWithTheDefaultOneFocused) {
    // Custom buttons are numbered from 7 and stop at three, so the D of "[A|B|C|D]" is dropped. An
    // empty label after a bar still makes a button, while empty brackets make none and fall back
    // to OK. Without a closing bracket the text is shown whole.
    struct Case {
        DWORD style;
        const char* text;
        const char* buttons;
        const char* message;
    } cases[] = {
        {ETMBStyle_YesNo, "Go on?", "*Yes=1 No=2", "Go on?"},
        {ETMBStyle_AbortRetryIgnore | ETMBStyle_DefaultButton3, "Disc?", "Abort=4 Retry=5 *Ignore=6", "Disc?"},
        // Sets without buttons get OK; a default past the buttons is the last one.
        {7, "Seven", "*OK=0", "Seven"},
        {14 | ETMBStyle_DefaultButton4, "Fourteen", "*OK=0", "Fourteen"},
        {ETMBStyle_OkCancel | 0xF00, "Far default", "OK=0 *Cancel=3", "Far default"},
#ifndef WELKARA
        {ETMBStyle_Custom, "[Yes|No]Continue the setup?", "*Yes=7 No=8", "Continue the setup?"},
        {ETMBStyle_Custom | ETMBStyle_DefaultButton3, "[A|B|C|D]Four labels", "A=7 B=8 *C=9", "Four labels"},
        {ETMBStyle_Custom | ETMBStyle_DefaultButton2, "[Last|]Bar at the end", "Last=7 *=8", "Bar at the end"},
        {ETMBStyle_Custom, "[]Empty brackets", "*OK=0", "Empty brackets"},
        {ETMBStyle_Custom, "[Unclosed", "*OK=0", "[Unclosed"},
        {ETMBStyle_Custom, "No brackets", "*OK=0", "No brackets"},
#else
        // The earlier build has no custom set.
        {15, "[Yes|No]Continue the setup?", "*OK=0", "[Yes|No]Continue the setup?"},
#endif
    };
    for (const Case& c : cases) {
        CComPtr<ITavlet> dialog = Dialog(c.style, c.text);
        ASSERT_TRUE(dialog) << c.text;
        EXPECT_EQ(c.buttons, Buttons(dialog)) << c.text;
        CComPtr<ITavlet> label;
        // The text has id 0, and so has an OK button. The lookup finds the text because it is made
        // before the buttons, an order that must be kept.
        ASSERT_TRUE(SUCCEEDED(dialog->GetChildById(0, &label))) << c.text;
        EXPECT_EQ(c.message, CTavlet::FromTavlet(label)->m_strName) << c.text;
    }
}

TEST_F(MessageBoxLayout, ArrowKeysMoveTheFocusAlongTheButtonsWithoutWrapping) {
    // Right and Down go forward, Left and Up go back. From Yes, Right reaches No and Down reaches
    // Cancel; a third step forward stays on Cancel.
    struct Case {
        DWORD style;
        std::vector<int> keys;
        const char* buttons;
    } cases[] = {
        {ETMBStyle_YesNoCancel, {EInputCode_Right, EInputCode_Down}, "Yes=1 No=2 *Cancel=3"},
        {ETMBStyle_YesNoCancel, {EInputCode_Right, EInputCode_Right, EInputCode_Right}, "Yes=1 No=2 *Cancel=3"},
        {ETMBStyle_YesNoCancel | ETMBStyle_DefaultButton2, {EInputCode_Left, EInputCode_Up}, "*Yes=1 No=2 Cancel=3"},
        {ETMBStyle_YesNoCancel | ETMBStyle_DefaultButton3, {EInputCode_Up}, "Yes=1 *No=2 Cancel=3"},
        {ETMBStyle_Ok, {EInputCode_Right, EInputCode_Left}, "*OK=0"},
    };
    for (const Case& c : cases) {
        CComPtr<ITavlet> dialog = Dialog(c.style, "Keys");
        ASSERT_TRUE(dialog);
        for (int key : c.keys) {
            const char record[3] = {(char)key, 0, 0};
            // The key goes straight to the box's callback, without the input queue. S_OK is
            // expected even when the focus cannot move, as with a single OK button, so the key
            // still counts as handled.
            EXPECT_EQ(S_OK, box->OnTavletMessage(ETavletMessage_Input, (DWORD_PTR)record, 0)) << key;
        }
        EXPECT_EQ(c.buttons, Buttons(dialog)) << c.style;
    }
    // With no button focused either direction focuses the first one.
    for (int key : {(int)EInputCode_Left, (int)EInputCode_Down}) {
        // The default is the second button, so focus landing on Yes shows that the first button is
        // chosen and not the former default.
        CComPtr<ITavlet> dialog = Dialog(ETMBStyle_YesNo | ETMBStyle_DefaultButton2, "No focus");
        ASSERT_TRUE(dialog);
        dialog->SetFocus(nullptr);
        ASSERT_EQ("Yes=1 No=2", Buttons(dialog));
        const char record[3] = {(char)key, 0, 0};
        EXPECT_EQ(S_OK, box->OnTavletMessage(ETavletMessage_Input, (DWORD_PTR)record, 0));
        EXPECT_EQ("*Yes=1 No=2", Buttons(dialog)) << key;
    }
    // Other keys are left to the buttons.
    const char enter[3] = {13, 0, 0};
    // S_FALSE passes the key on; handling Enter here would keep it from the focused button.
    EXPECT_EQ(S_FALSE, box->OnTavletMessage(ETavletMessage_Input, (DWORD_PTR)enter, 0));
}

TEST_F(MessageBoxLayout, TheTextSitsInsideItsMarginsAndTheDialogFitsIt) {
    const int buttonHeight = 34, belowText = 46;  // the demo theme's buttons
    // The margins expected after parsing. Two values set left and top and leave 10 for the others.
    // In "x,40" the first value is no number, and then the valid 40 is dropped as well.
    struct Case {
        const char* margins;  // null: no "textMargins"
        int left, top, right, bottom;
    } cases[] = {
        {nullptr, 10, 10, 10, 10},
#ifndef WELKARA
        {"30,20", 30, 20, 10, 10},
        {"5,6,7,8", 5, 6, 7, 8},
        {"x,40", 10, 10, 10, 10},
#else
        {"30,20", 10, 10, 10, 10},
#endif
    };
    for (const Case& c : cases) {
        // The attribute stays on the section for later rows, so the row without margins has to
        // come first.
        if (c.margins) section->SetAttribute("textMargins", c.margins);
        CComPtr<ITavlet> dialog = Dialog(ETMBStyle_Ok, "One line of text");
        ASSERT_TRUE(dialog);
        CComPtr<ITavlet> text;
        ASSERT_TRUE(SUCCEEDED(dialog->GetChildById(0, &text)));
        int fit = 0;
        CComPtr<ITavletStatic> label;
        ASSERT_TRUE(SUCCEEDED(text->QueryInterface(IID_ITavletStatic, reinterpret_cast<void**>(&label))));
        // Asks the label for the height its text needs, since that depends on the font and cannot
        // be written down here.
        label->GetFitTextHeight(&fit);
        ASSERT_GT(fit, 0);
        const std::string expected = "Static 'One line of text' " + std::to_string(c.left) + "," +
                                     std::to_string(c.top) + " " +
                                     std::to_string(ClientWidth(dialog) - c.left - c.right) + "x" +
                                     std::to_string(fit);
        EXPECT_EQ(expected, Describe(text)) << (c.margins ? c.margins : "none");
        // With the margins 5,6,7,8 the client height is the text's own height plus 6 + 8 + 34 +
        // 46, which is 94 more.
        EXPECT_EQ(fit + c.top + c.bottom + buttonHeight + belowText, ClientHeight(dialog))
            << (c.margins ? c.margins : "none");
    }
}

TEST_F(MessageBoxLayout, AnEmptyTextCountsAsNoHeight) {
    CComPtr<ITavlet> dialog = Dialog(ETMBStyle_Ok, "");
    ASSERT_TRUE(dialog);
    CComPtr<ITavlet> text;
    ASSERT_TRUE(SUCCEEDED(dialog->GetChildById(0, &text)));
    // The label itself is 50 high, yet the dialog's height includes none of it: 10 + 10 + 34 + 46
    // = 100.
    EXPECT_EQ("Static '' 10,10 " + std::to_string(ClientWidth(dialog) - 20) + "x50", Describe(text));
    EXPECT_EQ(10 + 10 + 34 + 46, ClientHeight(dialog));
}

TEST_F(MessageBoxLayout, ChildElementsOfTheSectionDecorateTheDialog) {
    CComPtr<IXmlParser> parser = world.Lookup<IXmlParser>(Domain_GlobalService, IID_IXmlParser);
    ASSERT_TRUE(parser);
    // Only the first can be built. The second has an unknown element name and the third lacks a
    // position, and neither may stop the dialog from being created.
    for (const char* xml : {"<Label pos='4,6,120,20' text='Setup'/>", "<Unknown pos='0,0,1,1'/>",
                            "<Label text='no position'/>"}) {
        CComPtr<IXmlElement> decoration;
        ASSERT_TRUE(SUCCEEDED(parser->StringRead(xml, &decoration))) << xml;
        ASSERT_TRUE(SUCCEEDED(section->AddChildElement(decoration))) << xml;
    }
    CComPtr<ITavlet> dialog = Dialog(ETMBStyle_YesNo, "Decorated");
    ASSERT_TRUE(dialog);
    std::string children;
    for (ITavlet* child : Children(dialog)) children += Describe(child) + "\n";
    const std::string text = "Static 'Decorated' 10,10 " + std::to_string(ClientWidth(dialog) - 20) + "x";
    // The text's height depends on the font, so its line is compared only up to the "x"; the lines
    // after it are compared exactly.
    ASSERT_EQ(0u, children.find(text)) << children;
    const std::string after = children.substr(children.find('\n') + 1);
#ifndef WELKARA
    // Made after the buttons; elements that build nothing are left out.
    EXPECT_EQ("Button 'Yes'=1\nButton 'No'=2\nStatic 'Setup' 4,6 120x20\n", after);
#else
    EXPECT_EQ("Button 'Yes'=1\nButton 'No'=2\n", after);
#endif
}

// The box's input provider: the real one of the universe, with IsBusy
// answering TRUE for its first `busyAnswers` questions, as while the
// console's input thread waits inside it.
class CWatchedProvider final : public IOBInputProvider {
public:
    // Keeps a plain pointer to the real provider, which therefore has to outlive this object; in
    // these tests the fixture holds it.
    CWatchedProvider(IOBInputProvider* real, int busyAnswers) : real(real), busyAnswers(busyAnswers) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IOBInputProvider || iid == IID_IUnknown) return OBAnswerInterface<IOBInputProvider>(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives in the test
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT Open(IOBInputManager* mgr) override { return real->Open(mgr); }
    HRESULT Close() override { return real->Close(); }
    HRESULT ProcessInput() override {
        // Counted before the call is passed on, so a pump that finds no input counts too.
        ++pumps;
        return real->ProcessInput();
    }
    // With one busy answer the first question gets TRUE and the second already goes to the real
    // provider. With none, the real one answers from the start.
    BOOL IsBusy() override { return ++asked <= busyAnswers ? TRUE : real->IsBusy(); }

    IOBInputProvider* real;
    const int busyAnswers;
    // Atomic because the test's second thread watches it while the box's loop counts it up.
    std::atomic<int> asked{0};
    std::atomic<int> pumps{0};  // only the box's loop calls it here
};

class MessageBoxLoop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world.ThemeRead());
        ASSERT_EQ(S_OK, OBCreateGraphicInputProvider(world.universe, &provider));
        // Opened with the world's input manager, so records read from the pipe reach the dialog
        // the way real input does.
        provider->Open(world.input);
        ASSERT_TRUE(SUCCEEDED(provider->QueryInterface(IID_IOBInputPipe, reinterpret_cast<void**>(&pipe))));
        core = world.Lookup<ITavletCore>(Domain_TavletCore, IID_ITavletCore);
        ASSERT_TRUE(core);
    }
    void TearDown() override {
        // Taken out of the host before the provider is closed, so no lookup can find one that is
        // already closed.
        world.host->Unregister(Domain_InputProvider);
        if (provider) provider->Close();
    }

    void Post(int code) {
        // Zero-filled to the full record size, so the bytes after the code have a defined value.
        char record[OB_INPUT_RECORD_MAX_SIZE] = {};
        record[0] = (char)code;
        pipe->PostInput(record);
    }
    // A key pressed and let go, as the keyboard gives it: the installer's
    // buttons click on the release.
    void PostKey(int code) {
        Post(code);
        char record[OB_INPUT_RECORD_MAX_SIZE] = {};
        // A release is a record of its own: the first byte says that a key went up and the second
        // says which one.
        record[0] = (char)EInputCode_Release;
        record[1] = (char)code;
        pipe->PostInput(record);
    }

    // Yes/No; Right and Enter choose No.
    ETavletMessageBoxResult Ask() {
        // Starts with a result that this box has no button for, so an answer left unwritten cannot
        // be mistaken for No.
        ETavletMessageBoxResult result = ETMBResult_Ok;
        EXPECT_EQ(S_OK, core->OBMessageBoxTavlet(world.host, "Title", "Go on?", ETMBStyle_YesNo, nullptr, &result));
        return result;
    }

    test_support::CWidgetWorld world;
    CComPtr<IOBInputProvider> provider;
    CComPtr<IOBInputPipe> pipe;
    CComPtr<ITavletCore> core;
};

TEST_F(MessageBoxLoop, AnIdleProviderIsPumpedByTheLoop) {
    CWatchedProvider watched(provider, 0);
    // Has to be registered before Ask, because the loop takes its provider from the host.
    world.host->Register(Domain_InputProvider, &watched);
    // Queued until the loop reads them, after the dialog is up.
    PostKey(EInputCode_Right);
    PostKey(13);
    EXPECT_EQ(ETMBResult_No, Ask());
#ifndef WELKARA
    // One pump reads one record. The two keys make four records, and the release of Enter, the
    // fourth, closes the box.
    EXPECT_EQ(4, watched.pumps.load());
#else
    // The earlier build clicks on the press.
    EXPECT_EQ(3, watched.pumps.load());
#endif
}

TEST_F(MessageBoxLoop, ABusyProviderIsLeftToTheThreadInsideIt) {
#ifndef WELKARA
    // One busy answer is enough: the loop asks no more and never pumps,
    // though the provider is idle until the other thread reads.
    const int busyAnswers = 1, askedBeforeInput = 1;
#else
    // The earlier loop asks on every pass.
    const int busyAnswers = 1000, askedBeforeInput = 3;
#endif
    CWatchedProvider watched(provider, busyAnswers);
    world.host->Register(Domain_InputProvider, &watched);
    std::atomic<bool> reading{false};
    std::thread console([&] {
        // The time limit keeps the thread from waiting forever if the loop never asks. It then
        // sends the keys anyway, so the box still closes and the test fails on its counters
        // instead of hanging.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (watched.asked < askedBeforeInput && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        reading = true;
        PostKey(EInputCode_Right);
        PostKey(13);
        // Reads the four records through the real provider and not the watched one, so the pump
        // count still belongs to the box's loop alone.
        for (int i = 0; i < 4; ++i) provider->ProcessInput();
    });
    const ETavletMessageBoxResult result = Ask();
    // Joined before the counters are checked, because the thread uses this function's locals by
    // reference.
    console.join();
    EXPECT_TRUE(reading.load());
    EXPECT_EQ(ETMBResult_No, result);
    // The answer No came entirely from the other thread's reading; one pump by the loop would mean
    // two readers on the same provider.
    EXPECT_EQ(0, watched.pumps.load());
#ifndef WELKARA
    EXPECT_EQ(1, watched.asked.load());
#else
    EXPECT_GE(watched.asked.load(), askedBeforeInput);
#endif
}

}  // namespace
