// The kind operations of the installer's widgets: scroll bars that keep
// their position inside the range and tell their parent where it went, the
// kept fullness, the button's function name and checked images, the edit
// and animation getters, and the view with its two bars. Real widgets on the
// graphic universe's surfaces, with the gallery theme read by the XML
// parser. Built for the installer and for the earlier WELKARA build.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gdi_surface_pixels.h"
#include "tavlet_view.h"
#include "widget_fixture_win.h"

namespace {

using test_support::kBlue;
using test_support::kCyan;
using test_support::kGreen;
using test_support::kMagenta;
using test_support::kRed;
using test_support::kYellow;
using test_support::Pixel;
using test_support::PixelAt;

// An owner callback that keeps the (id, value) of every command it is sent:
// a scroll notification reaches the parent's owner as one.
class CCommandLog final : public ITavletCallback {
public:
    // Both accepted ids answer with the same ITavletCallback pointer. For other ids the out
    // pointer is nulled before the failure is returned, as COM callers expect.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_ITavletCallback || iid == IID_IUnknown) return OBAnswerInterface<ITavletCallback>(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    HRESULT OnTavletMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) override {
        // S_FALSE leaves other messages unhandled and out of the log, so a test can compare the
        // whole list without filtering it.
        if (msg != ETavletMessage_Command) return S_FALSE;
        // param1 carries the id of the widget that reports and param2 its value. The cast to int
        // lets the pairs compare directly with the literals in the tables, such as {7, 10}.
        commands.emplace_back((DWORD)param1, (int)param2);
        return S_OK;
    }

    std::vector<std::pair<DWORD, int>> commands;

private:
    // Starts at zero because the fixture's CComPtr adds the first reference when it takes the new
    // object.
    LONG m_nRef = 0;
};

class KindOps : public test_support::WidgetFixture {
protected:
    KindOps() : log(new CCommandLog()) {}

    // Passes null for the fixture's fourth argument, so the tests below give just kind, style and
    // geometry, and a parent, id or callback where they need one.
    ITavlet* Make(ETavletClass kind, DWORD style, int x, int y, int w, int h, ITavlet* parent = nullptr,
                  DWORD id = 0, ITavletCallback* cb = nullptr) {
        return WidgetFixture::Make(kind, style, nullptr, x, y, w, h, parent, id, cb);
    }

    // A scroll bar with id 7 under a window whose owner logs its commands.
    ITavletScroll* BarUnderLoggedParent(int minValue, int maxValue, int pos) {
        // The log is the callback of the parent and not of the bar, so a logged command proves
        // that the bar's notification travelled up through its parent.
        ITavlet* parent = Make(ETavletClass_PopUp, 0, 0, 0, 200, 100, nullptr, 0, log);
        ITavletScroll* bar = Face<ITavletScroll>(Make(ETavletClass_Scroll, ETavletStyle_Child, 0, 0, 24, 100, parent, 7),
                                                 IID_ITavletScroll);
        // The order matters. The range is set first so that the starting position is not clamped
        // to an older range, the position is then set silently, and the log is cleared last so
        // that nothing from the setup is counted as the tested call's work.
        bar->SetScrollRange(minValue, maxValue);
        bar->SetScrollPos(pos, TRUE);
        log->commands.clear();
        return bar;
    }

    // Pixel holds wider channels than the fixture's byte arguments, and the tests compare with the
    // same Pixel constants that they paint.
    IOBGraphicSurface* Solid(int w, int h, const Pixel& p) {
        return WidgetFixture::Solid(w, h, (BYTE)p.r, (BYTE)p.g, (BYTE)p.b);
    }

    CComPtr<CCommandLog> log;
};

using Commands = std::vector<std::pair<DWORD, int>>;

// ---- scroll bars -------------------------------------------------------------

TEST_F(KindOps, ANewRangeMovesThePositionIntoItAndTellsTheParent) {
    // `after` is the position expected once the range is set, and `told` is the exact list of
    // commands in the order they must arrive. An empty list means the parent must hear nothing.
    struct Case {
        int pos, minValue, maxValue;
        int after;
        Commands told;
    };
#ifdef WELKARA
    // The earlier build moves the position and tells nobody.
    const Commands above, below, both;
#else
    // In the last list one call sends two commands: id 7 reports 10 when the maximum pulls the
    // position down, then 20 when the minimum pushes it up.
    const Commands above = {{7, 10}}, below = {{7, 5}}, both = {{7, 10}, {7, 20}};
#endif
    // From 25 the range 0..10 stores 10 and reports it once, while 5 and 10 already lie in that
    // range, ends included, and stay unreported. From 2 the range 5..10 stores 5.
    const Case cases[] = {
        {25, 0, 10, 10, above},
        {5, 0, 10, 5, {}},
        {2, 5, 10, 5, below},
        {10, 0, 10, 10, {}},
        // A minimum above the maximum: first down to the maximum, then up.
        {25, 20, 10, 20, both},
    };
    for (const Case& c : cases) {
        // The bar starts with 0..100, wide enough to store each case's starting position
        // unchanged. A new bar for each row keeps one case from leaking into the next.
        ITavletScroll* bar = BarUnderLoggedParent(0, 100, c.pos);
        EXPECT_EQ(bar->SetScrollRange(c.minValue, c.maxValue), S_OK);
        // None of the expected values is -1, so a getter that writes nothing is noticed.
        int pos = -1, minValue = -1, maxValue = -1;
        bar->GetScrollPos(&pos);
        bar->GetScrollRange(&minValue, &maxValue);
        EXPECT_EQ(pos, c.after) << "at " << c.pos << " range " << c.minValue << ".." << c.maxValue;
        // The range itself is kept as given even when it is reversed: 20..10 reads back as 20 and
        // 10, and just the position is adjusted.
        EXPECT_EQ(minValue, c.minValue);
        EXPECT_EQ(maxValue, c.maxValue);
        EXPECT_EQ(log->commands, c.told) << "at " << c.pos << " range " << c.minValue << ".." << c.maxValue;
    }
}

TEST_F(KindOps, APositionOutsideTheRangeBecomesItsNearerEnd) {
    struct Case {
        int value;
        BOOL silent;
        int stored;
        Commands told;
    };
    // The command carries the stored value and not the requested one, so -3 is reported as 0 and
    // 25 as 10. A silent call clamps in the same way but sends nothing.
    const Case cases[] = {
        {-3, FALSE, 0, {{7, 0}}},
        {25, FALSE, 10, {{7, 10}}},
        {4, FALSE, 4, {{7, 4}}},
        {-3, TRUE, 0, {}},
        {11, TRUE, 10, {}},
    };
    for (const Case& c : cases) {
        // The starting position 5 differs from each stored value in the table, so every row is a
        // real move and an empty log can only come from the silent flag.
        ITavletScroll* bar = BarUnderLoggedParent(0, 10, 5);
        EXPECT_EQ(bar->SetScrollPos(c.value, c.silent), S_OK) << c.value;
        int pos = -1;
        bar->GetScrollPos(&pos);
        EXPECT_EQ(pos, c.stored) << c.value;
        EXPECT_EQ(log->commands, c.told) << c.value << (c.silent ? " silent" : "");
    }
}

TEST_F(KindOps, DirectionAndFullnessReadBackWhatWasSet) {
    // A bar without a direction style is vertical; only the horizontal one needs a style bit.
    ITavletScroll* vertical = Face<ITavletScroll>(Make(ETavletClass_Scroll, 0, 0, 0, 24, 200), IID_ITavletScroll);
    ITavletScroll* horizontal = Face<ITavletScroll>(
        Make(ETavletClass_Scroll, ETavletScrollStyle_Horizontal, 0, 0, 200, 24), IID_ITavletScroll);
    // -1 is neither TRUE nor FALSE, so the first check fails if the getter leaves the variable
    // alone.
    BOOL isVertical = -1;
    vertical->GetScrollDirection(&isVertical);
    EXPECT_EQ(isVertical, TRUE);
    horizontal->GetScrollDirection(&isVertical);
    EXPECT_EQ(isVertical, FALSE);
    // The direction can be changed after creation and then overrides what the creation style
    // chose.
    horizontal->SetScrollDirection(TRUE);
    horizontal->GetScrollDirection(&isVertical);
    EXPECT_EQ(isVertical, TRUE);

    float fullness = -1.0f;
    EXPECT_EQ(vertical->GetFullness(&fullness), S_OK);
    EXPECT_EQ(fullness, 0.0f) << "before any SetFullness";
    // The thumb is made again for the new fullness, and the value kept.
    IOBGraphicSurface* thumbBefore = Obj(vertical)->m_surfaceBgNormal;
    // The thumb's picture must exist before its height can be measured, so a null ends the test
    // here instead of crashing on the next call.
    ASSERT_NE(thumbBefore, nullptr);
    int h0 = 0, h1 = 0, w = 0;
    // The old height has to be read before SetFullness, which replaces the thumb's surface.
    thumbBefore->GetSize(&w, &h0);
    vertical->SetFullness(0.5f);
    vertical->GetFullness(&fullness);
    EXPECT_EQ(fullness, 0.5f);
    // The member is read again rather than reusing `thumbBefore`, because the earlier pointer need
    // not refer to the current thumb any more.
    ASSERT_NE(Obj(vertical)->m_surfaceBgNormal, nullptr);
    Obj(vertical)->m_surfaceBgNormal->GetSize(&w, &h1);
    EXPECT_GT(h1, h0) << "a thumb half the track long";
}

TEST_F(KindOps, GettersAnswerOnlyTheirKindAndWantTheirPointers) {
    ITavlet* button = Make(ETavletClass_Button, 0, 0, 0, 50, 20);
    // The cast goes round QueryInterface, which would refuse a button. The calls therefore reach
    // the scroll getters of a widget of another kind, and the refusal has to come from the kind
    // check inside those methods.
    ITavletScroll* asScroll = static_cast<ITavletScroll*>(Obj(button));
    int a = 0, b = 0;
    float f = 0.0f;
    EXPECT_EQ(asScroll->GetScrollRange(&a, &b), E_NOINTERFACE);
    EXPECT_EQ(asScroll->GetFullness(&f), E_NOINTERFACE);
    ITavletScroll* bar = Face<ITavletScroll>(Make(ETavletClass_Scroll, 0, 0, 0, 24, 100), IID_ITavletScroll);
    // One null among several out pointers is enough to be refused, even when the other is valid;
    // GetMargins below is tested the same way from the other side.
    EXPECT_EQ(bar->GetScrollRange(nullptr, &b), E_INVALIDARG);
    EXPECT_EQ(bar->GetFullness(nullptr), E_INVALIDARG);
    ITavletEdit* edit = Face<ITavletEdit>(Make(ETavletClass_Edit, 0, 0, 0, 100, 30), IID_ITavletEdit);
    UINT left = 0;
    EXPECT_EQ(edit->GetMargins(&left, nullptr), E_INVALIDARG);
    ITavletAnime* anime = Face<ITavletAnime>(Make(ETavletClass_Anime, 0, 0, 0, 20, 20), IID_ITavletAnime);
    EXPECT_EQ(anime->GetInterval(nullptr), E_INVALIDARG);
}

// ---- buttons -----------------------------------------------------------------

TEST_F(KindOps, AButtonKeepsACopyOfItsFunctionName) {
    ITavletButton* button = Face<ITavletButton>(Make(ETavletClass_Button, 0, 0, 0, 50, 20), IID_ITavletButton);
    const char* name = nullptr;
    ASSERT_EQ(button->GetFunction(&name), S_OK);
    EXPECT_STREQ(name, "") << "at creation";
    // A writable array rather than a literal: changing its first letter after SetFunction would
    // show in the answer if the button had kept only the pointer.
    char given[] = "onInstall";
    button->SetFunction(given);
    given[0] = 'X';
    button->GetFunction(&name);
    EXPECT_STREQ(name, "onInstall");
    // Null clears the name, and the getter then gives an empty string instead of a null pointer,
    // the same answer as for a new button.
    button->SetFunction(nullptr);
    button->GetFunction(&name);
    EXPECT_STREQ(name, "");

    // Any non-zero check state checks.
    ETButtonState state = ETButtonState_Unchecked;
    // The value 2 is normalised when it is set, so GetCheck answers with one of the two named
    // states.
    button->SetCheck((ETButtonState)2);
    button->GetCheck(&state);
    EXPECT_EQ(state, ETButtonState_Checked);
    button->SetCheck(ETButtonState_Unchecked);
    button->GetCheck(&state);
    EXPECT_EQ(state, ETButtonState_Unchecked);
}

#ifndef WELKARA
TEST_F(KindOps, ACheckedButtonShowsItsCheckedImagesInPlaceOfItsOwn) {
    // The sampled point (50, 20) is the middle of the 100 x 40 button, so it falls on the 20 x 10
    // image whether that is centred or stretched.
    ITavlet* t = Make(ETavletClass_Button, 0, 0, 0, 100, 40);
    ITavletButton* button = Face<ITavletButton>(t, IID_ITavletButton);
    // Regular images: normal red, pressed green, hover blue.
    t->SetStateImages(Solid(20, 10, kRed), Solid(20, 10, kGreen), Solid(20, 10, kBlue));
    button->SetCheckedStateImages(Solid(20, 10, kYellow), Solid(20, 10, kCyan), Solid(20, 10, kMagenta));
    // This one surface is sampled after each change of state, so each setter has to redraw into it
    // before it returns.
    IOBGraphicSurface* s = SurfaceOf(t);
    EXPECT_EQ(PixelAt(s, 50, 20), kRed) << "unchecked: its own normal image";
    button->SetCheck(ETButtonState_Checked);
    EXPECT_EQ(PixelAt(s, 50, 20), kYellow) << "checked: the first checked image";
    t->SetHover(TRUE, -1, -1);
    EXPECT_EQ(PixelAt(s, 50, 20), kMagenta) << "checked and hovered: the third";
    t->SetHover(FALSE, 0, 0);

    // Without checked images the pressed image stands for them, and without
    // that the normal one.
    button->SetCheckedStateImages(nullptr, nullptr, nullptr);
    // The button is still checked but no longer hovered, so green can only be the pressed image
    // standing in; the hover image would give blue.
    EXPECT_EQ(PixelAt(s, 50, 20), kGreen);
    // Null in the second and third place removes those images, which leaves red as the last
    // fallback for the checked state.
    t->SetStateImages(Solid(20, 10, kRed), nullptr, nullptr);
    EXPECT_EQ(PixelAt(s, 50, 20), kRed);
    // Only a second checked image: it replaces the normal one.
    button->SetCheckedStateImages(nullptr, Solid(20, 10, kCyan), nullptr);
    EXPECT_EQ(PixelAt(s, 50, 20), kCyan);
}
#endif

// ---- edit boxes and animations -----------------------------------------------

TEST_F(KindOps, AnEditBoxAnswersItsLimitAndMargins) {
    ITavlet* t = Make(ETavletClass_Edit, 0, 0, 0, 200, 30);
    ITavletEdit* edit = Face<ITavletEdit>(t, IID_ITavletEdit);
    // The starting values differ from the defaults expected below, so a getter that does not write
    // cannot pass.
    UINT limit = 0, left = 1, right = 1;
    edit->GetLimitText(&limit);
    EXPECT_EQ(limit, 0xFFFFFFFFu) << "no limit at creation";
    edit->GetMargins(&left, &right);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(right, 0u);
    // The text is put in before the limit, so the test shows that SetLimitText also cuts text
    // already there: eight letters become the first five.
    t->SetName("abcdefgh");
    edit->SetLimitText(5);
    edit->SetMargins(3, 7);
    edit->GetLimitText(&limit);
    edit->GetMargins(&left, &right);
    EXPECT_EQ(limit, 5u);
    EXPECT_EQ(left, 3u);
    EXPECT_EQ(right, 7u);
    const char* text = nullptr;
    t->GetName(&text);
    EXPECT_STREQ(text, "abcde");
}

TEST_F(KindOps, AnAnimationsIntervalComesBackInWholeClocks) {
    // The interval is turned into whole clocks and back with integer division. 150 gives 150 * 15
    // / 1000 = 2 clocks, which read back as 2000 / 15 = 133. 100 gives 1 clock, so 66. 10 and 0
    // give no clock and are raised to 1. 200 is exactly 3 clocks and survives unchanged.
    struct Case {
        int set, read;
    };
    // 15 clocks a second, at least one clock a frame.
    const Case cases[] = {{100, 66}, {10, 66}, {0, 66}, {200, 200}, {1000, 1000}, {150, 133}};
    for (const Case& c : cases) {
        ITavletAnime* anime = Face<ITavletAnime>(Make(ETavletClass_Anime, 0, 0, 0, 20, 20), IID_ITavletAnime);
        int read = -1;
        anime->SetInterval(c.set);
        EXPECT_EQ(anime->GetInterval(&read), S_OK);
        EXPECT_EQ(read, c.read) << "set " << c.set;
    }
    // This one never gets SetInterval, so the answer comes from creation alone.
    ITavletAnime* fresh = Face<ITavletAnime>(Make(ETavletClass_Anime, 0, 0, 0, 20, 20), IID_ITavletAnime);
    int read = -1;
    fresh->GetInterval(&read);
    EXPECT_EQ(read, 66) << "one clock at creation";
}

// ---- views -------------------------------------------------------------------

class ViewOps : public KindOps {
protected:
    // A view of 300 x 200 design units with the later edition's face where
    // there is one.
    CTavlet* MakeView(ITavlet* parent = nullptr) {
        // With a parent the view is a visible child; without one it is a top-level widget with no
        // style bits at all.
        ITavlet* t = Make(ETavletClass_View, parent ? ETavletStyle_Child | ETavletStyle_Visible : 0, 10, 20, 300,
                          200, parent);
        return Obj(t);
    }
    // Returns a borrowed pointer, or null when the view has no child with that id. GetChildById
    // adds a reference, which is given back at once, so the result may be used only while the view
    // holds the bar; a caller that needs it longer must take its own reference.
    static ITavlet* Bar(CTavlet* view, DWORD id) {
        ITavlet* bar = nullptr;
        view->GetChildById(id, &bar);
        if (bar) bar->Release();  // the view keeps it
        return bar;
    }
    // What a test compares about one bar: whether it is visible, its size, its scroll range and
    // its fullness.
    struct BarLook {
        bool shown;
        int w, h;
        int minValue, maxValue;
        float fullness;
    };
    // Zero-filled first, so a getter that fails leaves zeros instead of random values. The cast to
    // the scroll interface is made without a check, so the argument must be a scroll bar.
    static BarLook LookOf(ITavlet* bar) {
        BarLook look{};
        DWORD style = 0;
        bar->GetStyle(&style);
        look.shown = (style & ETavletStyle_Visible) != 0;
        bar->GetSize(&look.w, &look.h);
        ITavletScroll* scroll = static_cast<ITavletScroll*>(Obj(bar));
        scroll->GetScrollRange(&look.minValue, &look.maxValue);
        scroll->GetFullness(&look.fullness);
        return look;
    }
};

TEST_F(ViewOps, AViewIsMadeWithTwoHiddenBarsOfItsOwn) {
    CTavlet* view = MakeView();
    // Starts as another kind, so the comparison fails if GetClass writes nothing.
    ETavletClass kind = ETavletClass_PopUp;
    view->GetClass(&kind);
    EXPECT_EQ(kind, ETavletClass_View);
    struct Expected {
        DWORD id;
        DWORD style;
        int x, y, w, h;
    };
    // Each bar is 24 thick and as long as the view's side: the vertical one at x 276, the
    // horizontal one at y 176. They overlap in the corner at this stage, which does not show
    // because neither style has the visible bit.
    const Expected bars[] = {
        {kViewVerticalBarId, ETavletStyle_Child, 300 - 24, 0, 24, 200},
        {kViewHorizontalBarId, ETavletStyle_Child | ETavletScrollStyle_Horizontal, 0, 200 - 24, 300, 24},
    };
    for (const Expected& e : bars) {
        ITavlet* bar = Bar(view, e.id);
        ASSERT_NE(bar, nullptr) << std::hex << e.id;
        ETavletClass barKind = ETavletClass_PopUp;
        bar->GetClass(&barKind);
        EXPECT_EQ(barKind, ETavletClass_Scroll);
        DWORD style = 0;
        bar->GetStyle(&style);
        EXPECT_EQ(style, e.style) << std::hex << e.id;
        int x = -1, y = -1, w = -1, h = -1;
        bar->GetPosition(&x, &y, nullptr, nullptr);
        bar->GetSize(&w, &h);
        // Comparing the four numbers as one vector prints the whole rectangle when one of them is
        // wrong.
        EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{e.x, e.y, e.w, e.h})) << std::hex << e.id;
        const BarLook look = LookOf(bar);
        EXPECT_EQ(look.minValue, 0);
        EXPECT_EQ(look.maxValue, 0);
        ITavlet* parent = nullptr;
        bar->GetParent(&parent);
        // GetParent hands out a reference, so it is given back below once the pointers have been
        // compared.
        EXPECT_EQ(Obj(parent), view);
        if (parent) parent->Release();
    }
    // The literal ids pin the values behind the two constants, and the pointers show that the
    // view's own members are the very children found by id.
    EXPECT_EQ(view->m_data.view->vbar, static_cast<ITavletScroll*>(Obj(Bar(view, 0x10000))));
    EXPECT_EQ(view->m_data.view->hbar, static_cast<ITavletScroll*>(Obj(Bar(view, 0x10001))));
    // The defaults in the order they are compared: no horizontal wheel step, 30 for the vertical
    // one, a view point at the origin and an empty range.
    int wheelH = -1, wheelV = -1, x = -1, y = -1, w = -1, h = -1;
    view->GetWheelDist(&wheelH, &wheelV);
    view->GetViewPoint(&x, &y);
    view->GetViewRange(&w, &h);
    EXPECT_EQ((std::vector<int>{wheelH, wheelV, x, y, w, h}), (std::vector<int>{0, 30, 0, 0, 0, 0}));
    view->SetWheelDist(12, 45);
    view->GetWheelDist(&wheelH, &wheelV);
    EXPECT_EQ(wheelH, 12);
    EXPECT_EQ(wheelV, 45);
}

TEST_F(ViewOps, OnlyAViewAnswersTheViewInterface) {
    CTavlet* view = MakeView();
    ITavlet* button = Make(ETavletClass_Button, 0, 0, 0, 50, 20);
    // {FBC52E80-B0E9-11DF-9254-0025D36ED947}
    const GUID iidView = {0xFBC52E80, 0xB0E9, 0x11DF, {0x92, 0x54, 0x00, 0x25, 0xD3, 0x6E, 0xD9, 0x47}};
    void* out = reinterpret_cast<void*>(1);
    // Widgets of different kinds share one class, so QueryInterface has to look at the kind before
    // it hands out the view interface.
    EXPECT_EQ(button->QueryInterface(iidView, &out), E_NOINTERFACE);
    out = nullptr;
#ifdef WELKARA
    EXPECT_EQ(view->QueryInterface(iidView, &out), E_NOINTERFACE) << "the earlier build has no view interface";
#else
    ASSERT_EQ(view->QueryInterface(iidView, &out), S_OK);
    ITavletView* face = static_cast<ITavletView*>(out);
    // It is the widget itself, the one a view hands out as its own.
    EXPECT_EQ(static_cast<ITavletView*>(view), face);
    void* self = nullptr;
    view->QueryInterface(IID_ITavlet, &self);
    // An object with several interface bases can have a different address for each, so both sides
    // are compared as ITavlet pointers.
    EXPECT_EQ(self, static_cast<ITavlet*>(face));
    // Each successful QueryInterface added a reference. This one can go now because `face` still
    // holds its own, released at the end.
    static_cast<ITavlet*>(self)->Release();
    // Setting the range through the interface and reading it back shows that the pointer works and
    // is not merely non-null.
    face->SetViewRange(500, 400);
    int w = 0, h = 0;
    face->GetViewRange(&w, &h);
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 400);
    face->Release();
#endif
}

TEST_F(ViewOps, TheRangeShowsTheBarsItNeedsAndLeavesTheRestOfTheView) {
    struct Case {
        const char* what;
        int rangeW, rangeH;
        int visibleW, visibleH;
        BarLook vertical, horizontal;
    };
    // A hidden bar keeps its full length along the view, since no room is taken from it, and has
    // the empty range 0..0.
    const BarLook noVertical = {false, 24, 200, 0, 0, 0.0f};
    const BarLook noHorizontal = {false, 300, 24, 0, 0, 0.0f};
    // A bar's maximum is the plane less the visible part, and its fullness is the visible part
    // over the plane. "taller" has 400 - 200 = 200, and the 276 left of the width still holds 250.
    // In the last row 320 exceeds 300, the horizontal bar leaves 176 of the height, 190 no longer
    // fits, and the vertical bar leaves 276: the maxima are 14 and 44.
    const Case cases[] = {
        {"no larger than the view", 300, 200, 300, 200, noVertical, noHorizontal},
        {"taller", 250, 400, 276, 200, {true, 24, 200, 0, 200, 200.0f / 400}, noHorizontal},
        {"wider", 600, 150, 300, 176, noVertical, {true, 300, 24, 0, 300, 300.0f / 600}},
        // 10 taller and as wide: the vertical bar takes 24 of the width, so
        // the plane is wider than what is left and needs the other bar too.
        {"10 taller, as wide", 300, 210, 276, 176, {true, 24, 176, 0, 34, 176.0f / 210},
         {true, 276, 24, 0, 24, 276.0f / 300}},
        {"wider, then the rest too tall", 320, 190, 276, 176, {true, 24, 176, 0, 14, 176.0f / 190},
         {true, 276, 24, 0, 44, 276.0f / 320}},
    };
    for (const Case& c : cases) {
        CTavlet* view = MakeView();
        EXPECT_EQ(view->SetViewRange(c.rangeW, c.rangeH), S_OK);
        EXPECT_EQ(view->m_data.view->nVisibleW, c.visibleW) << c.what;
        EXPECT_EQ(view->m_data.view->nVisibleH, c.visibleH) << c.what;
        const std::pair<DWORD, BarLook> expected[] = {{kViewVerticalBarId, c.vertical},
                                                      {kViewHorizontalBarId, c.horizontal}};
        for (const auto& e : expected) {
            const BarLook got = LookOf(Bar(view, e.first));
            const std::string where = std::string(c.what) + (e.first == kViewVerticalBarId ? ", vertical" : ", horizontal");
            EXPECT_EQ(got.shown, e.second.shown) << where;
            EXPECT_EQ(got.w, e.second.w) << where;
            EXPECT_EQ(got.h, e.second.h) << where;
            EXPECT_EQ(got.maxValue, e.second.maxValue) << where;
            // The fullness matters just for a visible bar, so a hidden one is left unchecked. The
            // comparison allows for float rounding in quotients such as 176 / 210.
            if (e.second.shown) {
                EXPECT_FLOAT_EQ(got.fullness, e.second.fullness) << where;
            }
        }
    }
}

TEST_F(ViewOps, ABarNoLongerNeededIsHidden) {
    CTavlet* view = MakeView();
    // The first range needs both bars, with 276 x 176 left visible; the second fits the view, so
    // both have to be taken away again.
    view->SetViewRange(900, 900);
    view->SetViewRange(100, 100);
    for (DWORD id : {kViewVerticalBarId, kViewHorizontalBarId}) {
        const BarLook look = LookOf(Bar(view, id));
        EXPECT_FALSE(look.shown) << std::hex << id;
#ifdef WELKARA
        EXPECT_GT(look.maxValue, 0) << "the earlier build leaves the range";
#else
        EXPECT_EQ(look.maxValue, 0) << std::hex << id;
#endif
    }
}

TEST_F(ViewOps, TheBarsMoveTheViewPointAndStayAtTheVisibleEdges) {
    // The log is the callback of the view itself here, so it receives what the view passes on from
    // its two bars.
    ITavlet* t = Make(ETavletClass_View, 0, 10, 20, 300, 200, nullptr, 0, log);
    CTavlet* view = Obj(t);
    // With both bars shown 276 x 176 stays visible, so the maxima are 600 - 276 = 324 and 400 -
    // 176 = 224.
    view->SetViewRange(600, 400);  // both bars: ranges 0..324 and 0..224
    // Drops whatever setting the range may have sent, so the first case starts from an empty log.
    log->commands.clear();
    struct Case {
        int x, y;
        int viewX, viewY;
        Commands told;  // to the view's owner, vertical bar first
    };
    // Each row changes both coordinates, from (0, 0) through (100, 50) and (324, 0) to (0, 224),
    // so both bars have something to report each time. The commands carry the clamped values: 1000
    // is reported as 324.
    const Case cases[] = {
        {100, 50, 100, 50, {{kViewVerticalBarId, 50}, {kViewHorizontalBarId, 100}}},
        // Kept inside the ranges.
        {1000, -5, 324, 0, {{kViewVerticalBarId, 0}, {kViewHorizontalBarId, 324}}},
        {0, 224, 0, 224, {{kViewVerticalBarId, 224}, {kViewHorizontalBarId, 0}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(view->SetViewPoint(c.x, c.y), S_OK);
        int x = -1, y = -1;
        view->GetViewPoint(&x, &y);
        EXPECT_EQ(x, c.viewX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.viewY) << c.x << "," << c.y;
        int hpos = -1, vpos = -1;
        view->m_data.view->hbar->GetScrollPos(&hpos);
        view->m_data.view->vbar->GetScrollPos(&vpos);
        // The view point and the bars' positions are two records of one state and must agree after
        // clamping too.
        EXPECT_EQ(hpos, c.viewX);
        EXPECT_EQ(vpos, c.viewY);
        // On the plane the vertical bar stands at the visible right edge,
        // the horizontal one at the bottom edge.
        int vx = -1, vy = -1, hx = -1, hy = -1;
        view->m_data.view->vbar->GetPosition(&vx, &vy, nullptr, nullptr);
        view->m_data.view->hbar->GetPosition(&hx, &hy, nullptr, nullptr);
        // The bars are children on the plane that scrolls, so they have to move with the view
        // point to stay put on the screen. At (100, 50) the vertical bar stands at (376, 50) and
        // the horizontal one at (100, 226).
        EXPECT_EQ((std::vector<int>{vx, vy, hx, hy}),
                  (std::vector<int>{c.viewX + 300 - 24, c.viewY, c.viewX, c.viewY + 200 - 24}))
            << c.x << "," << c.y;
        EXPECT_EQ(log->commands, c.told) << c.x << "," << c.y;
        log->commands.clear();
    }
    // A notification of the point the view has already changes nothing.
    view->Notify(ETavletNotify_Scroll, kViewVerticalBarId, 224);
    int vx = -1, vy = -1;
    view->m_data.view->vbar->GetPosition(&vx, &vy, nullptr, nullptr);
    EXPECT_EQ(vy, 224);
    // One from a child that is not a bar moves nothing.
    view->Notify(ETavletNotify_Scroll, 5, 77);
    int x = -1, y = -1;
    view->GetViewPoint(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 224);
}

TEST_F(ViewOps, AViewGoesWithItsBars) {
    ITavlet* window = Make(ETavletClass_PopUp, 0, 0, 0, 400, 300);
    CTavlet* view = MakeView(window);
    view->SetViewRange(600, 400);
    // The smart pointers add their own references to the borrowed ones, which keeps the bars
    // readable after the view has let them go.
    CComPtr<ITavlet> vbar = Bar(view, kViewVerticalBarId);
    CComPtr<ITavlet> hbar = Bar(view, kViewHorizontalBarId);
    ASSERT_TRUE(vbar && hbar);
    // Only the window is destroyed, so the bars are reached through two levels: from the window to
    // the view and from the view to its bars.
    window->Destroy();
    for (ITavlet* bar : {(ITavlet*)vbar, (ITavlet*)hbar}) {
        DWORD style = 0;
        bar->GetStyle(&style);
        EXPECT_TRUE(style & ETavletStyle_Destroyed);
        // Starts non-null, so the null found below must have been written by GetParent.
        ITavlet* parent = reinterpret_cast<ITavlet*>(1);
        bar->GetParent(&parent);
        EXPECT_EQ(parent, nullptr);
    }
}

}  // namespace
