// The widget object of the installer's edition: creation and destruction,
// geometry, the tree, showing and hiding, the owner callback, the
// registration identifier, script function calls, focus hand-over and the
// menu's forwarding; on the real graphic universe with the gallery theme.
// Built for the earlier installer build too, where its expectations say so.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TavletScript.h"
#include "capture_desktop.h"
#include "gdi_surface_pixels.h"
#include "tavlet_script_values.h"
#include "Tavlet/tavlet_util.h"
#include "widget_fixture_win.h"

namespace {

using test_support::Pixel;
using test_support::PixelAt;
using WidgetOps = test_support::WidgetFixture;

#ifdef WELKARA
// The earlier build: no drawing block in Create, the parent linked first and
// never to a menu, the client origin at 0, 0, no capture release in Destroy,
// no focus hand-over from a container or back from a hidden child.
constexpr bool kLater = false;
#else
// As a constexpr rather than a macro, it lets both sides of each `kLater ? a : b` expectation
// compile in either build. Tests that can't run at all in one build stand between #ifndef lines
// instead.
constexpr bool kLater = true;
#endif

const Pixel kRed = {255, 0, 0, 255};
const Pixel kBlue = {0, 0, 255, 255};

// An owner that records its messages and answers through `answer`
// (S_FALSE, "not handled", without one).
class CRecordingOwner final : public ITavletCallback {
public:
    // The parameters are kept as raw numbers. A pointer in them holds no reference, so compare it
    // but don't call through it after the message has been handled.
    struct Message {
        ETavletMessage msg;
        DWORD_PTR param1, param2;
    };

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // A request for IUnknown gets the same pointer as one for ITavletCallback, which COM
        // identity needs.
        if (iid == IID_ITavletCallback || iid == IID_IUnknown) return OBAnswerInterface<ITavletCallback>(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    HRESULT OnTavletMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) override {
        // Recorded before answering, so a message counts even when `answer` declines it, and
        // messages sent from inside `answer` come after the one that caused them.
        messages.push_back({msg, param1, param2});
        return answer ? answer(msg, param1, param2) : S_FALSE;
    }

    // The comparison adds 0 or 1, so this counts each delivery of a message whatever the owner
    // answered.
    int Count(ETavletMessage msg) const {
        int n = 0;
        for (const Message& m : messages) n += m.msg == msg;
        return n;
    }

    std::vector<Message> messages;
    std::function<HRESULT(ETavletMessage, DWORD_PTR, DWORD_PTR)> answer;

private:
    // Private, so an owner can't be a local variable or be deleted by a test. Tests create it with
    // new and hold it in a CComPtr.
    ~CRecordingOwner() = default;
    LONG m_nRef = 0;
};

// Tells only whether the widget has a universe pointer, not whether it is visible.
bool InUniverse(ITavlet* t) { return CTavlet::FromTavlet(t)->m_universe != nullptr; }

// Searches the parent's own vector by pointer, so it checks the parent's side of the link and not
// what the child's GetParent says. `parent` must not be null.
bool IsChildOf(ITavlet* child, ITavlet* parent) {
    return std::find(CTavlet::FromTavlet(parent)->m_vxChildren.begin(),
                     CTavlet::FromTavlet(parent)->m_vxChildren.end(),
                     child) != CTavlet::FromTavlet(parent)->m_vxChildren.end();
}

// Returns a borrowed pointer, or null when the container has no focused child. Callers only
// compare it and must not release it.
ITavlet* Focused(ITavlet* container) {
    ITavlet* focus = nullptr;
    container->GetFocusedCtrl(&focus);
    if (focus) focus->Release();  // the container keeps it
    return focus;
}

// ---- creation and destruction -------------------------------------------------

TEST_F(WidgetOps, DestroyTwiceAnswersSFalseAndChangesNothing) {
    CComPtr<CRecordingOwner> owner = new CRecordingOwner();
    ITavlet* parent = Make(ETavletClass_PopUp, ETavletStyle_Visible, nullptr, 0, 0, 100, 100);
    ITavlet* t = Make(ETavletClass_Button, ETavletStyle_Visible | ETavletStyle_Child, nullptr, 0, 0, 20, 20, parent,
                      7, owner);
    EXPECT_EQ(t->Destroy(), S_OK);
    EXPECT_FALSE(IsChildOf(t, parent));
    EXPECT_EQ(owner->Count(ETavletMessage_Destroy), 1);
    // The style is read after the first Destroy, so the comparison below shows what the second
    // call alone changes. The widget must still be callable once destroyed.
    DWORD style = 0;
    t->GetStyle(&style);
    EXPECT_EQ(t->Destroy(), S_FALSE);
    DWORD after = 0;
    t->GetStyle(&after);
    EXPECT_EQ(after, style);
    EXPECT_EQ(owner->Count(ETavletMessage_Destroy), 1);
}

TEST_F(WidgetOps, EveryKindWithAParentIsInItsParentsListMenusToo) {
    ITavlet* parent = Make(ETavletClass_PopUp, ETavletStyle_Visible, nullptr, 0, 0, 300, 300);
    for (ETavletClass kind : {ETavletClass_Menu, ETavletClass_Button, ETavletClass_ListBox}) {
        ITavlet* t = Make(kind, 0, nullptr, 0, 0, 100, 50, parent, 0x20 + kind);
        // Adding the kind gives each widget its own identifier under the shared parent. Without
        // kLater the menu is the one kind expected to be missing from the list.
        EXPECT_EQ(IsChildOf(t, parent), kLater || kind != ETavletClass_Menu) << "kind " << kind;
    }
}

TEST_F(WidgetOps, ATopLevelWidgetJoinsTheUniverseAndAParentlessChildNothing) {
    struct Case {
        DWORD style;
        bool inUniverse;
    };
    // The earlier build clears the child bit of a widget without a parent.
    for (const Case& c : {Case{ETavletStyle_Visible, true}, Case{ETavletStyle_Visible | ETavletStyle_Child, !kLater},
                          Case{0, false}}) {
        // The three cases separate the two conditions for joining: a visible widget without the
        // child style joins, one with the child style does not while kLater holds, and a hidden
        // one does not.
        ITavlet* t = Make(ETavletClass_PopUp, c.style, nullptr, 0, 0, 50, 50);
        EXPECT_EQ(InUniverse(t), c.inUniverse) << "style " << c.style;
        DWORD style = 0;
        t->GetStyle(&style);
        EXPECT_EQ(style & ETavletStyle_Child, kLater ? c.style & ETavletStyle_Child : 0);
        ITavlet* parent = nullptr;
        t->GetParent(&parent);
        EXPECT_EQ(parent, nullptr);
    }
}

TEST_F(WidgetOps, NothingIsDrawnWhileTheOwnerHandlesCreateAndThePartsExistBeforeTheParentLink) {
    ITavlet* parent = Make(ETavletClass_PopUp, ETavletStyle_Visible, nullptr, 0, 0, 300, 300);
    CComPtr<CRecordingOwner> owner = new CRecordingOwner();
    Pixel drawnInCreate = {};
    bool linkedInCreate = false;
    ITavlet* scrollInCreate = nullptr;
    // Returns early for other messages, so the values captured below describe the moment of Create
    // only.
    owner->answer = [&](ETavletMessage msg, DWORD_PTR param1, DWORD_PTR) {
        if (msg != ETavletMessage_Create) return S_FALSE;
        // Make has not returned yet, so the widget can be reached only through the message's first
        // parameter.
        ITavlet* t = reinterpret_cast<ITavlet*>(param1);
        t->SetBgColor(255, 0, 0, 255);
        // Asks for drawing outright, with a background already set. An empty pixel afterwards
        // therefore means drawing was held back, not that there was nothing to draw.
        t->Redraw(nullptr, TRUE);
        drawnInCreate = PixelAt(CTavlet::FromTavlet(t)->m_surface, 5, 5);
        linkedInCreate = IsChildOf(t, parent);
        // The child comes with a reference, which is released after the check below.
        t->GetChildById(0x10000, &scrollInCreate);
        return S_OK;
    };
    ITavlet* list = Make(ETavletClass_ListBox, ETavletStyle_Child, nullptr, 0, 0, 100, 100, parent, 1, owner);
    EXPECT_EQ(drawnInCreate, kLater ? test_support::kNone : kRed) << "drawing is blocked";
    EXPECT_TRUE(linkedInCreate);
    ASSERT_NE(scrollInCreate, nullptr) << "the list's scroll bar exists";
    scrollInCreate->Release();
    // Drawn once after the owner is done, with what the owner set.
    EXPECT_EQ(PixelAt(SurfaceOf(list), 5, 5), kRed);
}

TEST_F(WidgetOps, DestroyingAPressedWidgetReleasesThePointerCapture) {
    // Stands in for the desktop and records the widget passed with each capture call. A recorded
    // null therefore means that the capture was released.
    CComPtr<test_support::CCaptureDesktop> desktop = new test_support::CCaptureDesktop();
    host->Register(Domain_Desktop, desktop);
    ITavlet* plain = Make(ETavletClass_Button, ETavletStyle_Visible, nullptr, 0, 0, 50, 20);
    ITavlet* pressed = Make(ETavletClass_Button, ETavletStyle_Visible, nullptr, 0, 0, 50, 20);
    plain->Destroy();
    EXPECT_TRUE(desktop->captures.empty()) << "an unpressed widget leaves the capture alone";
    // Sets the state bit directly instead of sending pointer messages, so Destroy is the only step
    // that could touch the capture.
    Obj(pressed)->m_state |= ETavletState_Pressed;
    pressed->Destroy();
    // Exactly one entry, a null, is expected: one release and no new capture. The pressed state
    // must go with it.
    EXPECT_EQ(desktop->captures, kLater ? std::vector<ITavlet*>({nullptr}) : std::vector<ITavlet*>());
    EXPECT_EQ(Obj(pressed)->HasState(ETavletState_Pressed), !kLater);
    // Takes the test's own desktop out of the host before the local pointer to it goes out of
    // scope.
    host->Unregister(Domain_Desktop);
}

// ---- geometry -----------------------------------------------------------------

TEST_F(WidgetOps, TheClientRectangleStartsAtTheClientBorder) {
    struct Case {
        int screenW, screenH;
        // The rectangle is left, top, width, height. In the first case 10 + 185 + 5 gives the
        // width 200, and 4 + 86 + 10 the height 100.
        OBRect expected;
    };
    // Borders 10, 4, 5, 10 of a 200 x 100 widget; the earlier build's origin
    // is 0, 0.
    const int k = kLater ? 1 : 0;
    for (const Case& c : {Case{1024, 600, {10 * k, 4 * k, 185, 86}}, Case{2048, 1200, {20 * k, 8 * k, 370, 172}},
                          Case{512, 300, {5 * k, 2 * k, 92, 43}}}) {
        // The expected numbers scale with the screen: 2048 x 1200 doubles those of 1024 x 600, and
        // 512 x 300 halves them. Halving 185 gives 92.5, which is cut to 92. The size must be set
        // before Make and GetClientRect use it.
        SCREEN_WIDTH = c.screenW;
        SCREEN_HEIGHT = c.screenH;
        ITavlet* t = Make(ETavletClass_PopUp, 0, nullptr, 0, 0, 200, 100);
        t->SetClientBorders(10, 4, 5, 10);
        // Filled with -1 so that a call which leaves the rectangle alone can't pass by chance.
        OBRect rc = {-1, -1, -1, -1};
        t->GetClientRect(&rc);
        EXPECT_EQ(rc, c.expected) << c.screenW << " x " << c.screenH;
        int l = 0, top = 0, r = 0, b = 0;
        t->GetClientBorders(&l, &top, &r, &b);
        // The borders come back as they were set, 10, 4, 5, 10, on each of the three screens. Only
        // the client rectangle is scaled.
        EXPECT_EQ(std::vector<int>({l, top, r, b}), std::vector<int>({10, 4, 5, 10}));
        t->GetClientBorders(nullptr, &top, nullptr, nullptr);  // null pointers are skipped
        EXPECT_EQ(top, 4);
    }
}

TEST_F(WidgetOps, TheTopLevelDepthIsTheNearestAncestorsThatIsNoChild) {
    // Each widget has a depth of its own, so the result shows which one was used. From the button
    // the walk passes the panel, as both have the child style, and ends at the popup with 4.5.
    // These values are exact in binary, so comparing them with EXPECT_EQ is sound.
    ITavlet* popup = Make(ETavletClass_PopUp, ETavletStyle_Visible, nullptr, 0, 0, 300, 300, nullptr, 0, nullptr,
                          4.5f);
    ITavlet* panel = Make(ETavletClass_PopUp, ETavletStyle_Visible | ETavletStyle_Child, nullptr, 0, 0, 100, 100,
                          popup, 0, nullptr, 1.0f);
    ITavlet* button = Make(ETavletClass_Button, ETavletStyle_Visible | ETavletStyle_Child, nullptr, 0, 0, 20, 20,
                           panel, 0, nullptr, 2.0f);
    // A widget without the child style counts as top level under a parent.
    ITavlet* own = Make(ETavletClass_PopUp, 0, nullptr, 0, 0, 10, 10, panel, 0, nullptr, 7.0f);
    EXPECT_EQ(button->GetTopLevelDepth(), 4.5f);
    EXPECT_EQ(button->GetDepth(), 2.0f);
    EXPECT_EQ(panel->GetTopLevelDepth(), 4.5f);
    EXPECT_EQ(popup->GetTopLevelDepth(), 4.5f);
    // The parent is the panel, but the walk stops at the widget itself because it lacks the child
    // style. Going on upward would give 4.5.
    EXPECT_EQ(own->GetTopLevelDepth(), 7.0f);
}

#ifndef WELKARA
TEST_F(WidgetOps, AViewsClientPointGoesToTheScreenAndBackThroughItsViewPoint) {
    ITavlet* popup = Make(ETavletClass_PopUp, ETavletStyle_Visible, nullptr, 200, 100, 500, 400);
    // The cast gives both list entries the type ITavlet*, without which the loop's initializer
    // list has no common type.
    for (ITavlet* parent : {static_cast<ITavlet*>(nullptr), popup}) {
        const DWORD style = ETavletStyle_Visible | (parent ? (DWORD)ETavletStyle_Child : 0u);
        ITavlet* t = Make(ETavletClass_View, style, nullptr, 30, 40, 300, 200, parent);
        ITavletView* view = Face<ITavletView>(t, IID_ITavletView);
        ASSERT_NE(view, nullptr);
        // A range of 1000 x 1000 leaves a 300 x 200 view room to scroll to 100, 50.
        view->SetViewRange(1000, 1000);
        view->SetViewPoint(100, 50);
        int vx = -1, vy = -1;
        view->GetViewPoint(&vx, &vy);
        // Stops here if the view point was changed, since the sums below depend on 100, 50.
        ASSERT_EQ(std::make_pair(vx, vy), std::make_pair(100, 50)) << "the bars moved the view";
        int sx = 0, sy = 0;
        t->ClientToScreen(0, 0, &sx, &sy);
        const int px = parent ? 200 : 0, py = parent ? 100 : 0;
        // A plane point reaches the screen by adding the positions of parent and view and
        // subtracting the view point. In the popup, 0, 0 becomes 200 + 30 - 100 = 130 and 100 + 40
        // - 50 = 90. Without a parent it is -70, -10.
        EXPECT_EQ(std::make_pair(sx, sy), std::make_pair(px + 30 - 100, py + 40 - 50)) << "parent " << parent;
        int cx = -1, cy = -1;
        // Feeds the result back in, so the two conversions must be exact inverses, view point
        // included.
        t->ScreenToClient(sx, sy, &cx, &cy);
        EXPECT_EQ(std::make_pair(cx, cy), std::make_pair(0, 0)) << "parent " << parent;
    }
}

TEST_F(WidgetOps, TheBarsStayAtTheViewsEdgesWhileItScrolls) {
    ITavlet* t = Make(ETavletClass_View, ETavletStyle_Visible, nullptr, 0, 0, 300, 200);
    ITavletView* view = Face<ITavletView>(t, IID_ITavletView);
    view->SetViewRange(1000, 1000);
    view->SetViewPoint(100, 50);
    ITavlet* vbar = nullptr;
    ITavlet* hbar = nullptr;
    // The view's vertical bar has the identifier 0x10000 and its horizontal bar 0x10001.
    t->GetChildById(0x10000, &vbar);
    t->GetChildById(0x10001, &hbar);
    ASSERT_TRUE(vbar && hbar);
    int x = 0, y = 0;
    vbar->GetPosition(&x, &y, nullptr, nullptr);
    // Bar positions are in the scrolled plane, so a bar has to move with the view point to look
    // still. The vertical one starts 24 before the right edge: 300 + 100 - 24 = 376 across, and 50
    // down.
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(300 + 100 - 24, 50));
    hbar->GetPosition(&x, &y, nullptr, nullptr);
    // The same rule turned round: 100 across, and 200 + 50 - 24 = 226 down.
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(100, 200 + 50 - 24));
    // Scrolled back, they are where they began.
    view->SetViewPoint(0, 0);
    vbar->GetPosition(&x, &y, nullptr, nullptr);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(300 - 24, 0));
    hbar->GetPosition(&x, &y, nullptr, nullptr);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 200 - 24));
    vbar->Release();
    hbar->Release();
}

TEST_F(WidgetOps, AViewScrollsItsFocusedChildIntoSight) {
    // 300 units of the plane are visible across: it needs no vertical bar.
    ITavlet* t = Make(ETavletClass_View, ETavletStyle_Visible, nullptr, 0, 0, 300, 200);
    ITavletView* view = Face<ITavletView>(t, IID_ITavletView);
    // The plane is 100 high in a view of 200, so only the horizontal bar has anything to scroll.
    view->SetViewRange(1000, 100);
    const DWORD shown = ETavletStyle_Visible | ETavletStyle_Child;
    ITavlet* farChild = Make(ETavletClass_Button, shown, nullptr, 350, 10, 100, 30, t, 1);
    ITavlet* nearChild = Make(ETavletClass_Button, shown, nullptr, 20, 10, 100, 30, t, 2);
    ITavlet* hbar = nullptr;
    t->GetChildById(0x10001, &hbar);
    ASSERT_NE(hbar, nullptr);
    ITavletScroll* bar = Face<ITavletScroll>(hbar, IID_ITavletScroll);
    // The far child spans 350 to 450 and the view shows 300, so the smallest scroll that brings it
    // in is 450 - 300 = 150.
    t->SetFocus(farChild);
    int pos = -1, vx = -1, vy = -1;
    bar->GetScrollPos(&pos);
    EXPECT_EQ(pos, 150) << "its right edge at the view's";
    view->GetViewPoint(&vx, &vy);
    EXPECT_EQ(std::make_pair(vx, vy), std::make_pair(150, 0));
    // The view now shows 150 to 450 and the near child begins at 20, so this time the left edge
    // decides and the position becomes 20.
    t->SetFocus(nearChild);
    bar->GetScrollPos(&pos);
    EXPECT_EQ(pos, 20) << "its left edge at the view's";

    // An owner that handles the focus change scrolls for itself.
    CComPtr<CRecordingOwner> owner = new CRecordingOwner();
    owner->answer = [](ETavletMessage msg, DWORD_PTR, DWORD_PTR) {
        return msg == ETavletMessage_FocusedCtrlChanged ? S_OK : S_FALSE;
    };
    t->SetCallback(owner);
    // The far child would need position 150 again. Staying at 20 shows that an S_OK from the owner
    // replaces the view's own scrolling.
    t->SetFocus(farChild);
    bar->GetScrollPos(&pos);
    EXPECT_EQ(pos, 20);
}
#endif

// ---- the tree -----------------------------------------------------------------

TEST_F(WidgetOps, SetParentMovesAChildIntoTheContainerAndAWidgetOfItsOwnStaysInTheUniverse) {
    ITavlet* container = Make(ETavletClass_PopUp, ETavletStyle_Visible, nullptr, 0, 0, 200, 100);
    container->SetBgColor(0, 0, 255, 255);
    // A visible widget of the child style without a parent is shown on its
    // own; the earlier build keeps no such widget, its child comes from
    // another container.
    ITavlet* other = Make(ETavletClass_PopUp, ETavletStyle_Visible, nullptr, 0, 0, 200, 100);
    // Created hidden, so the red background is in place before Show makes it visible.
    ITavlet* child = Make(ETavletClass_PopUp, ETavletStyle_Child, nullptr, 20, 10, 30, 20, kLater ? nullptr : other);
    child->SetBgColor(255, 0, 0, 255);
    child->Show(EShowTavlet_Show);
    EXPECT_EQ(InUniverse(child), kLater);
    // The point 30, 15 lies inside the child's rectangle, 20 to 50 across and 10 to 30 down. Its
    // colour in a container's surface therefore tells whether the child was drawn there.
    EXPECT_EQ(PixelAt(SurfaceOf(container), 30, 15), kBlue);

    EXPECT_EQ(child->SetParent(container), S_OK);
    EXPECT_TRUE(IsChildOf(child, container));
    // A visible child is drawn by its container, so it has to leave the universe when it gets one.
    EXPECT_FALSE(InUniverse(child));
    EXPECT_EQ(PixelAt(SurfaceOf(container), 30, 15), kRed) << "the container redrew where the child is";
    EXPECT_FALSE(IsChildOf(child, other));
    EXPECT_EQ(PixelAt(SurfaceOf(other), 30, 15), test_support::kNone) << "the old parent redrew without it";

    // Back out: the container redraws the place without it.
    EXPECT_EQ(child->SetParent(nullptr), S_OK);
    EXPECT_FALSE(IsChildOf(child, container));
    EXPECT_TRUE(InUniverse(child));
    EXPECT_EQ(PixelAt(SurfaceOf(container), 30, 15), kBlue);

    // Without the child style the two memberships are independent: the widget is in the
    // container's list and in the universe at once.
    ITavlet* own = Make(ETavletClass_PopUp, ETavletStyle_Visible, nullptr, 0, 0, 30, 20);
    ASSERT_TRUE(InUniverse(own));
    EXPECT_EQ(own->SetParent(container), S_OK);
    EXPECT_TRUE(IsChildOf(own, container));
    EXPECT_TRUE(InUniverse(own)) << "no child style: a universe object again";
    ITavlet* parent = nullptr;
    own->GetParent(&parent);
    EXPECT_EQ(parent, container);
    // GetParent handed out a reference, which is given back here.
    TavletRelease(parent);
}

// ---- showing and hiding ---------------------------------------------------------

TEST_F(WidgetOps, HidingTheFocusedChildTakesTheFocusBackFromItsContainer) {
    ITavlet* container = Make(ETavletClass_PopUp, ETavletStyle_Visible, nullptr, 0, 0, 200, 100);
    const DWORD shown = ETavletStyle_Visible | ETavletStyle_Child | ETavletStyle_NeedFocus;
    ITavlet* a = Make(ETavletClass_Button, shown, nullptr, 0, 0, 20, 20, container, 1);
    ITavlet* b = Make(ETavletClass_Button, shown, nullptr, 30, 0, 20, 20, container, 2);
    // Called on the child, yet the result is read from the container, which is where the focused
    // child is kept.
    a->SetFocus();
    ASSERT_EQ(Focused(container), a);
    // Hidden before `a`, while `a` still has the focus, to show that hiding alone does not clear
    // it.
    b->Show(EShowTavlet_Hide);
    EXPECT_EQ(Focused(container), a) << "an unfocused child leaves the focus alone";
    a->Show(EShowTavlet_Hide);
    EXPECT_EQ(Focused(container), kLater ? nullptr : a);
}

// ---- owner, identifier, functions ---------------------------------------------

TEST_F(WidgetOps, EveryNewOwnerIsToldOnceEvenTheSameOneAgain) {
    ITavlet* t = Make(ETavletClass_Button, 0, nullptr, 0, 0, 20, 20);
    CComPtr<CRecordingOwner> owner = new CRecordingOwner();
    EXPECT_EQ(t->SetCallback(owner), S_OK);
    EXPECT_EQ(t->SetCallback(owner), S_OK);
    ASSERT_EQ(owner->Count(ETavletMessage_CallbackSet), 2);
    // The owner was not passed to Make, so the first entry is the first message after SetCallback.
    // It carries the widget in its first parameter.
    EXPECT_EQ(owner->messages[0].param1, (DWORD_PTR)t);
    ITavletCallback* got = nullptr;
    t->GetCallback(&got);
    EXPECT_EQ(got, static_cast<ITavletCallback*>(owner));
    TavletRelease(got);
    // The owner still hears the widget.
    t->SendMessage(ETavletMessage_Custom, 1, 2);
    EXPECT_EQ(owner->Count(ETavletMessage_Custom), 1);
    EXPECT_EQ(t->SetCallback(nullptr), S_OK);
    t->GetCallback(&got);
    // `got` still held the earlier owner's address, so a null here was written by GetCallback.
    EXPECT_EQ(got, nullptr);
    t->SendMessage(ETavletMessage_Custom, 1, 2);
    EXPECT_EQ(owner->Count(ETavletMessage_Custom), 1);
}

#ifndef WELKARA
const GUID kFirstId = {0x5A1E0001, 0x1111, 0x2222, {0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0x00}};
const GUID kSecondId = {0x5A1E0002, 0x1111, 0x2222, {0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0x00}};

// Gives a borrowed pointer for comparing, or null when nothing is registered under the identifier.
// Lookup adds a reference, which is dropped at once.
ITavlet* Registered(IOBXmbGuiManager* host, const GUID& id) {
    void* out = nullptr;
    if (FAILED(host->Lookup(id, IID_ITavlet, &out)) || !out) return nullptr;
    ITavlet* t = static_cast<ITavlet*>(out);
    t->Release();  // the registration keeps it
    return t;
}

TEST_F(WidgetOps, SetUuidKeepsOneRegistrationAndNeverDropsAnotherWidgets) {
    ITavlet* t = Make(ETavletClass_Button, 0, nullptr, 0, 0, 20, 20);
    t->SetUuid(&kFirstId);
    EXPECT_EQ(Registered(host, kFirstId), t);
    // A widget has one registration at a time, so taking the second identifier must give up the
    // first. A null identifier just gives up the current one.
    t->SetUuid(&kSecondId);
    EXPECT_EQ(Registered(host, kFirstId), nullptr);
    EXPECT_EQ(Registered(host, kSecondId), t);
    t->SetUuid(nullptr);
    EXPECT_EQ(Registered(host, kSecondId), nullptr);

    // An identifier another widget holds is not taken over, and neither a
    // later SetUuid nor Destroy of the loser drops the holder's.
    ITavlet* holder = Make(ETavletClass_Button, 0, nullptr, 0, 0, 20, 20);
    holder->SetUuid(&kFirstId);
    // At this point `t` holds no identifier, and this attempt must leave it without one. If it
    // noted the first identifier as its own, the next SetUuid would unregister the holder.
    t->SetUuid(&kFirstId);
    EXPECT_EQ(Registered(host, kFirstId), holder);
    t->SetUuid(&kSecondId);
    EXPECT_EQ(Registered(host, kFirstId), holder);
    // Both widgets have asked for the first identifier, but only `t`'s own second one may go here.
    t->Destroy();
    EXPECT_EQ(Registered(host, kSecondId), nullptr) << "Destroy unregisters";
    EXPECT_EQ(Registered(host, kFirstId), holder);
    holder->Destroy();
    EXPECT_EQ(Registered(host, kFirstId), nullptr);
}

// Turns a script list into plain strings for comparison. Integers get a "#", so the integer 0
// reads "#0" and can't be mistaken for the text "0"; an item of another type reads "?".
std::vector<std::string> ListTexts(ITSList* list) {
    std::vector<std::string> texts;
    ULONG n = 0;
    list->GetCount(&n);
    for (ULONG i = 0; i < n; ++i) {
        // Declared inside the loop, so each item starts with empty pointers. CComPtr's address
        // operator expects that, and a reused pointer would lose its reference.
        CComPtr<ITSString> s;
        CComPtr<ITSInteger> v;
        if (SUCCEEDED(list->GetItem(i, IID_ITSString, reinterpret_cast<void**>(&s)))) {
            const char* text = nullptr;
            s->GetValue(&text);
            // Copied into a std::string while `s` still holds the item that supplied the text.
            texts.push_back(text);
        } else if (SUCCEEDED(list->GetItem(i, IID_ITSInteger, reinterpret_cast<void**>(&v)))) {
            LONG value = -1;
            v->GetValue(&value);
            texts.push_back("#" + std::to_string(value));
        } else {
            texts.push_back("?");
        }
    }
    return texts;
}

TEST_F(WidgetOps, FunctionSendsNameAndArgumentAndReturnsTheThirdItem) {
    ITavlet* t = Make(ETavletClass_Button, 0, nullptr, 0, 0, 20, 20);
    IUnknown* result = nullptr;
    EXPECT_EQ(t->Function("Run", nullptr, &result), E_FAIL) << "no owner";

    CComPtr<CRecordingOwner> owner = new CRecordingOwner();
    std::vector<std::string> sent;
    std::string signature;
    CComPtr<ITSString> answerValue;
    OBCreateScriptString(&answerValue, "done");
    bool appendAnswer = true;
    HRESULT verdict = S_OK;
    owner->answer = [&](ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) {
        if (msg != ETavletMessage_Function) return S_FALSE;
        signature = reinterpret_cast<const char*>(param1);
        ITSList* list = reinterpret_cast<ITSList*>(param2);
        // Read before the answer is appended, so `sent` has just the name and the argument.
        sent = ListTexts(list);
        // The list arrives with two items, so what the owner adds is the third, the one Function
        // returns.
        if (appendAnswer) list->AddItem(answerValue);
        return verdict;
    };
    t->SetCallback(owner);

    EXPECT_EQ(t->Function("Run", nullptr, &result), S_OK);
    EXPECT_EQ(signature, "C");
    EXPECT_EQ(sent, std::vector<std::string>({"Run", "#0"})) << "a NULL argument goes as the integer 0";
    // Compares addresses, not texts: the caller must get the very object the owner added. The
    // inner cast picks the interface pointer held by the CComPtr before it is converted to
    // IUnknown.
    EXPECT_EQ(result, static_cast<IUnknown*>(static_cast<ITSString*>(answerValue)));
    TavletRelease(result);

    CComPtr<ITSString> argument;
    OBCreateScriptString(&argument, "disk 2");
    EXPECT_EQ(t->Function("Format", argument, nullptr), S_OK);
    EXPECT_EQ(sent, std::vector<std::string>({"Format", "disk 2"}));

    appendAnswer = false;
    // The owner answers S_OK but adds nothing. That fails only when the caller asked for a result,
    // as the call with a null result pointer shows.
    EXPECT_EQ(t->Function("Run", nullptr, &result), E_FAIL) << "no third item";
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(t->Function("Run", nullptr, nullptr), S_OK) << "no result wanted";
    verdict = S_FALSE;
    // The owner's verdict counts even when no result is wanted: S_FALSE becomes E_FAIL.
    EXPECT_EQ(t->Function("Run", nullptr, nullptr), E_FAIL) << "the owner did not handle it";
}

TEST_F(WidgetOps, GetToolTipsGivesTheLastTipText) {
    ITavlet* t = Make(ETavletClass_Button, 0, nullptr, 0, 0, 20, 20);
    const char* text = nullptr;
    t->GetToolTips(&text);
    // Before a tip is set the text is an empty string, not a null pointer.
    EXPECT_STREQ(text, "");
    t->SetToolTips("Starts the setup");
    t->GetToolTips(&text);
    EXPECT_STREQ(text, "Starts the setup");
    EXPECT_EQ(t->GetToolTips(nullptr), E_INVALIDARG);
}
#endif

// ---- focus and menus ------------------------------------------------------------

TEST_F(WidgetOps, AFocusTakingPanelHandsTheFocusToItsFirstChildThatCanTakeIt) {
    const DWORD takes = ETavletStyle_Visible | ETavletStyle_Child | ETavletStyle_NeedFocus;
    struct Case {
        std::vector<DWORD> children;
        int focused;  // index, -1 for none
    };
    // Each row spoils children in a different way. In the first, child 0 is hidden and child 1
    // disabled, so child 2 is chosen. In the second, child 0 doesn't take focus, and child 1 wins
    // over child 2 by coming first. The last two have no candidate.
    const Case cases[] = {
        {{takes & ~(DWORD)ETavletStyle_Visible, takes | ETavletStyle_Disabled, takes}, 2},
        {{takes & ~(DWORD)ETavletStyle_NeedFocus, takes, takes}, 1},
        {{takes & ~(DWORD)ETavletStyle_Visible, takes | ETavletStyle_Disabled}, -1},
        {{}, -1},
    };
    for (const Case& c : cases) {
        ITavlet* panel = Make(ETavletClass_PopUp, ETavletStyle_Visible | ETavletStyle_NeedFocus, nullptr, 0, 0, 200,
                              100);
        std::vector<ITavlet*> children;
        for (DWORD style : c.children)
            children.push_back(Make(ETavletClass_Button, style, nullptr, 0, 0, 20, 20, panel, 1 + children.size()));
        panel->SetFocus();
        // The condition covers -1 before the index is used, so `children` is not read out of
        // range. `&c - cases` gives the row number only because `c` is a reference into the array.
        EXPECT_EQ(Focused(panel), c.focused < 0 || !kLater ? nullptr : children[c.focused]) << "case " << &c - cases;
    }
    // Without the focus-taking style the panel keeps the focus to itself.
    ITavlet* plain = Make(ETavletClass_PopUp, ETavletStyle_Visible, nullptr, 0, 0, 200, 100);
    // This child could take the focus, so the empty result below is due to the panel's missing
    // style alone.
    Make(ETavletClass_Button, takes, nullptr, 0, 0, 20, 20, plain, 1);
    plain->SetFocus();
    EXPECT_EQ(Focused(plain), nullptr);
}

TEST_F(WidgetOps, AMenuPassesFunctionRunsToItsParentAndStaysOpen) {
    CComPtr<CRecordingOwner> owner = new CRecordingOwner();
    owner->answer = [](ETavletMessage msg, DWORD_PTR, DWORD_PTR) {
        return msg == ETavletMessage_RunFunction || msg == ETavletMessage_Command ? S_OK : S_FALSE;
    };
    // The owner belongs to the window and not to the menu, so a message it records must have been
    // passed on by the menu.
    ITavlet* window = Make(ETavletClass_PopUp, ETavletStyle_Visible, nullptr, 0, 0, 400, 300, nullptr, 0, owner);
    ITavlet* menu = Make(ETavletClass_Menu, ETavletStyle_Child, nullptr, 0, 0, 120, 100, window, 9);
    ITavletMenu* m = Face<ITavletMenu>(menu, IID_ITavletMenu);
    m->AppendMenu(0, 31, "Repair");
    m->PopupMenu(0, 10, 10);
    // The menu was created without the visible style, so this confirms PopupMenu opened it.
    // Otherwise the later visibility checks would prove nothing.
    ASSERT_TRUE(Obj(menu)->IsVisible());

    // Sent before the command, since the command closes the menu and this step needs it open.
    EXPECT_EQ(menu->SendMessage(ETavletMessage_RunFunction, 31, 0), S_OK);
    EXPECT_EQ(owner->Count(ETavletMessage_RunFunction), 1);
    EXPECT_TRUE(Obj(menu)->IsVisible());

    EXPECT_EQ(menu->SendMessage(ETavletMessage_Command, 31, 0), S_OK);
    EXPECT_EQ(owner->Count(ETavletMessage_Command), 1);
    // The owner handled both messages with S_OK, so the difference lies in the message: a command
    // closes the menu, a function run leaves it open.
    EXPECT_FALSE(Obj(menu)->IsVisible());
}

}  // namespace
