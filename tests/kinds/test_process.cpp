// Routing of input records through the widget tree: hit tests, hover, the
// click guard, the owner's look at each record, buttons and clickable
// static texts.
#include "kinds_support.h"

using namespace kinds_test;

namespace {

// Feeds input records to a window or straight to one of its widgets and checks who receives them
// and what comes of it. A record given to the window goes first to the enabled child under the
// pointer or the child with the focus, and the window's owner sees it when that child declines.
// Recorders act as owners and keep the records and messages they get, while the desktop of the
// fixture keeps the list of captures. The tests clear these lists between steps where they count
// what a single step adds.
class ProcessTest : public KindsTest {
protected:
    void SetUp() override {
        KindsTest::SetUp();
        window = Window(&owner);
    }
    // Without a callback of its own the button reports to the window's owner. Tests that must tell
    // two buttons apart pass a recorder for each.
    ITavlet* Button(int x, int y, DWORD id, ITavletCallback* cb = nullptr, DWORD style = 0) {
        return Make(ETavletClass_Button, ETavletStyle_Visible | ETavletStyle_Child | style, "OK", x, y, 100, 40, window,
                    id, cb);
    }
    static bool Hovered(ITavlet* t) { return Obj(t)->HasState(ETavletState_Hovered) != FALSE; }

    CRecorder* owner = nullptr;
    ITavlet* window = nullptr;
};

TEST_F(ProcessTest, ButtonClickNeedsPressAndReleaseInside) {
    ITavlet* ok = Button(100, 100, 11);
    EXPECT_EQ(Feed(window, Mouse(EInputCode_MouseDown, 120, 110)), S_OK);
    EXPECT_EQ(desktop->captures, std::vector<ITavlet*>{ok});
    EXPECT_TRUE(Obj(ok)->HasState(ETavletState_Pressed));
    EXPECT_TRUE(owner->messages.empty()) << "nothing before the release";
    // The release is fed to the button itself, which holds the capture since the press.
    EXPECT_EQ(Feed(ok, Mouse(EInputCode_MouseUp, 125, 112)), S_OK);
    EXPECT_EQ(owner->messages, (std::vector<Message>{Command(11, 0)}));
    // The null entry is the capture being given back on release.
    EXPECT_EQ(desktop->captures, (std::vector<ITavlet*>{ok, nullptr}));
    EXPECT_FALSE(Obj(ok)->HasState(ETavletState_Pressed));

    owner->messages.clear();
    Feed(window, Mouse(EInputCode_MouseDown, 120, 110));
    // 400,400 lies outside the button's 100 to 200 by 100 to 140, so the press ends without a
    // command.
    EXPECT_EQ(Feed(ok, Mouse(EInputCode_MouseUp, 400, 400)), S_FALSE) << "released outside";
    EXPECT_TRUE(owner->messages.empty());
    EXPECT_FALSE(Obj(ok)->HasState(ETavletState_Pressed));

    EXPECT_EQ(Feed(window, Mouse(EInputCode_MouseDown, 120, 110, 1)), S_FALSE) << "other buttons press nothing";
    EXPECT_FALSE(Obj(ok)->HasState(ETavletState_Pressed));
}

TEST_F(ProcessTest, ButtonKeys) {
    ITavlet* ok = Button(100, 100, 11, nullptr, ETavletStyle_HoverFocus);
    EXPECT_EQ(Feed(ok, Key('a')), S_FALSE);
    EXPECT_TRUE(Hovered(ok)) << "a key shows a hover-focus button hovered";
    // Space and Enter click on the key record alone, without waiting for a release.
    for (int key : {32, 13}) {
        owner->messages.clear();
        EXPECT_EQ(Feed(ok, Key(key)), S_OK) << key;
        EXPECT_EQ(owner->messages, (std::vector<Message>{Command(11, 0)})) << key;
    }
    owner->messages.clear();
    // The click was already sent with the key, so the release record must not send a second one.
    EXPECT_EQ(Feed(ok, Key(EInputCode_Release)), S_FALSE);
    EXPECT_TRUE(owner->messages.empty());
}

TEST_F(ProcessTest, FocusedChildGetsKeysFirstThenTheOwner) {
    ITavlet* ok = Button(100, 100, 11);
    // Dispatch is given no target. The key finds the button through the focus, which has to be set
    // on the window and on the child.
    window->SetFocus();
    ok->SetFocus();
    EXPECT_EQ(Dispatch(Key(' ')), S_OK);
    EXPECT_EQ(owner->messages, (std::vector<Message>{Command(11, 0)}));
    EXPECT_TRUE(owner->inputs.empty()) << "the child took it";

    // The button still has the focus but declines this key, so it goes on to the owner, whose
    // answer becomes the result of the window.
    EXPECT_EQ(Feed(window, Key('z')), S_FALSE);
    ASSERT_EQ(owner->inputs.size(), 1u);
    EXPECT_EQ(owner->inputs[0][0], 'z');
    owner->inputAnswer = S_OK;
    EXPECT_EQ(Feed(window, Key('y')), S_OK) << "the owner can take a key";
}

TEST_F(ProcessTest, DisabledChildUnderThePointerIsPassedOver) {
    CRecorder* first = NewRecorder();
    CRecorder* second = NewRecorder();
    ITavlet* top = Button(100, 100, 21, first);
    ITavlet* below = Button(120, 110, 22, second);
    top->Enable(FALSE);
    // 130,120 lies inside both buttons: the first covers 100 to 200 by 100 to 140, the second 120
    // to 220 by 110 to 150.
    Feed(window, Mouse(EInputCode_MouseMove, 130, 120));
    EXPECT_TRUE(first->inputs.empty());
    ASSERT_EQ(second->inputs.size(), 1u) << "the record goes to the enabled child beneath";
    EXPECT_TRUE(Hovered(below));
    EXPECT_FALSE(Hovered(top));
    EXPECT_EQ(Obj(window)->m_hover, below);
    // Fed directly, without the hit test of the window, so the widget itself has to refuse.
    EXPECT_EQ(Feed(top, Mouse(EInputCode_MouseMove, 130, 120)), S_FALSE) << "a disabled widget takes nothing";

    // Leaving every child releases the hover.
    Feed(window, Mouse(EInputCode_MouseMove, 600, 500));
    EXPECT_FALSE(Hovered(below));
    EXPECT_EQ(Obj(window)->m_hover, nullptr);
}

TEST_F(ProcessTest, ChildDecliningLetsTheParentSeeTheRecord) {
    CRecorder* labelOwner = NewRecorder();
    Make(ETavletClass_Static, ETavletStyle_Visible | ETavletStyle_Child, "label", 10, 10, 100, 30, window, 30,
         labelOwner);
    // Neither the label nor the owner takes the move, so the window answers S_FALSE although both
    // saw it.
    EXPECT_EQ(Feed(window, Mouse(EInputCode_MouseMove, 20, 20)), S_FALSE);
    EXPECT_EQ(labelOwner->inputs.size(), 1u);
    EXPECT_EQ(owner->inputs.size(), 1u) << "the window's owner sees it after the child declined";
    EXPECT_EQ(Feed(window, Mouse(EInputCode_MouseMove, 2000, 20)), S_FALSE) << "outside the window";
}

TEST_F(ProcessTest, ClickGuardSwallowsClicksFarFromThePress) {
    ITavlet* link = Make(ETavletClass_Static,
                         ETavletStyle_Visible | ETavletStyle_Child | ETavletStaticStyle_NotifyClick, "link", 10, 10,
                         200, 30, window, 31);
    struct Case {
        int dx, dy;
        bool clicks;
    };
    // The guard lets a click stray up to 5 on each axis and stops it at 6. The axes are judged
    // apart: 5,-5 passes though it is about 7 away in a straight line, while 6,0 fails. All four
    // points lie inside the text's 10 to 210 by 10 to 40, so the hit test is not what stops the
    // last two.
    for (const Case& c : {Case{0, 0, true}, Case{5, -5, true}, Case{6, 0, false}, Case{0, -6, false}}) {
        owner->messages.clear();
        owner->inputs.clear();
        Feed(window, Mouse(EInputCode_MouseDown, 50, 25));
        // A swallowed click answers S_OK as well, so only the messages tell the cases apart.
        EXPECT_EQ(Feed(window, Mouse(EInputCode_Click, 50 + c.dx, 25 + c.dy)), S_OK);
        if (c.clicks) {
            EXPECT_EQ(owner->messages, (std::vector<Message>{Notice(31, ETavletNotify_MouseClick)})) << c.dx << c.dy;
        } else {
            EXPECT_TRUE(owner->messages.empty()) << c.dx << "," << c.dy;
            EXPECT_EQ(owner->inputs.size(), 1u) << "only the press reached the owner";
        }
    }
    // Holds without a clear because the last case of the loop had its click swallowed.
    ASSERT_EQ(owner->messages.size(), 0u);
    Feed(window, Mouse(EInputCode_MouseDown, 50, 25));
    Feed(window, Mouse(EInputCode_Click, 50, 25));
    ASSERT_EQ(owner->messages.size(), 1u);
    EXPECT_EQ(owner->messages[0].from, link);
}

TEST_F(ProcessTest, PressGivesTheFocusToWidgetsThatTakeIt) {
    ITavlet* edit = Make(ETavletClass_Edit, ETavletStyle_Visible | ETavletStyle_Child | ETavletStyle_NeedFocus, "",
                         10, 300, 200, 40, window, 40);
    ITavlet* plain = Make(ETavletClass_Static, ETavletStyle_Visible | ETavletStyle_Child, "", 300, 300, 200, 40,
                          window, 41);
    // A static text without the need-focus style is pressed here, and the window's focus stays
    // empty.
    Feed(window, Mouse(EInputCode_MouseDown, 310, 310));
    EXPECT_EQ(Obj(window)->m_focus, nullptr);
    Feed(window, Mouse(EInputCode_MouseDown, 20, 310));
    EXPECT_EQ(Obj(window)->m_focus, edit);
    EXPECT_TRUE(Obj(edit)->HasStyle(ETavletStyle_Focused));
    (void)plain;
}

}  // namespace
