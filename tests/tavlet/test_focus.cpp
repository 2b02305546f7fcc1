// Focus and hover propagation with their messages, notifications, Close and
// the eased Move.
#include "tavlet_test_support.h"

using namespace tavlet_test;

namespace {

// The screen has the design size, so positions here are pixels. Style is read through the public
// call, while the state bits come straight from the object.
class FocusTest : public TavletTest {
protected:
    void SetUp() override { OpenAt(1024, 600); }

    static DWORD Style(ITavlet* t) {
        DWORD s = 0;
        t->GetStyle(&s);
        return s;
    }
    static DWORD State(ITavlet* t) { return C(t)->m_state; }
};

}  // namespace

TEST_F(FocusTest, FocusTravelsDownThePathWithActivateMessages) {
    // A recorder for each widget shows who received a message, not just that one was sent.
    CComPtr<CRecorder> rw = new CRecorder(), ra = new CRecorder(), rb = new CRecorder();
    ITavlet* window = Make(ETavletClass_PopUp, 0x1, "w", 0, 0, 400, 300, nullptr, 0, rw);
    ITavlet* a = Make(ETavletClass_Button, 0x41, "a", 0, 0, 60, 30, window, 1, ra);
    ITavlet* b = Make(ETavletClass_Button, 0x41, "b", 70, 0, 60, 30, window, 2, rb);

    a->SetFocus();  // a child asks its parent, which attaches to the input manager
    EXPECT_TRUE(Style(window) & ETavletStyle_Focused);
    EXPECT_TRUE(Style(a) & ETavletStyle_Focused);
    EXPECT_FALSE(Style(b) & ETavletStyle_Focused);
    IOBInputConsumer* top = nullptr;
    input->GetFocusedConsumer(&top);
    // The window alone sits on the input stack, on behalf of its children. The cast is needed
    // because the consumer base may have another address than the object.
    EXPECT_EQ(top, static_cast<IOBInputConsumer*>(C(window)));
    // GetFocusedConsumer hands out a reference, which has to be given back.
    if (top) top->Release();
    ASSERT_EQ(ra->Count(ETavletMessage_Activate), 1);
    // p1 tells the direction: 1 when the widget gains the focus, 0 when it loses it, as checked
    // for the same button below.
    EXPECT_EQ(ra->Of(ETavletMessage_Activate)[0].p1, 1u);
    EXPECT_EQ(rw->Count(ETavletMessage_FocusedCtrlChanged), 1);

    // Moving the focus between two children leaves the window focused. The old child gets its
    // second Activate message, and the window hears once more that its focused child changed.
    window->SetFocus(b);
    EXPECT_FALSE(Style(a) & ETavletStyle_Focused);
    EXPECT_TRUE(Style(b) & ETavletStyle_Focused);
    ASSERT_EQ(ra->Count(ETavletMessage_Activate), 2);
    EXPECT_EQ(ra->Of(ETavletMessage_Activate)[1].p1, 0u);
    EXPECT_EQ(rw->Count(ETavletMessage_FocusedCtrlChanged), 2);

    // Leaving the input manager takes the focus from the whole path.
    C(window)->LeaveInputManager();
    EXPECT_FALSE(Style(window) & ETavletStyle_Focused);
    EXPECT_FALSE(Style(b) & ETavletStyle_Focused);
    // The widget must also forget the manager, so that a later SetFocus can attach it anew.
    EXPECT_EQ(C(window)->m_inputMgr, nullptr);
    input->GetFocusedConsumer(&top);
    EXPECT_NE(top, static_cast<IOBInputConsumer*>(C(window)));
    if (top) top->Release();
}

// A box answered on the input thread is destroyed while its own thread may
// still be about to focus it; a destroyed widget, cut from its parent, must
// not then put itself on the input stack, where it would take every key.
TEST_F(FocusTest, ADestroyedWidgetTakesNoFocus) {
    ITavlet* backdrop = Make(ETavletClass_PopUp, 0x1, "backdrop", 0, 0, 400, 300);
    ITavlet* dialog = Make(ETavletClass_PopUp, 0x41, "dialog", 0, 0, 200, 200, backdrop);
    ITavlet* button = Make(ETavletClass_Button, 0x41, "b", 0, 0, 60, 30, dialog);
    // Focusing the innermost button brings the whole tree onto the input stack as a single
    // consumer, the backdrop. That is why destroying it lowers the count by exactly one.
    button->SetFocus();
    ULONG before = 0;
    input->GetConsumerCount(&before);

    backdrop->Destroy();
    ULONG left = 0;
    input->GetConsumerCount(&left);
    EXPECT_EQ(left, before - 1);
    // The children come first: each is cut from its parent now, so it could mistake itself for a
    // top-level widget and attach on its own.
    for (ITavlet* late : {dialog, button, backdrop}) {
        late->SetFocus();
        ULONG count = 0;
        input->GetConsumerCount(&count);
        EXPECT_EQ(count, left);
        EXPECT_EQ(C(late)->m_inputMgr, nullptr);
        IOBInputConsumer* top = nullptr;
        // With nothing left on the stack the call may fail or give null, and both are fine here.
        // Only a consumer that exists is compared and released.
        if (SUCCEEDED(input->GetFocusedConsumer(&top)) && top) {
            EXPECT_NE(top, static_cast<IOBInputConsumer*>(C(late)));
            top->Release();
        }
    }
}

TEST_F(FocusTest, LostFocusNotifiesTheParentWithStyle2000) {
    CComPtr<CRecorder> rw = new CRecorder();
    ITavlet* window = Make(ETavletClass_PopUp, 0x1, "w", 0, 0, 400, 300, nullptr, 0, rw);
    // Of the two buttons only this one carries the 0x2000 bit, and it is the one that loses the
    // focus.
    ITavlet* a = Make(ETavletClass_Button, 0x2041, "a", 0, 0, 60, 30, window, 5);
    ITavlet* b = Make(ETavletClass_Button, 0x41, "b", 70, 0, 60, 30, window, 6);
    a->SetFocus();
    // Messages from creation and from the first focus are dropped, so the single notification
    // counted below comes from the switch.
    rw->Clear();
    b->SetFocus();
    auto notes = rw->Of(ETavletMessage_Notify);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].p1, 5u);
    EXPECT_EQ(notes[0].notify, (UINT)ETavletNotify_LostFocus);
}

TEST_F(FocusTest, HoverTravelsUpAndIsDroppedDownwards) {
    ITavlet* window = Make(ETavletClass_PopUp, 0x1, "w", 0, 0, 400, 300);
    ITavlet* panel = Make(ETavletClass_PopUp, 0x41, "p", 0, 0, 200, 200, window);
    ITavlet* button = Make(ETavletClass_Button, 0x41, "b", 0, 0, 60, 30, panel);

    // The panel marks its button as hovered and then passes the hover up, so the window in turn
    // records the panel.
    panel->SetHover(button);
    EXPECT_TRUE(State(button) & ETavletState_Hovered);
    EXPECT_TRUE(State(panel) & ETavletState_Hovered);
    ITavlet* hovered = nullptr;
    window->GetHover(&hovered);
    // A widget knows only its direct child under the pointer: the window names the panel, not the
    // button inside it.
    EXPECT_EQ(hovered, panel);
    if (hovered) hovered->Release();
    // The top-level widget hands its hover to the desktop, not to itself.
    EXPECT_FALSE(State(window) & ETavletState_Hovered);

    // Not hovered itself, a widget still un-hovers its hovered child first.
    C(panel)->m_state &= ~(DWORD)ETavletState_Hovered;
    // S_FALSE says that the panel's own state did not change, even though its child was un-hovered
    // on the way.
    EXPECT_EQ(panel->SetHover(FALSE, 0, 0), S_FALSE);
    EXPECT_FALSE(State(button) & ETavletState_Hovered);
    panel->GetHover(&hovered);
    EXPECT_EQ(hovered, nullptr);

    panel->SetHover(button);
    // The window was never hovered itself, so it answers S_FALSE too, while the hover is dropped
    // through both levels below it.
    EXPECT_EQ(window->SetHover(FALSE, 0, 0), S_FALSE);
    EXPECT_FALSE(State(panel) & ETavletState_Hovered);
    EXPECT_FALSE(State(button) & ETavletState_Hovered);
}

TEST_F(FocusTest, HoverFocusGivesTheFocusUnlessAnotherWindowKeepsIt) {
    ITavlet* keeper = Make(ETavletClass_PopUp, 0x201, "k", 0, 0, 200, 100);
    ITavlet* other = Make(ETavletClass_PopUp, 0x1, "o", 300, 0, 200, 100);
    // The style adds 0x400 to that of a plain child, 0x41; this is the button that wants the focus
    // as soon as it is hovered.
    ITavlet* hoverFocus = Make(ETavletClass_Button, 0x441, "h", 0, 0, 60, 30, other);
    keeper->SetFocus();
    ASSERT_TRUE(Style(keeper) & ETavletStyle_Focused);

    other->SetHover(hoverFocus);
    EXPECT_TRUE(State(hoverFocus) & ETavletState_Hovered);
    // The hover itself is granted; only the focus is held back, since the keeper still has the
    // style that is cleared further down.
    EXPECT_FALSE(Style(hoverFocus) & ETavletStyle_Focused);
    EXPECT_TRUE(Style(keeper) & ETavletStyle_Focused);

    // Ending the hover first makes the next SetHover a new hover rather than a repeat of the one
    // already in place.
    other->SetHover(static_cast<ITavlet*>(nullptr));
    C(keeper)->m_style &= ~(DWORD)ETavletStyle_NoActiveFrame;
    other->SetHover(hoverFocus);
    EXPECT_TRUE(Style(hoverFocus) & ETavletStyle_Focused);
    EXPECT_TRUE(Style(other) & ETavletStyle_Focused);
    EXPECT_FALSE(Style(keeper) & ETavletStyle_Focused);
}

TEST_F(FocusTest, MessagesTravelToTheParentWithStyle10) {
    CComPtr<CRecorder> rw = new CRecorder();
    ITavlet* window = Make(ETavletClass_PopUp, 0x1, "w", 0, 0, 400, 300, nullptr, 0, rw);
    // The two buttons differ only in the 0x10 bit, which lets messages without a taker go on to
    // the parent.
    ITavlet* passing = Make(ETavletClass_Button, 0x51, "p", 0, 0, 60, 30, window);
    ITavlet* keeping = Make(ETavletClass_Button, 0x41, "k", 70, 0, 60, 30, window);

    passing->SendMessage(ETavletMessage_Custom, 1, 2);
    keeping->SendMessage(ETavletMessage_Custom, 3, 4);
    // This message stays with the widget even though the 0x10 bit is set, so the window must see
    // none of it.
    passing->SendMessage(ETavletMessage_DorpDragSource, 5, 6);
    auto custom = rw->Of(ETavletMessage_Custom);
    ASSERT_EQ(custom.size(), 1u);
    EXPECT_EQ(custom[0].p1, 1u);
    EXPECT_EQ(rw->Count(ETavletMessage_DorpDragSource), 0);

    // A button click and a scroll become commands; others come as notifications.
    window->Notify(ETavletNotify_ButtonClick, 11, 0);
    window->Notify(ETavletNotify_MouseClick, 12, (DWORD_PTR)keeping);
    auto commands = rw->Of(ETavletMessage_Command);
    ASSERT_EQ(commands.size(), 1u);
    // The id given to Notify arrives as p1 of the command, just as it does for a notification.
    EXPECT_EQ(commands[0].p1, 11u);
    auto notes = rw->Of(ETavletMessage_Notify);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].notify, (UINT)ETavletNotify_MouseClick);
}

TEST_F(FocusTest, QueryDragSourceSkipsDisabledChildren) {
    CComPtr<CRecorder> rs = new CRecorder();
    // Accepting only this one message lets everything else sent to the button go its usual way.
    rs->handler = [](ETavletMessage msg, DWORD_PTR, DWORD_PTR) {
        return msg == ETavletMessage_QueryDragSource ? S_OK : S_FALSE;
    };
    CComPtr<CRecorder> rw = new CRecorder();
    ITavlet* window = Make(ETavletClass_PopUp, 0x1, "w", 100, 100, 400, 300, nullptr, 0, rw);
    // Both children cover the same area, so the point hits the two of them. The disabled one,
    // marked by 0x4000, has to be passed over for the query to reach the other.
    Make(ETavletClass_Button, 0x4041, "off", 0, 0, 100, 100, window);
    Make(ETavletClass_Button, 0x41, "on", 0, 0, 100, 100, window, 0, rs);

    // x goes into the upper 16 bits and y into the lower, so 150,150 is 0x00960096. The masks keep
    // the sign bits of a negative y out of the half that holds x.
    auto point = [](int x, int y) { return (DWORD_PTR)((((DWORD)x & 0xFFFF) << 16) | ((DWORD)y & 0xFFFF)); };
    EXPECT_EQ(window->SendMessage(ETavletMessage_QueryDragSource, point(150, 150), 0), S_OK);
    auto seen = rs->Of(ETavletMessage_QueryDragSource);
    ASSERT_EQ(seen.size(), 1u);
    // The point is converted on its way down: the window stands at 100,100, so the child sees
    // 50,50.
    EXPECT_EQ(seen[0].p1, point(50, 50));

    // Outside the client area: only the widget's own callback, in client
    // coordinates (negative here).
    EXPECT_EQ(window->SendMessage(ETavletMessage_QueryDragSource, point(90, 95), 0), S_FALSE);
    auto own = rw->Of(ETavletMessage_QueryDragSource);
    // One message in all: the first query, accepted by the child, never reached the window's own
    // callback.
    ASSERT_EQ(own.size(), 1u);
    // Each half is read back as a signed 16-bit number: 90 - 100 is stored as 0xFFF6 and gives
    // -10.
    EXPECT_EQ((int16_t)(own[0].p1 >> 16), -10);
    EXPECT_EQ((int16_t)(own[0].p1 & 0xFFFF), -5);
    EXPECT_EQ(rs->Count(ETavletMessage_QueryDragSource), 1);
}

TEST_F(FocusTest, CloseAsksTheOwnerFirst) {
    CComPtr<CRecorder> r = new CRecorder();
    // The value 7 differs from S_OK and S_FALSE, so finding it as the result of Close shows that
    // the owner's answer is handed back unchanged.
    r->handler = [](ETavletMessage msg, DWORD_PTR, DWORD_PTR) { return msg == ETavletMessage_Close ? 7 : S_FALSE; };
    ITavlet* kept = Make(ETavletClass_PopUp, 0x1, "k", 0, 0, 100, 100, nullptr, 0, r);
    EXPECT_EQ(kept->Close(), 7);
    EXPECT_FALSE(Style(kept) & ETavletStyle_Destroyed);
    ITavlet* closed = Make(ETavletClass_PopUp, 0x1, "c", 0, 0, 100, 100);
    // With no callback there is nobody to object, and the widget is destroyed at once.
    EXPECT_EQ(closed->Close(), S_OK);
    EXPECT_TRUE(Style(closed) & ETavletStyle_Destroyed);
    EXPECT_EQ(kept->Show(EShowTavlet_Minimized), E_NOTIMPL);
}

TEST_F(FocusTest, ShowAndHideJoinAndLeaveTheUniverse) {
    // Without the 0x1 bit that the other windows have, the widget starts hidden and outside the
    // universe.
    ITavlet* t = Make(ETavletClass_PopUp, 0x0, "t", 0, 0, 100, 100);
    EXPECT_EQ(C(t)->m_universe, nullptr);
    t->Show(EShowTavlet_Show);
    EXPECT_EQ(C(t)->m_universe, universe);
    t->SetFocus();
    EXPECT_TRUE(Style(t) & ETavletStyle_Focused);
    t->Show(EShowTavlet_Hide);
    EXPECT_EQ(C(t)->m_universe, nullptr);
    EXPECT_FALSE(Style(t) & ETavletStyle_Focused);  // hiding leaves the input manager
}

struct EaseCase {
    const char* name;
    int from, to;
    std::vector<int> positions;  // after each clock
};

// The tables follow one rule: each clock covers 45 percent of the distance left, cut to a whole
// number but at least 1. From 0 to 100 that is 45, then 24 of 55 for 69, then 13 of 31 for 82. The
// minimum of 1 carries the last few units to the target.
TEST_F(FocusTest, MoveEasesInExactSteps) {
    const EaseCase cases[] = {
        {"100 units", 0, 100, {45, 69, 82, 90, 94, 96, 97, 98, 99, 100}},
        {"1 unit", 0, 1, {1}},
        {"backwards", 100, 0, {55, 31, 18, 10, 6, 4, 3, 2, 1, 0}},
    };
    for (const EaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        ITavlet* t = Make(ETavletClass_PopUp, 0x1, "m", c.from, 0, 50, 50);
        // FALSE asks for an eased move. The widget reports moving from here on, before the first
        // clock.
        t->Move(c.to, 0, 1.0f, 255, FALSE);
        BOOL moving = FALSE;
        t->GetMoving(&moving);
        EXPECT_TRUE(moving);
        for (int expected : c.positions) {
            C(t)->Clock();
            int x = -1;
            t->GetPosition(&x, nullptr, nullptr, nullptr);
            EXPECT_EQ(x, expected);
        }
        // Reaching the target does not end the move; it takes one more clock, which finds no
        // distance left.
        C(t)->Clock();  // nothing left: the move ends
        t->GetMoving(&moving);
        EXPECT_FALSE(moving);
    }

    // A fade from 255 to 0 takes 11 clocks; a tiny scale change snaps.
    ITavlet* fade = Make(ETavletClass_PopUp, 0x1, "f", 0, 0, 50, 50);
    fade->Move(0, 0, 1.0005f, 0, FALSE);
    int clocks = 0, alpha = 255;
    float scale = 0;
    // The bound of 50 keeps a fade that never reaches 0 from hanging the test.
    while (alpha != 0 && clocks < 50) {
        C(fade)->Clock();
        clocks++;
        fade->GetPosition(nullptr, nullptr, &scale, &alpha);
        if (clocks == 1) {
            EXPECT_FLOAT_EQ(scale, 1.0005f);
        }
    }
    // The same steps apply to alpha: 255, 141, 78, 43, 24, 14, 8, 5, 3, 2, 1, 0.
    EXPECT_EQ(clocks, 11);

    // A child reports moving while its parent moves.
    ITavlet* parent = Make(ETavletClass_PopUp, 0x1, "p", 0, 0, 200, 200);
    ITavlet* child = Make(ETavletClass_Button, 0x41, "c", 0, 0, 20, 20, parent);
    // The child has no move of its own, so its answer can come only from the parent.
    parent->Move(50, 0, 1.0f, 255, FALSE);
    BOOL moving = FALSE;
    child->GetMoving(&moving);
    EXPECT_TRUE(moving);
    // TRUE jumps to the target without easing and ends the move in progress, so no clock is needed
    // before the child reports rest.
    parent->Move(50, 0, 1.0f, 255, TRUE);
    child->GetMoving(&moving);
    EXPECT_FALSE(moving);
}
