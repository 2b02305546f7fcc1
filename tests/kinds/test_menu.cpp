// Menus: items and check marks, popping up at a point or beside a rectangle
// inside the screen, owner-drawn items, keys and choosing an item.
#include "kinds_support.h"

using namespace kinds_test;

namespace {

// Fixture for the menu tests. Two recorders are kept apart: menuOwner is the menu's own owner and
// is asked first, owner belongs to the parent window and hears what menuOwner does not take.
class MenuTest : public KindsTest {
protected:
    ITavletMenu* NewMenu(DWORD style = 0) {
        window = Window(&owner);
        menuOwner = NewRecorder();
        return Make<ITavletMenu>(ETavletClass_Menu, style, "", 0, 0, 0, 0, window, 20, menuOwner);
    }
    // Appending only describes the items. The item tavlets that Items returns are looked at after
    // PopupMenu, which builds them.
    ITavletMenu* ThreeItems() {
        ITavletMenu* m = NewMenu();
        m->AppendMenu(0, 101, "Open file");
        m->AppendMenu(0, 102, "Save");
        m->AppendMenu(0, 103, "Close");
        return m;
    }
    // Clocks the menu's fade-in to its end (the universe is not started, so
    // nothing else clocks it); a moving menu ignores clicks on its items.
    static void Settle(ITavlet* m) {
        // The limit of 100 clocks turns a fade that does not end into a failed check instead of an
        // endless loop.
        for (int i = 0; i < 100 && Obj(m)->m_bMoving; ++i) Obj(m)->Clock();
        // A fatal check in a helper leaves only the helper; the calling test goes on.
        ASSERT_FALSE(Obj(m)->m_bMoving);
    }
    // Returns a copy, so a test can hold the old item pointers and compare them with those after a
    // rebuild. After a rebuild the old ones are good for comparing only.
    static std::vector<ITavlet*> Items(ITavlet* m) { return *Obj(m)->m_data.menu->vxItems; }
    static bool Visible(ITavlet* t) { return Obj(t)->IsVisible() != FALSE; }
    static ITavlet* Focused(ITavlet* t) { return Obj(t)->m_focus; }
    static std::pair<int, int> Where(ITavlet* t) {
        int x = 0, y = 0;
        t->GetPosition(&x, &y, nullptr, nullptr);
        return {x, y};
    }
    static std::pair<int, int> Size(ITavlet* t) {
        int w = 0, h = 0;
        t->GetSize(&w, &h);
        return {w, h};
    }
    // Measures with the theme's text font, so the expected width follows the font in use. A length
    // of -1 makes DirectFB read up to the terminating zero.
    int Width(const char* s) {
        IDirectFBFont* font = nullptr;
        theme->GetDefaultFont(ETavletFontType_Text, &font);
        int w = 0;
        font->GetStringWidth(font, s, -1, &w);
        font->Release(font);
        return w;
    }

    CRecorder* owner = nullptr;
    CRecorder* menuOwner = nullptr;
    ITavlet* window = nullptr;
};

TEST_F(MenuTest, BuildsOneButtonPerItemSizedToTheWidestText) {
    ITavletMenu* m = ThreeItems();
    m->CheckMenuItem(102, ETavletMenu_Checked);
    ASSERT_EQ(m->PopupMenu(0, 100, 100), S_OK);
    const int iw = Width("Open file") + 2;  // design units equal pixels on 1024 x 600
    // 20 on either side of the widest text and 30 for each of three items; the shorter texts do
    // not affect the width.
    EXPECT_EQ(Size(m), (std::pair<int, int>(2 * 20 + iw, 3 * 30)));
    const std::vector<ITavlet*> items = Items(m);
    ASSERT_EQ(items.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        DWORD id = 0;
        items[i]->GetCtrlId(&id);
        EXPECT_EQ(id, 101u + i);
        EXPECT_EQ(Where(items[i]), (std::pair<int, int>(0, 30 * i)));
        ITavlet* label = nullptr;
        // The label inside an item has the same identifier as the item, and the reference returned
        // has to be released after its text is read.
        ASSERT_EQ(items[i]->GetChildById(101 + i, &label), S_OK);
        const char* text = nullptr;
        label->GetName(&text);
        EXPECT_STREQ(text, i == 0 ? "Open file" : i == 1 ? "Save" : "Close");
        label->Release();
        EXPECT_NE(Obj(items[i])->m_surfaceBgHover, nullptr) << "the hover image of a text item";
    }
    // The check mark is a second child next to the label, so the number of children tells whether
    // an item is checked.
    EXPECT_EQ(Obj(items[1])->m_vxChildren.size(), 2u) << "label and check mark";
    EXPECT_EQ(Obj(items[0])->m_vxChildren.size(), 1u);
}

TEST_F(MenuTest, CheckMarksRebuildOnlyWhenTheyChange) {
    ITavletMenu* m = ThreeItems();
    m->AppendMenu(0, 101, "Open again");
    // There are four items, so position 3 is the last and 4 is an error. An identifier that
    // matches nothing is not an error.
    EXPECT_EQ(m->CheckMenuItem(4, ETavletMenu_ByPosition | ETavletMenu_Checked), E_INVALIDARG);
    EXPECT_EQ(m->CheckMenuItem(3, ETavletMenu_ByPosition | ETavletMenu_Checked), S_OK);
    EXPECT_EQ(m->CheckMenuItem(999, ETavletMenu_Checked), S_OK) << "an unknown identifier changes nothing";
    m->PopupMenu(0, 10, 10);
    const std::vector<ITavlet*> built = Items(m);

    m->CloseMenu();
    // Item 3 is already checked, so nothing changes and the next popup may reuse the same items.
    EXPECT_EQ(m->CheckMenuItem(3, ETavletMenu_ByPosition | ETavletMenu_Checked), S_OK);
    m->PopupMenu(0, 10, 10);
    EXPECT_EQ(Items(m), built) << "an unchanged check mark keeps the items";

    m->CloseMenu();
    EXPECT_EQ(m->CheckMenuItem(101, ETavletMenu_Checked), S_OK);  // both items with this identifier
    m->PopupMenu(0, 10, 10);
    const std::vector<ITavlet*> rebuilt = Items(m);
    // Item 3 was checked before, but item 0 was not, and that one change is enough to build new
    // items.
    EXPECT_NE(rebuilt[0], built[0]);
    EXPECT_EQ(Obj(rebuilt[0])->m_vxChildren.size(), 2u);
    EXPECT_EQ(Obj(rebuilt[3])->m_vxChildren.size(), 2u);
    EXPECT_EQ(Obj(rebuilt[1])->m_vxChildren.size(), 1u);
}

TEST_F(MenuTest, PopupStaysInsideTheScreen) {
    ITavletMenu* m = ThreeItems();
    m->PopupMenu(0, 0, 0);
    // The size is known only once the menu has popped up, and the expected positions depend on it.
    const int W = Size(m).first, H = Size(m).second;
    // The case at x = 50 counts on 50 - W being negative; a narrower menu would fit to the left.
    ASSERT_GT(W, 50);

    struct AtPoint {
        DWORD flags;
        int x, y, wantX, wantY;
    };
    // In these cases 0x2 puts the right edge at x, 0x8 the bottom edge at y, and 0x1 and 0x4
    // centre the menu across and down. With H = 90, y = 590 would end at 680 on a 600-pixel
    // screen, so the menu goes up to 500; 0x8 at y = 20 would start at -70, so it goes down from
    // 20.
    const AtPoint points[] = {
        {0, 1000, 100, 1000 - W, 100},        // would leave to the right: ends at x
        {0x2, 50, 50, 50, 50},                // no room to the left
        {0x2, 500, 50, 500 - W, 50},
        {0x1 | 0x4, 500, 300, 500 - W / 2, 300 - H / 2},
        {0, 100, 590, 100, 590 - H},
        {0x8, 100, 20, 100, 20},
        {0x8, 100, 300, 100, 300 - H},
    };
    for (const AtPoint& p : points) {
        m->CloseMenu();
        ASSERT_EQ(m->PopupMenu(p.flags, p.x, p.y), S_OK);
        EXPECT_EQ(Where(m), (std::pair<int, int>(p.wantX, p.wantY))) << p.flags << " at " << p.x << "," << p.y;
        EXPECT_TRUE(Visible(m));
    }

    struct BesideRect {
        DWORD flags;
        DFBRectangle rect;
        int wantX, wantY;
    };
    // 0x80 opens below the rectangle and 0x20 to its right: 100 + 30 = 130 and 100 + 40 = 140.
    // Below 560 + 30 = 590 there is no room for 90 pixels, so the menu ends at the rectangle's top
    // edge, 560. Centring uses the rectangle's middle, 200 + 100 / 2 = 250.
    const BesideRect rects[] = {
        {0, {10, 10, 40, 20}, 10, 10},
        {0x80, {100, 560, 50, 30}, 100, 560 - H},  // no room below: opens above
        {0x80, {100, 100, 50, 30}, 100, 130},
        {0x20, {950, 100, 40, 20}, 950 - W, 100},  // no room to the right: opens to the left
        {0x20, {100, 100, 40, 20}, 140, 100},
        {0x10 | 0x40 | 0x1 | 0x4, {200, 200, 100, 100}, 250 - W / 2, 250 - H / 2},
    };
    for (const BesideRect& r : rects) {
        m->CloseMenu();
        ASSERT_EQ(m->PopupMenu(r.flags, &r.rect), S_OK);
        EXPECT_EQ(Where(m), (std::pair<int, int>(r.wantX, r.wantY))) << r.flags << " beside " << r.rect.x;
    }
}

TEST_F(MenuTest, FadesInAndRegistersWithItsParent) {
    ITavletMenu* m = ThreeItems();
    m->PopupMenu(0, 200, 200);
    int alpha = -1;
    float scale = 0;
    m->GetPosition(nullptr, nullptr, &scale, &alpha);
    EXPECT_EQ(alpha, 0);
    EXPECT_EQ(scale, 1.0f);
    // The menu is shown at alpha 0 and has yet to move to 255, which is why it still counts as
    // moving.
    EXPECT_EQ(Obj(m)->m_destAlpha, 255);
    EXPECT_TRUE(Obj(m)->m_bMoving);
    EXPECT_EQ(Obj(window)->m_menuPopup, static_cast<ITavlet*>(m));
    m->CloseMenu();
    EXPECT_FALSE(Visible(m));
    // Closing must clear the parent's pointer, or the window would still take the hidden menu for
    // an open one.
    EXPECT_EQ(Obj(window)->m_menuPopup, nullptr);
}

TEST_F(MenuTest, KeysMoveTheFocusWithoutWrapping) {
    ITavletMenu* m = ThreeItems();
    m->PopupMenu(0, 10, 10);
    const std::vector<ITavlet*> items = Items(m);
    EXPECT_EQ(Focused(m), nullptr);
    EXPECT_EQ(Feed(m, Key(EInputCode_Up)), S_OK);
    EXPECT_EQ(Focused(m), items[2]) << "Up without a focused item focuses the last";
    // At either end the key is still taken, so it does not travel on and move something behind the
    // menu.
    EXPECT_EQ(Feed(m, Key(EInputCode_Down)), S_OK);
    EXPECT_EQ(Focused(m), items[2]) << "no wrap, still taken";
    Feed(m, Key(EInputCode_Up));
    Feed(m, Key(EInputCode_Up));
    EXPECT_EQ(Focused(m), items[0]);
    EXPECT_EQ(Feed(m, Key(EInputCode_Up)), S_OK);
    EXPECT_EQ(Focused(m), items[0]);
    EXPECT_EQ(Feed(m, Key(EInputCode_Left)), S_FALSE);
    EXPECT_EQ(Feed(m, Key(EInputCode_Escape)), S_OK);
    EXPECT_FALSE(Visible(m));
}

TEST_F(MenuTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
    ITavletMenu* m = NewMenu(ETavletMenuStyle_TakeFocus);
    menuOwner->measureWidth = 150;
    // For an owner-drawn item the text argument carries a plain value for the owner. It is not the
    // address of a string, so the menu must hand it through without reading it.
    const char* data = reinterpret_cast<const char*>(static_cast<uintptr_t>(0x1234));
    m->AppendMenu(ETavletMenu_OwnerDraw | ETavletMenu_Checked, 7, data);
    m->AppendMenu(0, 8, "Short");
    m->PopupMenu(0, 10, 10);

    ASSERT_EQ(menuOwner->measured.size(), 1u);
    const STavletMenuDrawItem& measured = menuOwner->measured[0];
    EXPECT_EQ(measured.nIdx, 0);
    EXPECT_EQ(measured.dwId, 7u);
    EXPECT_EQ(measured.dwData, (DWORD_PTR)0x1234);
    EXPECT_EQ(measured.rcItem.w, 0) << "measured from zero";
    // The measured 150 gets the same 2 extra as a text width, so the menu is 40 + 152 = 192 wide,
    // the width the item is later drawn with.
    EXPECT_EQ(Size(m).first, 2 * 20 + 152) << "the owner's width is the widest";
    const char* text = "x";
    EXPECT_EQ(Obj(Items(m)[0])->m_surfaceBgHover, nullptr) << "the owner draws the whole item";
    Items(m)[0]->GetName(&text);
    EXPECT_STREQ(text, "");

    menuOwner->drawn.clear();
    Feed(m, Key(EInputCode_Down));
    ASSERT_EQ(Focused(m), Items(m)[0]);
    ASSERT_FALSE(menuOwner->drawn.empty());
    const STavletMenuDrawItem& drawn = menuOwner->drawn.back();
    EXPECT_EQ(drawn.nIdx, 0);
    EXPECT_EQ(drawn.dwId, 7u);
    EXPECT_EQ(drawn.dwData, (DWORD_PTR)0x1234);
    // Focus by key also gives the item the hovered state, and the check mark is left to the owner,
    // so three flags arrive together.
    EXPECT_EQ(drawn.state, (DWORD)(EODState_Checked | EODState_Hovered | EODState_Focused));
    EXPECT_EQ(drawn.rcItem.x, 0);
    EXPECT_EQ(drawn.rcItem.w, 192);
    EXPECT_EQ(drawn.rcItem.h, 30);

    // This ends the life of the entry that drawn refers to, so drawn must not be used below.
    menuOwner->drawn.clear();
    // The focus moves to the text item, which the menu paints itself, so the last entry recorded
    // is the first item without its focus and hover flags.
    Feed(m, Key(EInputCode_Down));
    ASSERT_FALSE(menuOwner->drawn.empty()) << "losing the focus repaints the item";
    EXPECT_EQ(menuOwner->drawn.back().state, (DWORD)EODState_Checked);
}

TEST_F(MenuTest, ChoosingAnItemSendsItsCommand) {
    ITavletMenu* m = ThreeItems();
    m->PopupMenu(0, 300, 200);
    const std::vector<ITavlet*> items = Items(m);
    // The menu is at 300, 200, so 310, 245 is 10, 45 inside it, and 45 / 30 is item 1.
    Feed(m, Mouse(EInputCode_MouseDown, 310, 245));
    Feed(items[1], Mouse(EInputCode_MouseUp, 10, 45));
    EXPECT_TRUE(menuOwner->messages.empty()) << "no choice while the menu fades in";
    Settle(m);
    // Removes whatever the press during the fade recorded, so the next check sees only the new
    // capture.
    desktop->captures.clear();
    // Press on the second item (menu records are screen pixels), release on
    // the captured item in the menu's client coordinates.
    EXPECT_EQ(Feed(m, Mouse(EInputCode_MouseDown, 310, 245)), S_OK);
    ASSERT_EQ(desktop->captures, std::vector<ITavlet*>{items[1]});
    menuOwner->commandAnswer = S_OK;
    EXPECT_EQ(Feed(items[1], Mouse(EInputCode_MouseUp, 10, 45)), S_OK);
    EXPECT_EQ(menuOwner->messages, (std::vector<Message>{Command(102, 0)}));
    EXPECT_TRUE(Visible(m)) << "an owner that takes the command keeps the menu open";
    EXPECT_TRUE(owner->messages.empty());

    menuOwner->commandAnswer = S_FALSE;
    // 215 - 200 = 15 falls in item 0. This time menuOwner declines with S_FALSE, which sends the
    // command on to the window and lets the menu close.
    Feed(m, Mouse(EInputCode_MouseDown, 310, 215));
    Feed(items[0], Mouse(EInputCode_MouseUp, 10, 15));
    EXPECT_EQ(owner->messages, (std::vector<Message>{Command(101, 0)})) << "on to the menu's parent";
    EXPECT_FALSE(Visible(m)) << "and the menu closes";
}

}  // namespace
