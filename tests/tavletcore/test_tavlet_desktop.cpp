// The desktop: pointer capture, drag detection, hover of top-level widgets
// under the pointer, and the tool-tip window with its placement, background
// and hiding.
#include <cstring>

#include "OBResourceManager.h"
#include "core_test_support.h"
#include "dfb_util.h"

using namespace core_test;

namespace {

// A real widget that also keeps the mouse records it is given.
class CProbe : public CTavlet {
public:
    // Stores the record before running the hook and the base class, so a hook that releases the
    // capture or hides the widget still leaves the record counted. The base class result is passed
    // on unchanged, so a probe answers as a plain widget would.
    HRESULT Process(const char* record) override {
        if (OBIsMouseRecord(record)) {
            SOBIPMouseEvent ev;
            // Copied bytewise because the record arrives as a char pointer, which promises no
            // alignment for the struct.
            memcpy(&ev, record, sizeof ev);
            records.push_back(ev);
            if (onRecord) onRecord(ev);
        }
        return CTavlet::Process(record);
    }
    std::vector<SOBIPMouseEvent> records;
    std::function<void(const SOBIPMouseEvent&)> onRecord;
};

// Keeps the drag queries a widget's owner receives.
class CDragOwner : public CTestOwner {
public:
    HRESULT OnTavletMessage(ETavletMessage msg, DWORD_PTR p1, DWORD_PTR) override {
        // Keeps only the first parameter, which holds the point of the press with x in the upper
        // and y in the lower 16 bits.
        if (msg == ETavletMessage_QueryDragSource) queries.push_back(p1);
        return S_FALSE;
    }
    std::vector<DWORD_PTR> queries;
};

// Starts the framework in SetUp and then feeds records straight into the desktop's MouseFilter.
// The effects on capture, hover and tips can therefore be checked as soon as the call returns,
// without waiting for an input thread.
class DesktopTest : public CoreTest {
protected:
    void SetUp() override {
        Open();
        desktop = Desktop();
        tips = ToolTips();
        ASSERT_TRUE(desktop && tips);
    }

    // Does by hand what Make does, since the object must be a CProbe. The first reference keeps it
    // alive during Create, and the one taken through Self() then replaces it and belongs to the
    // widgets list. The returned pointer is borrowed: it holds until the fixture is torn down, and
    // callers must not release it.
    CProbe* Probe(ETavletClass kind, DWORD style, int x, int y, int w, int h, ITavlet* parent = nullptr,
                  ITavletCallback* cb = nullptr) {
        CProbe* probe = new CProbe();
        probe->AddRef();
        probe->Create(manager, kind, style, "", x, y, w, h, 0.0f, parent, 0, cb);
        Keep(probe->Self());
        probe->Self()->AddRef();
        probe->Release();
        return probe;
    }

    // Returns the desktop's verdict unchanged. The tests tell apart S_OK for a record that was
    // taken, S_FALSE when no widget lies there, and S_NOT_CONSUMED when the receiver gave up the
    // capture or hid itself.
    HRESULT Filter(EInputCode code, int x, int y, int button = 0) {
        SOBIPMouseEvent ev = MouseRecord(code, x, y, button);
        return desktop->MouseFilter(reinterpret_cast<const char*>(&ev));
    }

    CComPtr<ITavlet> Hovered() {
        CComPtr<ITavlet> hover;
        desktop->GetHover(&hover);
        return hover;
    }

    // The tool-tip window under a screen pixel, or null.
    CComPtr<ITavlet> TipAt(int x, int y) {
        CComPtr<ITavlet> hit = At(x, y);
        // Tells a tip from other widgets by its name alone, so an ordinary widget at that pixel
        // also yields null.
        return hit && NameOf(hit) == "ToolTips" ? hit : CComPtr<ITavlet>();
    }

    // Pixel size of a text in the theme's tool-tip font ("SmallType").
    std::pair<int, int> TextSize(const char* text) {
        CComPtr<IOBXmbResourceManager> resources;
        manager->QueryInterface(IID_IOBXmbResourceManager, reinterpret_cast<void**>(&resources));
        IDirectFBFont* font = nullptr;
        resources->LoadFont("SmallType", &font);
        DFBRectangle rc = {0, 0, 0, 0};
        // Length -1 measures up to the terminating null. The rectangle filled is the logical one,
        // and the ink rectangle is not requested.
        font->GetStringExtents(font, text, -1, &rc, nullptr);
        font->Release(font);
        return {rc.w, rc.h};
    }

    // As members of the derived class these are released before the base destructor runs, and so
    // before the framework they come from is shut down.
    CComPtr<ITavletDesktop> desktop;
    CComPtr<ITavletToolTips> tips;
};

}  // namespace

TEST_F(DesktopTest, ACapturedWidgetGetsEveryRecordAChildInItsParentsClientCoordinates) {
    CProbe* top = Probe(ETavletClass_PopUp, 0x1, 100, 100, 200, 100);
    CProbe* other = Probe(ETavletClass_PopUp, 0x1, 600, 300, 200, 100);
    ASSERT_EQ(desktop->SetCapture(top->Self()), S_OK);
    // The point lies inside other, which spans x 600 to 799 and y 300 to 399, so only the capture
    // can bring the record to top.
    EXPECT_EQ(Filter(EInputCode_MouseMove, 650, 320), S_OK);
    ASSERT_EQ(top->records.size(), 1u);
    EXPECT_EQ(top->records[0].x, 650) << "a top-level widget gets screen coordinates";
    EXPECT_EQ(top->records[0].y, 320);
    EXPECT_TRUE(other->records.empty());

    ITavlet* parent = Make(ETavletClass_PopUp, 0x1, "", 300, 200, 200, 100);
    CProbe* child = Probe(ETavletClass_Static, 0x41, 20, 10, 50, 30, parent);
    desktop->SetCapture(child->Self());
    // Only the parent's position is subtracted: 330 - 300 = 30 and 215 - 200 = 15. The child's own
    // offset of 20, 10 stays in the result.
    EXPECT_EQ(Filter(EInputCode_MouseDown, 330, 215), S_OK);
    ASSERT_EQ(child->records.size(), 1u);
    EXPECT_EQ(child->records[0].x, 30);
    EXPECT_EQ(child->records[0].y, 15);
    EXPECT_EQ(child->records[0].type, EInputCode_MouseDown);

    // Releasing the capture while processing the release declines it.
    child->onRecord = [&](const SOBIPMouseEvent& ev) {
        if (ev.type == EInputCode_MouseUp) desktop->SetCapture(nullptr);
    };
    // The point is far outside the child, which still receives the record because the capture is
    // dropped only during its Process. The changed capture then turns the answer into
    // S_NOT_CONSUMED.
    EXPECT_EQ(Filter(EInputCode_MouseUp, 900, 500), S_NOT_CONSUMED);
    EXPECT_EQ(child->records.size(), 2u);

    // Without capture the record goes to the widget under the pointer.
    EXPECT_EQ(Filter(EInputCode_MouseMove, 650, 320), S_OK);
    EXPECT_EQ(other->records.size(), 1u);
    EXPECT_EQ(top->records.size(), 1u);
}

TEST_F(DesktopTest, MovingMoreThanTenPixelsWithTheFirstButtonHeldQueriesTheDragSourceOnce) {
    CComPtr<CDragOwner> owner(new CDragOwner());
    Make(ETavletClass_PopUp, 0x1, "", 0, 0, 400, 300, nullptr, 0, owner);
    Filter(EInputCode_MouseDown, 100, 100);
    // Moves 10 across and 5 up. Neither distance exceeds ten, so this is still a click.
    Filter(EInputCode_MouseMove, 110, 95);
    EXPECT_TRUE(owner->queries.empty()) << "ten pixels are not a drag";
    Filter(EInputCode_MouseMove, 111, 100);
    ASSERT_EQ(owner->queries.size(), 1u);
    // The query carries the press point 100, 100 (0x64 twice), not the position 111, 100 where the
    // drag was noticed.
    EXPECT_EQ(owner->queries[0], 0x00640064u);
    Filter(EInputCode_MouseMove, 200, 200);
    // Another button neither starts nor ends the tracking.
    Filter(EInputCode_MouseDown, 300, 250, 1);
    Filter(EInputCode_MouseUp, 300, 250, 1);
    Filter(EInputCode_MouseMove, 10, 10);
    EXPECT_EQ(owner->queries.size(), 1u) << "one query per press";

    Filter(EInputCode_MouseUp, 10, 10);
    Filter(EInputCode_MouseMove, 100, 100);
    EXPECT_EQ(owner->queries.size(), 1u) << "no button held";
    Filter(EInputCode_MouseDown, 20, 30);
    // Eleven pixels down with no sideways movement: one axis is enough to start a drag.
    Filter(EInputCode_MouseMove, 20, 41);
    ASSERT_EQ(owner->queries.size(), 2u);
    EXPECT_EQ(owner->queries[1], (DWORD_PTR)((20 << 16) | 30));

    // A press over no widget sends nothing for that press.
    Filter(EInputCode_MouseUp, 20, 41);
    // The widget ends at 400, 300, so this press hits nothing. The move then goes far enough and
    // ends over the widget, but the place of the press decides.
    Filter(EInputCode_MouseDown, 900, 500);
    Filter(EInputCode_MouseMove, 100, 100);
    EXPECT_EQ(owner->queries.size(), 2u);
}

TEST_F(DesktopTest, HoverFollowsThePointerFromWidgetToWidgetAndOff) {
    CProbe* a = Probe(ETavletClass_PopUp, 0x1, 0, 0, 200, 100);
    CProbe* b = Probe(ETavletClass_PopUp, 0x1, 300, 0, 200, 100);
    EXPECT_EQ(Filter(EInputCode_MouseMove, 50, 50), S_OK);
    EXPECT_EQ(Hovered().p, a->Self());
    EXPECT_TRUE(StateOf(a->Self()) & ETavletState_Hovered);

    EXPECT_EQ(Filter(EInputCode_MouseMove, 350, 50), S_OK);
    EXPECT_EQ(Hovered().p, b->Self());
    EXPECT_FALSE(StateOf(a->Self()) & ETavletState_Hovered);
    EXPECT_TRUE(StateOf(b->Self()) & ETavletState_Hovered);
    // One record only: the first move went to a, and the change of hover adds no extra record.
    EXPECT_EQ(b->records.size(), 1u);

    EXPECT_EQ(Filter(EInputCode_MouseMove, 700, 500), S_FALSE) << "no widget there";
    EXPECT_EQ(Hovered().p, nullptr);
    EXPECT_FALSE(StateOf(b->Self()) & ETavletState_Hovered);

    // Hover set by a widget itself, and a widget that hides while processing.
    desktop->SetHover(a->Self());
    // Hover can be set without any pointer movement, and the state bit must follow both the
    // setting and the clearing.
    EXPECT_TRUE(StateOf(a->Self()) & ETavletState_Hovered);
    desktop->SetHover(nullptr);
    EXPECT_FALSE(StateOf(a->Self()) & ETavletState_Hovered);
    // The widget hides itself from within Process, so the desktop must look at it again afterwards
    // and report the record as not consumed.
    b->onRecord = [&](const SOBIPMouseEvent&) { b->Show(EShowTavlet_Hide); };
    EXPECT_EQ(Filter(EInputCode_MouseDown, 350, 50), S_NOT_CONSUMED);
}

TEST_F(DesktopTest, AToolTipAppearsOnHoverAndAClickHidesIt) {
    ITavlet* button = Make(ETavletClass_Button, 0x1, "Go", 100, 300, 120, 40);
    button->SetToolTips("Start the recovery");
    // Setting the text alone shows nothing; the pixel checked is five above the button's top edge
    // and five in from its left.
    EXPECT_EQ(TipAt(105, 295).p, nullptr);
    Filter(EInputCode_MouseMove, 150, 320);
    // Above the widget, left-aligned with it.
    CComPtr<ITavlet> tip = TipAt(105, 295);
    ASSERT_NE(tip.p, nullptr);
    int x, y, alpha, w, h;
    float scale;
    tip->GetPosition(&x, &y, &scale, &alpha);
    tip->GetSize(&w, &h);
    EXPECT_EQ(x, 100);
    // The tip's lower edge meets the button's top at y 300, whatever height the font gives the
    // text.
    EXPECT_EQ(y + h, 300);
    Filter(EInputCode_MouseMove, 160, 322);
    EXPECT_NE(TipAt(105, 295).p, nullptr) << "moves keep the tip";

    Filter(EInputCode_MouseDown, 160, 322);
    EXPECT_EQ(TipAt(105, 295).p, nullptr);
    // The window can still be asked for its style because tip holds a reference to it.
    EXPECT_TRUE(StyleOf(tip) & ETavletStyle_Destroyed) << "the hidden tip window is destroyed";
}

TEST_F(DesktopTest, EveryRecordButAMoveHidesTheTipAndClockCountsItDown) {
    const EInputCode codes[] = {EInputCode_MouseDown, EInputCode_MouseUp, EInputCode_Click, EInputCode_Wheel,
                                EInputCode_DoubleClick};
    for (EInputCode code : codes) {
        SCOPED_TRACE((int)code);
        // Alignment 0 centres the tip on the point, so 500, 300 lies inside it whatever the size
        // of the text.
        tips->SetToolTips(0x1234, "Help", 500, 300, 0);
        ASSERT_NE(TipAt(500, 300).p, nullptr);
        Filter(EInputCode_MouseMove, 20, 20);
        EXPECT_NE(TipAt(500, 300).p, nullptr);
        // The record is sent at 20, 20, away from the tip and over no widget, so hiding can't
        // depend on what lies under the pointer.
        Filter(code, 20, 20);
        EXPECT_EQ(TipAt(500, 300).p, nullptr);
    }

    tips->SetToolTips(0x1234, "Help", 500, 300, 0);
    // Stops one clock short of the limit, so that the single call below shows the exact count.
    for (int i = 0; i < 149; ++i) desktop->Clock();
    EXPECT_NE(TipAt(500, 300).p, nullptr);
    desktop->Clock();
    EXPECT_EQ(TipAt(500, 300).p, nullptr) << "150 clocks end a tip";
}

TEST_F(DesktopTest, OnlyTheAskerOrIdentifierZeroHidesATip) {
    tips->SetToolTips(0x1234, "Help", 500, 300, 0);
    // A null text is the request to hide. It works only with the identifier that showed the tip,
    // or with 0, which matches any asker.
    tips->SetToolTips(0x9999, nullptr, 0, 0, 0);
    EXPECT_NE(TipAt(500, 300).p, nullptr) << "another asker's hide";
    tips->SetToolTips(0x1234, nullptr, 0, 0, 0);
    EXPECT_EQ(TipAt(500, 300).p, nullptr);
    tips->SetToolTips(0x1234, "Help", 500, 300, 0);
    tips->SetToolTips(0, nullptr, 0, 0, 0);
    EXPECT_EQ(TipAt(500, 300).p, nullptr);
    // A new tip replaces the shown one.
    tips->SetToolTips(0x1234, "Help", 500, 300, 0);
    tips->SetToolTips(0x5678, "Other", 100, 100, 0);
    EXPECT_EQ(TipAt(500, 300).p, nullptr);
    EXPECT_NE(TipAt(100, 100).p, nullptr);
}

TEST_F(DesktopTest, TipsArePlacedByTheirAlignmentAndKeptInsideTheRightEdge) {
    const char* text = "Restore the system to its factory state";
    auto [pw, ph] = TextSize(text);
    // The sample theme's margins are 6, 4, 6, 4.
    const int ww = pw + 12, wh = ph + 8;
    ASSERT_GT(ww, 124) << "the text must reach past the right edge from x 900";
    // Left puts the tip's left edge at ax, Right its right edge, and neither centres it; Right
    // wins if both are given. Below and Above do the same for the top and bottom edge at ay. In
    // the first case a tip starting at 900 would pass the screen's edge, so it is moved back to
    // 1024 - ww.
    struct Case {
        DWORD align;
        int ax, ay;
        int x, y;
    } cases[] = {
        {ETavletTip_Left, 900, 300, 1024 - ww, 300 - wh / 2},
        {0, 400, 300, 400 - ww / 2, 300 - wh / 2},
        {ETavletTip_Right | ETavletTip_Below, 500, 200, 500 - ww, 200},
        {ETavletTip_Left | ETavletTip_Above, 10, 200, 10, 200 - wh},
        {ETavletTip_Right | ETavletTip_Left, 500, 200, 500 - ww, 200 - wh / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        tips->SetToolTips(1, text, c.ax, c.ay, c.align);
        CComPtr<ITavlet> tip = TipAt(c.x + 1, c.y + 1);
        ASSERT_NE(tip.p, nullptr);
        int x, y, alpha, w, h;
        float scale;
        tip->GetPosition(&x, &y, &scale, &alpha);
        tip->GetSize(&w, &h);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(w, ww);
        EXPECT_EQ(h, wh);
    }
}

TEST_F(DesktopTest, TheTipBackgroundIsComposedFromTheThemeImageWithItsCaps) {
    const char* text = "Help";
    auto [pw, ph] = TextSize(text);
    tips->SetToolTips(1, text, 300, 300, ETavletTip_Left | ETavletTip_Below);
    CComPtr<ITavlet> tip = TipAt(301, 301);
    ASSERT_NE(tip.p, nullptr);
    // Borrowed from the widget, so it is not released here, unlike the image loaded below.
    IDirectFBSurface* background = CTavlet::FromTavlet(tip)->m_surfaceBgNormal;
    ASSERT_NE(background, nullptr);
    int bw = 0, bh = 0;
    background->GetSize(background, &bw, &bh);
    EXPECT_EQ(bw, pw + 12);
    EXPECT_EQ(bh, ph + 8);

    // The caps keep their width: the left and right columns match the theme
    // image's, the middle is stretched.
    IDirectFB* dfb = nullptr;
    universe->GetDirectFB(&dfb);
    IDirectFBSurface* image = nullptr;
    // Loaded at 200 by 30, which makes 199 the last column compared with the background's last
    // one.
    ASSERT_TRUE(CreateImageSurface(dfb, "Config/Moravel/tooltip.png", 200, 30, &image));
    dfb->Release(dfb);
    auto pixel = [](IDirectFBSurface* s, int x, int y) {
        void* data = nullptr;
        int pitch = 0;
        s->Lock(s, DSLF_READ, &data, &pitch);
        // The pitch counts bytes, so the row offset is added to a char pointer before the cast; x
        // then steps in pixels of 32 bits.
        uint32_t p = reinterpret_cast<const uint32_t*>(static_cast<const char*>(data) + y * pitch)[x];
        s->Unlock(s);
        return p;
    };
    EXPECT_EQ(pixel(background, 0, 0), pixel(image, 0, 0));
    EXPECT_EQ(pixel(background, bw - 1, 0), pixel(image, 199, 0));
    image->Release(image);

    // The text child sits inside the margins in the theme's colour.
    CComPtr<ITavlet> label;
    ASSERT_EQ(tip->GetChildById(0xFFFFFFFF, &label), S_OK);
    int x, y, alpha;
    float scale;
    label->GetPosition(&x, &y, &scale, &alpha);
    // The label's position equals the left and top margins, 6 and 4.
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(6, 4));
    EXPECT_EQ(NameOf(label), text);
    BYTE c[4];
    label->GetTextColor(&c[0], &c[1], &c[2], &c[3]);
    // Widened to int so that a mismatch prints numbers instead of characters.
    EXPECT_EQ(std::vector<int>(c, c + 4), std::vector<int>({0x20, 0x20, 0x20, 0xFF}));
}

TEST_F(DesktopTest, TheTipWindowDoesNotTakeThePointer) {
    CProbe* below = Probe(ETavletClass_PopUp, 0x1, 400, 250, 300, 100);
    tips->SetToolTips(7, "Help", 450, 280, ETavletTip_Left | ETavletTip_Below);
    // Shows that the tip really covers the pixel used next. The plain lookup by point finds the
    // tip there, yet the desktop must pass over it and give both hover and record to the widget
    // below.
    ASSERT_NE(TipAt(452, 282).p, nullptr);
    EXPECT_EQ(Filter(EInputCode_MouseMove, 452, 282), S_OK);
    EXPECT_EQ(Hovered().p, below->Self());
    EXPECT_EQ(below->records.size(), 1u);
}
