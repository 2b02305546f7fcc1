// The shell's widget class on the Windows surfaces: surfaces sized from
// design units, children blended into their parent's client area, the
// state images, the progress fill, line breaking and the busy frames, with
// the theme of theme_gallery read by the real XML parser service; and no
// child called while its parent's children list is locked.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gdi_surface_pixels.h"
#include "stub_interfaces_win.h"
#include "wait_until.h"
#include "widget_fixture_win.h"

int SCREEN_WIDTH = 1024;
int SCREEN_HEIGHT = 600;

namespace {

using test_support::Pixel;
using test_support::PixelAt;

const Pixel kRed = {255, 0, 0, 255};
const Pixel kGreen = {0, 255, 0, 255};
const Pixel kBlue = {0, 0, 255, 255};

bool Near(const Pixel& a, const Pixel& b, int within = 2) {
    return std::abs(a.r - b.r) <= within && std::abs(a.g - b.g) <= within && std::abs(a.b - b.b) <= within &&
           std::abs(a.a - b.a) <= within;
}

// A child whose every style query has another thread add a widget to the
// parent and take it out again, and waits for that thread: it counts the
// queries until the first one made with the parent's children list locked.
class CChildThatChangesItsSiblings final : public test_support::CStubTavletAnime {
public:
    CChildThatChangesItsSiblings(ITavlet* parent, ITavlet* sibling) : m_parent(parent), m_sibling(sibling) {}
    ~CChildThatChangesItsSiblings() override {
        for (std::thread& t : m_threads) t.join();
    }
    HRESULT GetStyle(DWORD* style) override {
        *style = ETavletStyle_Visible | ETavletStyle_Child;
        // A thread held by a locked list goes on once the caller lets go,
        // so it owns its flag and is joined only at the end.
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_threads.emplace_back([this, done] {
            m_parent->AddChild(m_sibling);
            m_parent->RemoveChild(m_sibling);
            *done = true;
        });
        // Once one query found the list locked the test has failed, and the
        // later ones do not wait out their minute too.
        if (free == queries++ && test_support::WaitUntil([&] { return done->load(); })) ++free;
        return S_OK;
    }

    int queries = 0;
    int free = 0;  // the queries before the first one that found the list locked

private:
    ITavlet* m_parent;
    ITavlet* m_sibling;
    std::vector<std::thread> m_threads;
};

using WidgetTest = test_support::WidgetFixture;

TEST_F(WidgetTest, SurfacesAreScreenPixelsOfTheDesignSizeWithinTheLimits) {
    SCREEN_WIDTH = 2048;
    SCREEN_HEIGHT = 1200;
    ITavlet* t = Make(ETavletClass_PopUp, 0, nullptr, 0, 0, 100, 50);
    int w = 0, h = 0;
    ASSERT_NE(SurfaceOf(t), nullptr);
    SurfaceOf(t)->GetSize(&w, &h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
    // 5000 design units are 10000 pixels, beyond a surface's longest side:
    // no surface and nothing drawn (no failure either), until the size is
    // allowed again.
    t->SetSize(5000, 10);
    EXPECT_EQ(SurfaceOf(t), nullptr);
    EXPECT_EQ(t->Redraw(nullptr, TRUE), S_OK);
    t->SetSize(30, 20);
    ASSERT_NE(SurfaceOf(t), nullptr);
    SurfaceOf(t)->GetSize(&w, &h);
    EXPECT_EQ(w, 60);
    EXPECT_EQ(h, 40);
}

TEST_F(WidgetTest, ChildrenAreBlendedIntoTheClientAreaAtTheirAlpha) {
    ITavlet* parent = Make(ETavletClass_PopUp, 0, nullptr, 0, 0, 200, 100);
    parent->SetBgColor(0, 0, 255, 255);
    parent->SetClientBorders(10, 4, 5, 10);
    ITavlet* child = Make(ETavletClass_PopUp, ETavletStyle_Visible | ETavletStyle_Child, nullptr, 20, 10, 30, 20,
                          parent);
    child->SetBgColor(255, 0, 0, 255);
    IOBGraphicSurface* s = SurfaceOf(parent);
    // The child's corners lie at the client origin (10, 4) plus its position.
    EXPECT_EQ(PixelAt(s, 30, 14), kRed);
    EXPECT_EQ(PixelAt(s, 59, 33), kRed);
    EXPECT_EQ(PixelAt(s, 29, 14), kBlue);
    EXPECT_EQ(PixelAt(s, 30, 13), kBlue);
    EXPECT_EQ(PixelAt(s, 60, 33), kBlue);
    EXPECT_EQ(PixelAt(s, 59, 34), kBlue);

    // Half transparent: half of each colour.
    child->Move(20, 10, 1.0f, 128, TRUE);
    const Pixel half = PixelAt(s, 40, 20);
    EXPECT_TRUE(Near(half, {128, 0, 127, 255})) << half;
    // A hidden child leaves the parent's own colour.
    child->Show(EShowTavlet_Hide);
    parent->Redraw(nullptr, TRUE);
    EXPECT_EQ(PixelAt(s, 40, 20), kBlue);
}

TEST_F(WidgetTest, FramedWindowDrawsTheThemesFrameAndItsTitleInTheTextColour) {
    ITavlet* t = Make(ETavletClass_PopUp, ETavletStyle_Frame, "Title", 0, 0, 200, 110);
    OBRect client = {0, 0, 0, 0};
    t->GetClientRect(&client);
    // The gallery theme's window borders are 12, 30, 12, 12; the client
    // area starts inside them.
    EXPECT_EQ(client, (OBRect{12, 30, 200 - 24, 110 - 42}));
    t->SetTextColor(0, 255, 0, 255);
    IOBGraphicSurface* s = SurfaceOf(t);
    EXPECT_EQ(PixelAt(s, 2, 2).a, 255) << "the frame's corner";
    int green = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x) {
            const Pixel p = PixelAt(s, x, y);
            green += p.g > 200 && p.r < 80 && p.b < 80;
        }
    EXPECT_GT(green, 10) << "title pixels in the text colour";
}

TEST_F(WidgetTest, ButtonShowsTheImageOfItsState) {
    ITavlet* t = Make(ETavletClass_Button, 0, nullptr, 0, 0, 100, 40);
    t->SetStateImages(Solid(20, 10, 255, 0, 0), Solid(20, 10, 0, 255, 0), Solid(20, 10, 0, 0, 255));
    IOBGraphicSurface* s = SurfaceOf(t);
    // Centred in the client rectangle.
    EXPECT_EQ(PixelAt(s, 40, 15), kRed);
    EXPECT_EQ(PixelAt(s, 59, 24), kRed);
    EXPECT_EQ(PixelAt(s, 39, 15), test_support::kNone);
    Face<ITavletButton>(t, IID_ITavletButton)->SetCheck(ETButtonState_Checked);
    EXPECT_EQ(PixelAt(s, 50, 20), kGreen) << "checked: the pressed image";
}

TEST_F(WidgetTest, ProgressFillCutsOrStretchesTheImageToThePosition) {
    struct Case {
        BOOL stretch;
        Pixel at45;
    };
    for (const Case& c : {Case{FALSE, kRed}, Case{TRUE, kBlue}}) {
        ITavlet* t = Make(ETavletClass_Scroll, ETavletScrollStyle_Horizontal, nullptr, 0, 0, 200, 20);
        ITavletScroll* bar = Face<ITavletScroll>(t, IID_ITavletScroll);
        t->SetStateImages(nullptr, nullptr, nullptr);  // no thumb over the fill
        bar->SetScrollRange(0, 100);
        bar->SetScrollPos(25, TRUE);
        // Left half red, right half blue.
        IOBGraphicSurface* image = Solid(200, 20, 0, 0, 255);
        const OBRect left = {0, 0, 100, 20};
        image->SetClip(&left);
        image->Clear(255, 0, 0, 255);
        image->SetClip(nullptr);
        bar->SetProgressImage(image, FALSE, c.stretch);
        IOBGraphicSurface* s = SurfaceOf(t);
        // A quarter of the bar is filled: the image's first quarter, or all of it squeezed.
        EXPECT_EQ(PixelAt(s, 45, 10), c.at45) << "stretch " << c.stretch;
        EXPECT_EQ(PixelAt(s, 55, 10), test_support::kNone) << "stretch " << c.stretch;
    }
}

TEST_F(WidgetTest, StaticTextBreaksIntoLinesThatFit) {
    ITavlet* t = Make(ETavletClass_Static, 0, "one two three four five six seven eight nine ten", 0, 0, 120, 200);
    t->SetTextColor(255, 255, 255, 255);
    CTavlet* c = CTavlet::FromTavlet(t);
    const TavletLineInfo lines = *c->m_data.stat->lineInfo;
    ASSERT_GT(lines.size(), 2u);
    std::string joined;
    for (const auto& line : lines) {
        const std::string text = c->m_strName.substr(line.first, line.second);
        EXPECT_LE(theme_surface::StringWidth(c->m_font, text.c_str(), (int)text.size()), 120) << text;
        EXPECT_NE(text.back(), ' ') << "no space at a line's end";
        joined += (joined.empty() ? "" : " ") + text;
    }
    EXPECT_EQ(joined, c->m_strName);
    int height = 0;
    Face<ITavletStatic>(t, IID_ITavletStatic)->GetFitTextHeight(&height);
    EXPECT_EQ(height, (int)lines.size() * theme_surface::FontHeight(c->m_font));
    // The lines are drawn one font height apart, from the top.
    const SOBRect drawn = test_support::DrawnRect(SurfaceOf(t));
    EXPECT_LT(drawn.y, theme_surface::FontHeight(c->m_font));
    EXPECT_GT(drawn.y + drawn.h, ((int)lines.size() - 1) * theme_surface::FontHeight(c->m_font));

    // A word longer than the line keeps itself and the rest on one line.
    t->SetName("abcdefghijklmnopqrstuvwxyz0123456789 end");
    ASSERT_EQ(c->m_data.stat->lineInfo->size(), 1u);
    EXPECT_EQ((*c->m_data.stat->lineInfo)[0], std::make_pair(0, (int)c->m_strName.size()));
}

TEST_F(WidgetTest, AnimationShowsTheNextFrameAfterItsInterval) {
    ITavlet* t = Make(ETavletClass_Anime, 0, nullptr, 0, 0, 20, 20);
    ITavletAnime* anime = Face<ITavletAnime>(t, IID_ITavletAnime);
    anime->AddFrame(Solid(20, 20, 255, 0, 0));
    anime->AddFrame(Solid(20, 20, 0, 255, 0));
    anime->SetInterval(200);  // 3 clocks a frame
    anime->Play();
    IOBGraphicObject* clock = CTavlet::FromTavlet(t);
    IOBGraphicSurface* s = SurfaceOf(t);
    const std::vector<Pixel> expected = {kRed, kRed, kGreen, kGreen, kGreen, kRed};
    for (size_t i = 0; i < expected.size(); ++i) {
        clock->Clock();
        EXPECT_EQ(PixelAt(s, 10, 10), expected[i]) << "after clock " << i + 1;
    }
}

TEST_F(WidgetTest, NoChildIsCalledWhileTheChildrenListIsLocked) {
    ITavlet* parent = Make(ETavletClass_PopUp, ETavletStyle_Visible, nullptr, 0, 0, 100, 100);
    ITavlet* sibling = Make(ETavletClass_PopUp, 0, nullptr, 0, 0, 10, 10);
    CComPtr<CChildThatChangesItsSiblings> child;
    child = new CChildThatChangesItsSiblings(parent, sibling);
    parent->AddChild(child);
    CTavlet::FromTavlet(parent)->Clock();
    parent->Redraw(nullptr, TRUE);
    // The hit tests of input and of a drag, at a point of the client area.
    SOBIPMouseEvent move = {};
    move.type = EInputCode_MouseMove;
    move.x = 50;
    move.y = 50;
    CTavlet::FromTavlet(parent)->Process(reinterpret_cast<const char*>(&move));
    parent->SendMessage(ETavletMessage_QueryDragSource, (50 << 16) | 50, 0);
    parent->RemoveChild(child);
    EXPECT_EQ(child->queries, 4) << "one each for the clock, the redraw, the input and the drag";
    EXPECT_EQ(child->free, child->queries) << "the list was locked from query " << child->free + 1 << " on";
}

}  // namespace
