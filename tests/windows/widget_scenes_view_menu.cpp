// The open menu: a separator line, a check mark and the highlight of the
// item that has the focus.
#include <string>

#include "widget_demo.h"

// Opened at (40, 40): "Open" has the focus and shows the theme's selection
// highlight; a separator follows it, then a checked, a disabled and a plain
// item.
WIDGET_DEMO_SCENE(menu) {
    ITavlet* t = stage.TopLevel("open", ETavletClass_Menu, ETavletStyle_Frame, nullptr, 40, 40, 0, 0);
    ITavletMenu* menu = stage.Face<ITavletMenu>(t, IID_ITavletMenu);
    if (!menu) return;
    menu->AppendMenu(0, 1, "Open");
    menu->AppendMenu(ETavletMenu_Separator, 0, nullptr);
    menu->AppendMenu(ETavletMenu_Checked, 2, "Show hidden files");
    menu->AppendMenu(ETavletMenu_Disabled, 3, "Repair");
    menu->AppendMenu(0, 4, "Close");
    menu->PopupMenu(0, 40, 40);
    ITavlet* focus = nullptr;
    t->GetFocusedCtrl(&focus);
    DWORD id = 0;
    if (focus) {
        focus->GetCtrlId(&id);
        focus->Release();
    }
    if (id != 1) stage.Fail("the item with the focus is " + std::to_string(id));
}
