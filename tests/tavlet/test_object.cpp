// Widget object: interfaces, tree, geometry and a safe Destroy.
#include <atomic>
#include <thread>

#include "tavlet_test_support.h"

using namespace tavlet_test;

namespace {

// Exercises widgets through their COM interface: which interfaces a kind answers, how children
// link to parents, how points map between client and screen, and how Destroy behaves when it is
// raised from a callback, from two threads at once or during drawing. The tests build widgets with
// Make, then read the outcome through getters, through C(t), which reaches members of the
// implementing object, or through CRecorder owners that keep or answer the messages sent to them.
// Ids, parents and owners are fixed at creation, so parents are made before their children and
// recorders before the widgets that report to them.
class ObjectTest : public TavletTest {
protected:
    void SetUp() override { OpenAt(1024, 600); }
};

struct FaceCase {
    ETavletClass kind;
    const IID* face;  // the one kind interface it answers, or none
};

}  // namespace

// Asks one widget of each listed kind for all eight kind interfaces. PopUp and ListView carry a
// null face, so for them all eight requests must fail.
TEST_F(ObjectTest, EachKindAnswersOnlyItsOwnFace) {
    const FaceCase cases[] = {
        {ETavletClass_PopUp, nullptr},          {ETavletClass_Button, &IID_ITavletButton},
        {ETavletClass_Scroll, &IID_ITavletScroll}, {ETavletClass_Static, &IID_ITavletStatic},
        {ETavletClass_Anime, &IID_ITavletAnime}, {ETavletClass_ListView, nullptr},
        {ETavletClass_Edit, &IID_ITavletEdit},   {ETavletClass_Menu, &IID_ITavletMenu},
    };
    const IID* kindFaces[] = {&IID_ITavletButton, &IID_ITavletScroll, &IID_ITavletListBox, &IID_ITavletDropList,
                              &IID_ITavletEdit,   &IID_ITavletStatic, &IID_ITavletAnime,   &IID_ITavletMenu};
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.kind);
        ITavlet* t = Make(c.kind, 0, nullptr, 0, 0, 100, 40);
        ASSERT_NE(t, nullptr);
        for (const IID* face : kindFaces) {
            // A non-null marker is needed here: had out started as null, a failed call that
            // cleared it would look the same as one that left it alone.
            void* out = reinterpret_cast<void*>(0x1);
            HRESULT hr = t->QueryInterface(*face, &out);
            // Compares addresses, not GUID contents. This works because both tables point at the
            // same IID constants, so a new row must do so too.
            if (face == c.face) {
                EXPECT_EQ(hr, S_OK);
                EXPECT_EQ(out, static_cast<void*>(t));  // the identity is the kind face
                // Gives back the reference that a successful QueryInterface added; otherwise the
                // widget would outlive the test.
                static_cast<IUnknown*>(out)->Release();
            } else {
                EXPECT_EQ(hr, E_NOINTERFACE);
                EXPECT_EQ(out, reinterpret_cast<void*>(0x1));  // untouched
            }
        }
        for (const IID* always : {&IID_IOBGraphicObject, &IID_IOBInputConsumer, &IID_ITavlet, &IID_IUnknown}) {
            void* out = nullptr;
            EXPECT_EQ(t->QueryInterface(*always, &out), S_OK);
            static_cast<IUnknown*>(out)->Release();
        }
        const char* name = nullptr;
        ASSERT_EQ(t->GetName(&name), S_OK);
        // The widget was made with a null text, which must read back as an empty string and not as
        // a null pointer.
        EXPECT_STREQ(name, "");
        EXPECT_EQ(t->GetName(nullptr), E_INVALIDARG);
    }
}

TEST_F(ObjectTest, TreeLinksChildrenButNotMenus) {
    ITavlet* window = Make(ETavletClass_PopUp, 0x1, "win", 10, 10, 300, 200);
    // Both buttons get id 7 on purpose, so that the lookup by id further down has a duplicate to
    // resolve.
    ITavlet* a = Make(ETavletClass_Button, 0x41, "a", 0, 0, 50, 20, window, 7);
    ITavlet* b = Make(ETavletClass_Button, 0x41, "b", 60, 0, 50, 20, window, 7);
    ITavlet* menu = Make(ETavletClass_Menu, 0x40, nullptr, 0, 0, 50, 20, window, 9);
    ITavlet* orphan = Make(ETavletClass_Static, 0x41, "x", 0, 0, 50, 20);

    // The child style bit must be absent in two different situations: a menu that has a parent,
    // and a static that was made without one.
    DWORD style = 0;
    menu->GetStyle(&style);
    EXPECT_FALSE(style & ETavletStyle_Child);
    orphan->GetStyle(&style);
    EXPECT_FALSE(style & ETavletStyle_Child);
    EXPECT_EQ(C(window)->m_vxChildren.size(), 2u);
    ITavlet* menuParent = nullptr;
    menu->GetParent(&menuParent);
    EXPECT_EQ(menuParent, window);  // a menu keeps its parent all the same
    menuParent->Release();

    ITavlet* found = nullptr;
    ASSERT_EQ(window->GetChildById(7, &found), S_OK);
    EXPECT_EQ(found, a);  // the first added wins
    found->Release();
    EXPECT_EQ(window->GetChildById(9, &found), E_FAIL);  // the menu is no child
    // Removing a widget that is not in the list is no error: it answers S_FALSE and the two
    // children stay.
    EXPECT_EQ(window->RemoveChild(orphan), S_FALSE);
    EXPECT_EQ(C(window)->m_vxChildren.size(), 2u);

    ITavlet* top = nullptr;
    ASSERT_EQ(b->GetTopLevelTavlet(&top), S_OK);
    EXPECT_EQ(top, window);
    top->Release();
}

TEST_F(ObjectTest, DestroyTakesChildrenFirstAddedFirstAndOnlyOnce) {
    std::vector<int> order;
    std::mutex m;
    auto recorder = [&](int tag) {
        CRecorder* r = new CRecorder();
        // The tag is captured by value because the handler runs long after recorder() has
        // returned; order and m live in the test body and can be captured by reference.
        r->handler = [&, tag](ETavletMessage msg, DWORD_PTR, DWORD_PTR) {
            if (msg == ETavletMessage_Destroy) {
                std::lock_guard<std::mutex> lock(m);
                order.push_back(tag);
            }
            return S_FALSE;
        };
        return r;
    };
    CComPtr<CRecorder> r0 = recorder(0), r1 = recorder(1), r2 = recorder(2), r3 = recorder(3);
    ITavlet* window = Make(ETavletClass_PopUp, 0x1, "w", 0, 0, 300, 200, nullptr, 0, r0);
    ITavlet* first = Make(ETavletClass_Static, 0x41, "1", 0, 0, 40, 20, window, 1, r1);
    // Tag 3 hangs below tag 1, and tag 2 is the second child of the window. The walk is therefore
    // 0, then 1 with its child 3, then 2.
    Make(ETavletClass_Static, 0x41, "g", 0, 0, 20, 10, first, 3, r3);
    Make(ETavletClass_Static, 0x41, "2", 50, 0, 40, 20, window, 2, r2);

    EXPECT_EQ(window->Destroy(), S_OK);
    // The repeated call must also stay silent: a second round of messages would add entries to the
    // order compared below.
    EXPECT_EQ(window->Destroy(), S_FALSE);
    // The owner hears first, then the children in order, each before its own.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 3, 2}));
    EXPECT_TRUE(C(window)->m_vxChildren.empty());
    // Starts as a non-null marker, so the null seen afterwards must have been written by
    // GetParent.
    ITavlet* parent = reinterpret_cast<ITavlet*>(0x1);
    first->GetParent(&parent);
    EXPECT_EQ(parent, nullptr);
}

TEST_F(ObjectTest, ClientMappingSubtractsBordersOnlyWithFrame) {
    ITavlet* plain = Make(ETavletClass_PopUp, 0x1, "p", 100, 50, 300, 200);
    plain->SetClientBorders(10, 20, 5, 5);
    int x = 0, y = 0;
    plain->ClientToScreen(0, 0, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    // Without a frame the two directions are not inverse. ClientToScreen above ignores the
    // borders, while this one still subtracts them: 100 - 100 - 10 = -10 and 50 - 50 - 20 = -20.
    plain->ScreenToClient(100, 50, &x, &y);
    EXPECT_EQ(x, -10);
    EXPECT_EQ(y, -20);

    ITavlet* framed = Make(ETavletClass_PopUp, 0x3, "f", 100, 50, 300, 200);
    framed->SetClientBorders(10, 20, 5, 5);
    ITavlet* child = Make(ETavletClass_Button, 0x41, "c", 7, 8, 50, 20, framed);
    // The sum runs up the tree: parent position, parent border, child position, point. That gives
    // 118 and 80, and mapping them back must return 1 and 2.
    child->ClientToScreen(1, 2, &x, &y);
    EXPECT_EQ(x, 100 + 10 + 7 + 1);
    EXPECT_EQ(y, 50 + 20 + 8 + 2);
    child->ScreenToClient(x, y, &x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    DFBRectangle rc;
    framed->GetClientRect(&rc);
    // The borders come off both sides: 300 - 10 - 5 = 285, and 200 - 20 - 5 = 175 for the height.
    EXPECT_EQ(rc.w, 285);
    EXPECT_EQ(rc.h, 175);
}

TEST_F(ObjectTest, SetSizeOfTheSameSizeDoesNothing) {
    CComPtr<CRecorder> r = new CRecorder();
    ITavlet* t = Make(ETavletClass_Static, 0x1, "s", 0, 0, 100, 40, nullptr, 0, r);
    // Drops the messages recorded during creation, so that the zero below counts only what SetSize
    // sends.
    r->Clear();
    EXPECT_EQ(t->SetSize(100, 40), S_FALSE);
    EXPECT_EQ(r->messages.size(), 0u);
    EXPECT_EQ(t->SetSize(120, 40), S_OK);
    ASSERT_EQ(r->Count(ETavletMessage_Size), 1);
    EXPECT_EQ(r->Of(ETavletMessage_Size)[0].p1, 120u);
    // The message alone is not enough: the widget's surface must have been resized along with it.
    int w = 0, h = 0;
    C(t)->m_surface->GetSize(C(t)->m_surface, &w, &h);
    EXPECT_EQ(w, 120);
}

// A Destroy raised by a callback inside Create, SetSize, SetName or SetFont
// returns instead of waiting for the operation that raised it.
TEST_F(ObjectTest, DestroyFromCallbacksOfBusyOperations) {
    struct Case {
        const char* name;
        ETavletMessage trigger;
        std::function<void(ITavlet*)> act;
    };
    IDirectFBFont* font = nullptr;
    theme->GetDefaultFont(ETavletFontType_Text, &font);
    ASSERT_NE(font, nullptr);
    const Case cases[] = {
        {"SetSize", ETavletMessage_Size, [](ITavlet* t) { t->SetSize(10, 10); }},
        {"SetName", ETavletMessage_Draw, [](ITavlet* t) { t->SetName("again"); }},
        {"SetFont", ETavletMessage_Draw, [font](ITavlet* t) { t->SetFont(font); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CComPtr<CRecorder> r = new CRecorder();
        ITavlet* t = Make(ETavletClass_Static, 0x1, "s", 0, 0, 100, 40, nullptr, 0, r);
        std::atomic<int> destroyed{0};
        r->handler = [&](ETavletMessage msg, DWORD_PTR, DWORD_PTR) {
            // The trigger may arrive again after the widget is destroyed. Only a Destroy that
            // returns S_OK counts, so the total stays at one.
            if (msg == c.trigger && t->Destroy() == S_OK) destroyed++;
            return S_FALSE;
        };
        // The operation runs on its own thread, and the callback destroys the widget from inside
        // it. If Destroy waited for that operation to end, the thread would wait for itself and
        // join would not return.
        std::thread worker([&] { c.act(t); });
        worker.join();
        EXPECT_EQ(destroyed.load(), 1);
        DWORD style = 0;
        t->GetStyle(&style);
        EXPECT_TRUE(style & ETavletStyle_Destroyed);
    }
    // Released only after the loop, because the SetFont case holds the raw pointer without a
    // reference of its own.
    font->Release(font);

    // Inside Create: the owner destroys the widget on its creation message.
    CComPtr<CRecorder> r = new CRecorder();
    r->handler = [](ETavletMessage msg, DWORD_PTR p1, DWORD_PTR) {
        // Make has not returned yet, so the handler can't use t and takes the widget from the
        // message's first parameter.
        if (msg == ETavletMessage_Create) reinterpret_cast<ITavlet*>(p1)->Destroy();
        return S_FALSE;
    };
    ITavlet* t = Make(ETavletClass_PopUp, 0x1, "c", 0, 0, 100, 40, nullptr, 0, r);
    DWORD style = 0;
    t->GetStyle(&style);
    EXPECT_TRUE(style & ETavletStyle_Destroyed);
    EXPECT_EQ(r->Count(ETavletMessage_Destroy), 1);
}

TEST_F(ObjectTest, TwoThreadsDestroyOnce) {
    for (int round = 0; round < 20; round++) {
        CComPtr<CRecorder> r = new CRecorder();
        ITavlet* t = Make(ETavletClass_PopUp, 0x1, "w", 0, 0, 200, 100, nullptr, 0, r);
        for (int i = 0; i < 3; i++) Make(ETavletClass_Button, 0x41, "b", i * 20, 0, 20, 20, t);
        std::atomic<int> ok{0};
        std::atomic<bool> go{false};
        // Both threads spin until go is set, so their Destroy calls start close together. Without
        // the gate the first could finish before the second begins, and the race would hardly be
        // tried; the twenty rounds vary the timing further.
        auto destroy = [&] {
            while (!go) std::this_thread::yield();
            if (t->Destroy() == S_OK) ok++;
        };
        std::thread a(destroy), b(destroy);
        go = true;
        a.join();
        b.join();
        EXPECT_EQ(ok.load(), 1);
        EXPECT_EQ(r->Count(ETavletMessage_Destroy), 1);
    }
}

// The render thread clocks and draws a tree while the logic thread builds,
// changes and destroys it.
TEST_F(ObjectTest, DestroyWhileTheRenderThreadDraws) {
    ASSERT_EQ(universe->SetCycleTime(2000), S_OK);
    ASSERT_EQ(universe->Start(), S_OK);
    for (int round = 0; round < 25; round++) {
        ITavlet* window = Make(ETavletClass_PopUp, 0x3, "Window", 100, 100, 400, 300);
        ITavlet* edit = Make(ETavletClass_Edit, 0x41, "text", 10, 10, 200, 30, window);
        edit->SetFocus();
        for (int i = 0; i < 6; i++) {
            ITavlet* b = Make(ETavletClass_Button, 0x41, "button", 10 + i * 40, 60, 40, 30, window);
            Make(ETavletClass_Static, 0x41, "label", 0, 0, 30, 10, b);
        }
        window->Move(300, 200, 1.5f, 128, FALSE);
        // Leaves the render thread time to work on the tree, so that the rename and the Destroy
        // meet widgets that are in use.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        window->SetName("Renamed");
        EXPECT_EQ(window->Destroy(), S_OK);
    }
    // Ends the rendering before the fixture takes the widgets and the screen down.
    universe->Stop();
}
