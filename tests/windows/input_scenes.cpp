// The scenes of input_demo.exe. Positions are design units; every window
// takes the focus when the scene is built.
#include <string>

#include "input_demo.h"
#include "tavlet_face.h"

namespace {

const DWORD kShown = ETavletStyle_Visible;
// Shown, and taking the focus by keys and by a press.
const DWORD kFocusable = ETavletStyle_Visible | ETavletStyle_NeedFocus;

// Menu item flags.
const DWORD kItemSeparator = 0x1;
const DWORD kItemChecked = 0x8;
const DWORD kItemDisabled = 0x10;

// The kind interface of a scene's widget (null for none); the stage's
// reference keeps it alive.
template <class I>
I* Face(ITavlet* t, REFIID iid) {
    return t ? test_support::TavletFace<I>(t, iid) : nullptr;
}

// A focusable button with its name as its white text.
ITavlet* Button(CInputStage& stage, ITavlet* parent, const char* name, int x, int y, int w, int h, DWORD id) {
    ITavlet* button = stage.Add(parent, name, ETavletClass_Button, kFocusable, name, x, y, w, h, id);
    if (button) button->SetTextColor(255, 255, 255, 255);
    return button;
}

ITavlet* Window(CInputStage& stage, const char* name, int x, int y, int w, int h, SceneReaction react = nullptr) {
    ITavlet* window = stage.Add(nullptr, name, ETavletClass_PopUp, kFocusable, nullptr, x, y, w, h, 0, react);
    if (window) {
        window->SetBgColor(40, 40, 40, 255);
        window->Show(EShowTavlet_Show);
    }
    return window;
}

}  // namespace

// Six buttons in three rows at 200, 100 of the screen:
//   row 20:  ok (20) with the function "OnOk", apply (160), cancel (300)
//   row 100: back (20), next (300): the two are equally far from apply
//   row 180: help (160)
// each 120 x 40, ids 1 to 6.
INPUT_DEMO_SCENE(dialog) {
    ITavlet* window = Window(stage, "dialog", 200, 100, 440, 240);
    if (!window) return;
    struct SButton {
        const char* name;
        int x, y;
    };
    const SButton buttons[] = {{"ok", 20, 20},    {"apply", 160, 20}, {"cancel", 300, 20},
                               {"back", 20, 100}, {"next", 300, 100}, {"help", 160, 180}};
    DWORD id = 1;
    for (const SButton& b : buttons)
        if (!Button(stage, window, b.name, b.x, b.y, 120, 40, id++)) return;
    if (auto* ok = Face<ITavletButton>(stage.Find("ok"), IID_ITavletButton)) ok->SetFunction("OnOk");
    window->SetFocus();
}

// Text boxes of 300 x 30 at 200, 60 of the screen, one under the other:
//   name (id 1, limit 32), password (id 2, style 0x20000), notes (id 3,
//   multi-line, 300 x 90, limit 64), readonly (id 4, "fixed text"), digits (id 5,
//   digits only), room2 and room3 (ids 6 and 7: "abcd" with the limits 6
//   and 7, so two and three more bytes fit).
INPUT_DEMO_SCENE(text) {
    ITavlet* window = Window(stage, "form", 200, 60, 340, 440);
    if (!window) return;
    struct SBox {
        const char* name;
        DWORD style;
        const char* text;
        int y, h, limit;
    };
    const SBox boxes[] = {
        {"name", 0, "", 20, 30, 32},
        {"password", ETavletEditStyle_Password, "", 60, 30, 32},
        {"notes", ETavletEditStyle_MultiLine, "", 100, 90, 64},
        {"readonly", ETavletEditStyle_ReadOnly, "fixed text", 200, 30, 32},
        {"digits", ETavletEditStyle_Digits, "", 240, 30, 32},
        {"room2", 0, "abcd", 280, 30, 6},
        {"room3", 0, "abcd", 320, 30, 7},
    };
    DWORD id = 1;
    for (const SBox& b : boxes) {
        ITavlet* t = stage.Add(window, b.name, ETavletClass_Edit, kFocusable | b.style, b.text, 20, b.y, 300, b.h, id++);
        auto* edit = Face<ITavletEdit>(t, IID_ITavletEdit);
        if (!edit) return;
        t->SetTextColor(255, 255, 255, 255);
        t->SetBgColor(0, 0, 0, 255);
        edit->SetLimitText(b.limit);
    }
    window->SetFocus();
}

// A drop list "choice" (id 1, 200 x 30 at 20, 20 of the window, entries
// "red", "green", "blue", "black", the first chosen) over a button "go"
// (id 2, at 20, 200), in a window at 300, 100 of the screen.
INPUT_DEMO_SCENE(droplist) {
    ITavlet* window = Window(stage, "window", 300, 100, 260, 260);
    if (!window) return;
    ITavlet* t = stage.Add(window, "choice", ETavletClass_DropList, kFocusable, nullptr, 20, 20, 200, 30, 1);
    auto* list = Face<ITavletDropList>(t, IID_ITavletDropList);
    if (!list) return;
    for (const char* entry : {"red", "green", "blue", "black"}) list->AddString(entry, nullptr);
    list->SetCurSel(0);
    Button(stage, window, "go", 20, 200, 120, 40, 2);
    window->SetFocus();
}

// A view "view" (300 x 200 at 20, 20 of a window at 100, 100) on a plane of
// 300 x 600 holding 30 buttons item1 to item30 (ids 1 to 30) of 90 x 50 in
// three columns (x 5, 105, 205) and ten rows (y 5, 65, ... 545). The plane
// is taller than the view, so both bars show.
INPUT_DEMO_SCENE(view) {
    ITavlet* window = Window(stage, "window", 100, 100, 340, 240);
    if (!window) return;
    ITavlet* t = stage.Add(window, "view", ETavletClass_View, kFocusable, nullptr, 20, 20, 300, 200, 100);
    auto* view = Face<ITavletView>(t, IID_ITavletView);
    if (!view) return;
    t->SetBgColor(0, 0, 0, 255);
    for (int i = 0; i < 30; ++i) {
        const std::string name = "item" + std::to_string(i + 1);
        if (!Button(stage, t, name.c_str(), 5 + (i % 3) * 100, 5 + (i / 3) * 60, 90, 50, (DWORD)(i + 1))) return;
    }
    view->SetViewRange(300, 600);
    window->SetFocus();
}

// A window at 100, 100 with a button "open" (id 1, at 20, 20) and a menu
// "menu" with Open (id 10), Save (id 11, checked), a separator, Close
// (id 12, disabled) and Quit (id 13). The menu opens at 300, 150 of the
// screen when the scene is built and whenever "open" is clicked.
INPUT_DEMO_SCENE(menu) {
    SceneReaction openMenu = [&stage](ETavletMessage msg, DWORD_PTR id, DWORD_PTR) {
        if (msg != ETavletMessage_Command || id != 1) return S_FALSE;
        auto* menu = Face<ITavletMenu>(stage.Find("menu"), IID_ITavletMenu);
        return menu && menu->PopupMenu(0, 300, 150) == S_OK ? S_OK : S_FALSE;
    };
    ITavlet* window = Window(stage, "window", 100, 100, 400, 300, openMenu);
    if (!window) return;
    Button(stage, window, "open", 20, 20, 120, 40, 1);
    ITavlet* t = stage.Add(window, "menu", ETavletClass_Menu, ETavletStyle_Frame, nullptr, 0, 0, 200, 0, 9);
    auto* menu = Face<ITavletMenu>(t, IID_ITavletMenu);
    if (!menu) return;
    menu->AppendMenu(0, 10, "Open");
    menu->AppendMenu(kItemChecked, 11, "Save");
    menu->AppendMenu(kItemSeparator, 0, nullptr);
    menu->AppendMenu(kItemDisabled, 12, "Close");
    menu->AppendMenu(0, 13, "Quit");
    window->SetFocus();
    menu->PopupMenu(0, 300, 150);
}
