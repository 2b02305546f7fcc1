// The graphic universe on DirectFB's dummy system: object list, drawing of
// the invalid rectangle, first frame, dropped frames, pacing, hit tests.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "graphic_support.h"
#include "ob_graphic_universe.h"
#include "wait_until.h"

using graphic_test::PixelAt;

namespace {

// A graphic object that fills its rectangle with one opaque colour and
// notes what the universe does with it; with m_hasState it answers its draw
// state (m_state), which the test changes with what it draws.
class CTestObject final : public IOBGraphicObject, public IOBGraphicDrawState {
public:
    // The count starts at zero and the constructor takes no reference, so whoever creates an
    // object calls AddRef before handing it on. drawLog may be null; Draw then logs nothing.
    CTestObject(std::string name, float depth, DFBRectangle rect, uint32_t argb, std::vector<std::string>* drawLog)
        : m_name(std::move(name)), m_depth(depth), m_rect(rect), m_argb(argb), m_drawLog(drawLog) {}

    // Both bases are interfaces, so IUnknown is answered through IOBGraphicObject to give the
    // object a single identity. While m_hasState is false the draw state is refused, and the
    // universe has to treat the object as one that may look different in any frame. A refused
    // query leaves *out as it was.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IOBGraphicObject || iid == IID_IUnknown) return OBAnswerInterface<IOBGraphicObject>(this, out);
        if (iid == IID_IOBGraphicDrawState && m_hasState) return OBAnswerInterface<IOBGraphicDrawState>(this, out);
        return E_NOINTERFACE;
    }
    uint64_t GetDrawState() override { return m_state; }
    OB_IMPLEMENT_REFCOUNT()

    HRESULT JoinUniverse(IOBGraphicUniverse* universe) override {
        m_joins++;
        m_universe = universe;
        return S_OK;
    }
    HRESULT LeaveUniverse() override {
        m_leaves++;
        m_universe = nullptr;
        return S_OK;
    }
    float GetDepth() override { return m_depth; }
    // The hook runs inside the universe's cycle, after the count. It may call back into the
    // universe to add, remove or invalidate, and what it does can still shape the frame drawn in
    // that same cycle.
    HRESULT Clock() override {
        m_clocks++;
        if (m_onClock) m_onClock();
        return S_OK;
    }
    // Fills the whole of m_rect and pays no heed to rc, so keeping the drawing inside the invalid
    // area is left to the clip that the universe has set on the target. The pixel tests rely on
    // this: an object that clipped itself would hide a wrong clip.
    HRESULT Draw(IDirectFBSurface* target, const DFBRectangle* rc) override {
        m_draws++;
        m_lastInvalid = *rc;
        target->GetClip(target, &m_lastClip);
        if (m_drawLog) m_drawLog->push_back(m_name);
        // Without drawing effects the colour replaces what is there instead of being blended. The
        // ARGB value is then taken apart for SetColor: 0xFF00FF00 gives red 0, green 255, blue 0
        // and alpha 255.
        target->SetDrawingFlags(target, DSDRAW_NOFX);
        target->SetColor(target, (m_argb >> 16) & 0xFF, (m_argb >> 8) & 0xFF, m_argb & 0xFF, m_argb >> 24);
        target->FillRectangle(target, m_rect.x, m_rect.y, m_rect.w, m_rect.h);
        return S_OK;
    }
    HRESULT GetRect(DFBRectangle* out) override {
        *out = m_rect;
        return S_OK;
    }

    LONG RefCount() const { return m_nRef; }

    std::string m_name;
    float m_depth;
    DFBRectangle m_rect;
    uint32_t m_argb;
    std::vector<std::string>* m_drawLog;
    // A plain pointer without a reference, set by JoinUniverse and cleared by LeaveUniverse.
    IOBGraphicUniverse* m_universe = nullptr;
    int m_joins = 0, m_leaves = 0;
    // Atomic because the render thread counts up while the test thread polls. The other fields are
    // plain, so a test reads or changes them when no cycle can be running.
    std::atomic<int> m_clocks{0}, m_draws{0};
    DFBRectangle m_lastInvalid = {0, 0, 0, 0};
    DFBRegion m_lastClip = {0, 0, 0, 0};
    std::function<void()> m_onClock;
    bool m_hasState = false;
    // Has to change whenever the object would draw something else; with an unchanged value the
    // universe may go on showing the earlier picture. Tests therefore raise it together with
    // m_argb or m_rect.
    uint64_t m_state = 0;

private:
    LONG m_nRef = 0;
};

// Colours are 0xAARRGGBB with full alpha, the same form in which Pixel is compared, so a cleared
// pixel (0) differs from all of them.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;
const DFBRectangle kFullScreen = {0, 0, 1024, 600};

// Opens a universe without starting its render thread. Most tests call RunCycle themselves, so
// clocking and drawing happen on the test thread and the counters can be compared exactly.
class UniverseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT leaves SetUp at once but TearDown still runs, which is why the pointers
        // start as null and are checked there. The system option is set before Open, which brings
        // DirectFB up.
        ASSERT_EQ(S_OK, OBCreateGraphicUniverse(&m_universe));
        ASSERT_EQ(S_OK, m_universe->SetOption("System", "dummy"));
        ASSERT_EQ(S_OK, m_universe->Open(1024, 600, 0));
        // The downcast holds because the factory creates this class. It gives the tests RunCycle,
        // GetWindow and IsStopped, which they call on the class and not on the interface.
        m_impl = static_cast<COBGraphicUniverse*>(m_universe);
        void* dfb = nullptr;
        m_universe->GetImpl(&dfb);
        ASSERT_NE(nullptr, dfb);
        ASSERT_NE(nullptr, m_impl->GetWindow());
        m_impl->GetWindow()->GetSurface(m_impl->GetWindow(), &m_surface);
    }
    // The order matters: the window surface is given back before Close, because DirectFB goes down
    // with the universe. The tests' own object references can go first, since the universe holds
    // its own for those still in its list.
    void TearDown() override {
        for (CTestObject* obj : m_objects) obj->Release();
        if (m_surface) m_surface->Release(m_surface);
        if (m_universe) {
            m_universe->Close();
            m_universe->Release();
        }
    }

    // Takes the test's reference before AddObject, so the count is 2 while the object is listed
    // and the returned pointer stays valid after RemoveObject or Close, until TearDown. EXPECT is
    // used because an ASSERT cannot return from a function with a result.
    CTestObject* Add(std::string name, float depth, DFBRectangle rect, uint32_t argb) {
        CTestObject* obj = new CTestObject(std::move(name), depth, rect, argb, &m_drawLog);
        obj->AddRef();
        m_objects.push_back(obj);
        EXPECT_EQ(S_OK, m_universe->AddObject(obj));
        return obj;
    }
    void Invalidate(int x, int y, int w, int h) {
        DFBRectangle rc = {x, y, w, h};
        m_universe->InvalidateRect(&rc);
    }
    // Reads the window's surface, not the composed screen, so it does not depend on the window
    // being visible.
    uint32_t Pixel(int x, int y) { return PixelAt(m_surface, x, y); }
    uint8_t WindowOpacity() {
        // Starts at a value no test expects, so a GetOpacity that fills nothing in is taken
        // neither for invisible (0) nor for shown (255).
        uint8_t opacity = 0xAA;
        m_impl->GetWindow()->GetOpacity(m_impl->GetWindow(), &opacity);
        return opacity;
    }

    IOBGraphicUniverse* m_universe = nullptr;
    COBGraphicUniverse* m_impl = nullptr;
    IDirectFBSurface* m_surface = nullptr;
    std::vector<CTestObject*> m_objects;
    std::vector<std::string> m_drawLog;
};

TEST_F(UniverseTest, DrawsInDepthOrderWithEqualDepthsInInsertionOrder) {
    // a and c overlap at (15, 15); b covers all three rectangles' common point.
    Add("a", 1.0f, {0, 0, 20, 20}, kRed);
    CTestObject* b = Add("b", 3.0f, {10, 10, 30, 30}, kGreen);
    Add("c", 1.0f, {5, 5, 10, 10}, kBlue);
    // Larger than the objects together, so that (60, 60) lies in the redrawn area but under no
    // object and shows what clearing leaves behind.
    Invalidate(0, 0, 100, 100);
    m_impl->RunCycle();

    // c was added last but shares depth 1 with a, so it is put behind b and directly after a.
    EXPECT_EQ((std::vector<std::string>{"a", "c", "b"}), m_drawLog);
    EXPECT_EQ(kRed, Pixel(2, 2));
    EXPECT_EQ(kBlue, Pixel(7, 7));     // c over a
    EXPECT_EQ(kGreen, Pixel(12, 12));  // b over both
    EXPECT_EQ(0u, Pixel(60, 60));      // cleared to transparent

    IOBGraphicObject* hit = nullptr;
    // (12, 12) lies in all three rectangles and the frontmost object wins. The result carries a
    // reference, which the test gives back.
    ASSERT_EQ(S_OK, m_universe->FindObjectByPoint(12, 12, IID_IOBGraphicObject, (void**)&hit));
    EXPECT_EQ(static_cast<IOBGraphicObject*>(b), hit);
    hit->Release();
    EXPECT_EQ(E_FAIL, m_universe->FindObjectByPoint(500, 500, IID_IOBGraphicObject, (void**)&hit));
}

TEST_F(UniverseTest, DepthChangeResortsAndPassesThroughLeaveAndJoin) {
    CTestObject* a = Add("a", 1.0f, {0, 0, 10, 10}, kRed);
    Add("b", 2.0f, {0, 0, 10, 10}, kGreen);
    // The object's own depth changes first, so GetDepth and the depth passed to DepthChanged agree
    // however the list is sorted.
    a->m_depth = 5.0f;
    ASSERT_EQ(S_OK, m_universe->DepthChanged(a, 5.0f));
    // One join comes from Add and the second from DepthChanged, which takes the object out and
    // puts it back.
    EXPECT_EQ(2, a->m_joins);
    EXPECT_EQ(1, a->m_leaves);
    Invalidate(0, 0, 10, 10);
    m_impl->RunCycle();
    EXPECT_EQ((std::vector<std::string>{"b", "a"}), m_drawLog);
    EXPECT_EQ(kRed, Pixel(5, 5));
    EXPECT_EQ(2, a->RefCount());  // ours and the list's
}

TEST_F(UniverseTest, ListErrorsLeaveTheListUnchanged) {
    CTestObject outsider("x", 0, {0, 0, 1, 1}, kRed, nullptr);
    // The object is on the stack. This reference is never given back, so a matched AddRef and
    // Release inside the universe cannot bring the count to zero.
    outsider.AddRef();
    EXPECT_EQ(E_FAIL, m_universe->AddObject(nullptr));
    EXPECT_EQ(E_FAIL, m_universe->RemoveObject(nullptr));
    EXPECT_EQ(E_FAIL, m_universe->RemoveObject(&outsider));
    EXPECT_EQ(E_FAIL, m_universe->DepthChanged(&outsider, 1.0f));
    // A refused call must not have told the object to leave, since it never joined.
    EXPECT_EQ(0, outsider.m_leaves);

    CTestObject* a = Add("a", 1.0f, {0, 0, 10, 10}, kRed);
    EXPECT_EQ(2, a->RefCount());
    EXPECT_EQ(m_universe, a->m_universe);
    ASSERT_EQ(S_OK, m_universe->RemoveObject(a));
    EXPECT_EQ(1, a->RefCount());
    EXPECT_EQ(1, a->m_leaves);
    EXPECT_EQ(E_FAIL, m_universe->RemoveObject(a));
}

// The walk starts behind the given object and goes on to lower depths: from first (4) to second
// (3), then past between (2), which does not hold the point, to third (1). Behind third there is
// nothing, and a null start is refused.
TEST_F(UniverseTest, FindNextObjectByPointWalksFrontToBack) {
    CTestObject* third = Add("third", 1.0f, {0, 0, 50, 50}, kRed);
    Add("between", 2.0f, {100, 100, 10, 10}, kRed);  // does not hold the point
    CTestObject* second = Add("second", 3.0f, {0, 0, 50, 50}, kGreen);
    CTestObject* first = Add("first", 4.0f, {0, 0, 50, 50}, kBlue);

    struct Case {
        IOBGraphicObject* start;
        HRESULT result;
        IOBGraphicObject* found;
    } cases[] = {
        {first, S_OK, second},
        {second, S_OK, third},
        {third, E_FAIL, nullptr},
        {nullptr, E_FAIL, nullptr},
    };
    for (const Case& c : cases) {
        // A marker that is no real object. It must still be there after a failed search, which
        // shows that failure does not write to the result.
        IOBGraphicObject* found = reinterpret_cast<IOBGraphicObject*>(0x1);
        EXPECT_EQ(c.result, m_universe->FindNextObjectByPoint(10, 10, c.start, IID_IOBGraphicObject, (void**)&found));
        if (c.result == S_OK) {
            EXPECT_EQ(c.found, found);
            found->Release();
        } else {
            EXPECT_EQ(reinterpret_cast<IOBGraphicObject*>(0x1), found);  // untouched
        }
    }
    // Every reference the walks took was given back.
    EXPECT_EQ(2, first->RefCount());
    EXPECT_EQ(2, second->RefCount());
    EXPECT_EQ(2, third->RefCount());
}

TEST_F(UniverseTest, InvalidationsUniteIntoOneBoundingBoxAndClip) {
    CTestObject* a = Add("a", 1.0f, kFullScreen, kRed);
    Invalidate(0, 0, 10, 10);
    Invalidate(20, 20, 5, 5);
    m_impl->RunCycle();
    ASSERT_EQ(1, a->m_draws.load());
    EXPECT_EQ(0, a->m_lastInvalid.x);
    EXPECT_EQ(0, a->m_lastInvalid.y);
    // The box runs from 0 to 20 + 5 = 25 on both axes, so it also takes in the gap between the two
    // rectangles.
    EXPECT_EQ(25, a->m_lastInvalid.w);
    EXPECT_EQ(25, a->m_lastInvalid.h);
    EXPECT_EQ(0, a->m_lastClip.x1);
    EXPECT_EQ(0, a->m_lastClip.y1);
    // Both ends of a DFBRegion are inclusive. The far end is x + w + 1, here 0 + 25 + 1 = 26.
    EXPECT_EQ(26, a->m_lastClip.x2);
    EXPECT_EQ(26, a->m_lastClip.y2);

    // Nothing invalid: no drawing.
    m_impl->RunCycle();
    EXPECT_EQ(1, a->m_draws.load());
}

TEST_F(UniverseTest, OnlyTheInvalidRectangleIsRedrawn) {
    CTestObject* a = Add("a", 1.0f, kFullScreen, kRed);
    Invalidate(0, 0, 1024, 600);
    m_impl->RunCycle();
    ASSERT_EQ(kRed, Pixel(500, 300));

    a->m_argb = kWhite;
    Invalidate(100, 100, 10, 10);
    m_impl->RunCycle();
    // The region reaches one pixel past the rectangle's far edges.
    EXPECT_EQ(kWhite, Pixel(100, 100));
    // The clip ends at 100 + 10 + 1 = 111, inclusive, so column 111 is repainted and column 112
    // keeps the old red. On the near side there is no such margin: row 99 stays red.
    EXPECT_EQ(kWhite, Pixel(111, 111));
    EXPECT_EQ(kRed, Pixel(112, 105));
    EXPECT_EQ(kRed, Pixel(105, 99));
    EXPECT_EQ(kRed, Pixel(500, 300));
}

// ---- the kept composition ---------------------------------------------------

class CompositionTest : public UniverseTest {
protected:
    // The flag is set after AddObject has returned, so these tests need the universe to ask for
    // the draw state later than that, when it draws.
    CTestObject* AddStateful(std::string name, float depth, DFBRectangle rect, uint32_t argb) {
        CTestObject* obj = Add(std::move(name), depth, rect, argb);
        obj->m_hasState = true;
        return obj;
    }
    // Invalidates the whole screen before each cycle. Without that a cycle would draw nothing
    // anyway and the draw counts would say nothing about the kept composition.
    void FullCycles(int n) {
        for (int i = 0; i < n; i++) {
            Invalidate(0, 0, 1024, 600);
            m_impl->RunCycle();
        }
    }
};

TEST_F(CompositionTest, AStaticScreenIsComposedOnceAndThenNotDrawnAgain) {
    CTestObject* back = AddStateful("back", 1.0f, kFullScreen, kRed);
    CTestObject* box = AddStateful("box", 2.0f, {10, 10, 20, 20}, kGreen);
    // The first frame is drawn; after that the whole screen or a part of it
    // invalid draws nothing: the screen shows both as they are.
    FullCycles(6);
    Invalidate(5, 5, 10, 10);
    m_impl->RunCycle();
    EXPECT_EQ(1, back->m_draws.load());
    EXPECT_EQ(1, box->m_draws.load());
    EXPECT_EQ(kRed, Pixel(500, 300));
    EXPECT_EQ(kGreen, Pixel(15, 15));
    EXPECT_EQ(kRed, Pixel(7, 7));

    // The box changed in a part: the back is composed once and copied
    // there; once the screen is whole again nothing is drawn.
    box->m_argb = kBlue;
    box->m_state++;
    Invalidate(10, 10, 20, 20);
    m_impl->RunCycle();
    EXPECT_EQ(kBlue, Pixel(15, 15));
    EXPECT_EQ(kRed, Pixel(7, 7));
    FullCycles(4);
    // The totals include the first frame. Over the five cycles since the change the back was drawn
    // once more and the box twice more.
    EXPECT_EQ(2, back->m_draws.load());
    EXPECT_EQ(3, box->m_draws.load());
    EXPECT_EQ(kBlue, Pixel(15, 15));
}

TEST_F(CompositionTest, ObjectsWithoutAStateAreDrawnInEveryFrameOverTheComposition) {
    CTestObject* back = AddStateful("back", 1.0f, kFullScreen, kRed);
    CTestObject* plain = Add("plain", 2.0f, {100, 100, 10, 10}, kBlue);
    CTestObject* top = AddStateful("top", 3.0f, {105, 105, 10, 10}, kGreen);
    FullCycles(4);
    // Composed in the second frame, copied from then on; above an object
    // that may have changed, nothing can be kept.
    EXPECT_EQ(2, back->m_draws.load());
    EXPECT_EQ(4, plain->m_draws.load());
    EXPECT_EQ(4, top->m_draws.load());

    plain->m_argb = kWhite;
    Invalidate(100, 100, 10, 10);
    m_impl->RunCycle();
    EXPECT_EQ(2, back->m_draws.load());
    EXPECT_EQ(kWhite, Pixel(101, 101));
    // (107, 107) is in both plain and top. Redrawing plain there must bring top back over it, or
    // the white would show through.
    EXPECT_EQ(kGreen, Pixel(107, 107));
    EXPECT_EQ(kRed, Pixel(98, 98));
}

TEST_F(CompositionTest, AnAnimationRedrawsOnlyWhatChanges) {
    CTestObject* back = AddStateful("back", 1.0f, kFullScreen, kRed);
    CTestObject* still = AddStateful("still", 2.0f, {0, 0, 50, 50}, kBlue);
    CTestObject* moving = AddStateful("moving", 3.0f, {200, 100, 10, 10}, kGreen);
    FullCycles(3);
    ASSERT_EQ(1, back->m_draws.load());
    // Each clock moves the box and tells of it, as an animation does.
    moving->m_onClock = [this, moving] {
        Invalidate(moving->m_rect.x, moving->m_rect.y, 10, 10);
        moving->m_rect.x += 20;
        moving->m_state++;
        Invalidate(moving->m_rect.x, moving->m_rect.y, 10, 10);
    };
    for (int i = 0; i < 5; i++) m_impl->RunCycle();
    // The two below were composed once when the box began to move.
    EXPECT_EQ(2, back->m_draws.load());
    EXPECT_EQ(2, still->m_draws.load());
    // One draw in the three full frames and one in each of the five animated cycles. The box ends
    // at x = 200 + 5 * 20 = 300, and its place before that began at 280, which is why 305 is green
    // and 285 red again.
    EXPECT_EQ(6, moving->m_draws.load());
    EXPECT_EQ(kGreen, Pixel(305, 105));
    EXPECT_EQ(kRed, Pixel(285, 105));  // where it was
    EXPECT_EQ(kBlue, Pixel(25, 25));
}

TEST_F(CompositionTest, AChangedRemovedOrResortedObjectIsShownAsItIsNow) {
    CTestObject* back = AddStateful("back", 1.0f, kFullScreen, kRed);
    CTestObject* a = AddStateful("a", 2.0f, {0, 0, 20, 20}, kGreen);
    CTestObject* b = AddStateful("b", 3.0f, {10, 10, 20, 20}, kBlue);
    // The cases build on each other, so their order counts. a covers 0 to 19 and b 10 to 29: (5,
    // 5) shows a, (15, 15) whichever of the two is in front, and (25, 25) b or, once b is removed,
    // the back. Resorting a to depth 4 thus turns the middle pixel from blue to white.
    struct Case {
        const char* what;
        std::function<void()> change;
        uint32_t at5, at15, at25;  // pixels at (n, n)
    } cases[] = {
        {"as added", [] {}, kGreen, kBlue, kBlue},
        {"a kept object changed", [&] { a->m_argb = kWhite, a->m_state++; }, kWhite, kBlue, kBlue},
        {"resorted", [&] { a->m_depth = 4.0f, m_universe->DepthChanged(a, 4.0f); }, kWhite, kWhite, kBlue},
        {"removed", [&] { m_universe->RemoveObject(b); }, kWhite, kWhite, kRed},
        {"the back changed", [&] { back->m_argb = kBlue, back->m_state++; }, kWhite, kWhite, kBlue},
    };
    for (const Case& c : cases) {
        c.change();
        // The frame right after the change, then the one that composes what
        // stayed, then one that finds nothing to draw: all show the same.
        for (int frame = 0; frame < 3; frame++) {
            FullCycles(1);
            EXPECT_EQ(c.at5, Pixel(5, 5)) << c.what << ", frame " << frame;
            EXPECT_EQ(c.at15, Pixel(15, 15)) << c.what << ", frame " << frame;
            EXPECT_EQ(c.at25, Pixel(25, 25)) << c.what << ", frame " << frame;
        }
    }
}

TEST_F(UniverseTest, WindowStaysInvisibleUntilTheFirstFlip) {
    Add("a", 1.0f, kFullScreen, kGreen);
    EXPECT_EQ(0, WindowOpacity());
    m_impl->RunCycle();  // nothing to draw yet
    EXPECT_EQ(0, WindowOpacity());
    Invalidate(0, 0, 1024, 600);
    m_impl->RunCycle();  // draws the frame and flips it in the same cycle
    EXPECT_EQ(255, WindowOpacity());

    // The composed screen shows the window's frame.
    IDirectFB* dfb = nullptr;
    ASSERT_EQ(S_OK, m_universe->GetDirectFB(&dfb));
    IDirectFBDisplayLayer* layer = nullptr;
    ASSERT_EQ(DFB_OK, dfb->GetDisplayLayer(dfb, DLID_PRIMARY, &layer));
    IDirectFBSurface* screen = nullptr;
    ASSERT_EQ(DFB_OK, layer->GetSurface(layer, &screen));
    uint32_t shown = 0;
    // Polled because the window's frame may reach the layer's surface later than the flip. shown
    // keeps the last value read, so the check after the wait reports the real colour. The mask
    // leaves alpha out, as the layer need not have any.
    test_support::WaitUntil([&] {
        shown = PixelAt(screen, 500, 300);
        return (shown & 0xFFFFFF) == 0x00FF00;
    });
    EXPECT_EQ(0x00FF00u, shown & 0xFFFFFF);
    screen->Release(screen);
    layer->Release(layer);
    dfb->Release(dfb);
}

TEST_F(UniverseTest, DroppedFramesClockWithoutDrawingOrSleeping) {
    CTestObject* a = Add("a", 1.0f, kFullScreen, kRed);
    m_universe->SetCycleTime(66666);
    Invalidate(0, 0, 10, 10);
    m_universe->DropFrames(3);
    // RunCycle's result is the pause due in microseconds. Of three dropped frames the first two
    // ask for none, so the clocks catch up quickly; the last one is paced again.
    EXPECT_EQ(0u, m_impl->RunCycle());
    EXPECT_EQ(0u, m_impl->RunCycle());
    Invalidate(30, 30, 10, 10);  // gathered meanwhile
    EXPECT_GE(m_impl->RunCycle(), 2000u);
    EXPECT_EQ(3, a->m_clocks.load());
    EXPECT_EQ(0, a->m_draws.load());
    m_impl->RunCycle();
    EXPECT_EQ(1, a->m_draws.load());
    // Dropping frames keeps the invalid area: (0, 0, 10, 10) and (30, 30, 10, 10) unite to a box
    // of 40 by 40, drawn by the first cycle that is not dropped.
    EXPECT_EQ(40, a->m_lastInvalid.w);
    EXPECT_EQ(40, a->m_lastInvalid.h);

    // A new count replaces the old one.
    m_universe->DropFrames(5);
    m_universe->DropFrames(1);
    Invalidate(0, 0, 1, 1);
    // With the count at 1 this is already the last dropped frame, so it pauses. Had the counts
    // been added up or the 5 kept, the result would be 0.
    EXPECT_GE(m_impl->RunCycle(), 2000u);
    m_impl->RunCycle();
    EXPECT_EQ(2, a->m_draws.load());
}

TEST_F(UniverseTest, CyclePacingSleepsTheRestOfTheCycleButAtLeastTwoMilliseconds) {
    CTestObject* a = Add("a", 1.0f, {0, 0, 1, 1}, kRed);
    EXPECT_EQ(2000u, m_impl->RunCycle());  // cycle time 0

    m_universe->SetCycleTime(1000000);
    DWORD sleep = m_impl->RunCycle();
    EXPECT_GT(sleep, 2000u);
    EXPECT_LE(sleep, 1000000u);

    // A cycle that overruns still pauses 2 ms.
    m_universe->SetCycleTime(5000);
    // The clock takes 20 ms of a 5 ms cycle, so the rest is negative. In an unsigned result that
    // would become a huge pause, which the exact comparison with 2000 rules out.
    a->m_onClock = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    EXPECT_EQ(2000u, m_impl->RunCycle());
}

TEST_F(UniverseTest, ClockMayChangeTheListAndInvalidate) {
    CTestObject* a = Add("a", 1.0f, {0, 0, 10, 10}, kRed);
    // Made by hand and not with Add, because it must not be in the list before the clock puts it
    // there. It still goes into m_objects so that TearDown releases it.
    CTestObject* late = new CTestObject("late", 2.0f, {0, 0, 5, 5}, kGreen, &m_drawLog);
    late->AddRef();
    m_objects.push_back(late);
    // Removes the object that is being clocked. The test's reference keeps a, and with it this
    // running hook, alive; the universe has to cope with its list changing while it goes through
    // it.
    a->m_onClock = [this, a, late] {
        m_universe->RemoveObject(a);
        m_universe->AddObject(late);
        DFBRectangle rc = {0, 0, 10, 10};
        m_universe->InvalidateRect(&rc);
    };
    m_impl->RunCycle();
    EXPECT_EQ(1, a->m_clocks.load());
    // The drawing uses the list as the clocks left it: late appears in the same cycle and a no
    // longer does.
    EXPECT_EQ((std::vector<std::string>{"late"}), m_drawLog);
    EXPECT_EQ(1, a->RefCount());
}

TEST_F(UniverseTest, RenderThreadClocksDrawsAndShowsTheWindow) {
    CTestObject* a = Add("a", 1.0f, kFullScreen, kBlue);
    m_universe->SetCycleTime(10000);
    Invalidate(0, 0, 1024, 600);
    ASSERT_EQ(S_OK, m_universe->Start());
    ASSERT_EQ(S_OK, m_universe->Start());  // already running: nothing happens
    // The opacity rises with the first flip, so it tells from outside that a frame has been drawn.
    test_support::WaitUntil([&] { return WindowOpacity() == 255; });
    // Stopping comes before the pixels and counts are read, so the render thread cannot change
    // them between two checks.
    ASSERT_EQ(S_OK, m_universe->Stop());
    EXPECT_TRUE(m_impl->IsStopped());
    EXPECT_EQ(255, WindowOpacity());
    EXPECT_GE(a->m_clocks.load(), 1);  // shown by the cycle that drew it
    // Many cycles may have run, but there was a single invalidation, so there is a single draw.
    EXPECT_EQ(1, a->m_draws.load());
    EXPECT_EQ(kBlue, Pixel(10, 10));

    int clocks = a->m_clocks.load();
    // 50 ms is about five cycles of 10000 microseconds, enough for a thread that is still running
    // to move the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(clocks, a->m_clocks.load());  // stopped for good
    ASSERT_EQ(S_OK, m_universe->Start());
    test_support::WaitUntil([&] { return a->m_clocks.load() != clocks; });
    m_universe->Stop();
    EXPECT_GT(a->m_clocks.load(), clocks);
}

TEST_F(UniverseTest, CloseLetsEveryObjectLeaveAndReleasesIt) {
    CTestObject* a = Add("a", 1.0f, kFullScreen, kRed);
    CTestObject* b = Add("b", 2.0f, kFullScreen, kRed);
    m_surface->Release(m_surface);  // DirectFB goes with the universe
    // Cleared so that TearDown does not release the surface again. TearDown also calls Close a
    // second time here, so closing a closed universe has to be harmless.
    m_surface = nullptr;
    // Close is called with the render thread running and has to end it before the objects leave,
    // as their leave counts are plain integers.
    m_universe->Start();
    ASSERT_EQ(S_OK, m_universe->Close());
    EXPECT_EQ(1, a->m_leaves);
    EXPECT_EQ(1, b->m_leaves);
    EXPECT_EQ(1, a->RefCount());
    EXPECT_EQ(1, b->RefCount());
}

TEST_F(UniverseTest, InterfacesOptionsAndScreen) {
    IOBCursorControl* cursor = nullptr;
    ASSERT_EQ(S_OK, m_universe->QueryInterface(IID_IOBCursorControl, (void**)&cursor));
    IUnknown* unknown = nullptr;
    // COM asks for one IUnknown pointer per object whichever interface is queried, so going
    // through the cursor interface must lead back to the universe's own.
    ASSERT_EQ(S_OK, cursor->QueryInterface(IID_IUnknown, (void**)&unknown));
    EXPECT_EQ(static_cast<IUnknown*>(m_universe), unknown);
    unknown->Release();
    void* none = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(E_NOINTERFACE, m_universe->QueryInterface(IID_IOBGraphicObject, &none));
    EXPECT_EQ(reinterpret_cast<void*>(0x1), none);

    EXPECT_EQ(S_OK, cursor->SetCursorPos(100, 200));
    int x = 0, y = 0;
    EXPECT_EQ(S_OK, cursor->GetCursorPos(&x, &y));
    EXPECT_EQ(100, x);
    EXPECT_EQ(200, y);
    EXPECT_EQ(S_OK, cursor->SetCursorOpacity(255));
    cursor->Release();

    EXPECT_EQ(E_INVALIDARG, m_universe->SetOption("Colour", "red"));
    int w = 0, h = 0;
    ASSERT_EQ(S_OK, m_universe->GetScreenSize(&w, &h));
    EXPECT_EQ(1024, w);
    EXPECT_EQ(600, h);
}

}  // namespace
