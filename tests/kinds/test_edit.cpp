// Edit box input: keys by UTF-8 character, the length limit, line movement,
// caret placement by the pointer, the clipboard program and an input-method
// console.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "kinds_support.h"

using namespace kinds_test;

namespace {

// An input-method console that takes the keys it is told to and then hands
// out a composed text.
class CTestConsole final : public ITavletInputMethodConsole {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_ITavletInputMethodConsole)
            return OBAnswerInterface(static_cast<ITavletInputMethodConsole*>(this), out);
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()

    HRESULT Open() override { return S_OK; }
    HRESULT Close() override { return S_OK; }
    // Notes only the first byte of the record, the key code, so modifiers play no part in the
    // choice. S_OK claims the key; S_FALSE hands it back to the edit.
    HRESULT ProcessKey(const char* record) override {
        keys.push_back(record[0]);
        return record[0] == takes ? S_OK : S_FALSE;
    }
    // Works in two calls: a null buffer asks for the size, terminating zero included, and a second
    // call copies the text. Six bytes of `composed` report 7, and the caller's buffer must hold
    // that many because the copy does not check it.
    HRESULT GetResultString(char* buffer, int* length) override {
        if (!buffer) {
            *length = (int)composed.size() + 1;
            return resultAnswer;
        }
        std::memcpy(buffer, composed.c_str(), composed.size() + 1);
        return resultAnswer;
    }
    // Keeps the bare pointer without a reference, so entries are good for comparing identity and
    // not for calling into the edit later.
    HRESULT SetEditFocus(ITavlet* edit, BOOL focused) override {
        focusCalls.emplace_back(edit, focused);
        return S_OK;
    }

    char takes = 'q';
    std::string composed;
    HRESULT resultAnswer = S_OK;
    std::string keys;
    std::vector<std::pair<ITavlet*, BOOL>> focusCalls;

private:
    LONG m_nRef = 0;
};

class EditTest : public KindsTest {
protected:
    // The base fixture runs first because the scratch folder, manager and screen must be ready
    // before the window is made. PATH gets the support directory in front, so the clipboard
    // program there is found before an installed one.
    void SetUp() override {
        KindsTest::SetUp();
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
        setenv("PATH", (std::string(KINDS_SUPPORT_DIR) + ":" + savedPath).c_str(), 1);
        clip = folder.Path() + "/clipboard";
        setenv("TAMBORO_CLIPBOARD_FILE", clip.c_str(), 1);
        window = Window(&owner);
    }
    // The environment belongs to the whole process, so it is put back here or later tests would
    // run with this one's settings.
    void TearDown() override {
        setenv("PATH", savedPath.c_str(), 1);
        unsetenv("TAMBORO_CLIPBOARD_FILE");
        KindsTest::TearDown();
    }

    // Makes an edit at the window's origin with id 3 and the caret at the end. The owner's
    // messages are cleared last, so Changes() counts from the return of the latest Edit() call,
    // also when a test makes several edits.
    ITavletEdit* Edit(DWORD style, const char* text, int w = 400, int h = 40) {
        ITavletEdit* e = Make<ITavletEdit>(ETavletClass_Edit,
                                           ETavletStyle_Visible | ETavletStyle_Child | ETavletStyle_NeedFocus | style,
                                           text, 0, 0, w, h, window, 3);
        e->SetSel(-1, TRUE);
        owner->messages.clear();
        return e;
    }

    static std::string Text(ITavlet* t) {
        const char* s = nullptr;
        t->GetName(&s);
        return s;
    }
    // The -1 stays visible if GetSel sets nothing, so it cannot pass for a caret at 0.
    static int Caret(ITavletEdit* e) {
        int v = -1;
        e->GetSel(&v);
        return v;
    }
    std::string Clipboard() const {
        std::ifstream in(clip, std::ios::binary);
        if (!in) return "<none>";
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Message equality leaves out the sender, so all edits with id 3 count together, while edits
    // made with another id are not counted.
    int Changes() const {
        int n = 0;
        for (const Message& m : owner->messages) n += m == Notice(3, ETavletNotify_EditChange);
        return n;
    }
    // Measures with the widget's own font; -1 tells DirectFB to take the string up to its
    // terminating zero. Click positions built from this hold whatever the glyph widths are.
    int Width(ITavlet* t, const char* s) {
        IDirectFBFont* font = Obj(t)->m_font;
        int w = 0;
        font->GetStringWidth(font, s, -1, &w);
        return w;
    }

    CRecorder* owner = nullptr;
    ITavlet* window = nullptr;
    std::string savedPath;
    std::string clip;
};

// One row of the key table. Carets and limits are byte offsets into the UTF-8 text and not
// character counts: the end of "a\xE2\x82\xAC" is 4.
struct KeyCase {
    const char* what;
    DWORD style;
    const char* text;
    int caret;  // -1: at the end
    int limit;  // -1: none
    std::string record;
    const char* wantText;
    int wantCaret;
    HRESULT wantResult;
};

TEST_F(EditTest, KeysEditByWholeCharacters) {
    // The limit rows count bytes: "ab" with limit 4 has room for the 2-byte character (2 + 2 = 4),
    // but a 3-byte one would reach 5 and is left out whole. The literals written as "\xAC" "a" are
    // split because a hex escape would otherwise swallow the following "a" as another digit.
    const KeyCase cases[] = {
        {"typing", 0, "xy", -1, -1, Key('a'), "xya", 3, S_OK},
        {"typing inside", 0, "xy", 1, -1, Key('='), "x=y", 2, S_OK},
        {"space", 0, "x", -1, -1, Key(' '), "x ", 2, S_OK},
        {"colon is not typed", 0, "x", -1, -1, Key(':'), "x", 1, S_FALSE},
        {"Backspace removes a 3-byte character", 0, "a\xE2\x82\xAC", -1, -1, Key(EInputCode_Backspace), "a", 1, S_OK},
        {"Backspace removes a 2-byte character", 0, "\xC3\xA9z", 2, -1, Key(EInputCode_Backspace), "z", 0, S_OK},
        {"Backspace at the start", 0, "ab", 0, -1, Key(EInputCode_Backspace), "ab", 0, S_FALSE},
        {"Delete a character", 0, "\xC3\xA9z", 0, -1, Key(EInputCode_Delete), "z", 0, S_OK},
        {"Delete at the end", 0, "ab", -1, -1, Key(EInputCode_Delete), "ab", 2, S_OK},
        {"full edit", 0, "ab", -1, 2, Key('c'), "ab", 2, S_OK},
        {"Return in a single line", 0, "ab", -1, -1, Key(13), "ab", 2, S_FALSE},
        {"Return in a multi-line edit", ETavletEditStyle_MultiLine, "ab", -1, -1, Key(13), "ab\n", 3, S_OK},
        {"Left over a character", 0, "a\xC3\xA9", -1, -1, Key(EInputCode_Left), "a\xC3\xA9", 1, S_OK},
        {"Right over a character", 0, "\xE2\x82\xAC" "a", 0, -1, Key(EInputCode_Right), "\xE2\x82\xAC" "a", 3, S_OK},
        {"Left at the start", 0, "ab", 0, -1, Key(EInputCode_Left), "ab", 0, E_FAIL},
        {"Right at the end", 0, "ab", -1, -1, Key(EInputCode_Right), "ab", 2, E_FAIL},
        {"Unicode character", 0, "a", -1, -1, UnicodeKey("\xE2\x82\xAC"), "a\xE2\x82\xAC", 4, S_FALSE},
        {"Unicode at the limit is not split", 0, "ab", -1, 4, UnicodeKey("\xE2\x82\xAC"), "ab", 2, S_FALSE},
        {"Unicode up to the limit", 0, "ab", -1, 4, UnicodeKey("\xC3\xA9\xE2\x82\xAC"), "ab\xC3\xA9", 4, S_FALSE},
        {"digits only takes a digit", ETavletEditStyle_Digits, "1", -1, -1, Key('5'), "15", 2, S_OK},
        {"digits only ignores letters", ETavletEditStyle_Digits, "1", -1, -1, Key('a'), "1", 1, S_FALSE},
        {"digits only ignores punctuation", ETavletEditStyle_Digits, "1", -1, -1, Key(','), "1", 1, S_FALSE},
        {"digits only ignores Unicode", ETavletEditStyle_Digits, "1", -1, -1, UnicodeKey("\xC3\xA9"), "1", 1, S_FALSE},
        {"read-only", ETavletEditStyle_ReadOnly, "ab", -1, -1, Key('c'), "ab", 2, S_FALSE},
        {"read-only Backspace", ETavletEditStyle_ReadOnly, "ab", -1, -1, Key(EInputCode_Backspace), "ab", 2, S_FALSE},
        {"release", 0, "ab", -1, -1, Key(EInputCode_Release), "ab", 2, S_FALSE},
    };
    for (const KeyCase& c : cases) {
        ITavletEdit* e = Edit(c.style, c.text);
        // Limit and caret are set after Edit() has put the caret at the end, so a row with -1
        // keeps that position.
        if (c.limit >= 0) e->SetLimitText(c.limit);
        if (c.caret >= 0) e->SetSel(c.caret, TRUE);
        EXPECT_EQ(Feed(e, c.record), c.wantResult) << c.what;
        EXPECT_EQ(Text(e), c.wantText) << c.what;
        EXPECT_EQ(Caret(e), c.wantCaret) << c.what;
        // Delete and a Unicode record count as a change even when nothing
        // could be removed or inserted.
        const bool unicode = c.record[0] == (char)EInputCode_Unicode && !(c.style & ETavletEditStyle_Digits);
        // A digits-only edit ignores a Unicode record altogether, hence its exclusion from
        // `unicode`. The std::string makes the comparison one of contents and not of pointers.
        const bool changed = std::string(c.wantText) != c.text || c.record == Key(EInputCode_Delete) || unicode;
        EXPECT_EQ(Changes(), changed ? 1 : 0) << c.what;
    }
}

TEST_F(EditTest, ArrowsMoveBetweenLines) {
    ITavletEdit* e = Edit(ETavletEditStyle_MultiLine, "abc\nabc\nabc", 400, 200);
    ASSERT_EQ(Obj(e)->m_data.edit->lineInfo->size(), 3u);
    e->SetSel(6, TRUE);  // line 1, after "ab"
    EXPECT_EQ(Feed(e, Key(EInputCode_Up)), S_OK);
    EXPECT_EQ(Caret(e), 2);
    EXPECT_EQ(Feed(e, Key(EInputCode_Up)), E_FAIL) << "the top line: the key goes on";
    EXPECT_EQ(Caret(e), 2);
    EXPECT_EQ(Feed(e, Key(EInputCode_PageDown)), S_OK);
    EXPECT_EQ(Caret(e), 10);
    EXPECT_EQ(Feed(e, Key(EInputCode_Down)), E_FAIL);
    EXPECT_EQ(Feed(e, Key(EInputCode_PageUp)), S_OK);
    EXPECT_EQ(Caret(e), 2);
    EXPECT_EQ(Changes(), 0) << "moving the caret changes no text";

    ITavletEdit* single = Edit(0, "abc");
    EXPECT_EQ(Feed(single, Key(EInputCode_Up)), E_FAIL);
}

TEST_F(EditTest, ClickPlacesTheCaret) {
    ITavletEdit* e = Edit(0, "abcd");
    const int ab = Width(e, "ab");
    struct Case {
        int x;
        int want;
    };
    // The caret goes to the character boundary at or left of the pointer: one unit past "ab" gives
    // 2, one unit short of it gives 1. 390 is beyond the text but still inside the 400-wide edit,
    // so it gives the end.
    for (const Case& c : {Case{0, 0}, Case{ab + 1, 2}, Case{ab - 1, 1}, Case{390, 4}}) {
        // Pointer records go to the window, which has to find the edit under the position; the key
        // tests feed the edit directly.
        Feed(window, Mouse(EInputCode_MouseDown, c.x, 20));
        EXPECT_EQ(Feed(window, Mouse(EInputCode_Click, c.x, 20)), S_FALSE) << "a click is never taken";
        EXPECT_EQ(Caret(e), c.want) << c.x;
    }
    EXPECT_TRUE(Obj(e)->m_data.edit->bShowSel) << "an edit that takes the focus shows its caret";

    // Made without Edit() because it needs its own place and id: at y 100 it does not overlap the
    // first edit, so the window can tell them apart.
    ITavletEdit* password = Make<ITavletEdit>(ETavletClass_Edit,
                                              ETavletStyle_Visible | ETavletStyle_Child | ETavletEditStyle_Password,
                                              "abcd", 0, 100, 400, 40, window, 4);
    const int star = Width(password, "*");
    // Two and a half stars from the left: with a star 10 wide, x is 25, past two whole stars and
    // inside the third, so the caret is 2.
    Feed(window, Mouse(EInputCode_MouseDown, star * 5 / 2, 120));
    Feed(window, Mouse(EInputCode_Click, star * 5 / 2, 120));
    EXPECT_EQ(Caret(password), 2) << "one star per byte";

    ITavletEdit* multi = Make<ITavletEdit>(ETavletClass_Edit,
                                           ETavletStyle_Visible | ETavletStyle_Child | ETavletEditStyle_MultiLine,
                                           "abc\nd", 0, 200, 400, 200, window, 5);
    // y 205 lies in the first line. Far right of "abc" the caret stops at 3, before the line
    // break, and does not run on into the next line.
    for (const Case& c : {Case{300, 3}, Case{2, 0}}) {
        Feed(window, Mouse(EInputCode_MouseDown, c.x, 205));
        Feed(window, Mouse(EInputCode_Click, c.x, 205));
        EXPECT_EQ(Caret(multi), c.want) << c.x;
    }
    Feed(window, Mouse(EInputCode_MouseDown, 2, 390));
    Feed(window, Mouse(EInputCode_Click, 2, 390));
    EXPECT_EQ(Caret(multi), 5) << "below the last line: the end of the text";
}

TEST_F(EditTest, WheelScrollsAMultiLineEdit) {
    std::string text;
    for (int i = 0; i < 12; ++i) text += "line\n";
    ITavletEdit* e = Edit(ETavletEditStyle_MultiLine, text.c_str(), 400, 100);
    const int visible = Obj(e)->m_data.edit->nVisibleLines;
    const int lines = (int)Obj(e)->m_data.edit->lineInfo->size();
    // One wheel step moves three lines. The text must have more than that to spare, or the scroll
    // could be cut short at the end and the check for 3 would fail for the wrong reason.
    ASSERT_GT(lines, visible + 3);
    int first = -1;
    EXPECT_EQ(Feed(window, Mouse(EInputCode_Wheel, 10, 10, 0, 1)), S_OK);
    e->GetFirstVisibleLine(&first);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(Feed(window, Mouse(EInputCode_Wheel, 10, 10, 0, -1)), S_OK);
    e->GetFirstVisibleLine(&first);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(Feed(window, Mouse(EInputCode_Wheel, 10, 10, 0, -1)), S_FALSE) << "already at the top";
}

TEST_F(EditTest, CopyAndPasteThroughTheClipboardProgram) {
    ITavletEdit* from = Edit(0, "hello");
    // The edit has no selected range here, only a caret at the end, and the copy takes the whole
    // text.
    EXPECT_EQ(Feed(from, Key('c', EInputModifier_Control)), E_FAIL) << "copy leaves the key to others";
    EXPECT_EQ(Clipboard(), "hello");
    EXPECT_EQ(Text(from), "hello");

    ITavletEdit* to = Edit(0, "ab");
    // With the caret between "a" and "b", the five pasted bytes go in at 1 and the caret ends
    // after them, at 1 + 5 = 6. The whole paste gives a single change notice.
    to->SetSel(1, TRUE);
    EXPECT_EQ(Feed(to, Key('v', EInputModifier_Control)), S_FALSE);
    EXPECT_EQ(Text(to), "ahellob");
    EXPECT_EQ(Caret(to), 6);
    EXPECT_EQ(Changes(), 1);

    ITavletEdit* cut = Edit(0, "gone");
    Feed(cut, Key('x', EInputModifier_Control));
    EXPECT_EQ(Clipboard(), "gone");
    EXPECT_EQ(Text(cut), "");

    // Cut on a read-only edit still copies but does not remove the text.
    ITavletEdit* readOnly = Edit(ETavletEditStyle_ReadOnly, "kept");
    Feed(readOnly, Key('x', EInputModifier_Control));
    EXPECT_EQ(Clipboard(), "kept");
    EXPECT_EQ(Text(readOnly), "kept");

    // Only the exact Control modifier copies: with Shift too it is nothing.
    Edit(0, "other");
    // Make() appends each widget, so back() is the edit just created. The clipboard still holding
    // "kept" and not "other" shows that no copy took place.
    EXPECT_EQ(Feed(widgets.back(), Key('c', EInputModifier_Control | EInputModifier_Shift)), S_OK);
    EXPECT_EQ(Clipboard(), "kept");
}

TEST_F(EditTest, PasteKeepsDigitsAndTheLimit) {
    {
        // The stream is a temporary, destroyed at the end of the statement, so the file is flushed
        // and closed before the paste reads it. Letters and the line break are dropped, and 1, 2
        // and 3 follow the existing "0".
        std::ofstream(clip, std::ios::binary) << "a1b2\n3";
    }
    ITavletEdit* digits = Edit(ETavletEditStyle_Digits, "0");
    Feed(digits, Key('v', EInputModifier_Control));
    EXPECT_EQ(Text(digits), "0123");

    {
        std::ofstream(clip, std::ios::binary) << "\xC3\xA9\xE2\x82\xAC!";
    }
    ITavletEdit* limited = Edit(0, "ab");
    // "ab" and the 2-byte character make 4 bytes; the 3-byte one would make 7, over the limit of
    // 6. The paste stops there: the "!" would still fit but is not added.
    limited->SetLimitText(6);
    Feed(limited, Key('v', EInputModifier_Control));
    EXPECT_EQ(Text(limited), "ab\xC3\xA9") << "the euro sign would pass the limit and is not split";
}

TEST_F(EditTest, PasswordNeverReachesTheClipboard) {
    ITavletEdit* secret = Edit(ETavletEditStyle_Password, "s3cret");
    Feed(secret, Key('c', EInputModifier_Control));
    Feed(secret, Key('x', EInputModifier_Control));
    EXPECT_EQ(Clipboard(), "<none>");
    EXPECT_EQ(Text(secret), "s3cret") << "cut does not drop a text it may not copy";
}

TEST_F(EditTest, WithoutTheProgramNothingHappens) {
    // Replaces the whole PATH, support directory included, so the program cannot be found;
    // TearDown restores it. A cut whose copy fails must keep the text, or the user would lose it.
    setenv("PATH", (folder.Path() + "/nowhere").c_str(), 1);
    ITavletEdit* e = Edit(0, "stay");
    Feed(e, Key('x', EInputModifier_Control));
    EXPECT_EQ(Text(e), "stay");
    Feed(e, Key('v', EInputModifier_Control));
    EXPECT_EQ(Text(e), "stay");
    EXPECT_EQ(Changes(), 0);
}

TEST_F(EditTest, InputMethodConsoleTakesKeysFirst) {
    CTestConsole* console = new CTestConsole();
    // The object starts with a count of zero. This reference belongs to the test and keeps the
    // console alive while its fields are read and changed below.
    console->AddRef();
    ASSERT_EQ(manager->Register(Domain_InputMethodConsole, console), S_OK);
    console->composed = "\xE6\x97\xA5\xE6\x9C\xAC";  // two 3-byte characters

    ITavletEdit* e = Edit(0, "a");
    EXPECT_EQ(Feed(e, Key('q')), S_OK) << "the console's result";
    // The six composed bytes follow the "a", so the caret is 1 + 6 = 7, and both characters arrive
    // under one change notice. The "q" itself is not typed.
    EXPECT_EQ(Text(e), "a\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(Caret(e), 7);
    EXPECT_EQ(Changes(), 1);

    EXPECT_EQ(Feed(e, Key('z')), S_OK) << "declined by the console, typed by the edit";
    EXPECT_EQ(Text(e), "a\xE6\x97\xA5\xE6\x9C\xAC" "z");

    ITavletEdit* limited = Edit(0, "");
    // The first character takes 3 of the 4 bytes; the second would make 6 and is left out.
    limited->SetLimitText(4);
    Feed(limited, Key('q'));
    EXPECT_EQ(Text(limited), "\xE6\x97\xA5") << "whole characters within the limit";

    // Forgets the keys of the edits above, so the check below sees only what the password edit
    // passes on.
    console->keys.clear();
    ITavletEdit* secret = Edit(ETavletEditStyle_Password, "");
    Feed(secret, Key('q'));
    EXPECT_EQ(Text(secret), "q");
    EXPECT_EQ(console->keys, "") << "a password never passes through the console";

    // Focus changes of plain edits reach the console.
    console->focusCalls.clear();
    e->SetFocus();
    // Stops the test on an empty list, since back() on an empty vector is undefined.
    ASSERT_FALSE(console->focusCalls.empty());
    EXPECT_EQ(console->focusCalls.back(), (std::pair<ITavlet*, BOOL>(e, TRUE)));

    // The manager lets go of the console before the test drops its own reference, and before
    // TearDown destroys the edits.
    manager->Unregister(Domain_InputMethodConsole);
    console->Release();
}

}  // namespace
