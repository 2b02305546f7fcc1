// Keys, the mouse and the clipboard of the installer's widgets as users
// give them: records posted through the input provider's pipe reach the
// focused window through the real input manager; what no widget took
// reaches the manager's filter. The clipboard is the xclip stand-in, found
// on the search path. Built for the earlier WELKARA build too, which clicks
// on the press and moves no focus among children.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "OBInput.h"
#include "gdi_keyboard_input_provider.h"
#include "gdi_surface_pixels.h"
#include "Tavlet/tavlet.h"
#include "TavletTheme/tavlet_theme_surface.h"
#include "widget_world_win.h"

namespace {

using test_support::kBlue;
using test_support::kGreen;
using test_support::kRed;
using test_support::PixelAt;

// What a window's owner is told: "command ID VALUE" for a notification
// that comes as a command, "run NAME" for a function to run.
class COwnerLog final : public ITavletCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_ITavletCallback || iid == IID_IUnknown) return OBAnswerInterface<ITavletCallback>(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&m_nRef); }
    ULONG STDMETHODCALLTYPE Release() override { return InterlockedDecrement(&m_nRef); }  // lives in the fixture
    HRESULT OnTavletMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) override {
        if (msg == ETavletMessage_Command)
            entries.push_back("command " + std::to_string(param1) + " " + std::to_string(param2));
        if (msg == ETavletMessage_RunFunction) entries.push_back(std::string("run ") + (const char*)param1);
        return S_FALSE;
    }
    std::vector<std::string> entries;

private:
    LONG m_nRef = 0;
};

// Keeps the records that no consumer took.
class CUnansweredLog final : public IOBInputFilter {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown) return OBAnswerInterface<IOBInputFilter>(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&m_nRef); }
    ULONG STDMETHODCALLTYPE Release() override { return InterlockedDecrement(&m_nRef); }
    HRESULT PreProcess(const char*) override { return S_FALSE; }
    HRESULT PostProcess(const char* record) override {
        codes.push_back((BYTE)record[0]);
        return S_OK;
    }
    std::vector<int> codes;

private:
    LONG m_nRef = 0;
};

// A record in a buffer of the largest record size, as the pipe reads it.
struct SRecord {
    char bytes[OB_INPUT_RECORD_MAX_SIZE] = {};
};

SRecord Key(int code, int modifiers = 0) {
    SRecord r;
    r.bytes[0] = (char)code;
    r.bytes[1] = (char)modifiers;
    return r;
}

SRecord Released(int code) {
    SRecord r;
    r.bytes[0] = (char)EInputCode_Release;
    r.bytes[1] = (char)code;
    return r;
}

// A non-ASCII record: its bytes after the code, as given (zeros included).
SRecord Text(const std::string& bytes) {
    SRecord r;
    r.bytes[0] = (char)EInputCode_Unicode;
    std::memcpy(r.bytes + 1, bytes.data(), bytes.size());
    return r;
}

SRecord Mouse(int code, int x, int y, int wheel = 0) {
    SOBIPMouseEvent ev = {};
    ev.type = (uint8_t)code;
    ev.wheel = wheel;
    ev.x = x;
    ev.y = y;
    SRecord r;
    std::memcpy(r.bytes, &ev, sizeof ev);
    return r;
}

class InputOps : public ::testing::Test {
protected:
    InputOps() {
        provider = new CGDIKeyboardInputProvider(world.universe);
        provider->Open(world.input);
        provider->QueryInterface(IID_IOBInputPipe, reinterpret_cast<void**>(&pipe));
        world.input->SetInputFilter(&unanswered);
    }
    ~InputOps() override {
        world.input->SetInputFilter(nullptr);
        for (ITavlet* t : made) {
            t->Destroy();
            t->Release();
        }
        for (IOBGraphicSurface* s : images) s->Release();
        pipe = nullptr;
        provider->Close();
    }

    // One record through the pipe, dispatched before this returns.
    void Post(const SRecord& record) {
        pipe->PostInput(record.bytes);
        ASSERT_EQ(provider->ProcessInput(), S_OK);
    }

    ITavlet* Make(ETavletClass kind, DWORD style, const char* text, int x, int y, int w, int h,
                  ITavlet* parent = nullptr, DWORD id = 0, ITavletCallback* cb = nullptr, float depth = 0.0f) {
        ITavlet* t = world.Create(kind, style, text, x, y, w, h, parent, depth, id, cb);
        if (t) made.push_back(t);
        return t;
    }

    // A shown window that moves the focus among its children, its owner
    // logged, focused.
    ITavlet* Dialog(float depth = 0.0f) {
        ITavlet* dialog = Make(ETavletClass_PopUp, ETavletStyle_Visible | ETavletStyle_NeedFocus, "dialog", 0, 0,
                               800, 500, nullptr, 0, &owner, depth);
        dialog->SetFocus();
        return dialog;
    }

    ITavlet* Child(ITavlet* parent, ETavletClass kind, int x, int y, int w, int h, DWORD id = 0,
                   DWORD style = ETavletStyle_Visible | ETavletStyle_NeedFocus | ETavletStyle_Child) {
        return Make(kind, style, nullptr, x, y, w, h, parent, id);
    }

    static ITavlet* Focused(ITavlet* parent) {
        CComPtr<ITavlet> focus;
        parent->GetFocusedCtrl(&focus);
        return focus;
    }
    // The focused child's id; 0 for none.
    static DWORD FocusedId(ITavlet* parent) {
        DWORD id = 0;
        if (ITavlet* focus = Focused(parent)) focus->GetCtrlId(&id);
        return id;
    }

    IOBGraphicSurface* Solid(const test_support::Pixel& p) {
        IOBGraphicSurface* s = theme_surface::NewSurface(world.universe, 20, 10);
        theme_surface::ClearTo(s, (BYTE)p.r, (BYTE)p.g, (BYTE)p.b, 255);
        images.push_back(s);
        return s;
    }

    test_support::CWidgetWorld world;
    CComPtr<IOBInputProvider> provider;
    CComPtr<IOBInputPipe> pipe;
    COwnerLog owner;
    CUnansweredLog unanswered;
    std::vector<ITavlet*> made;
    std::vector<IOBGraphicSurface*> images;
};

// ---- buttons -----------------------------------------------------------------

TEST_F(InputOps, SpacePressesAButtonAndItsReleaseClicksItAndAsksForItsFunction) {
    ITavlet* dialog = Dialog();
    ITavlet* go = Child(dialog, ETavletClass_Button, 20, 20, 120, 40, 5);
    go->SetStateImages(Solid(kRed), Solid(kGreen), Solid(kBlue));
    static_cast<ITavletButton*>(go)->SetFunction("onGo");
    go->SetFocus();
    ASSERT_EQ(Focused(dialog), go);
    IOBGraphicSurface* s = CTavlet::FromTavlet(go)->m_surface;
    ASSERT_EQ(PixelAt(s, 60, 20), kRed);

    Post(Key(' '));
#ifdef WELKARA
    // The earlier build clicks on the press, the function asked for too.
    EXPECT_EQ(owner.entries, std::vector<std::string>({"command 5 0", "run onGo"}));
    Post(Released(' '));
    EXPECT_EQ(owner.entries.size(), 2u) << "the release adds nothing";
#else
    EXPECT_EQ(owner.entries, std::vector<std::string>());
    EXPECT_EQ(PixelAt(s, 60, 20), kGreen) << "pressed";
    EXPECT_TRUE(unanswered.codes.empty()) << "the press was taken";
    Post(Released(' '));
    EXPECT_EQ(owner.entries, std::vector<std::string>({"command 5 0", "run onGo"}));
    EXPECT_EQ(PixelAt(s, 60, 20), kRed) << "released";
    // Enter does the same; a button without a function only clicks.
    static_cast<ITavletButton*>(go)->SetFunction("");
    Post(Key(13));
    Post(Released(13));
    EXPECT_EQ(owner.entries.back(), "command 5 0");
    EXPECT_EQ(owner.entries.size(), 3u);
#endif
}

#ifndef WELKARA
TEST_F(InputOps, AReleaseWhosePressWentElsewhereIsSwallowed) {
    ITavlet* dialog = Dialog();
    ITavlet* first = Child(dialog, ETavletClass_Button, 20, 20, 120, 40, 1);
    ITavlet* second = Child(dialog, ETavletClass_Button, 20, 80, 120, 40, 2);
    first->SetFocus();
    ASSERT_EQ(Focused(dialog), first);
    Post(Key(' '));
    Post(Key(EInputCode_NextControl));
    ASSERT_EQ(Focused(dialog), second);
    Post(Released(' '));
    EXPECT_EQ(owner.entries, std::vector<std::string>());
    EXPECT_TRUE(unanswered.codes.empty()) << "swallowed, not passed on";
    // The next press and release on the button click it once.
    Post(Key(' '));
    Post(Released(' '));
    EXPECT_EQ(owner.entries, std::vector<std::string>({"command 2 0"}));
}
#endif

TEST_F(InputOps, AMouseReleaseOnAButtonClicksItAndAsksForItsFunction) {
    ITavlet* dialog = Dialog();
    ITavlet* go = Child(dialog, ETavletClass_Button, 100, 100, 120, 40, 9);
    static_cast<ITavletButton*>(go)->SetFunction("onMouse");
    Post(Mouse(EInputCode_MouseDown, 150, 120));
    EXPECT_TRUE(owner.entries.empty());
    Post(Mouse(EInputCode_MouseUp, 150, 120));
    EXPECT_EQ(owner.entries, std::vector<std::string>({"command 9 0", "run onMouse"}));
}

// ---- drop list ---------------------------------------------------------------

TEST_F(InputOps, TheOpenedDropListLiesAboveItsWindow) {
    ITavlet* dialog = Dialog(3.0f);
    ITavlet* drop = Child(dialog, ETavletClass_DropList, 20, 20, 200, 30, 4);
    ITavletDropList* face = static_cast<ITavletDropList*>(drop);
    face->AddString("one", nullptr);
    face->AddString("two", nullptr);
    drop->SetFocus();
    ASSERT_EQ(Focused(dialog), drop);
    ITavletListBox* list = CTavlet::FromTavlet(drop)->m_data.droplist->lb;
    ASSERT_NE(list, nullptr);
    Post(Key(' '));
    DWORD style = 0;
    list->GetStyle(&style);
    EXPECT_TRUE(style & ETavletStyle_Visible) << "opened";
    EXPECT_FLOAT_EQ(list->GetDepth(), 3.1f);
    int x = 0, y = 0, alpha = 0;
    float scale = 0;
    list->GetPosition(&x, &y, &scale, &alpha);
    EXPECT_EQ(std::vector<int>({x, y}), std::vector<int>({20, 50})) << "under the drop list";
}

// ---- focus navigation --------------------------------------------------------

#ifndef WELKARA
// Code 131 moves the focus in child order over the children that take it,
// forwards unless Shift alone is held, and never wraps.
TEST_F(InputOps, NextControlMovesTheFocusInChildOrderWithoutWrapping) {
    ITavlet* dialog = Dialog();
    const DWORD takes = ETavletStyle_Visible | ETavletStyle_NeedFocus | ETavletStyle_Child;
    ITavlet* a = Child(dialog, ETavletClass_Button, 10, 10, 100, 30, 1);
    Child(dialog, ETavletClass_Button, 10, 50, 100, 30, 2, takes & ~(DWORD)ETavletStyle_Visible);
    Child(dialog, ETavletClass_Button, 10, 90, 100, 30, 3, takes | ETavletStyle_Disabled);
    Child(dialog, ETavletClass_Static, 10, 130, 100, 30, 4, ETavletStyle_Visible | ETavletStyle_Child);
    ITavlet* b = Child(dialog, ETavletClass_Edit, 10, 170, 100, 30, 5);
    ITavlet* c = Child(dialog, ETavletClass_Button, 10, 210, 100, 30, 6);
    struct Case {
        ITavlet* from;
        int modifiers;
        ITavlet* to;
        bool answered;
    } cases[] = {
        {a, 0, b, true},
        {b, 0, c, true},
        {c, 0, c, false},
        {c, EInputModifier_Shift, b, true},
        {b, EInputModifier_Shift, a, true},
        {a, EInputModifier_Shift, a, false},
        {a, EInputModifier_Control, b, true},
        {b, EInputModifier_Shift | EInputModifier_Control, c, true},
    };
    for (const Case& k : cases) {
        k.from->SetFocus();
        unanswered.codes.clear();
        Post(Key(EInputCode_NextControl, k.modifiers));
        const DWORD id = FocusedId(dialog);
        DWORD fromId = 0, toId = 0;
        k.from->GetCtrlId(&fromId);
        k.to->GetCtrlId(&toId);
        EXPECT_EQ(id, toId) << "from " << fromId << " with modifiers " << k.modifiers;
        EXPECT_EQ(unanswered.codes.empty(), k.answered) << "from " << fromId << " with modifiers " << k.modifiers;
    }
}

// The arrows move the focus to the nearest child that way inside the cone
// the focused child's shape spans: a focused child 100 x 40 at (300, 200)
// has its centre at (350, 220); up and down a child's nearest point may lie
// at most 2.5 times as far aside as ahead, left and right at least.
TEST_F(InputOps, ArrowsMoveTheFocusToTheNearestChildThatWay) {
    ITavlet* dialog = Dialog();
    ITavlet* from = Child(dialog, ETavletClass_Edit, 300, 200, 100, 40, 1);
    ITavlet* belowLeft = Child(dialog, ETavletClass_Button, 150, 300, 100, 40, 2);   // (250, 300): 100 + 80
    ITavlet* belowRight = Child(dialog, ETavletClass_Button, 450, 300, 100, 40, 3);  // (450, 300): 100 + 80
    ITavlet* farBelow = Child(dialog, ETavletClass_Button, 300, 420, 100, 40, 4);    // (350, 420): 0 + 200
    ITavlet* right = Child(dialog, ETavletClass_Button, 600, 210, 100, 40, 5);       // (600, 220): 250 + 0
    ITavlet* aside = Child(dialog, ETavletClass_Button, 700, 150, 80, 20, 6);        // right, outside Up's cone
    ITavlet* above = Child(dialog, ETavletClass_Button, 320, 20, 100, 40, 7);        // (350, 60): 0 + 160
    (void)belowRight;
    (void)farBelow;
    (void)aside;
    struct Case {
        int key;
        ITavlet* to;  // null: the key stays unanswered and the focus where it was
    } cases[] = {
        {EInputCode_Down, belowLeft},  // equal distances: the earlier child
        {EInputCode_Right, right},
        {EInputCode_Up, above},
        {EInputCode_Left, nullptr},
    };
    for (const Case& k : cases) {
        from->SetFocus();
        unanswered.codes.clear();
        Post(Key(k.key));
        DWORD want = 1;
        if (k.to) k.to->GetCtrlId(&want);
        EXPECT_EQ(FocusedId(dialog), want) << "key " << k.key;
        EXPECT_EQ(unanswered.codes, k.to ? std::vector<int>() : std::vector<int>({k.key})) << "key " << k.key;
    }
    // From the lowest child nothing lies below.
    farBelow->SetFocus();
    unanswered.codes.clear();
    Post(Key(EInputCode_Down));
    EXPECT_EQ(Focused(dialog), farBelow);
    EXPECT_EQ(unanswered.codes, std::vector<int>({EInputCode_Down}));
}

// No input-method service is registered: a text box leaves the arrows it
// does not use to its window also when the window has no owner.
TEST_F(InputOps, ATextBoxLeavesDownToAWindowWithoutOwner) {
    ITavlet* window = Make(ETavletClass_PopUp, ETavletStyle_Visible | ETavletStyle_NeedFocus, "window", 0, 0, 400,
                           300);
    window->SetFocus();
    ITavlet* box = Child(window, ETavletClass_Edit, 20, 20, 300, 30, 1);
    ITavlet* below = Child(window, ETavletClass_Button, 20, 100, 120, 40, 2);
    box->SetFocus();
    Post(Key(EInputCode_Down));
    EXPECT_EQ(Focused(window), below);
    EXPECT_TRUE(unanswered.codes.empty());
}
#else
TEST_F(InputOps, TheEarlierBuildMovesNoFocusAmongChildren) {
    ITavlet* dialog = Dialog();
    ITavlet* first = Child(dialog, ETavletClass_Button, 10, 10, 100, 30, 1);
    Child(dialog, ETavletClass_Button, 10, 100, 100, 30, 2);
    first->SetFocus();
    Post(Key(EInputCode_Down));
    EXPECT_EQ(Focused(dialog), first);
    EXPECT_EQ(unanswered.codes, std::vector<int>({EInputCode_Down}));
}
#endif

// ---- text boxes --------------------------------------------------------------

// Edit boxes with the xclip stand-in on the search path, its clipboard a
// file of this test.
class EditInputOps : public InputOps {
protected:
    EditInputOps() {
        wchar_t exe[MAX_PATH] = L"";
        GetModuleFileNameW(nullptr, exe, MAX_PATH);
        std::wstring folder(exe);
        folder.resize(folder.find_last_of(L"\\/") + 1);
        wchar_t path[32767] = L"";
        GetEnvironmentVariableW(L"PATH", path, 32767);
        m_savedPath = path;
        SetEnvironmentVariableW(L"PATH", (folder + L"standins;" + m_savedPath).c_str());
        wchar_t temp[MAX_PATH] = L"";
        GetTempPathW(MAX_PATH, temp);
        clipboardFile = std::wstring(temp) + L"widget-ops-clipboard-" + std::to_wstring(GetCurrentProcessId());
        SetEnvironmentVariableW(L"OB_XCLIP_FILE", clipboardFile.c_str());
        DeleteFileW(clipboardFile.c_str());
    }
    ~EditInputOps() override {
        DeleteFileW(clipboardFile.c_str());
        SetEnvironmentVariableW(L"OB_XCLIP_FILE", nullptr);
        SetEnvironmentVariableW(L"PATH", m_savedPath.c_str());
    }

    // A focused box under a dialog holding `text`, the caret after it.
    ITavletEdit* Box(DWORD kindStyle, const char* text, int limit = 1000) {
        ITavlet* dialog = Dialog();
        ITavlet* box = Child(dialog, ETavletClass_Edit, 20, 20, 400, 40, 3,
                             ETavletStyle_Visible | ETavletStyle_NeedFocus | ETavletStyle_Child | kindStyle);
        ITavletEdit* edit = static_cast<ITavletEdit*>(box);
        edit->SetLimitText(limit);
        box->SetName(text);
        edit->SetSel((int)std::strlen(text), FALSE);
        box->SetFocus();
        return edit;
    }

    static std::string TextOf(ITavlet* t) {
        const char* text = nullptr;
        t->GetName(&text);
        return text ? text : "";
    }

    void SetClipboard(const std::string& text) {
        std::ofstream out(std::string(clipboardFile.begin(), clipboardFile.end()), std::ios::binary);
        out << text;
    }
    std::string Clipboard() {
        std::ifstream in(std::string(clipboardFile.begin(), clipboardFile.end()), std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }

    std::wstring clipboardFile;

private:
    std::wstring m_savedPath;
};

TEST_F(EditInputOps, CopyAndCutHandTheTextToTheClipboardExceptFromAPasswordBox) {
    struct Case {
        DWORD style;
        char key;
        std::string clipboard;  // after the key
        std::string text;       // left in the box
    } cases[] = {
        {0, 'c', "secret-free", "secret-free"},
        {0, 'x', "secret-free", ""},
        {ETavletEditStyle_ReadOnly, 'x', "secret-free", "secret-free"},
        {ETavletEditStyle_Password, 'c', "before", "secret-free"},
        {ETavletEditStyle_Password, 'x', "before", "secret-free"},
    };
    for (const Case& k : cases) {
        SetClipboard("before");
        ITavletEdit* box = Box(k.style, "secret-free");
        Post(Key(k.key, EInputModifier_Control));
        EXPECT_EQ(Clipboard(), k.clipboard) << "style " << std::hex << k.style << " key " << k.key;
        EXPECT_EQ(TextOf(box), k.text) << "style " << std::hex << k.style << " key " << k.key;
    }
}

// Pasted text goes in whole characters: one that passes the limit or lies
// cut at the end of a 511-byte piece ends its piece.
TEST_F(EditInputOps, PasteInsertsWholeCharactersOnly) {
    const std::string e = "\xC3\xA9";  // é, two bytes
    const std::string a510(510, 'a');
    struct Case {
        DWORD style;
        int limit;
        std::string clipboard;
        std::string text;  // "xy" before
    } cases[] = {
        {0, 4, "a" + e, "xya"},           // room for two more bytes
        {0, 5, "a" + e, "xya" + e},       // room for three
        {0, 2000, a510 + e + "b", "xy" + a510 + "b"},
        {0, 2000, "one\ntwo", "xyone\ntwo"},
        {ETavletEditStyle_Digits, 100, "1a2" + e + "3", "xy123"},
        {0, 100, "", "xy"},
    };
    for (const Case& k : cases) {
        SetClipboard(k.clipboard);
        ITavletEdit* box = Box(k.style, "xy", k.limit);
        Post(Key('v', EInputModifier_Control));
        EXPECT_EQ(TextOf(box), k.text) << "limit " << k.limit << " clipboard of " << k.clipboard.size();
    }
    ITavletEdit* readOnly = Box(ETavletEditStyle_ReadOnly, "xy");
    SetClipboard("more");
    Post(Key('v', EInputModifier_Control));
    EXPECT_EQ(TextOf(readOnly), "xy");
}

TEST_F(EditInputOps, TypedKeysAndNonAsciiRecords) {
    const std::string e = "\xC3\xA9";
    struct Case {
        DWORD style;
        SRecord record;
        std::string text;  // "ab" before
    } cases[] = {
        {0, Key(':'), "ab:"},
        {0, Key('?'), "ab?"},
        {ETavletEditStyle_Digits, Key(':'), "ab"},
        {ETavletEditStyle_ReadOnly, Key('?'), "ab"},
        {0, Key('7'), "ab7"},
        {0, Text(e + std::string(1, '\0') + "z"), "ab" + e},  // ends at its zero
        {0, Text("\xC3"), "ab"},                               // a cut sequence
        {0, Text("\xE2\x82\xAC" + e), "ab\xE2\x82\xAC" + e},
    };
    for (const Case& k : cases) {
        ITavletEdit* box = Box(k.style, "ab");
        Post(k.record);
        EXPECT_EQ(TextOf(box), k.text) << "style " << std::hex << k.style << " code " << (int)(BYTE)k.record.bytes[0];
    }
}

// ---- the view ----------------------------------------------------------------

#ifndef WELKARA
TEST_F(InputOps, AViewTakesThePointerOnItsScrolledPlaneAndScrollsByItsWheelDistance) {
    ITavlet* view = Make(ETavletClass_View, ETavletStyle_Visible | ETavletStyle_NeedFocus, "view", 0, 0, 300, 300,
                         nullptr, 0, &owner);
    ITavletView* face = nullptr;
    ASSERT_EQ(view->QueryInterface(IID_ITavletView, reinterpret_cast<void**>(&face)), S_OK);
    face->Release();  // the widget list keeps it
    face->SetViewRange(300, 1000);
    face->SetWheelDist(0, 40);
    ITavlet* button = Child(view, ETavletClass_Button, 20, 250, 100, 40, 8);
    face->SetViewPoint(0, 200);
    view->SetFocus();

    // The button lies 50 units below the visible top.
    Post(Mouse(EInputCode_MouseDown, 30, 60));
    Post(Mouse(EInputCode_MouseUp, 30, 60));
    EXPECT_NE(std::find(owner.entries.begin(), owner.entries.end(), "command 8 0"), owner.entries.end());
    (void)button;

    struct Case {
        int wheel;
        int y;  // the view point after it
    } cases[] = {{-1, 160}, {-7, 120}, {3, 160}, {120, 200}};
    for (const Case& k : cases) {
        Post(Mouse(EInputCode_Wheel, 150, 150, k.wheel));
        int x = -1, y = -1;
        face->GetViewPoint(&x, &y);
        EXPECT_EQ(std::vector<int>({x, y}), std::vector<int>({0, k.y})) << "wheel " << k.wheel;
    }
}
#endif

}  // namespace
