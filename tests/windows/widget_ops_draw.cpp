// Widget drawing of the installer's edition and of the earlier build's:
// what Redraw paints into a widget's surface (the static text's ellipsis,
// the drop list's selected text, the progress fill's origin, a scrolled
// view's plane) and how Draw blends that surface into a target, on the
// GDI+ surfaces with the gallery theme; and the focus hooks that let a
// pressed widget go.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gdi_surface_pixels.h"
#include "ob_surface_limits.h"
#include "util.h"
#include "widget_fixture_win.h"
#include "widget_world_win.h"

namespace {

using test_support::Pixel;
using test_support::PixelAt;
namespace ts = theme_surface;

const Pixel kRed = {255, 0, 0, 255};
const Pixel kBlue = {0, 0, 255, 255};

bool Near(const Pixel& a, const Pixel& b, int within = 2) {
    return std::abs(a.r - b.r) <= within && std::abs(a.g - b.g) <= within && std::abs(a.b - b.b) <= within &&
           std::abs(a.a - b.a) <= within;
}

bool SamePixels(IOBGraphicSurface* a, IOBGraphicSurface* b) {
    int w = 0, h = 0, bw = 0, bh = 0;
    a->GetSize(&w, &h);
    b->GetSize(&bw, &bh);
    if (w != bw || h != bh) return false;
    void *pa = nullptr, *pb = nullptr;
    int pitchA = 0, pitchB = 0;
    a->Lock(&pa, &pitchA);
    b->Lock(&pb, &pitchB);
    bool same = true;
    for (int y = 0; y < h && same; ++y)
        same = std::memcmp(static_cast<char*>(pa) + y * pitchA, static_cast<char*>(pb) + y * pitchB, w * 4) == 0;
    b->Unlock();
    a->Unlock();
    return same;
}

class WidgetDrawing : public test_support::WidgetFixture {
protected:
    // A transparent surface of the size of t's with `lines` drawn the way a
    // static text draws its lines: white, from the top left, one font height
    // apart.
    IOBGraphicSurface* LinesAsDrawn(ITavlet* t, const std::vector<std::string>& lines) {
        int w = 0, h = 0;
        SurfaceOf(t)->GetSize(&w, &h);
        IOBGraphicSurface* s = ts::NewSurface(universe, w, h);
        images.push_back(s);
        OBFont* font = CTavlet::FromTavlet(t)->m_font;
        s->SetDrawingFlags(ts::kDrawBlend);
        s->SetColor(255, 255, 255, 255);
        s->SetFont(font);
        for (size_t i = 0; i < lines.size(); ++i)
            s->DrawString(lines[i].c_str(), (int)lines[i].size(), 0, (int)i * ts::FontHeight(font), ts::kTextTop);
        return s;
    }

    static int Width(ITavlet* t, const std::string& text) {
        return ts::StringWidth(CTavlet::FromTavlet(t)->m_font, text.c_str(), (int)text.size());
    }

    static std::string Line(ITavlet* t, size_t i) {
        CTavlet* c = CTavlet::FromTavlet(t);
        const auto& line = (*c->m_data.stat->lineInfo)[i];
        return c->m_strName.substr(line.first, line.second);
    }

    static int FontHeightOf(ITavlet* t) { return ts::FontHeight(CTavlet::FromTavlet(t)->m_font); }
};

TEST_F(WidgetDrawing, NothingToDrawIsNoFailureAndLeavesTheSurface) {
    ITavlet* destroyed = Make(ETavletClass_PopUp, 0, nullptr, 0, 0, 40, 20);
    destroyed->SetBgColor(255, 0, 0, 255);
    destroyed->Destroy();
    destroyed->SetBgColor(255, 0, 255, 255);  // a redraw would turn it magenta
    EXPECT_EQ(destroyed->Redraw(nullptr, TRUE), S_OK);
    EXPECT_EQ(PixelAt(SurfaceOf(destroyed), 5, 5), kRed);

    // Too large for a surface: none is made, and nothing is drawn.
    ITavlet* huge = Make(ETavletClass_PopUp, 0, nullptr, 0, 0, 40, 20);
    huge->SetSize(OB_MAX_SURFACE_SIDE + 1, 20);
    ASSERT_EQ(SurfaceOf(huge), nullptr);
    EXPECT_EQ(huge->Redraw(nullptr, TRUE), S_OK);
    const OBRect part = {0, 0, 10, 10};
    EXPECT_EQ(huge->Redraw(&part, FALSE), S_OK);
}

TEST_F(WidgetDrawing, DrawBlendsTheSurfaceAtTheWidgetsAlpha) {
    struct Case {
        int alpha;
        DWORD style;
        HRESULT answer;
        Pixel inside;
    };
    const DWORD shown = ETavletStyle_Visible;
    const Case cases[] = {
        {255, shown, S_OK, kRed},
        {128, shown, S_OK, {128, 0, 127, 255}},
        {0, shown, S_FALSE, kBlue},  // nothing drawn at alpha 0
        {255, 0, S_FALSE, kBlue},    // nor while hidden
    };
    for (const Case& c : cases) {
        ITavlet* t = Make(ETavletClass_PopUp, c.style, nullptr, 10, 5, 20, 10);
        t->SetBgColor(255, 0, 0, 255);
        t->Move(10, 5, 1.0f, c.alpha, TRUE);
        IOBGraphicSurface* target = Solid(60, 40, 0, 0, 255);
        IOBGraphicObject* object = CTavlet::FromTavlet(t);
        EXPECT_EQ(object->Draw(target, nullptr), c.answer) << "alpha " << c.alpha << " style " << c.style;
        EXPECT_TRUE(Near(PixelAt(target, 15, 10), c.inside)) << "alpha " << c.alpha << " style " << c.style;
        EXPECT_EQ(PixelAt(target, 9, 10), kBlue) << "left of the widget";
        EXPECT_EQ(PixelAt(target, 30, 10), kBlue) << "right of the widget";
    }
    // Scaled by two: the surface stretches over twice its size.
    ITavlet* t = Make(ETavletClass_PopUp, shown, nullptr, 0, 0, 20, 10);
    t->SetBgColor(255, 0, 0, 255);
    t->Move(0, 0, 2.0f, 255, TRUE);
    IOBGraphicSurface* target = Solid(60, 40, 0, 0, 255);
    EXPECT_EQ(CTavlet::FromTavlet(t)->Draw(target, nullptr), S_OK);
    EXPECT_EQ(PixelAt(target, 39, 19), kRed);
    EXPECT_EQ(PixelAt(target, 40, 19), kBlue);
}

TEST_F(WidgetDrawing, EllipsisStaticEndsTheLastLineThatFitsInDots) {
    const std::string text = "one two three four f\xC3\xBCnf s\xC3\xA9x seven eight nine ten eleven twelve";
    ITavlet* probe = Make(ETavletClass_Static, 0, text.c_str(), 0, 0, 120, 400);
    const int fh = FontHeightOf(probe);
    ASSERT_GT(fh, 0);
    ASSERT_GT(CTavlet::FromTavlet(probe)->m_data.stat->lineInfo->size(), 3u);

    // Room for two lines and a half: the first line as it is, the second
    // one the longest start of the rest (whole characters) that fits the
    // width with "..." after it.
    ITavlet* t = Make(ETavletClass_Static, ETavletStaticStyle_Ellipsis, text.c_str(), 0, 0, 120, fh * 2 + fh / 2);
    t->SetTextColor(255, 255, 255, 255);
    const std::string rest = text.substr((*CTavlet::FromTavlet(t)->m_data.stat->lineInfo)[1].first);
    std::string kept;
    for (int i = 0; i < (int)rest.size(); i = Utf8GetNextIndex(rest.c_str(), i)) {
        const std::string longer = rest.substr(0, Utf8GetNextIndex(rest.c_str(), i));
        if (Width(t, longer + "...") > 120) break;
        kept = longer;
    }
    ASSERT_LT(kept.size(), rest.size());
#ifdef WELKARA
    // The earlier build has no ellipsis style: the text is drawn as it is.
    ITavlet* plain = Make(ETavletClass_Static, 0, text.c_str(), 0, 0, 120, fh * 2 + fh / 2);
    plain->SetTextColor(255, 255, 255, 255);
    EXPECT_TRUE(SamePixels(SurfaceOf(t), SurfaceOf(plain)));
    return;
#endif
    EXPECT_TRUE(SamePixels(SurfaceOf(t), LinesAsDrawn(t, {Line(t, 0), kept + "..."})))
        << "expected \"" << Line(t, 0) << "\" and \"" << kept << "...\"";

    // Less than one line high: no text at all.
    ITavlet* low = Make(ETavletClass_Static, ETavletStaticStyle_Ellipsis, text.c_str(), 0, 0, 120, fh - 1);
    low->SetTextColor(255, 255, 255, 255);
    EXPECT_EQ(test_support::DrawnRect(SurfaceOf(low)).w, 0);

    // Every line fits: drawn as without the style.
    ITavlet* fits = Make(ETavletClass_Static, ETavletStaticStyle_Ellipsis, text.c_str(), 0, 0, 120, 400);
    fits->SetTextColor(255, 255, 255, 255);
    probe->SetTextColor(255, 255, 255, 255);
    EXPECT_GT(test_support::DrawnRect(SurfaceOf(fits)).h, 3 * fh);
    EXPECT_TRUE(SamePixels(SurfaceOf(fits), SurfaceOf(probe)));
}

TEST_F(WidgetDrawing, StaticLastLineRunsToTheEndOfTheText) {
    // The line table leaves out the trailing spaces; the underline of the
    // last line shows that they are drawn.
    ITavlet* t = Make(ETavletClass_Static, ETavletStaticStyle_Underline, "abc    ", 0, 0, 200, 40);
    t->SetTextColor(255, 255, 255, 255);
    ASSERT_EQ(Line(t, 0), "abc");
    const SOBRect drawn = test_support::DrawnRect(SurfaceOf(t));
    EXPECT_GE(drawn.x + drawn.w, Width(t, "abc    ")) << "the underline runs under the spaces";
    EXPECT_GT(Width(t, "abc    "), Width(t, "abc") + 4);
}

TEST_F(WidgetDrawing, DropListShowsItsSelectionInsideTheClientOnly) {
    ITavlet* t = Make(ETavletClass_DropList, ETavletStyle_Visible, nullptr, 0, 0, 160, 30);
    ITavletDropList* list = Face<ITavletDropList>(t, IID_ITavletDropList);
    t->SetStateImages(nullptr, nullptr, nullptr);
    t->SetClientBorders(30, 0, 40, 0);
    t->SetTextColor(255, 255, 255, 255);
    list->AddString("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", nullptr);
    list->AddString("second", nullptr);

    list->SetCurSel(0);
    const SOBRect drawn = test_support::DrawnRect(SurfaceOf(t));
    EXPECT_GT(drawn.w, 0);
#ifdef WELKARA
    // The earlier build draws it 10 from the widget's edge, uncut.
    EXPECT_GE(drawn.x, 10);
    EXPECT_LE(drawn.x, 14);
    EXPECT_GT(drawn.x + drawn.w, 160 - 40);
#else
    EXPECT_GE(drawn.x, 30 + 10) << "from the left border";
    EXPECT_LE(drawn.x, 30 + 14);
    EXPECT_LE(drawn.x + drawn.w, 160 - 40) << "cut at the right border";
    EXPECT_GT(drawn.x + drawn.w, 160 - 45) << "the long text reaches it";
#endif

    // No selection, and a selection past the list's end (the list's
    // notification stores any value): no text.
    for (int selection : {-1, 5}) {
        t->Notify(ETavletNotify_ButtonClick, 0x10000, (DWORD_PTR)(INT_PTR)selection);
        int selected = 0;
        list->GetCurSel(&selected);
        ASSERT_EQ(selected, selection);
        EXPECT_EQ(test_support::DrawnRect(SurfaceOf(t)).w, 0) << "selection " << selection;
    }
}

TEST_F(WidgetDrawing, ProgressFillStartsAtTheClientOrigin) {
    struct Case {
        BOOL invert;
        int firstRed, lastRed;
    };
    // A 200-pixel bar at a quarter of its range, borders 10, 4, 0, 0: the
    // fill is 50 pixels long, from the left border or, inverted, from 50
    // pixels off the bar's edge to the client's end.
    for (const Case& c : {Case{FALSE, 10, 59}, Case{TRUE, 50, 189}}) {
        ITavlet* t = Make(ETavletClass_Scroll, ETavletScrollStyle_Horizontal, nullptr, 0, 0, 200, 20);
        ITavletScroll* bar = Face<ITavletScroll>(t, IID_ITavletScroll);
        t->SetStateImages(nullptr, nullptr, nullptr);
        t->SetClientBorders(10, 4, 0, 0);
        bar->SetScrollRange(0, 100);
        bar->SetScrollPos(25, TRUE);
        bar->SetProgressImage(Solid(200, 20, 255, 0, 0), c.invert, TRUE);
        IOBGraphicSurface* s = SurfaceOf(t);
        EXPECT_EQ(PixelAt(s, c.firstRed, 10), kRed) << "invert " << c.invert;
        EXPECT_EQ(PixelAt(s, c.lastRed, 10), kRed) << "invert " << c.invert;
        EXPECT_EQ(PixelAt(s, c.firstRed - 1, 10), test_support::kNone) << "invert " << c.invert;
        EXPECT_EQ(PixelAt(s, c.firstRed, 3), test_support::kNone) << "above the client, invert " << c.invert;
        EXPECT_EQ(PixelAt(s, c.lastRed + 1, 10), test_support::kNone) << "invert " << c.invert;
    }
}

#ifndef WELKARA
TEST_F(WidgetDrawing, ScrolledViewDrawsItsPlaneMovedWithItsBarsOverIt) {
    const Pixel kGreen = {0, 255, 0, 255};
    const Pixel kYellow = {255, 255, 0, 255};
    // A 200 x 150 view on a 600 x 400 plane needs both bars: the visible
    // part is 176 x 126. Scrolled to (100, 50), a plane point (x, y) shows
    // at (x - 100, y - 50).
    ITavlet* view = Make(ETavletClass_View, ETavletStyle_Visible, nullptr, 0, 0, 200, 150);
    ITavletView* face = Face<ITavletView>(view, IID_ITavletView);
    ASSERT_NE(face, nullptr);
    view->SetBgColor(0, 0, 255, 255);
    ITavlet* red = Make(ETavletClass_PopUp, ETavletStyle_Visible | ETavletStyle_Child, nullptr, 110, 60, 40, 30, view);
    red->SetBgColor(255, 0, 0, 255);
    // Reaching under both bars, from (250, 150) to (309, 219) on the plane.
    ITavlet* green = Make(ETavletClass_PopUp, ETavletStyle_Visible | ETavletStyle_Child, nullptr, 250, 150, 60, 70,
                          view);
    green->SetBgColor(0, 255, 0, 255);
    face->SetViewRange(600, 400);
    for (DWORD id : {0x10000u, 0x10001u}) {
        ITavlet* bar = nullptr;
        ASSERT_EQ(view->GetChildById(id, &bar), S_OK);
        bar->SetStateImages(nullptr, nullptr, nullptr);  // plain yellow bars
        bar->SetBgColor(255, 255, 0, 255);
        bar->Release();
    }
    face->SetViewPoint(100, 50);
    int vx = 0, vy = 0;
    face->GetViewPoint(&vx, &vy);
    ASSERT_EQ(vx, 100);
    ASSERT_EQ(vy, 50);
    // The bars keep to the visible edges of the plane.
    for (const auto& bar : {std::make_pair(0x10000u, OBRect{276, 50, 24, 126}),
                            std::make_pair(0x10001u, OBRect{100, 176, 176, 24})}) {
        ITavlet* t = nullptr;
        ASSERT_EQ(view->GetChildById(bar.first, &t), S_OK);
        OBRect at{0, 0, 0, 0};
        t->GetPosition(&at.x, &at.y, nullptr, nullptr);
        t->GetSize(&at.w, &at.h);
        EXPECT_EQ(at, bar.second) << "bar " << bar.first;
        t->Release();
    }
    view->Redraw(nullptr, TRUE);

    IOBGraphicSurface* s = SurfaceOf(view);
    EXPECT_EQ(PixelAt(s, 10, 10), kRed) << "the red child's corner, 100 and 50 up and left";
    EXPECT_EQ(PixelAt(s, 49, 39), kRed);
    EXPECT_EQ(PixelAt(s, 9, 10), kBlue);
    EXPECT_EQ(PixelAt(s, 50, 39), kBlue);
    EXPECT_EQ(PixelAt(s, 150, 100), kGreen) << "the green child beside the bars";
    EXPECT_EQ(PixelAt(s, 175, 125), kGreen);
    // The bars at the visible edges, over the green child and not under it.
    for (const OBRect& bar : {OBRect{176, 0, 24, 126}, OBRect{0, 126, 176, 24}})
        for (int y = bar.y; y < bar.y + bar.h; y += 5)
            for (int x = bar.x; x < bar.x + bar.w; x += 5)
                ASSERT_EQ(PixelAt(s, x, y), kYellow) << "at " << x << ", " << y;
}
#endif

// The widget framework as the programs start it, with its desktop.
class WidgetFocusHooks : public ::testing::Test {
protected:
    test_support::CWidgetWorld world;
};

// A widget held down that loses the focus, or leaves the input manager,
// lets the pointer go: the desktop no longer sends it the records of a
// pointer far away.
TEST_F(WidgetFocusHooks, LosingTheFocusLetsAPressedWidgetGo) {
    for (bool leave : {false, true}) {
        CComPtr<ITavlet> button;
        button.Attach(world.Create(ETavletClass_Button, ETavletStyle_Visible | ETavletStyle_NeedFocus, "Hold", 0, 0,
                                   100, 40));
        ASSERT_NE(button, nullptr);
        CTavlet* held = CTavlet::FromTavlet(button);
        IOBInputConsumer* consumer = held;
        consumer->OnFocus();
        SOBIPMouseEvent press = {};
        press.type = EInputCode_MouseDown;
        press.x = 50;
        press.y = 20;
        consumer->Process(reinterpret_cast<const char*>(&press));
        ASSERT_TRUE(held->HasState(ETavletState_Pressed));
        SOBIPMouseEvent away = {};
        away.type = EInputCode_MouseMove;
        away.x = 900;
        away.y = 500;
        ASSERT_NE(world.desktop->MouseFilter(reinterpret_cast<const char*>(&away)), S_FALSE) << "captured";

        if (leave) consumer->LeaveInputManager();
        else consumer->OnLostFocus();
        EXPECT_FALSE(held->HasStyle(ETavletStyle_Focused));
#ifdef WELKARA
        // The earlier build keeps it held.
        EXPECT_TRUE(held->HasState(ETavletState_Pressed));
        EXPECT_NE(world.desktop->MouseFilter(reinterpret_cast<const char*>(&away)), S_FALSE);
#else
        EXPECT_FALSE(held->HasState(ETavletState_Pressed)) << (leave ? "left" : "lost the focus");
        EXPECT_EQ(world.desktop->MouseFilter(reinterpret_cast<const char*>(&away)), S_FALSE)
            << "still captured after it " << (leave ? "left" : "lost the focus");
#endif
        button->Destroy();
    }
}

}  // namespace
