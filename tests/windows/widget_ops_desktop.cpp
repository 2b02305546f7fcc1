// The factory's widgets from parameters and script values, and the later
// desktop: the focused widget, the mouse filter and the tool tip. Also
// built for the earlier build (WELKARA), which has no script values and no
// focused-widget query and numbers the mouse records as tamboro does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OBGraphic.h"
#include "TavletScript.h"
#include "Tavlet/tavlet.h"
#include "stub_interfaces_win.h"
#include "widget_world_win.h"

namespace {

// Keeps what the widget sends its owner callback.
class CMessageLog final : public ITavletCallback {
public:
    // Only IUnknown is answered. For anything else the out pointer is cleared before the failure
    // is returned, as COM requires.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown) return OBAnswerInterface<ITavletCallback>(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The count starts at zero and reaching zero deletes nothing, so the log has to outlive every
    // widget that was given it as callback.
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&m_nRef); }
    ULONG STDMETHODCALLTYPE Release() override { return InterlockedDecrement(&m_nRef); }  // lives on the test's stack
    // Messages are kept in order of arrival, and param1 is kept for the two kinds the tests
    // examine. The pointer in created takes no reference, so it serves for comparing identity and
    // must not be relied on to keep the widget alive.
    HRESULT OnTavletMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR) override {
        messages.push_back(msg);
        if (msg == ETavletMessage_Create) created = reinterpret_cast<ITavlet*>(param1);
        if (msg == ETavletMessage_QueryDragSource) dragPoint = param1;
        return 1;
    }
    std::vector<ETavletMessage> messages;
    ITavlet* created = nullptr;
    DWORD_PTR dragPoint = 0;

private:
    LONG m_nRef = 0;
};

class FactoryOps : public ::testing::Test {
protected:
    // Each test gets a new world, built before the test body and torn down after the body's local
    // pointers have released their widgets.
    test_support::CWidgetWorld world;
};

TEST_F(FactoryOps, TheEntryPointCreatesTheWidgetItsParametersDescribe) {
    CMessageLog log;
    CComPtr<ITavlet> parent;
    // Attach takes over the reference that Create hands out; a plain assignment would add a second
    // one that nobody releases.
    parent.Attach(world.Create(ETavletClass_PopUp, ETavletStyle_Visible, "parent", 100, 50, 400, 300));
    ASSERT_TRUE(parent);
    ITavlet* out = nullptr;
    // Each argument has a value of its own (10, 20, 120, 40, id 7), so two that were swapped on
    // the way to the widget would show in the checks below.
    ASSERT_EQ(OBCreateTavlet(world.host, ETavletClass_Button, ETavletStyle_Visible | ETavletStyle_Child, "OK", 10, 20,
                             120, 40, 2.5f, parent, 7, &log, &out),
              S_OK);
    ASSERT_NE(out, nullptr);
    CComPtr<ITavlet> button;
    button.Attach(out);

    // Create told the callback, with the widget itself, before the call returned.
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ(log.messages.front(), ETavletMessage_Create);
    EXPECT_EQ(log.created, button.p);

    ETavletClass kind = ETavletClass_PopUp;
    button->GetClass(&kind);
    EXPECT_EQ(kind, ETavletClass_Button);
    const char* text = nullptr;
    button->GetName(&text);
    EXPECT_STREQ(text, "OK");
    int x = 0, y = 0, alpha = 0, w = 0, h = 0;
    float scale = 0;
    button->GetPosition(&x, &y, &scale, &alpha);
    button->GetSize(&w, &h);
    // The position comes back as it was passed in, relative to the parent: the parent's own offset
    // of 100, 50 is not added.
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({10, 20, 120, 40}));
    DWORD id = 0;
    button->GetCtrlId(&id);
    EXPECT_EQ(id, 7u);
    CComPtr<ITavlet> found;
    EXPECT_EQ(parent->GetChildById(7, &found), S_OK);
    EXPECT_EQ(found.p, button.p);
    CComPtr<ITavlet> hisParent;
    button->GetParent(&hisParent);
    EXPECT_EQ(hisParent.p, parent.p);

    button->Destroy();
    parent->Destroy();
}

// With a null out pointer the caller gets no reference, so the parent's list has to keep the
// widget. Its id, 3, is then the way to reach it.
TEST_F(FactoryOps, WithoutOutPointerTheWidgetLivesOnInItsParent) {
    CComPtr<ITavlet> parent;
    parent.Attach(world.Create(ETavletClass_PopUp, ETavletStyle_Visible, "parent", 0, 0, 300, 200));
    ASSERT_TRUE(parent);
    EXPECT_EQ(OBCreateTavlet(world.host, ETavletClass_Static, ETavletStyle_Visible | ETavletStyle_Child, "label", 0, 0,
                             100, 30, 0.0f, parent, 3, nullptr, nullptr),
              S_OK);
    CComPtr<ITavlet> label;
    ASSERT_EQ(parent->GetChildById(3, &label), S_OK);
    const char* text = nullptr;
    label->GetName(&text);
    EXPECT_STREQ(text, "label");
    parent->Destroy();
}

TEST(FactoryStopped, TheEntryPointFailsWhileTheFrameworkIsStopped) {
    test_support::CWidgetWorld world;
    OBTavletUninitialize();
    // The pointer starts as a non-null dummy, so the later null check proves that the failing call
    // cleared it. The dummy is never dereferenced.
    ITavlet* out = reinterpret_cast<ITavlet*>(1);
    EXPECT_EQ(OBCreateTavlet(world.host, ETavletClass_PopUp, 0, "x", 0, 0, 10, 10, 0.0f, nullptr, 0, nullptr, &out),
              E_FAIL);
    EXPECT_EQ(out, nullptr);
    OBTavletInitialize(world.host);  // the world stops it again
}

TEST_F(FactoryOps, TheFactoryIsRegisteredAndAnswersOnlyItsInterfaces) {
    CComPtr<ITavletCore> core;
    ASSERT_EQ(world.host->Lookup(Domain_TavletCore, IID_ITavletCore, reinterpret_cast<void**>(&core)), S_OK);
    CComPtr<IUnknown> unknown;
    EXPECT_EQ(core->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    void* other = nullptr;
    // The factory object must refuse an interface it does not implement, here the desktop's.
    EXPECT_EQ(core->QueryInterface(IID_ITavletDesktop, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

#ifndef WELKARA
// Each creator writes a raw pointer whose single reference belongs to the caller, so the test
// releases by hand and reads the count that Release returns.
TEST_F(FactoryOps, TheScriptValueCreatorsHandOutWorkingValuesWithOneReference) {
    CComPtr<ITavletCore> core;
    ASSERT_EQ(world.host->Lookup(Domain_TavletCore, IID_ITavletCore, reinterpret_cast<void**>(&core)), S_OK);

    ITSString* text = nullptr;
    EXPECT_EQ(core->CreateString(&text, "name"), S_OK);
    ASSERT_NE(text, nullptr);
    const char* value = nullptr;
    text->GetValue(&value);
    EXPECT_STREQ(value, "name");
    ITSString* empty = nullptr;
    // A null text is accepted and gives a real, empty string object rather than a failure.
    EXPECT_EQ(core->CreateString(&empty, nullptr), S_OK);
    ASSERT_NE(empty, nullptr);
    // 99 is a value the call must overwrite; starting from 0 would let a call that writes nothing
    // pass.
    ULONG length = 99;
    empty->GetLength(&length);
    EXPECT_EQ(length, 0u);

    ITSInteger* number = nullptr;
    // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit a
    // 32-bit long, and the minus sign would be applied only after the literal was read.
    EXPECT_EQ(core->CreateInteger(&number, -2147483647L - 1), S_OK);
    ASSERT_NE(number, nullptr);
    LONG n = 0;
    number->GetValue(&n);
    EXPECT_EQ(n, -2147483647L - 1);

    ITSList* list = nullptr;
    EXPECT_EQ(core->CreateList(&list), S_OK);
    ASSERT_NE(list, nullptr);
    ULONG count = 99;
    list->GetCount(&count);
    EXPECT_EQ(count, 0u);
    list->AddItem(text);
    list->AddItem(number);
    list->GetCount(&count);
    EXPECT_EQ(count, 2u);

    // One reference each: the list's ones outlive the creator's.
    EXPECT_EQ(empty->Release(), 0u);
    // The list added a reference to each item, so text and number go from 2 to 1 here, while the
    // empty string, never added, went straight to 0. The list's own release comes last because it
    // is what still holds the two items.
    EXPECT_EQ(text->Release(), 1u);
    EXPECT_EQ(number->Release(), 1u);
    EXPECT_EQ(list->Release(), 0u);
}

#endif

// ---- The focused widget ----------------------------------------------------

// A consumer of the input manager that is no widget.
class CConsole final : public IOBInputConsumer {
public:
    // Since ITavlet is not among the answers, code that asks the focused consumer for its widget
    // interface is turned down; the focus test below depends on that.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IOBInputConsumer) return OBAnswerInterface<IOBInputConsumer>(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&m_nRef); }
    ULONG STDMETHODCALLTYPE Release() override { return InterlockedDecrement(&m_nRef); }  // lives on the test's stack
    HRESULT AttachInputManager(IOBInputManager*) override { return S_OK; }
    HRESULT ReleaseInputManager() override { return S_OK; }
    HRESULT Process(const char*) override { return 1; }
    HRESULT OnFocus() override { return S_OK; }
    HRESULT OnLostFocus() override { return S_OK; }
    HRESULT LeaveInputManager() override { return S_OK; }

private:
    LONG m_nRef = 0;
};

class DesktopOps : public ::testing::Test {
protected:
    // This body runs before the members are destroyed, so the world is still there while the
    // widgets are taken down. Parents stand before their children in the list, and the reference
    // held for each entry keeps a child's pointer valid after its parent has been destroyed.
    ~DesktopOps() override {
        for (ITavlet* t : widgets) {
            t->Destroy();
            t->Release();
        }
    }
    // The fixture keeps the reference that Create returned, so tests use the raw pointer and
    // neither release nor destroy it. The child style is added exactly when a parent is given. A
    // failed creation returns null and is not recorded.
    ITavlet* Make(ETavletClass kind, DWORD style, int x, int y, int w, int h, ITavlet* parent = nullptr) {
        ITavlet* t = world.Create(kind, parent ? style | ETavletStyle_Child : style, "w", x, y, w, h, parent);
        if (t) widgets.push_back(t);
        return t;
    }
#ifndef WELKARA
    // Checks the result code against the expected one and returns the pointer as well, so one call
    // covers both; on failure the callers expect null.
    CComPtr<ITavlet> Focused(HRESULT expected) {
        CComPtr<ITavlet> focused;
        EXPECT_EQ(world.desktop->GetFocusedTavlet(&focused), expected);
        return focused;
    }
#endif

    test_support::CWidgetWorld world;
    std::vector<ITavlet*> widgets;
};

#ifndef WELKARA
TEST_F(DesktopOps, TheFocusedTavletIsTheInnermostFocusedWidgetOfTheFocusedWindow) {
    ITavlet* window = Make(ETavletClass_PopUp, ETavletStyle_Visible, 0, 0, 500, 400);
    ASSERT_TRUE(window);
    window->SetFocus();
    // A window without a focused child is the answer itself.
    EXPECT_EQ(Focused(S_OK).p, window);

    // The button lies two levels down, so the query has to go from the window through the panel to
    // reach it; stopping at the window or the panel would fail the last check.
    ITavlet* panel = Make(ETavletClass_PopUp, ETavletStyle_Visible, 10, 10, 300, 200, window);
    ITavlet* button = Make(ETavletClass_Button, ETavletStyle_Visible | ETavletStyle_NeedFocus, 10, 10, 100, 30, panel);
    ASSERT_TRUE(panel && button);
    button->SetFocus();
    EXPECT_EQ(Focused(S_OK).p, button);
}

TEST_F(DesktopOps, TheFocusedTavletFailsWhenTheFocusedConsumerIsNoWidget) {
    ITavlet* window = Make(ETavletClass_PopUp, ETavletStyle_Visible, 0, 0, 500, 400);
    ASSERT_TRUE(window);
    window->SetFocus();
    CConsole console;
    // The test counts on a newly added consumer taking the focus from the window, and on the
    // window having it again once the console is removed.
    world.input->AddConsumer(&console, nullptr);
    EXPECT_EQ(Focused(E_FAIL).p, nullptr);
    // The removal also has to happen before the console leaves the stack, since its reference
    // count does not keep it alive.
    world.input->RemoveConsumer(&console);
    EXPECT_EQ(Focused(S_OK).p, window);
}

#endif

// The mouse records as numbered by the installer (186 press, 187 release,
// 185 move) and by the earlier build.
#ifdef WELKARA
const uint8_t kPress = 184, kRelease = 185, kMove = 183;
#else
const uint8_t kPress = 186, kRelease = 187, kMove = 185;
#endif

// Fields other than type and position are zero.
SOBIPMouseEvent MouseRecord(uint8_t type, int x, int y) {
    SOBIPMouseEvent ev = {};
    ev.type = type;
    ev.x = x;
    ev.y = y;
    return ev;
}

TEST_F(DesktopOps, APressAndAMoveOfMoreThanTenPixelsAskTheWidgetUnderThePressForADrag) {
    // The log is declared before the window, so it is destroyed after the window's pointer has let
    // go.
    CMessageLog log;
    CComPtr<ITavlet> window;
    window.Attach(world.Create(ETavletClass_PopUp, ETavletStyle_Visible, "drag", 0, 0, 500, 400, nullptr, 0.0f, 0,
                               &log));
    ASSERT_TRUE(window);
    window->Show(EShowTavlet_Show);
    // Counts over the whole log each time, so the expected numbers below are running totals and
    // not the queries of one step.
    auto drags = [&] {
        int n = 0;
        for (ETavletMessage m : log.messages) n += m == ETavletMessage_QueryDragSource;
        return n;
    };
    // The record lives only for the duration of the call, and is passed as raw bytes whose type
    // field tells the filter what they are.
    auto filter = [&](uint8_t type, int x, int y) {
        SOBIPMouseEvent ev = MouseRecord(type, x, y);
        return world.desktop->MouseFilter(reinterpret_cast<const char*>(&ev));
    };

    EXPECT_EQ(filter(kPress, 100, 120), S_OK);
    filter(kMove, 110, 130);  // ten pixels on each axis: no drag yet
    EXPECT_EQ(drags(), 0);
    // Eleven pixels on the x axis alone are enough, though y is back at the press position: one
    // axis over the limit of ten starts the drag.
    filter(kMove, 111, 120);
    EXPECT_EQ(drags(), 1);
    // The point is packed with x in the upper 16 bits and y in the lower: 100 * 65536 + 120 =
    // 6553720. It is where the button went down, not 111, 120 where the drag was noticed.
    EXPECT_EQ(log.dragPoint, (DWORD_PTR)(100 << 16 | 120));
    filter(kMove, 150, 160);  // one query per press
    EXPECT_EQ(drags(), 1);
    filter(kRelease, 150, 160);
    // This is 100 pixels right of the press, far over the limit, so only the release can be what
    // prevents a second query.
    filter(kMove, 200, 200);  // released: no drag
    EXPECT_EQ(drags(), 1);

    // The hovered widget follows the pointer; off every widget, none.
    CComPtr<ITavlet> hover;
    world.desktop->GetHover(&hover);
    EXPECT_EQ(hover.p, window.p);
    // Releases the window and empties the pointer before its address is handed out again;
    // otherwise the old reference would be overwritten and lost.
    hover = nullptr;
    // The window covers 500 by 400 from the origin, so 700, 500 lies outside it on both axes.
    EXPECT_EQ(filter(kMove, 700, 500), S_FALSE);
    world.desktop->GetHover(&hover);
    EXPECT_EQ(hover.p, nullptr);
    window->Destroy();
}

// ---- The tool tip --------------------------------------------------------------

class ToolTipOps : public DesktopOps {
protected:
    // The tip window, found where the universe shows it, or null.
    CComPtr<ITavlet> TipAt(int x, int y) {
        // The search returns whatever widget lies at the point, so a caller has to pick a spot
        // where only the tip can be.
        CComPtr<ITavlet> tip;
        world.desktop->FindTavletByPoint(x, y, &tip);
        return tip;
    }
    // For a child such as the label, x and y are relative to its parent; for the tip itself they
    // are on the screen.
    static SOBRect RectOf(ITavlet* t) {
        int x = 0, y = 0, alpha = 0, w = 0, h = 0;
        float scale = 0;
        t->GetPosition(&x, &y, &scale, &alpha);
        t->GetSize(&w, &h);
        return SOBRect{x, y, w, h};
    }
    static std::string TextOf(ITavlet* t) {
        const char* text = nullptr;
        t->GetName(&text);
        return text ? text : "";
    }
    // The tip's label; the tip's reference keeps it.
    static ITavlet* LabelOf(ITavlet* tip) {
        // The local reference is dropped on return, so the raw pointer is valid only as long as
        // the caller holds the tip. The id 0xFFFFFFFF is the one the tip's label is found under.
        CComPtr<ITavlet> label;
        if (FAILED(tip->GetChildById(0xFFFFFFFF, &label))) return nullptr;
        return label;
    }
    // Measures with the "SmallType" font and converts the result with UnscaleX, so that it can be
    // compared with the sizes that widgets report.
    int TextWidth(const char* text) {
        CComPtr<OBFont> font;
        CComPtr<IOBXmbResourceManager> resources;
        world.host->QueryInterface(IID_IOBXmbResourceManager, reinterpret_cast<void**>(&resources));
        resources->LoadFont("SmallType", &font);
        int w = 0;
        font->GetStringWidth(text, -1, &w);
        return CTavlet::UnscaleX(w);
    }
};

TEST_F(ToolTipOps, TheTipIsShownInFrontWithItsTextAndALabelOnlyAsWideAsTheText) {
    world.tips->SetToolTips(5, "Tip text", 300, 200, ETavletTip_Left | ETavletTip_Below);
    // Aligned left and below, the tip has its upper left corner at the given 300, 200; five units
    // further in is surely inside it.
    CComPtr<ITavlet> tip = TipAt(305, 205);
    ASSERT_TRUE(tip);
    EXPECT_EQ(TextOf(tip), "ToolTips");
    DWORD style = 0;
    tip->GetStyle(&style);
    EXPECT_TRUE(style & ETavletStyle_Visible);
    CComPtr<IOBGraphicObject> object;
    ASSERT_EQ(tip->QueryInterface(IID_IOBGraphicObject, reinterpret_cast<void**>(&object)), S_OK);
    EXPECT_EQ(object->GetDepth(), 100.0f);

    // The theme's margins are 6, 4, 6, 4.
    const SOBRect at = RectOf(tip);
    EXPECT_EQ(at.x, 300);
    EXPECT_EQ(at.y, 200);
    // The left and right margins of 6 make up the 12.
    EXPECT_EQ(at.w, TextWidth("Tip text") + 12);
    ITavlet* label = LabelOf(tip);
    ASSERT_TRUE(label);
    EXPECT_EQ(TextOf(label), "Tip text");
    const SOBRect labelAt = RectOf(label);
    EXPECT_EQ(labelAt.x, 6);
    EXPECT_EQ(labelAt.y, 4);
    // The label is one unit wider than its text and does not fill the tip's inner width by some
    // other rule, so a longer text changes both widths alike.
    EXPECT_EQ(labelAt.w, TextWidth("Tip text") + 1);
    EXPECT_EQ(labelAt.h, at.h);
}

// The real universe, noting for each tip window that joins it whether its
// label was there already.
class CTipWatchingUniverse final : public test_support::CStubGraphicUniverse {
public:
    // Calls are passed on to a real universe so that tips are truly placed and found. A method not
    // overridden here keeps the stub's behaviour, so anything further the widget world comes to
    // need must be forwarded as well.
    CTipWatchingUniverse() { OBCreateGraphicUniverse(&m_real); }

    HRESULT AddObject(IOBGraphicObject* obj) override {
        CComPtr<ITavlet> t;
        const char* text = nullptr;
        // Other objects join through here too. Only one that is a widget named "ToolTips" is
        // noted; everything is then passed on, noted or not.
        if (SUCCEEDED(obj->QueryInterface(IID_ITavlet, reinterpret_cast<void**>(&t))) && t &&
            SUCCEEDED(t->GetName(&text)) && text && std::strcmp(text, "ToolTips") == 0) {
            CComPtr<ITavlet> label;
            // The label is looked for at the moment of joining, because a label added later would
            // hide the difference between the two builds.
            tipsJoined.push_back(SUCCEEDED(t->GetChildById(0xFFFFFFFF, &label)) && label);
        }
        return m_real->AddObject(obj);
    }
    HRESULT GetScreenSize(int* w, int* h) override { return m_real->GetScreenSize(w, h); }
    HRESULT RemoveObject(IOBGraphicObject* obj) override { return m_real->RemoveObject(obj); }
    HRESULT DepthChanged(IOBGraphicObject* obj, float depth) override { return m_real->DepthChanged(obj, depth); }
    HRESULT InvalidateRect(const SOBRect* rc) override { return m_real->InvalidateRect(rc); }
    HRESULT FindObjectByPoint(int x, int y, REFIID riid, void** ppv) override {
        return m_real->FindObjectByPoint(x, y, riid, ppv);
    }
    HRESULT FindNextObjectByPoint(int x, int y, void* start, REFIID riid, void** ppv) override {
        return m_real->FindNextObjectByPoint(x, y, start, riid, ppv);
    }
    HRESULT CreateSurface(const SOBSurfaceDescription* desc, IOBGraphicSurface** out) override {
        return m_real->CreateSurface(desc, out);
    }
    HRESULT CreateSurfaceFromFile(const char* path, int w, int h, IOBGraphicSurface** out, BOOL keep,
                                  float ratio) override {
        return m_real->CreateSurfaceFromFile(path, w, h, out, keep, ratio);
    }
    HRESULT CreateFont(const char* path, const SOBFontDescription* desc, IOBGraphicFont** out) override {
        return m_real->CreateFont(path, desc, out);
    }

    std::vector<bool> tipsJoined;  // with its label, per tip window in order

private:
    CComPtr<IOBGraphicUniverse> m_real;
};

TEST(ToolTipJoining, TheTipWindowJoinsTheScreen) {
    // Declared before the world, so the universe outlives the world that uses it.
    CComPtr<CTipWatchingUniverse> universe(new CTipWatchingUniverse());
    test_support::CWidgetWorld world(universe);
    world.tips->SetToolTips(5, "First", 300, 200, ETavletTip_Left);
    // The second text makes a second tip window, so one entry is expected for each call; the pair
    // shows that a replacement joins in the same way as the first tip.
    world.tips->SetToolTips(5, "Second", 300, 200, ETavletTip_Left);
#ifdef WELKARA
    // The earlier build makes it visible at once, before its label.
    EXPECT_EQ(universe->tipsJoined, std::vector<bool>({false, false}));
#else
    // Only once its label is there: it never shows without its text.
    EXPECT_EQ(universe->tipsJoined, std::vector<bool>({true, true}));
#endif
}

TEST_F(ToolTipOps, ATipReachingPastTheRightEdgeIsMovedLeftToEndThere) {
    struct {
        DWORD align;
        int x;
    } cases[] = {{ETavletTip_Left, 1000}, {0, 1010}, {ETavletTip_Right, 1100}};
    for (const auto& c : cases) {
        world.tips->SetToolTips(5, "A longer tip text", c.x, 300, c.align | ETavletTip_Below);
        // The probe is 4 units left of the edge at 1024, so it finds the tip in every case,
        // wherever its left side ends up.
        CComPtr<ITavlet> tip = TipAt(1020, 305);
        ASSERT_TRUE(tip) << "align " << c.align;
        const SOBRect at = RectOf(tip);
        EXPECT_EQ(at.x + at.w, 1024) << "align " << c.align;
        // With x = 1000 and left alignment only 24 units remain before the edge. A width above 30
        // shows that the tip was moved and not cut down to fit.
        EXPECT_GT(at.w, 30);
    }
}

TEST_F(ToolTipOps, ANewTextReplacesTheTipAtOnceAndANullTextHidesIt) {
    world.tips->SetToolTips(5, "First", 300, 200, ETavletTip_Left | ETavletTip_Below);
    // Holding this reference keeps the first tip's object alive after it is replaced, so its style
    // can still be read and its address cannot be reused by the second.
    CComPtr<ITavlet> first = TipAt(305, 205);
    ASSERT_TRUE(first);
    world.tips->SetToolTips(6, "Second", 300, 200, ETavletTip_Left | ETavletTip_Below);
    CComPtr<ITavlet> second = TipAt(305, 205);
    ASSERT_TRUE(second);
    EXPECT_NE(first.p, second.p);
    EXPECT_EQ(TextOf(LabelOf(second)), "Second");
    DWORD style = 0;
    first->GetStyle(&style);
    EXPECT_TRUE(style & ETavletStyle_Destroyed);

    // Another asker's hide leaves the tip; id 0 hides any.
    world.tips->SetToolTips(5, nullptr, 0, 0, 0);
    EXPECT_TRUE(TipAt(305, 205));
    world.tips->SetToolTips(0, nullptr, 0, 0, 0);
    EXPECT_FALSE(TipAt(305, 205));
}

TEST_F(ToolTipOps, TheTipGoesAfterItsClocks) {
    world.tips->SetToolTips(5, "Brief", 300, 200, ETavletTip_Left | ETavletTip_Below);
    // The tip lasts 150 clocks: after 149 it is still found, and the next one removes it. Checking
    // both sides of the limit catches a count that is off by one.
    for (int i = 0; i < 149; ++i) world.desktop->Clock();
    EXPECT_TRUE(TipAt(305, 205));
    world.desktop->Clock();
    EXPECT_FALSE(TipAt(305, 205));
}

}  // namespace
