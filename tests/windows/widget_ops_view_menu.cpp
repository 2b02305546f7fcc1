// The view's wheel and its following of the focus, and the menu: its item
// widgets (separators, check marks, the highlight), where it opens, which
// item has the focus then, changing items and owner-drawn items; on the real
// graphic universe. Built for the earlier installer build too, where its
// expectations say so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi_surface_pixels.h"
#include "owner_callback.h"
#include "tavlet_view.h"
#include "widget_fixture_win.h"
#include "widget_world_win.h"

namespace {

using test_support::Pixel;
using test_support::PixelAt;

#ifdef WELKARA
// Read at run time in the separator test, so both sets of expectations there compile in either
// build. Tests that only one build can run are cut out by the preprocessor instead.
constexpr bool kLater = false;
#else
constexpr bool kLater = true;
#endif

// ---- the view -------------------------------------------------------------------

using ViewFollow = test_support::WidgetFixture;

// Starts from -1, so a GetViewPoint that writes nothing shows up as -1 and cannot pass for the top
// of the plane.
int ViewY(CTavlet* view) {
    int x = -1, y = -1;
    view->GetViewPoint(&x, &y);
    return y;
}

// Only the sign of the wheel value counts: 1 and 120 both move the view down by the default 30,
// and 0 moves nothing. The result is cut to the range, so 790 + 30 = 820 ends at 800 and 0 - 30
// ends at 0.
TEST_F(ViewFollow, EachWheelRecordMovesTheViewByTheWheelDistanceInsideTheRange) {
    // 276 wide leaves no need for the horizontal bar: 200 of 1000 are
    // visible, the bar runs from 0 to 800.
    CTavlet* view = Obj(Make(ETavletClass_View, ETavletStyle_Visible, nullptr, 0, 0, 300, 200));
    view->SetViewRange(276, 1000);
    struct Case {
        int from, wheel, to;
    };
    const Case byDefault[] = {
        {0, 1, 30}, {30, 120, 60}, {60, -1, 30}, {30, -120, 0}, {0, -1, 0}, {790, 1, 800}, {100, 0, 100},
    };
    for (const Case& c : byDefault) {
        // Each case sets its own start, so the order of the cases does not matter. The assertion
        // makes sure the start was taken before the wheel is judged.
        view->SetViewPoint(0, c.from);
        ASSERT_EQ(ViewY(view), c.from);
        view->ViewWheel(c.wheel);
        EXPECT_EQ(ViewY(view), c.to) << "from " << c.from << " by " << c.wheel;
    }
    // The two distances differ so that a mix-up would show: the view goes from 100 to 145, by 45
    // and not by 7, and the wheel value 3 again counts as one step.
    view->SetWheelDist(7, 45);
    view->SetViewPoint(0, 100);
    view->ViewWheel(3);
    EXPECT_EQ(ViewY(view), 145);
    int x = -1, y = -1;
    view->GetViewPoint(&x, &y);
    EXPECT_EQ(x, 0) << "the horizontal distance is only kept";
}

// The plane is exactly as large as the view, 300 x 200, so the lowest view position is 200 - 200 =
// 0 and a wheel step has nowhere to go.
TEST_F(ViewFollow, TheWheelLeavesAViewThatShowsItsWholePlane) {
    CTavlet* view = Obj(Make(ETavletClass_View, ETavletStyle_Visible, nullptr, 0, 0, 300, 200));
    view->SetViewRange(300, 200);
    view->ViewWheel(1);
    EXPECT_EQ(ViewY(view), 0);
}

#ifndef WELKARA
// The view moves just far enough to show the focused child. For a child below, the new position is
// its bottom minus the 200 visible: 180 + 50 - 200 = 30, or 600 + 40 - 200 = 440. For a child
// above, it is the child's own top.
TEST_F(ViewFollow, AFocusedChildBelowBringsItsBottomEdgeToTheVisibleBottom) {
    ITavlet* t = Make(ETavletClass_View, ETavletStyle_Visible, nullptr, 0, 0, 300, 200);
    CTavlet* view = Obj(t);
    view->SetViewRange(276, 1000);  // 200 visible
    const DWORD shown = ETavletStyle_Visible | ETavletStyle_Child;
    ITavlet* partly = Make(ETavletClass_Button, shown, nullptr, 10, 180, 100, 50, t, 1);
    ITavlet* below = Make(ETavletClass_Button, shown, nullptr, 10, 600, 100, 40, t, 2);
    ITavlet* inSight = Make(ETavletClass_Button, shown, nullptr, 10, 450, 100, 40, t, 3);
    ITavlet* above = Make(ETavletClass_Button, shown, nullptr, 10, 100, 100, 40, t, 4);
    // Drawn at half its size it reaches 50 of its 100 units down.
    ITavlet* scaled = Make(ETavletClass_Button, shown, nullptr, 10, 800, 100, 100, t, 5);
    // At scale 0.5 the bottom lies at 800 + 50 = 850, which gives 850 - 200 = 650. Counting the
    // unscaled height would give 700.
    scaled->Move(10, 800, 0.5f, 255, TRUE);
    struct Case {
        ITavlet* child;
        int viewY;
        const char* what;
    };
    const Case cases[] = {
        {partly, 30, "partly below: its bottom at 230 meets the visible bottom"},
        {below, 440, "wholly below"},
        {inSight, 440, "already in sight: nothing moves"},
        {above, 100, "above: its top at the visible top"},
        {scaled, 650, "its scaled size counts"},
    };
    // The cases share one view and each starts where the one before left it, so their order
    // matters. The child at 450 to 490 is in sight only because the view already stands at 440,
    // showing 440 to 640.
    for (const Case& c : cases) {
        t->SetFocus(c.child);
        EXPECT_EQ(ViewY(view), c.viewY) << c.what;
        int pos = -1;
        // The scroll bar is asked as well, since the view point and the bar's position are read
        // from different objects and have to agree after the focus moved the view.
        view->m_data.view->vbar->GetScrollPos(&pos);
        EXPECT_EQ(pos, c.viewY) << c.what;
    }
}
#endif

// ---- the menu -------------------------------------------------------------------

// An owner that measures owner-drawn items as `ownerWidth` pixels, keeps
// what it measured, drew and was commanded, and takes no command, so a
// chosen item goes on to the menu's parent.
class CMenuOwner final : public test_support::COwnerCallback {
public:
    // The item comes in param1 when it is measured but in param2 when it is drawn, and a command
    // carries its id in param1. Measuring and drawing are answered with S_OK, everything else with
    // S_FALSE.
    HRESULT OnTavletMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) override {
        if (msg == ETavletMessage_MeasureItem) {
            auto* item = reinterpret_cast<STavletMenuDrawItem*>(param1);
            // Copied before the width is written, so the tests see the item as the menu sent it.
            measured.push_back(*item);
            item->rcItem.w = ownerWidth;
            return S_OK;
        }
        if (msg == ETavletMessage_DrawItem) {
            drawn.push_back(*reinterpret_cast<const STavletMenuDrawItem*>(param2));
            return S_OK;
        }
        if (msg == ETavletMessage_Command) commands.push_back((DWORD)param1);
        return S_FALSE;
    }

    // Read when the measure message arrives, so a test has to set it before it opens the menu.
    int ownerWidth = 0;
    std::vector<STavletMenuDrawItem> measured, drawn;
    std::vector<DWORD> commands;
};

// Menus of the theme fixtures/theme/menus.uix in the framework as the
// programs start it: a framed menu has 10 units of border on each side,
// check-mark columns of 20, items 30 and separators 10 high.
class MenuOps : public ::testing::Test {
protected:
    // The window covers the whole 1024 x 600 screen from (0, 0), so positions in it and on the
    // screen are the same numbers. It is made in the body because Make needs the world and the
    // widget list to exist already.
    MenuOps() : world(nullptr, "fixtures/theme/menus.uix"), owner(new CMenuOwner()), windowLog(new CMenuOwner()) {
        window = Make(ETavletClass_PopUp, ETavletStyle_Visible, 0, 0, 1024, 600, nullptr, windowLog);
    }
    ~MenuOps() override {
        // Backwards, so that menus go before the window they were made under. This runs while the
        // world and both owners still live, because members are destroyed only after the
        // destructor's body.
        for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
            (*it)->Destroy();
            (*it)->Release();
        }
    }

    ITavlet* Make(ETavletClass kind, DWORD style, int x, int y, int w, int h, ITavlet* parent, ITavletCallback* cb) {
        ITavlet* t = world.Create(kind, style, nullptr, x, y, w, h, parent, 0.0f, 0, cb);
        // Only widgets that were really made are listed, so the destructor can call each entry
        // without a null check. It also gives back the reference kept here, so a test must not
        // release what Make returned.
        if (t) widgets.push_back(t);
        return t;
    }
    // A framed menu under the window, owned by `owner`.
    CTavlet* MakeMenu() { return Obj(Make(ETavletClass_Menu, ETavletStyle_Frame, 0, 0, 0, 0, window, owner)); }
    // A menu `w` wide of one owner-drawn item: its width is the two
    // columns, the borders and the owner's measure + 2.
    CTavlet* MenuOfWidth(int w) {
        // Solves the menu's width for the owner's share. For 100 that is 100 - 40 - 20 - 2 = 38,
        // for 1000 it is 938; a width of 62 or less would leave nothing for the item itself.
        owner->ownerWidth = w - 2 * 20 - 2 * 10 - 2;
        CTavlet* menu = MakeMenu();
        menu->AppendMenu(ETavletMenu_OwnerDraw, 100, nullptr);
        return menu;
    }

    static CTavlet* Obj(ITavlet* t) { return CTavlet::FromTavlet(t); }
    // Copies the list under the menu's lock, so the caller can walk it without holding the lock.
    // The copy adds no references: the pointers are good only as long as the menu keeps those
    // items.
    static std::vector<ITavlet*> Items(CTavlet* menu) {
        std::lock_guard<std::mutex> lock(menu->m_refMutex);
        return *menu->m_data.menu->vxItems;
    }
    // Answers 0xFFFFFFFF for no widget, and also when GetCtrlId writes nothing, so neither can be
    // taken for a real item's id.
    static DWORD IdOf(ITavlet* t) {
        DWORD id = 0xFFFFFFFF;
        if (t) t->GetCtrlId(&id);
        return id;
    }
    // GetFocusedCtrl hands out a reference, so the id is read first and the reference given back
    // after it. With nothing focused the answer is 0xFFFFFFFF from IdOf.
    static DWORD FocusedId(CTavlet* menu) {
        ITavlet* focus = nullptr;
        menu->GetFocusedCtrl(&focus);
        const DWORD id = IdOf(focus);
        if (focus) focus->Release();
        return id;
    }
    // The texts of the item's children: its label first, then its check
    // mark's empty one.
    static std::vector<std::string> ChildTexts(ITavlet* item) {
        std::vector<std::string> texts;
        for (ITavlet* child : Obj(item)->m_vxChildren) {
            const char* text = nullptr;
            child->GetName(&text);
            // A missing text becomes "?", so it stays distinct from the empty text that check
            // marks and items without a text are expected to have.
            texts.push_back(text ? text : "?");
        }
        return texts;
    }
    // Position and size in one vector of x, y, width and height, so a single comparison checks all
    // four and a failure prints them together.
    static std::vector<int> Rect(ITavlet* t) {
        int x = 0, y = 0, w = 0, h = 0;
        t->GetPosition(&x, &y, nullptr, nullptr);
        t->GetSize(&w, &h);
        return {x, y, w, h};
    }

    // Declared first, so it is built before the other members and destroyed after them; the
    // widgets made through it are gone by then.
    test_support::CWidgetWorld world;
    CComPtr<CMenuOwner> owner;
    CComPtr<CMenuOwner> windowLog;  // the window's owner
    // In the order of their making, which the destructor relies on to go from the last back to the
    // window.
    std::vector<ITavlet*> widgets;
    ITavlet* window = nullptr;
};

// The expected positions follow from the menu's size and the 1024 x 600 screen. At x 1000 a menu
// 100 wide would end at 1100, so it opens at 1000 - 100 = 900; at y 580 it would end at 630, so it
// opens at 580 - 50 = 530. Centred on (500, 300) it starts at (500 - 50, 300 - 25).
TEST_F(MenuOps, AtAPointTheMenuOpensWhereItFits) {
    struct Case {
        DWORD flags;
        int w, x, y;
        int atX, atY;
        const char* what;
    };
    // A menu of one item is 50 high.
    const Case cases[] = {
        {0, 100, 1000, 10, 900, 10, "past the right edge it flips left"},
        {0, 1000, 60, 10, 60, 10, "fitting on neither side it stays"},
        {0, 100, 100, 580, 100, 530, "past the bottom it flips up"},
        {0x1 | 0x4, 100, 500, 300, 450, 275, "centred"},
        {0x2, 100, 500, 10, 400, 10, "left of the point"},
        {0x2, 100, 50, 10, 50, 10, "no room on the left"},
        {0x2, 1000, 60, 10, -940, 10, "room on neither side: left of the point"},
        {0x8, 100, 10, 300, 10, 250, "above the point"},
        {0x8, 100, 10, 20, 10, 20, "no room above"},
    };
    for (const Case& c : cases) {
        // A new menu for each case, so no size or position is left over from the last one.
        CTavlet* menu = MenuOfWidth(c.w);
        EXPECT_EQ(menu->PopupMenu(c.flags, c.x, c.y), S_OK);
        int w = 0, h = 0;
        menu->GetSize(&w, &h);
        // Asserted and not just expected, because every position in the table is worked out from
        // this size.
        ASSERT_EQ(w, c.w) << c.what;
        ASSERT_EQ(h, 50) << c.what;
        int x = 0, y = 0, alpha = -1;
        menu->GetPosition(&x, &y, nullptr, &alpha);
        EXPECT_EQ(x, c.atX) << c.what;
        EXPECT_EQ(y, c.atY) << c.what;
        EXPECT_TRUE(menu->IsVisible()) << c.what;
        // The alpha just after opening is still 0 while its target is already 255. It was preset
        // to -1, so the 0 was really written by GetPosition.
        EXPECT_EQ(alpha, 0) << c.what << ": it fades in";
        EXPECT_EQ(menu->m_destAlpha.load(), 255) << c.what;
    }
}

// Without room the menu changes to the opposite edge of the rectangle. Starting at 950 it would
// end at 1050, so it ends at the rectangle's right edge instead: 950 + 80 - 100 = 930. Below a
// rectangle ending at 580 it would reach 630, so it goes above: 560 - 50 = 510. The centre of the
// third kind is (140, 110), which gives (90, 85).
TEST_F(MenuOps, BesideARectangleTheMenuTakesTheOtherEdgeWhereItDoesNotFit) {
    struct Case {
        DWORD flags;
        OBRect rc;
        int atX, atY;
        const char* what;
    };
    // The menu is 100 x 50.
    const Case cases[] = {
        {0, {900, 100, 80, 20}, 900, 100, "on the top left corner"},
        {0, {950, 100, 80, 20}, 930, 100, "ending at the right edge"},
        {0x20, {100, 100, 80, 20}, 180, 100, "right of it"},
        {0x20, {900, 100, 80, 20}, 800, 100, "left of it, no room on the right"},
        {0x80, {100, 100, 80, 20}, 100, 120, "below it"},
        {0x80, {100, 560, 80, 20}, 100, 510, "above it, no room below"},
        {0x10 | 0x1 | 0x40 | 0x4, {100, 100, 80, 20}, 90, 85, "centred on its centre"},
        {0x2 | 0x20, {100, 100, 80, 20}, 80, 100, "ending at its right edge"},
        {0x2 | 0x20, {10, 100, 80, 20}, 10, 100, "starting at its left edge, no room left"},
        {0x8 | 0x80, {100, 100, 80, 20}, 100, 70, "ending at its bottom edge"},
    };
    for (const Case& c : cases) {
        CTavlet* menu = MenuOfWidth(100);
        EXPECT_EQ(menu->PopupMenu(c.flags, &c.rc), S_OK);
        int x = 0, y = 0;
        menu->GetPosition(&x, &y, nullptr, nullptr);
        EXPECT_EQ(x, c.atX) << c.what;
        EXPECT_EQ(y, c.atY) << c.what;
    }
    // A null rectangle is refused with an error; the cast gives the null the rectangle pointer's
    // type.
    EXPECT_EQ(MakeMenu()->PopupMenu(0, static_cast<const OBRect*>(nullptr)), E_INVALIDARG);
}

// The search for the focus starts at the end nearest the opening point: from the top when the menu
// opens downwards, from the bottom when it opens upwards. In the mixed list the upward search
// passes the separator 5 and the disabled 4 and stops at 3.
TEST_F(MenuOps, TheFirstItemToTakeTheFocusIsNeitherASeparatorNorDisabled) {
    struct Item {
        DWORD flags;
        DWORD id;
    };
    struct Case {
        std::vector<Item> items;
        DWORD flags;
        int y;
        // 0xFFFFFFFF stands for no focused item, as FocusedId reports it.
        DWORD focused;
        const char* what;
    };
    const DWORD sep = ETavletMenu_Separator, off = ETavletMenu_Disabled;
    const std::vector<Item> mixed = {{0, 1}, {off, 2}, {0, 3}, {off, 4}, {sep, 5}};
    const Case cases[] = {
        {mixed, 0, 10, 1, "opened downwards: the first"},
        {mixed, 0x8, 500, 3, "opened upwards: the last"},
        {mixed, 0x8, 20, 1, "no room above: downwards"},
        {{{sep, 1}, {off, 2}, {0, 3}, {0, 4}}, 0, 10, 3, "separator and disabled item first"},
        {{{off, 1}, {sep, 2}}, 0, 10, 0xFFFFFFFF, "none can have it"},
    };
    for (const Case& c : cases) {
        CTavlet* menu = MakeMenu();
        for (const Item& item : c.items) menu->AppendMenu(item.flags, item.id, "Item");
        // What counts is the direction the menu really took, not the flag. Opened upwards from y
        // 20 the mixed menu would start above the screen, so it opens downwards and the first item
        // gets the focus.
        menu->PopupMenu(c.flags, 100, c.y);
        EXPECT_EQ(FocusedId(menu), c.focused) << c.what;
    }
}

TEST_F(MenuOps, ADisabledItemIsBuiltAndClickableLikeTheOthers) {
    CTavlet* menu = MakeMenu();
    menu->AppendMenu(ETavletMenu_Disabled, 7, "Later");
    menu->AppendMenu(0, 8, "Now");
    menu->PopupMenu(0, 100, 100);
    const std::vector<ITavlet*> items = Items(menu);
    ASSERT_EQ(items.size(), 2u);
    ASSERT_NE(items[0], nullptr);
    DWORD style = 0;
    items[0]->GetStyle(&style);
    // The focus bit is masked out, so the comparison covers only the style the item was built
    // with.
    EXPECT_EQ(style & ~(DWORD)ETavletStyle_Focused, 0x10461u) << "an item like any other";
    EXPECT_EQ(ChildTexts(items[0]), std::vector<std::string>{"Later"});
    // The width is compared with the other item's, because it depends on how wide the font makes
    // the texts.
    EXPECT_EQ(Rect(items[0]), (std::vector<int>{0, 0, Rect(items[1])[2], 30}));
    EXPECT_EQ(FocusedId(menu), 8u);

    // Its click reaches the owner and then the window as a command; the
    // menu closes.
    menu->Notify(ETavletNotify_ButtonClick, 7, 0);
    // Exactly one 7 in each list: the owner answers commands with S_FALSE, which is what lets this
    // one go on to the window, and neither of them gets it twice.
    EXPECT_EQ(owner->commands, std::vector<DWORD>{7});
    EXPECT_EQ(windowLog->commands, std::vector<DWORD>{7});
    EXPECT_FALSE(menu->IsVisible());
}

// The item without a text still gets a label, an empty one, and only the checked item has a second
// child. An unchecked item has no mark at all rather than a hidden one.
TEST_F(MenuOps, TextItemsShowTheirTextTheHighlightAndCheckedOnesTheirMark) {
    CTavlet* menu = MakeMenu();
    menu->AppendMenu(0, 1, "Open");
    menu->AppendMenu(ETavletMenu_Checked, 2, "Shown");
    menu->AppendMenu(0, 3, nullptr);
    menu->PopupMenu(0, 100, 100);
    const std::vector<ITavlet*> items = Items(menu);
    ASSERT_EQ(items.size(), 3u);
    int w = 0, h = 0;
    menu->GetSize(&w, &h);
    EXPECT_EQ(h, 10 + 3 * 30 + 10);
    // Taken from the menu's real width less its two borders, because the text widths depend on the
    // font.
    const int itemW = w - 2 * 10;
    struct Expected {
        std::vector<std::string> children;
        int y;
    };
    const Expected expected[] = {{{"Open"}, 0}, {{"Shown", ""}, 30}, {{""}, 60}};
    for (size_t i = 0; i < items.size(); ++i) {
        ASSERT_NE(items[i], nullptr) << i;
        EXPECT_EQ(ChildTexts(items[i]), expected[i].children) << i;
        EXPECT_EQ(Rect(items[i]), (std::vector<int>{0, expected[i].y, itemW, 30})) << i;
        // The label between the check-mark columns.
        ITavlet* label = Obj(items[i])->m_vxChildren[0];
        // The label leaves a column of 20 free on both sides, also in items without a check mark,
        // so all texts start at the same x.
        EXPECT_EQ(Rect(label), (std::vector<int>{20, 0, itemW - 40, 30})) << i;
        // The highlight over the whole item in the theme's selection colour.
        OBSurface* hover = Obj(items[i])->m_surfaceBgHover;
        ASSERT_NE(hover, nullptr) << i;
        int hw = 0, hh = 0;
        hover->GetSize(&hw, &hh);
        EXPECT_EQ(std::make_pair(hw, hh), std::make_pair(itemW, 30)) << i;
        EXPECT_EQ(PixelAt(hover, hw / 2, hh / 2), (Pixel{0x20, 0x40, 0xC0, 0xFF})) << i;
    }
    // The mark shows the theme's check image in the left column.
    ITavlet* mark = Obj(items[1])->m_vxChildren[1];
    EXPECT_EQ(Rect(mark), (std::vector<int>{0, 0, 20, 30}));
    EXPECT_NE(Obj(mark)->m_surfaceBgNormal, nullptr);
    // Compares the pointers, not the pictures: the items share a single surface, so changing it
    // through one item would change it for the others.
    EXPECT_EQ(Obj(items[0])->m_surfaceBgHover, Obj(items[1])->m_surfaceBgHover) << "one highlight for all";
}

// The separator takes a slot 10 high where an item takes 30, so the item after it starts at 30 +
// 10 = 40 and the whole menu is 90 high.
TEST_F(MenuOps, ASeparatorIsALineOfTheThemeBetweenItems) {
    CTavlet* menu = MakeMenu();
    menu->AppendMenu(0, 1, "Open");
    menu->AppendMenu(ETavletMenu_Separator, 0, nullptr);
    menu->AppendMenu(0, 2, "Close");
    menu->PopupMenu(0, 100, 100);
    const std::vector<ITavlet*> items = Items(menu);
    ASSERT_EQ(items.size(), 3u);
    int w = 0, h = 0;
    menu->GetSize(&w, &h);
    const int itemW = w - 2 * 10;
    if (!kLater) {
        // The earlier build has no separators: a plain item stands there.
        EXPECT_EQ(h, 10 + 3 * 30 + 10);
        EXPECT_EQ(Rect(items[2])[1], 60);
        EXPECT_EQ(ChildTexts(items[1]), std::vector<std::string>{""});
        return;
    }
    EXPECT_EQ(h, 10 + 30 + 10 + 30 + 10);
    EXPECT_EQ(Rect(items[2])[1], 40);
    ITavlet* line = items[1];
    // Preset to a kind the line cannot have, so a GetClass that writes nothing fails the check.
    ETavletClass kind = ETavletClass_PopUp;
    line->GetClass(&kind);
    EXPECT_EQ(kind, ETavletClass_Static);
    DWORD style = 0;
    line->GetStyle(&style);
    EXPECT_EQ(style, 0x4041u);
    // Inside its margins of 4 left and right, 3 above and below.
    EXPECT_EQ(Rect(line), (std::vector<int>{4, 33, itemW - 8, 4}));
    // The slot starts at 30 and is 10 high: with margins of 3 the line runs from 30 + 3 = 33 and
    // is 10 - 6 = 4 high.
    BYTE r = 0, g = 0, b = 0, a = 0;
    line->GetBgColor(&r, &g, &b, &a);
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{0xFF, 0x80, 0x00, 0xFF}));
    // Drawn in the menu: the line's colour between the two items.
    EXPECT_EQ(PixelAt(menu->m_surface, 10 + 40, 10 + 35), (Pixel{0xFF, 0x80, 0x00, 0xFF}));
    EXPECT_FALSE(PixelAt(menu->m_surface, 10 + 40, 10 + 31) == (Pixel{0xFF, 0x80, 0x00, 0xFF})) << "its top margin";
}

#ifndef WELKARA
// ModifyMenu only changes the menu's stored entries and marks it as not valid; the widgets keep
// the old text until PopupMenu builds them again. The first call names its item by position 0, the
// second by id 2.
TEST_F(MenuOps, AChangedItemShowsItsNewTextAtTheNextOpening) {
    CTavlet* menu = MakeMenu();
    menu->AppendMenu(0, 1, "Open");
    menu->AppendMenu(0, 2, "Close");
    menu->PopupMenu(0, 100, 100);
    ASSERT_EQ(ChildTexts(Items(menu)[0]), std::vector<std::string>{"Open"});
    menu->CloseMenu();

    EXPECT_EQ(menu->ModifyMenu(ETavletMenu_ByPosition | ETavletMenu_Checked, 0, "Open again"), S_OK);
    EXPECT_EQ(menu->ModifyMenu(0, 2, "Quit"), S_OK);
    EXPECT_FALSE(menu->m_data.menu->bValid) << "rebuilt at the next opening";
    EXPECT_EQ(ChildTexts(Items(menu)[0]), std::vector<std::string>{"Open"}) << "not before";
    menu->PopupMenu(0, 100, 100);
    // Fetched again after the opening, since the items were rebuilt and a list copied before it
    // may no longer hold.
    const std::vector<ITavlet*> items = Items(menu);
    EXPECT_EQ(ChildTexts(items[0]), (std::vector<std::string>{"Open again", ""})) << "with its new check mark";
    EXPECT_EQ(ChildTexts(items[1]), std::vector<std::string>{"Quit"});
    // The id stays, the flags are the new ones without the position flag.
    EXPECT_EQ(IdOf(items[0]), 1u);
    EXPECT_EQ((*menu->m_data.menu->vxFlags)[0], (DWORD)ETavletMenu_Checked);
}

TEST_F(MenuOps, ChangingAnItemThatIsNotThereChangesNothing) {
    CTavlet* menu = MakeMenu();
    menu->AppendMenu(0, 1, "Open");
    menu->AppendMenu(0, 1, "Twin");
    menu->PopupMenu(0, 100, 100);
    struct Case {
        DWORD flags, item;
        HRESULT answer;
        std::vector<std::string> texts;
    };
    // The cases build on each other: the third renames the first twin, so the fourth expects both
    // as "New". With two items, position 2 is the first one past the end.
    const Case cases[] = {
        {ETavletMenu_ByPosition, 2, E_INVALIDARG, {"Open", "Twin"}},
        {0, 9, E_INVALIDARG, {"Open", "Twin"}},
        // By id, only the first item with it.
        {0, 1, S_OK, {"New", "Twin"}},
        {ETavletMenu_ByPosition, 1, S_OK, {"New", "New"}},
    };
    for (const Case& c : cases) {
        // Set back before each call, as a successful change clears it. It must stay set after a
        // refused one, so that a failed call causes no rebuild.
        menu->m_data.menu->bValid = TRUE;
        EXPECT_EQ(menu->ModifyMenu(c.flags, c.item, "New"), c.answer) << c.item;
        // The whole list is compared, which also shows that the other item kept its text.
        EXPECT_EQ(*menu->m_data.menu->vxStrings, c.texts) << c.item;
        EXPECT_EQ(menu->m_data.menu->bValid, c.answer != S_OK) << c.item;
    }
    // An owner-drawn item keeps the value as its data and no text.
    EXPECT_EQ(menu->ModifyMenu(ETavletMenu_ByPosition | ETavletMenu_OwnerDraw, 0, "value"), S_OK);
    // The old text "New" is gone from the entry, and the value is found in the data list instead.
    EXPECT_EQ((*menu->m_data.menu->vxStrings)[0], "");
    EXPECT_NE((*menu->m_data.menu->vxData)[0], 0u);
}
#endif

TEST_F(MenuOps, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
    CTavlet* menu = MakeMenu();
    owner->ownerWidth = 58;
    // Static, so its address stays good as long as the menu may use it. The checks compare that
    // address, as the owner has to get back the very pointer it gave.
    static const char value[] = "item value";
    menu->AppendMenu(ETavletMenu_OwnerDraw | ETavletMenu_Checked, 41, value);
    menu->AppendMenu(ETavletMenu_OwnerDraw, 42, value);
    menu->PopupMenu(0, 100, 100);
    ASSERT_EQ(owner->measured.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(owner->measured[i].nIdx, i);
        EXPECT_EQ(owner->measured[i].dwId, (DWORD)(41 + i));
        EXPECT_EQ(owner->measured[i].dwData, (DWORD_PTR)value);
    }
    int w = 0, h = 0;
    menu->GetSize(&w, &h);
    // The owner's 58 and the 2 added to it, two columns and two borders: 58 + 2 + 40 + 20 = 120.
    EXPECT_EQ(w, 58 + 2 + 2 * 20 + 2 * 10);
    // The focused first item draws as focused and checked, the other plain.
    owner->drawn.clear();
    const std::vector<ITavlet*> items = Items(menu);
    for (ITavlet* item : items) item->Redraw(nullptr, TRUE);
    ASSERT_GE(owner->drawn.size(), 2u);
    // The last two entries are taken, so extra drawing before them does no harm. Both names refer
    // into the vector, so nothing more may be drawn before the last check: a growing vector could
    // move its entries.
    const STavletMenuDrawItem& first = owner->drawn[owner->drawn.size() - 2];
    const STavletMenuDrawItem& second = owner->drawn.back();
    EXPECT_EQ(first.nIdx, 0);
    // The focused item is reported as hovered too, though no pointer was moved over it.
    EXPECT_EQ(first.state, (DWORD)(EODState_Hovered | EODState_Focused | EODState_Checked));
    EXPECT_EQ(second.nIdx, 1);
    EXPECT_EQ(second.state, 0u);
    // The rectangle starts at (0, 0) even for the second item, which stands at 30 in the menu: the
    // owner draws in the item's own coordinates.
    EXPECT_EQ((std::vector<int>{second.rcItem.x, second.rcItem.y, second.rcItem.w, second.rcItem.h}),
              (std::vector<int>{0, 0, w - 20, 30}));
    EXPECT_EQ(second.dwData, (DWORD_PTR)value);
}

// A second close has to be harmless, and a closed menu can be opened again with its items, and the
// focus on the first of them, as before.
TEST_F(MenuOps, ClosingHidesTheMenuAgainAndAgain) {
    CTavlet* menu = MakeMenu();
    menu->AppendMenu(0, 1, "Open");
    menu->PopupMenu(0, 100, 100);
#ifdef WELKARA
    EXPECT_EQ(Obj(window)->m_menuPopup, static_cast<ITavlet*>(menu->Self())) << "handed to the parent";
#endif
    for (int i = 0; i < 2; ++i) {
        menu->CloseMenu();
        EXPECT_FALSE(menu->IsVisible()) << i;
        EXPECT_EQ(Items(menu).size(), 1u) << "the items stay";
#ifdef WELKARA
        EXPECT_EQ(Obj(window)->m_menuPopup, nullptr);
#endif
    }
    menu->PopupMenu(0, 100, 100);
    EXPECT_TRUE(menu->IsVisible());
    EXPECT_EQ(FocusedId(menu), 1u);
}

}  // namespace
