// Scenes of what the widgets draw: a static text cut with "...", a drop list
// whose selection lies past its entries, and two busy animations of one
// theme entry, one of them a frame on.
#include "Tavlet/tavlet.h"
#include "widget_demo.h"

// Three lines of text where two and a half fit: the second ends in "...".
WIDGET_DEMO_SCENE(ellipsis) {
    ITavlet* text = stage.TopLevel("static", ETavletClass_Static,
                                   (DWORD)ETavletStyle_Visible | ETavletStaticStyle_Ellipsis,
                                   "The installation copies the files of the system to the disc and then starts "
                                   "the computer again, twice.",
                                   20, 20, 240, 56);
    if (text) text->SetTextColor(255, 255, 255, 255);
}

// A selection the list reports past its two entries: no text; beside it
// the same list on its first entry.
WIDGET_DEMO_SCENE(droplist) {
    const char* names[2] = {"past", "first"};
    for (int i = 0; i < 2; ++i) {
        ITavlet* drop = stage.TopLevel(names[i], ETavletClass_DropList, ETavletStyle_Visible | ETavletStyle_Frame,
                                       nullptr, 20, 20 + i * 50, 240, 34);
        ITavletDropList* list = stage.Face<ITavletDropList>(drop, IID_ITavletDropList);
        if (!list) return;
        drop->SetBgColor(30, 30, 60, 255);
        drop->SetTextColor(255, 255, 255, 255);
        list->AddString("First entry", nullptr);
        list->AddString("Second entry", nullptr);
        const int selection = i == 0 ? 5 : 0;
        drop->Notify(ETavletNotify_ButtonClick, 0x10000, (DWORD_PTR)selection);
        int selected = -1;
        list->GetCurSel(&selected);
        if (selected != selection) stage.Fail("the selection is " + std::to_string(selected));
    }
}

// Two spinners of the theme's one entry, playing; the first is clocked for
// one interval and shows its second frame, the second its first.
WIDGET_DEMO_SCENE(busy) {
    ITavlet* window = stage.TopLevel("window", ETavletClass_PopUp, ETavletStyle_Visible, nullptr, 20, 20, 140, 68);
    if (!window) return;
    window->SetBgColor(40, 40, 40, 255);
    ITavletAnime* spinners[2] = {};
    for (int i = 0; i < 2; ++i) {
        if (FAILED(stage.world.theme->CreateBusyAnimeTavlet("Spinner", 10 + i * 70, 10, window, &spinners[i])) ||
            !spinners[i]) {
            stage.Fail("the theme made no spinner");
            return;
        }
        stage.children.push_back(spinners[i]);
        spinners[i]->Show(EShowTavlet_Show);
        spinners[i]->Play();
    }
    CTavlet* first = CTavlet::FromTavlet(spinners[0]);
    CTavlet* second = CTavlet::FromTavlet(spinners[1]);
    if (*first->m_data.anime->frames != *second->m_data.anime->frames)
        stage.Fail("the two spinners do not share the entry's frames");
    // The interval in clocks of the render thread.
    for (int tick = 0; tick < first->m_data.anime->interval; ++tick) first->Clock();
    if (first->m_data.anime->progress / first->m_data.anime->interval != 1)
        stage.Fail("the first spinner is not on its second frame");
}
