// Pointer records through the framework's own desktop: hit test, capture
// and the captured widget's coordinates, on the kinds that hold the pointer.
#include "TavletCore.h"
#include "kinds_support.h"

using namespace kinds_test;

namespace {

// Sends mouse records in screen coordinates through the framework's desktop and checks what the
// widget holding the pointer does with them. SetUp starts the framework with the fixture's
// manager, looks the desktop up there and opens a 600 by 400 window at 100,50. Each test adds one
// widget and works it through Pointer. TearDown destroys the widgets first, while the desktop and
// the framework still exist.
class PointerTest : public KindsTest {
protected:
    PointerTest() { recordCapture = false; }
    void SetUp() override {
        KindsTest::SetUp();
        ASSERT_EQ(OBTavletInitialize(manager), S_OK);
        void* out = nullptr;
        ASSERT_EQ(manager->Lookup(Domain_Desktop, IID_ITavletDesktop, &out), S_OK);
        realDesktop = static_cast<ITavletDesktop*>(out);
        window = Window(&owner, 100, 50, 600, 400);
    }
    void TearDown() override {
        for (ITavlet* t : widgets) t->Destroy();
        // Still null when an assertion in SetUp failed before the lookup, since TearDown runs even
        // then.
        if (realDesktop) realDesktop->Release();
        OBTavletUninitialize();
        KindsTest::TearDown();
    }
    HRESULT Pointer(int type, int x, int y) { return realDesktop->MouseFilter(Mouse(type, x, y).data()); }

    ITavletDesktop* realDesktop = nullptr;
    CRecorder* owner = nullptr;
    ITavlet* window = nullptr;
};

TEST_F(PointerTest, DraggedThumbFollowsThePointerOutsideTheList) {
    ITavletListBox* lb = Make<ITavletListBox>(ETavletClass_ListBox, ETavletStyle_Visible | ETavletStyle_Child, "", 50,
                                              50, 300, 80, window, 7);
    lb->SetItemHeight(20);
    for (int i = 0; i < 10; ++i) lb->AddString("row", nullptr);
    ITavlet* scroll = Obj(lb)->m_data.listbox->scroll;
    DFBRectangle bar;
    Obj(scroll)->GetRect(&bar);
    // Screen position of the thumb: window 100,50 + list 50,50 + bar.
    const int x = 150 + bar.x + bar.w / 2, y = 100 + bar.y + 4;
    EXPECT_EQ(Pointer(EInputCode_MouseDown, x, y), S_OK);
    ASSERT_TRUE(Obj(scroll)->HasState(ETavletState_Pressed));
    Pointer(EInputCode_MouseMove, x + 300, 590);
    int top = -1;
    lb->GetTopIndex(&top);
    // Ten rows of 20 make 200 and the list shows 80, four rows, so the last top row is 10 - 4 = 6.
    EXPECT_EQ(top, 6) << "far below the list: the last page";
    Pointer(EInputCode_MouseMove, x, 100 + bar.h / 2);
    lb->GetTopIndex(&top);
    // The middle of the bar gives the middle of the range 0 to 6.
    EXPECT_EQ(top, 3);
    Pointer(EInputCode_MouseUp, x + 300, 20);
    EXPECT_FALSE(Obj(scroll)->HasState(ETavletState_Pressed));
    // The same move scrolled to row 6 during the drag, so an unchanged 3 shows that the release
    // ended it.
    Pointer(EInputCode_MouseMove, x + 300, 590);
    lb->GetTopIndex(&top);
    EXPECT_EQ(top, 3) << "released: moves no longer drag";
}

TEST_F(PointerTest, ButtonClickedThroughTheDesktop) {
    Make(ETavletClass_Button, ETavletStyle_Visible | ETavletStyle_Child, "OK", 200, 300, 100, 40, window, 12);
    // The button covers 300 to 400 by 350 to 390 on the screen: the window's 100,50 plus its own
    // 200,300.
    Pointer(EInputCode_MouseDown, 320, 360);
    Pointer(EInputCode_MouseMove, 700, 500);
    EXPECT_TRUE(owner->messages.empty());
    // Leaving the button while it is pressed does not cancel the click; only the place of the
    // release counts.
    Pointer(EInputCode_MouseMove, 330, 365);
    Pointer(EInputCode_MouseUp, 330, 365);
    EXPECT_EQ(owner->messages, (std::vector<Message>{Command(12, 0)}));
}

}  // namespace
