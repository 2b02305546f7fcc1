// The scene of every widget kind with the tool tip near the right edge.
#include "widget_demo.h"

#include <string>

namespace {

// At most four rows can be asked for, as the index goes straight into the array of texts.
void AddRows(ITavletListBox* list, int count) {
    const char* rows[] = {"First row", "Second row", "Third row", "Fourth row"};
    for (int i = 0; i < count; ++i) list->AddString(rows[i], nullptr);
}

}  // namespace

// The window holds one child of each kind set up below, while the menu and the tip stand outside
// it. Each kind is filled only if its interface was obtained, so one that fails does not stop the
// rest of the scene.
WIDGET_DEMO_SCENE(kinds) {
    ITavlet* window = stage.TopLevel("window", ETavletClass_PopUp, ETavletStyle_Visible | ETavletStyle_Frame,
                                     "Every kind", 20, 20, 620, 400);
    if (!window) return;
    stage.Child(window, ETavletClass_Static, ETavletStyle_Visible, "A static text", 10, 10, 200, 30);
    stage.Child(window, ETavletClass_Button, ETavletStyle_Visible | ETavletStyle_Frame, "Button", 10, 50, 140, 40);
    if (auto* edit = stage.Face<ITavletEdit>(
            stage.Child(window, ETavletClass_Edit, ETavletStyle_Visible, "Edit text", 10, 100, 200, 34),
            IID_ITavletEdit))
        edit->SetSel(0, TRUE);
    if (auto* bar = stage.Face<ITavletScroll>(
            stage.Child(window, ETavletClass_Scroll, ETavletStyle_Visible | ETavletScrollStyle_Horizontal, nullptr,
                        10, 150, 280, 16),
            IID_ITavletScroll)) {
        // The range comes first, so that the position 40 is set within 0 to 100.
        bar->SetScrollRange(0, 100);
        bar->SetScrollPos(40, TRUE);
        bar->SetFullness(0.25f);
    }
    if (auto* list = stage.Face<ITavletListBox>(
            stage.Child(window, ETavletClass_ListBox, ETavletStyle_Visible, nullptr, 320, 10, 240, 140),
            IID_ITavletListBox)) {
        AddRows(list, 4);
        list->SetCurSel(1);
    }
    if (auto* drop = stage.Face<ITavletDropList>(
            stage.Child(window, ETavletClass_DropList, ETavletStyle_Visible, nullptr, 320, 170, 240, 34),
            IID_ITavletDropList)) {
        drop->AddString("Chosen entry", nullptr);
        drop->AddString("Other entry", nullptr);
        drop->SetCurSel(0);
    }
    if (auto* anime = stage.Face<ITavletAnime>(
            stage.Child(window, ETavletClass_Anime, ETavletStyle_Visible, nullptr, 10, 190, 48, 48),
            IID_ITavletAnime)) {
        OBSurface* frame = nullptr;
        if (SUCCEEDED(stage.world.universe->CreateSurfaceFromFile("theme\\busy_2.png", 48, 48, &frame, FALSE, 1.0f))) {
            anime->AddFrame(frame);
            // Gives back the scene's own reference once the frame is added; from here on the
            // animation has to keep the frame alive.
            frame->Release();
        } else {
            stage.Fail("the animation's frame did not load");
        }
    }

    if (auto* menu = stage.Face<ITavletMenu>(
            stage.TopLevel("menu", ETavletClass_Menu, ETavletStyle_Frame, nullptr, 660, 20, 200, 0), IID_ITavletMenu)) {
        menu->AppendMenu(0, 1, "Open");
        menu->AppendMenu(ETavletMenu_Checked, 2, "Checked item");
        menu->AppendMenu(0, 3, "Close");
        // Opened only after its items are in. The point lies 20 to the right of the window, which
        // ends at 20 + 620 = 640, so the two do not overlap.
        menu->PopupMenu(0, 660, 20);
    }

    // Asked to start at 960, the tip is moved left to end at the right edge.
    stage.world.tips->SetToolTips(1, "A tip near the right edge", 960, 540, ETavletTip_Left | ETavletTip_Below);
    ITavlet* tip = nullptr;
    // The tip is looked up by a point 4 from the right edge and 5 below its requested top, as
    // SetToolTips is not asked for the widget here.
    stage.world.desktop->FindTavletByPoint(1020, 545, &tip);
    stage.Save("tip", tip);
    // Measuring needs a real tip, so the scene ends here without one; there is no reference to
    // give back then.
    if (!tip) return;
    int x = 0, y = 0, alpha = 0, w = 0, h = 0;
    float scale = 0;
    tip->GetPosition(&x, &y, &scale, &alpha);
    tip->GetSize(&w, &h);
    // The left edge depends on how wide the text makes the tip, so only the right one is checked:
    // a tip 150 wide would have to start at 874.
    if (x + w != 1024) stage.Fail("the tip ends at " + std::to_string(x + w) + ", not at the right edge 1024");
    tip->Release();
}
