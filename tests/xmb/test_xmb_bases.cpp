// The item framework on the real universe, clocked by hand: the eased
// motion of categories and leaves, picture fits, the category's column and
// levels, the tree item's keys, draw order and browsing, and the fan, list
// and label rules of the derived bases.
#include <cstring>
#include <string>
#include <vector>

#include "OBInputCodes.h"
#include "XmbItems/ob_base_menu_item.h"
#include "XmbItems/ob_base_sub_menu_item.h"
#include "XmbItems/ob_base_tree_item.h"
#include "XmbItems/ob_xmb_base_menu_item.h"
#include "XmbItems/ob_xmb_base_tree_item.h"
#include "xmb_test_support.h"

namespace {

// A leaf that notes what its host asks of it.
class CProbeLeaf : public COBXmbBaseSubMenuItem {
public:
    CProbeLeaf(IOBXmbGuiManager* manager, const std::string& picture, const char* name, std::string* log)
        : COBXmbBaseSubMenuItem(manager, picture.c_str(), picture.c_str(), name, 0, 0, 2.0f, 255, false),
          m_log(log) {}
    HRESULT Draw(IDirectFBSurface*, const DFBRectangle*) override { return Note("d"); }
    HRESULT Activate() override { return Note("a"); }
    // Counts and then really fades, so tests can check both how often the call came and the target
    // alpha it left.
    HRESULT Fade(BOOL fadeOut) override {
        ++fades;
        return COBXmbBaseSubMenuItem::Fade(fadeOut);
    }
    int fades = 0;

private:
    // A leaf named 2 adds "d2 " when drawn and "a2 " when activated; with no log given nothing is
    // noted.
    HRESULT Note(const char* what) {
        if (m_log) *m_log += std::string(what) + m_str + " ";
        return S_OK;
    }
    std::string* m_log;
};

// Keeps one reference for the scope of a test, so the item stays readable whatever its category or
// tree does with it.
template <class T>
struct Held {
    explicit Held(T* p) : p(p) { p->AddRef(); }
    ~Held() { p->Release(); }
    T* operator->() const { return p; }
    T* p;
};

std::string KeyRecord(unsigned char code, unsigned char modifiers = 0) {
    return std::string{(char)code, (char)modifiers, 0};
}

std::string MouseRecord(unsigned char code, int x, int y, int wheel = 0) {
    SOBIPMouseEvent event;
    memset(&event, 0, sizeof event);
    event.type = code;
    event.x = x;
    event.y = y;
    event.wheel = wheel;
    return std::string(reinterpret_cast<const char*>(&event), sizeof event);
}

// Keeps each leaf made by Leaf alive until TearDown, so tests may still look at one after it was
// removed. leaves holds them in the order they were made, which the tests use as the child index.
class XmbBasesTest : public XmbScreenTest {
protected:
    // Opens the category on the manager, which keeps the only reference.
    COBXmbBaseMenuItem* OpenCategory(COBXmbBaseMenuItem* category) {
        EXPECT_EQ(S_OK, category->Open(manager));
        return category;
    }
    CProbeLeaf* Leaf(const char* name, int size = 282) {
        CProbeLeaf* leaf = new CProbeLeaf(manager, Picture(size, size), name, &log);
        leaf->AddRef();
        leaves.push_back(leaf);
        return leaf;
    }
    void TearDown() override {
        // Before the universe closes: the pictures belong to its DirectFB.
        for (CProbeLeaf* leaf : leaves) leaf->Release();
        XmbScreenTest::TearDown();
    }
    std::string log;
    std::vector<CProbeLeaf*> leaves;
};

// ---- Easing ------------------------------------------------------------------

TEST_F(XmbBasesTest, CategoryEasesAlphaAndCoordinatesByTheRule) {
    struct Case {
        int fromAlpha, toAlpha;
        std::vector<float> alphas;
    };
    // Falling, alpha loses 64 a clock at first, then 45 percent of what is left: 127 - 57.15 =
    // 69.85. Rising has no such limit, so the first step is 0.45 * 255 = 114.75. The last step is
    // a jump: 3.51543 * 0.55 = 1.93 is below 2 and becomes 0, while 252.865 would go to 253.8 and
    // becomes 255.
    const Case cases[] = {
        {255, 0, {191, 127, 69.85f, 38.4175f, 21.1296f, 11.6213f, 6.39169f, 3.51543f, 0}},
        {0, 255, {114.75f, 177.863f, 212.574f, 231.666f, 242.166f, 247.941f, 251.118f, 252.865f, 255}},
    };
    for (const Case& c : cases) {
        Held<COBXmbBaseMenuItem> cat(
            OpenCategory(new COBXmbBaseMenuItem(Picture(108, 120).c_str(), Picture(108, 120).c_str(), "Photo", 0,
                                                170, 108, 120, 2.0f, c.fromAlpha, true)));
        cat->SetDestination(100, 170, 108, 120, c.toAlpha, TRUE);
        // x starts at 0 and covers 45 percent of the rest each clock. From 98.4775 a step would
        // leave 0.84, less than one pixel, so it lands on 100 a clock before alpha is done.
        const float xs[] = {45, 69.75f, 83.3625f, 90.8494f, 94.9672f, 97.2319f, 98.4775f, 100, 100};
        for (size_t i = 0; i < c.alphas.size(); ++i) {
            EXPECT_EQ(S_OK, cat->Clock()) << "clock " << i;
            EXPECT_NEAR(c.alphas[i], cat->CurrentState().alpha, 0.01) << "clock " << i;
            EXPECT_NEAR(xs[i], cat->CurrentState().x, 0.01) << "clock " << i;
        }
        EXPECT_EQ(S_OK, cat->Clock());  // reaching the target ends the animation
        EXPECT_EQ(S_FALSE, cat->Clock());
    }
}

TEST_F(XmbBasesTest, FadingPushesAwayFromTheCentreAndGrows) {
    Held<COBXmbBaseMenuItem> cat(OpenCategory(new COBXmbBaseMenuItem(
        Picture(108, 120).c_str(), Picture(108, 120).c_str(), "Photo", 186, 170, 108, 120, 2.0f, 255, true)));
    Held<CProbeLeaf> leaf(Leaf("a"));
    // Index -1 appends. The leaf is there to show that the fade travels from the category to its
    // children.
    cat->InsertItem(-1, leaf.p);
    cat->SetDestination(186, 170, 108, 120, 255, TRUE);
    EXPECT_EQ(S_OK, cat->Fade(TRUE));
    EXPECT_EQ(S_OK, cat->Fade(TRUE));
    EXPECT_EQ(1, leaf->fades);  // the second call stops at the category
    xmb_test::ClockTimes(cat.p, 40);
    SXmbItemState s = cat->CurrentState();
    // Distances from the screen centre (512, 300) grow by a fifth: x goes from 326 to 391.2 left
    // of it, which is 120.8, and y from 130 to 156 above it, which is 144. The size grows
    // likewise, 108 to 129.6, and the casts cut the fractions.
    EXPECT_EQ((int)((186 - 512) * 1.2 + 512), (int)s.x);
    EXPECT_EQ((int)((170 - 300) * 1.2 + 300), (int)s.y);
    EXPECT_EQ(129, (int)s.w);
    EXPECT_EQ(144, (int)s.h);
    EXPECT_EQ(0, s.alpha);
    // The leaf drifts the same way and keeps its size.
    SXmbItemState l = leaf->TargetState();
    EXPECT_EQ((int)((186 - 512) * 1.2 + 512), (int)l.x);
    EXPECT_EQ(0, l.alpha);
    EXPECT_EQ(282, (int)l.w);
    // Fading in goes back to the place and alpha set before the fade, so the old destination has
    // to survive it.
    cat->Fade(FALSE);
    xmb_test::ClockTimes(cat.p, 40);
    EXPECT_EQ(186, (int)cat->CurrentState().x);
    EXPECT_EQ(255, cat->CurrentState().alpha);
}

// ---- Leaf --------------------------------------------------------------------

TEST_F(XmbBasesTest, LeafFitsItsPictureIntoTheBoxWithoutEnlarging) {
    struct Case {
        int w, h, fitW, fitH;
    };
    // The scale is the smaller of 282 / w and 282 / h, but at most 1: 400x200 shrinks by 0.705 to
    // 282x141, 150x600 by 0.47 to 70.5x282, cut to 70, and 100x50 stays as it is.
    for (const Case& c : {Case{100, 50, 100, 50}, Case{400, 200, 282, 141}, Case{150, 600, 70, 282},
                          Case{282, 282, 282, 282}}) {
        std::string picture = Picture(c.w, c.h);
        Held<COBXmbBaseSubMenuItem> leaf(new COBXmbBaseSubMenuItem(manager, picture.c_str(), picture.c_str(), "x",
                                                                   512, 300, 2.0f, 0, false));
        leaf->SetDestination(512, 300, 282, 282, 255, TRUE);
        EXPECT_EQ(c.fitW, (int)leaf->TargetState().w) << c.w << "x" << c.h;
        EXPECT_EQ(c.fitH, (int)leaf->TargetState().h) << c.w << "x" << c.h;
        leaf->SetPosition(512, 300, 141, 141, 255, TRUE);
        EXPECT_LE((int)leaf->CurrentState().w, 141);
        EXPECT_LE((int)leaf->CurrentState().h, 141);
    }
}

TEST_F(XmbBasesTest, LeafWithoutPictureOrFontStaysUsable) {
    // No picture: size 0, the blit fails, nothing crashes.
    Held<COBXmbBaseSubMenuItem> missing(
        new COBXmbBaseSubMenuItem(manager, "no/such.png", "no/such.png", "x", 512, 300, 2.0f, 255, true));
    missing->SetDestination(512, 300, 282, 282, 255, TRUE);
    EXPECT_EQ(0, (int)missing->TargetState().w);
    // No manager at all: no resources, no label width.
    Held<COBXmbBaseSubMenuItem> bare(new COBXmbBaseSubMenuItem(nullptr, "a", "b", "label", 0, 0, 1.0f, 255, true));
    IDirectFBSurface* target = Target(64, 64);
    ASSERT_NE(nullptr, target);
    EXPECT_EQ(E_FAIL, missing->Draw(target, nullptr));
    EXPECT_EQ(E_FAIL, bare->Draw(target, nullptr));
    EXPECT_EQ(S_OK, bare->DrawLabel(target, nullptr));
    EXPECT_EQ(S_OK, bare->Clock());
    target->Release(target);
}

TEST_F(XmbBasesTest, LeafRestartsOnlyWhenTheTargetOrActiveFlagChanges) {
    std::string picture = Picture(100, 100);
    Held<COBXmbBaseSubMenuItem> leaf(
        new COBXmbBaseSubMenuItem(manager, picture.c_str(), picture.c_str(), "x", 512, 300, 2.0f, 255, false));
    leaf->SetDestination(512, 300, 282, 282, 255, FALSE);
    xmb_test::ClockTimes(leaf.p, 30);
    EXPECT_EQ(S_FALSE, leaf->Clock());
    leaf->SetDestination(512, 300, 282, 282, 255, FALSE);
    EXPECT_EQ(S_FALSE, leaf->Clock());
    // Place, size and alpha are the same; the active flag alone starts the leaf again.
    leaf->SetDestination(512, 300, 282, 282, 255, TRUE);
    EXPECT_EQ(1u, leaf->GetState() & 1);
    EXPECT_EQ(S_OK, leaf->Clock());
    // Hit test: left and top edges in, right and bottom edges out.
    DFBRectangle rc;
    leaf->GetRect(&rc);
    BOOL hit = FALSE;
    leaf->HitTest(rc.x, rc.y, &hit);
    EXPECT_TRUE(hit);
    leaf->HitTest(rc.x + rc.w, rc.y, &hit);
    EXPECT_FALSE(hit);
    leaf->HitTest(rc.x, rc.y + rc.h, &hit);
    EXPECT_FALSE(hit);
}

// ---- Category column ---------------------------------------------------------

TEST_F(XmbBasesTest, CategoryColumnInsertsRemovesAndSelects) {
    Held<COBXmbBaseMenuItem> cat(OpenCategory(new COBXmbBaseMenuItem(
        Picture(108, 120).c_str(), Picture(108, 120).c_str(), "Photo", 186, 170, 108, 120, 2.0f, 255, true)));
    EXPECT_EQ(S_FALSE, cat->Down());  // empty: nothing current
    EXPECT_EQ(S_OK, cat->Up());
    EXPECT_EQ(S_OK, cat->Activate());

    CProbeLeaf* a = Leaf("a");
    cat->InsertItem(-1, a);
    EXPECT_EQ(0, cat->CurrentSubItem());
    // A new child starts at its final place but at half size and alpha 0, so it grows and fades in
    // there.
    SXmbItemState start = a->CurrentState();
    EXPECT_EQ(186, (int)start.x);
    EXPECT_EQ(386, (int)start.y);
    EXPECT_EQ(141, (int)start.w);
    EXPECT_EQ(0, start.alpha);
    EXPECT_EQ(386, (int)a->TargetState().y);
    EXPECT_EQ(282, (int)a->TargetState().w);

    CProbeLeaf* b = Leaf("b");
    CProbeLeaf* c = Leaf("c");
    cat->InsertItem(-1, b);
    cat->InsertItem(-1, c);
    // The next child stands one slot of 282 and a gap of 25 below the current one: 386 + 282 + 25
    // = 693.
    EXPECT_EQ(170 + 241 + 282, (int)b->TargetState().y);
    EXPECT_EQ(255, b->TargetState().alpha);
    EXPECT_EQ(S_OK, cat->Down());
    // The child left behind moves above the category's own place, 170 + 81 - 282 = -31, while its
    // successor takes over 386.
    EXPECT_EQ(170 + 81 - 282, (int)a->TargetState().y);
    EXPECT_EQ(386, (int)b->TargetState().y);
    EXPECT_TRUE(b->IsActive());
    cat->Activate();
    EXPECT_EQ("ab ", log);

    CProbeLeaf* d = Leaf("d");
    cat->InsertItem(0, d);  // before the current one: the same item stays current
    EXPECT_EQ(2, cat->CurrentSubItem());
    EXPECT_EQ(S_OK, cat->Down());
    EXPECT_EQ(S_FALSE, cat->Down());  // at the last one
    cat->RemoveItem(3u);              // the current and last one: the new last one is current
    EXPECT_EQ(2, cat->CurrentSubItem());
    EXPECT_EQ(2, cat->SetCurrentSubItem(-1));
    EXPECT_EQ(0, cat->SetCurrentSubItem(0));
    // Three items are left, so index 3 is out of range and the last one, 2, is taken instead.
    EXPECT_EQ(2, cat->SetCurrentSubItem(3));
    // The cast picks the overload that takes an item rather than an index. d may be named again
    // after it is gone from the column because the fixture still holds a reference.
    cat->RemoveItem(static_cast<IOBXmbItem*>(d));
    cat->RemoveItem(static_cast<IOBXmbItem*>(d));  // not there any more: nothing changes
    EXPECT_EQ(2u, cat->GetItemCount());
    // The u matters: a plain 0 would fit the pointer overload as well as the index.
    cat->RemoveItem(0u);
    cat->RemoveItem(0u);
    EXPECT_EQ(-1, cat->CurrentSubItem());
}

TEST_F(XmbBasesTest, CategoryLevelsMoveItAsideAndBack) {
    Held<COBXmbBaseMenuItem> cat(OpenCategory(new COBXmbBaseMenuItem(
        Picture(108, 120).c_str(), Picture(108, 120).c_str(), "Photo", 186, 170, 108, 120, 2.0f, 255, true)));
    struct Step {
        bool push;
        int x, y, w, h;
    };
    // The first push moves the category to x 70 and shrinks it to 84x84, the second goes 100
    // further left. Each pop must undo exactly one push, down to the place the category was built
    // with.
    const Step steps[] = {{true, 70, 180, 84, 84}, {true, -30, 180, 84, 84}, {false, 70, 180, 84, 84},
                          {false, 186, 170, 108, 120}};
    for (const Step& step : steps) {
        step.push ? cat->PushDown() : cat->PopUp();
        DFBRectangle d = cat->Destination();
        EXPECT_EQ(step.x, d.x);
        EXPECT_EQ(step.y, d.y);
        EXPECT_EQ(step.w, d.w);
        EXPECT_EQ(step.h, d.h);
    }
    EXPECT_EQ(0, cat->Level());
}

// ---- Tree item -----------------------------------------------------------------

class XmbTreeTest : public XmbBasesTest {
protected:
    void SetUp() override {
        XmbBasesTest::SetUp();
        cat = OpenCategory(new COBXmbBaseMenuItem(Picture(108, 120).c_str(), Picture(108, 120).c_str(), "Photo",
                                                   186, 170, 108, 120, 2.0f, 255, true));
        // The manager holds a reference from Open; this one keeps cat valid for the test until
        // TearDown.
        cat->AddRef();
    }
    void TearDown() override {
        XmbBasesTest::TearDown();
        cat->Release();
    }
    template <class Tree>
    Tree* MakeTree(IOBXmbTreeItemCallback* parent, const char* name, bool own = true) {
        // The caller owns the reference added here and releases it at the end of the test. own is
        // false where the parent is another tree, whose Process then passes the keys on.
        Tree* tree = new Tree(manager, parent, Picture(282, 282).c_str(), Picture(282, 282).c_str(), name, 0, 0,
                              2.0f, 255, false, own);
        tree->AddRef();
        return tree;
    }
    void Send(COBXmbBaseTreeItem* tree, const std::string& record) { tree->Process(record.data()); }
    COBXmbBaseMenuItem* cat = nullptr;
};

TEST_F(XmbTreeTest, DrawsFarthestChildrenFirstAndTheCurrentLast) {
    COBXmbBaseTreeItem* tree = MakeTree<COBXmbBaseTreeItem>(cat, "T");
    cat->InsertItem(-1, tree);
    for (const char* name : {"0", "1", "2", "3", "4"}) tree->InsertItem(-1, Leaf(name));
    tree->Activate();
    Send(tree, KeyRecord(EInputCode_Down));
    Send(tree, KeyRecord(EInputCode_Down));
    EXPECT_EQ(2, tree->CurrentSubItem());
    log.clear();
    IDirectFBSurface* target = Target(1024, 600);
    ASSERT_NE(nullptr, target);
    tree->Draw(target, nullptr);
    // Drawing goes by distance from the current child, so nearer ones cover farther ones. With
    // child 2 current, 0 and 4 are two away, 1 and 3 one away; in a tie the lower index is drawn
    // first.
    EXPECT_EQ("d0 d4 d1 d3 d2 ", log);
    target->Release(target);
    tree->Release();
}

TEST_F(XmbTreeTest, KeysMoveOpenAndLeaveAtLevelZero) {
    COBXmbBaseTreeItem* tree = MakeTree<COBXmbBaseTreeItem>(cat, "T");
    cat->InsertItem(-1, tree);
    for (const char* name : {"0", "1", "2"}) tree->InsertItem(-1, Leaf(name));
    struct Case {
        std::string record;
        bool leaves;
    };
    // With a modifier byte of 1, Escape and Left no longer close the tree, but Back still does.
    // Right on a leaf and a mouse move leave it open too.
    const Case cases[] = {
        {KeyRecord(EInputCode_Escape), true},          {KeyRecord(EInputCode_Left), true},
        {KeyRecord(EInputCode_Backspace), true},       {KeyRecord(EInputCode_Escape, 1), false},
        {KeyRecord(EInputCode_Left, 1), false},        {KeyRecord(EInputCode_Back, 1), true},
        {KeyRecord(EInputCode_Right), false},          {MouseRecord(EInputCode_MouseMove, 5, 5), false},
    };
    // Each round opens the tree afresh. Opening takes the input focus and moves the category one
    // level aside, and closing must give both back, whichever way it comes about.
    for (const Case& c : cases) {
        tree->Activate();
        CComPtr<IOBInputConsumer> focused;
        input->GetFocusedConsumer(&focused);
        EXPECT_EQ(tree->ConsumerPart(), focused.p);
        EXPECT_EQ(1, cat->Level());
        EXPECT_EQ(S_OK, tree->Process(c.record.data()));
        EXPECT_EQ(c.leaves, !tree->IsOpen()) << (int)(unsigned char)c.record[0];
        // Records that do not close the tree need it closed by hand, or the next round would start
        // with the category at level 1.
        if (tree->IsOpen()) tree->LeaveInputManager();
        EXPECT_EQ(0, cat->Level());
        focused = nullptr;
        input->GetFocusedConsumer(&focused);
        EXPECT_NE(tree->ConsumerPart(), focused.p);
    }
    // Wheel forward at the last child and back at the first do nothing.
    tree->Activate();
    // Negative wheel steps go towards the first child, positive ones towards the last: three of
    // them from 0 give 1, 2 and again 2.
    Send(tree, MouseRecord(EInputCode_Wheel, 0, 0, -1));
    EXPECT_EQ(0, tree->CurrentSubItem());
    Send(tree, MouseRecord(EInputCode_Wheel, 0, 0, 1));
    Send(tree, MouseRecord(EInputCode_Wheel, 0, 0, 1));
    Send(tree, MouseRecord(EInputCode_Wheel, 0, 0, 1));
    EXPECT_EQ(2, tree->CurrentSubItem());
    Send(tree, KeyRecord(EInputCode_Down));  // no desktop: nothing takes the focus
    EXPECT_EQ(2, tree->CurrentSubItem());
    Send(tree, KeyRecord(EInputCode_Up));
    Send(tree, KeyRecord(13));
    EXPECT_EQ("a1 ", log);
    // The open column stands at x 512 with the current child at 300.
    EXPECT_EQ(512, (int)leaves[1]->TargetState().x);
    EXPECT_EQ(300, (int)leaves[1]->TargetState().y);
    // The neighbours stand a slot of 282 and a gap of 25 from 300: 275 - 282 = -7 above and 325 +
    // 282 = 607 below.
    EXPECT_EQ(275 - 282, (int)leaves[0]->TargetState().y);
    EXPECT_EQ(325 + 282, (int)leaves[2]->TargetState().y);
    tree->LeaveInputManager();
    tree->Release();
}

TEST_F(XmbTreeTest, BrowseOpensEachLevelOfThePath) {
    COBXmbBaseTreeItem* top = MakeTree<COBXmbBaseTreeItem>(cat, "T");
    cat->InsertItem(-1, top);
    top->InsertItem(-1, Leaf("x"));
    COBXmbBaseTreeItem* a = MakeTree<COBXmbBaseTreeItem>(top, "A", false);
    top->InsertItem(-1, a);
    a->InsertItem(-1, Leaf("y"));
    a->InsertItem(-1, Leaf("B"));
    top->Activate();
    // top finds A at index 1, opens it and hands it the rest of the path, B, which a finds at
    // index 1 and activates. That one is a leaf, so it notes "aB " and the path ends.
    EXPECT_EQ(S_OK, top->Browse("A/B"));
    EXPECT_EQ(1, top->CurrentSubItem());
    EXPECT_EQ(1, a->CurrentSubItem());
    EXPECT_TRUE(a->IsOpen());
    EXPECT_EQ("aB ", log);
    // Each open tree moves everything above it one level: a moves top and the category, top the
    // category once more.
    EXPECT_EQ(1, top->Level());
    EXPECT_EQ(2, cat->Level());
    // Keys now reach the open child.
    Send(top, KeyRecord(EInputCode_Up));
    EXPECT_EQ(0, a->CurrentSubItem());
    // A name no child has opens nothing.
    EXPECT_EQ(S_OK, top->Browse("nothing"));
    // Escape closes the innermost open tree first, so it takes two to get back to level 0.
    Send(top, KeyRecord(EInputCode_Escape));
    EXPECT_FALSE(a->IsOpen());
    EXPECT_EQ(0, top->Level());
    Send(top, KeyRecord(EInputCode_Escape));
    EXPECT_EQ(0, cat->Level());
    a->Release();
    top->Release();
}

TEST_F(XmbTreeTest, AnItemAppendedWhileFadedOutFadesWithTheTree) {
    COBXmbBaseTreeItem* tree = MakeTree<COBXmbBaseTreeItem>(cat, "T");
    cat->InsertItem(-1, tree);
    cat->Fade(TRUE);
    CProbeLeaf* leaf = Leaf("late");
    // The leaf was made with alpha 255; without the Fade on insertion it would show on its own in
    // a tree that is hidden.
    tree->InsertItem(-1, leaf);
    EXPECT_EQ(1, leaf->fades);
    EXPECT_EQ(0, leaf->TargetState().alpha);
    tree->Release();
}

// ---- Derived bases -------------------------------------------------------------

TEST_F(XmbTreeTest, FanShowsSevenChildrenAndAnswersClicks) {
    COBBaseTreeItem* tree = MakeTree<COBBaseTreeItem>(cat, "F");
    cat->InsertItem(-1, tree);
    for (int i = 0; i < 10; ++i) tree->InsertItem(-1, Leaf(std::to_string(i).c_str()));
    tree->Activate();
    for (int i = 0; i < 5; ++i) Send(tree, KeyRecord(EInputCode_Down));
    ASSERT_EQ(5, tree->CurrentSubItem());
    // Child 5 is current at y 300. Its neighbours lie 126, 188 and 248 away on both sides and get
    // smaller and fainter; those more than three away share the outermost place and size with
    // alpha 0, which leaves children 2 to 8 to see.
    const int alphas[10] = {0, 0, 48, 64, 95, 255, 95, 64, 48, 0};
    const int ys[10] = {52, 52, 52, 112, 174, 300, 426, 488, 548, 548};
    const int sizes[10] = {71, 71, 71, 87, 97, 240, 97, 87, 71, 71};
    for (int i = 0; i < 10; ++i) {
        SXmbItemState t = leaves[i]->TargetState();
        EXPECT_EQ(alphas[i], (int)t.alpha) << i;
        EXPECT_EQ(ys[i], (int)t.y) << i;
        EXPECT_EQ(sizes[i], (int)t.w) << i;
    }
    // The click below aims at the middle of a leaf's rectangle, so the leaves have to come to rest
    // first, and again after the first click has moved the fan.
    xmb_test::ClockTimes(tree, 40);
    // Click the child two below the current one: it becomes current; again: it opens.
    auto click = [&](int index) {
        DFBRectangle rc;
        leaves[index]->GetRect(&rc);
        Send(tree, MouseRecord(EInputCode_Click, rc.x + rc.w / 2, rc.y + rc.h / 2));
    };
    log.clear();
    click(7);
    EXPECT_EQ(7, tree->CurrentSubItem());
    EXPECT_EQ("", log);
    xmb_test::ClockTimes(tree, 40);
    click(7);
    EXPECT_EQ("a7 ", log);
    // The back area at the top left closes the level.
    Send(tree, MouseRecord(EInputCode_Click, 50, 120));
    EXPECT_FALSE(tree->IsOpen());
    tree->Release();
}

TEST_F(XmbTreeTest, MenuCategoryListStaysFixedAndMovesToTheCornerWhenPushed) {
    Held<COBBaseMenuItem> list(static_cast<COBBaseMenuItem*>(OpenCategory(new COBBaseMenuItem(
        Picture(108, 120).c_str(), Picture(108, 120).c_str(), "List", 400, 170, 108, 120, 2.0f, 255, true))));
    list->SetDestination(400, 170, 108, 120, 255, TRUE);
    CProbeLeaf* a = Leaf("a");
    CProbeLeaf* b = Leaf("b");
    list->InsertItem(-1, a);
    list->InsertItem(-1, b);
    // The first child stands 88 below the list's own y and the second 272 lower: 258 and 530.
    EXPECT_EQ(170 + 88, (int)a->TargetState().y);
    EXPECT_EQ(170 + 88 + 272, (int)b->TargetState().y);
    EXPECT_EQ(S_OK, list->Down());
    EXPECT_EQ(S_OK, list->Down());  // at the last one the list answers 0
    EXPECT_EQ(170 + 88, (int)a->TargetState().y);  // not scrolled
    // Two pushes put the list into the corner at half alpha; its current child b goes out to x
    // -220 and the other one fades to 0.
    list->PushDown();
    list->PushDown();
    EXPECT_EQ(50, list->Destination().x);
    EXPECT_EQ(120, list->Destination().y);
    EXPECT_EQ(127, (int)list->DestinationAlpha());
    EXPECT_EQ(-220, (int)b->TargetState().x);
    EXPECT_EQ(301, (int)b->TargetState().y);
    EXPECT_EQ(0, (int)a->TargetState().alpha);
    list->PopUp();
    list->PopUp();
    EXPECT_EQ(0, list->Level());
}

TEST_F(XmbTreeTest, SubMenuLeafSnapsItsAlphaUnlessFadedOut) {
    std::string picture = Picture(100, 100);
    Held<COBBaseSubMenuItem> leaf(
        new COBBaseSubMenuItem(manager, picture.c_str(), picture.c_str(), "s", 512, 300, 2.0f, 255, true));
    leaf->SetDestination(512, 300, 282, 282, 0, FALSE);
    // The general rule would give 191 after one clock; this leaf is at its target at once, and
    // likewise on the way up, where the rule gives 114.75.
    EXPECT_EQ(S_OK, leaf->Clock());
    EXPECT_EQ(0, leaf->CurrentState().alpha);
    leaf->SetDestination(512, 300, 282, 282, 255, FALSE);
    leaf->Clock();
    EXPECT_EQ(255, leaf->CurrentState().alpha);
    leaf->Fade(TRUE);
    leaf->Clock();
    EXPECT_EQ(191, leaf->CurrentState().alpha);  // fading out still eases
}

}  // namespace
