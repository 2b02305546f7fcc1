// Widget pictures read back from their surfaces at 1024 x 600 and 800 x 480,
// and the operations of the scroll, button, static, edit and anime kinds.
#include "tavlet_test_support.h"

using namespace tavlet_test;

namespace {

// All four are fully opaque ARGB values, so a pixel read back from a surface can be compared with
// them exactly.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;

// Each test runs once for every screen size in the suite at the end, so expected values are worked
// out from GetParam() or from the surface itself, not written as fixed pixel counts.
class DrawTest : public TavletTest, public ::testing::WithParamInterface<ScreenSize> {
protected:
    void SetUp() override { OpenAt(GetParam().width, GetParam().height); }
};

// Any alpha above zero counts, even a faint one, so a pixel that fails this test is completely
// clear.
bool Opaque(uint32_t p) { return (p >> 24) != 0; }
// Alpha and the three colours must each exceed 200. Faint glyph edges drop out, so a box of white
// pixels lies inside the true text cell and can start a little below or right of it.
bool White(uint32_t p) { return (p >> 24) > 200 && ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200; }

}  // namespace

// The casts cut the fraction. At 800 x 480 the factors are 1.28 and 1.25, so 200 x 100 becomes 156
// x 80 (156.25 cut) and x = 10 becomes 7 (7.8125 cut).
TEST_P(DrawTest, SurfacesAreScaledFromDesignUnits) {
    ITavlet* t = Make(ETavletClass_PopUp, 0x1, "", 10, 10, 200, 100);
    int w = 0, h = 0;
    C(t)->m_surface->GetSize(C(t)->m_surface, &w, &h);
    EXPECT_EQ(w, (int)(200 / (1024.0 / GetParam().width)));
    EXPECT_EQ(h, (int)(100 / (600.0 / GetParam().height)));
    DFBRectangle rc;
    C(t)->GetRect(&rc);
    EXPECT_EQ(rc.x, (int)(10 / (1024.0 / GetParam().width)));
}

// The three windows differ in one thing at a time: titled and untitled share the style 0x3 and
// differ in text, while bare has the title but lacks the 0x2 bit. Any difference between the first
// two pictures is therefore the title.
TEST_P(DrawTest, FramedWindowWithTitle) {
    ITavlet* titled = Make(ETavletClass_PopUp, 0x3, "Settings", 0, 0, 400, 300);
    ITavlet* untitled = Make(ETavletClass_PopUp, 0x3, "", 0, 0, 400, 300);
    ITavlet* bare = Make(ETavletClass_PopUp, 0x1, "Settings", 0, 0, 400, 300);
    // The frame covers the corners and edges; a window without the frame
    // style stays clear.
    EXPECT_TRUE(Opaque(Pixel(titled, 1, 1)));
    EXPECT_FALSE(Opaque(Pixel(bare, 1, 1)));
    // An empty box means that no pixel at all was drawn, so without the frame the title is left
    // out as well.
    EXPECT_EQ(Box(bare, Opaque).w, 0);
    // The title is written into the top band, where the untitled frame differs.
    DFBRectangle client;
    titled->GetClientRect(&client);
    // The border is kept in design units and must be scaled before it is compared with rows of the
    // surface.
    const int top = CTavlet::ScaleY(C(titled)->m_rgnBorder.top);
    ASSERT_GT(top, 0);
    int differing = 0, below = 0;
    int w = 0, h = 0;
    C(titled)->m_surface->GetSize(C(titled)->m_surface, &w, &h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x += 2) {
            // Only every second column is read, so the counts are of sampled pixels, about half of
            // those that differ.
            if (Pixel(titled, x, y) == Pixel(untitled, x, y)) continue;
            if (y < top) differing++;
            else below++;
        }
    EXPECT_GT(differing, 20);
    // A single differing sample under the border fails the test: the title must not reach into the
    // client area.
    EXPECT_EQ(below, 0);
}

TEST_P(DrawTest, MultiLineStaticText) {
    ITavlet* t = Make(ETavletClass_Static, 0x1, "alpha beta gamma delta epsilon zeta eta theta", 0, 0, 160, 200);
    // Each entry is a pair of start byte and byte length. The reference reads the widget's own
    // list, so it holds the lines that were actually drawn.
    const TavletLineInfo& lines = *C(t)->m_data.stat->lineInfo;
    ASSERT_GE(lines.size(), 3u);
    int fh = 0;
    C(t)->m_font->GetHeight(C(t)->m_font, &fh);
    DFBRectangle box = Box(t, White);
    EXPECT_LT(box.y, fh);  // top left unless a style says otherwise
    EXPECT_LT(box.x, 4);
    // The lowest white row must fall inside the last line. With 4 lines of 20 pixels the bottom
    // lies above 60 and at most at 80, which shows that every line got its own row.
    EXPECT_GT(box.y + box.h, fh * ((int)lines.size() - 1));
    EXPECT_LE(box.y + box.h, fh * (int)lines.size());

    // Centred vertically in the client area with style 0x200000.
    ITavlet* centred = Make(ETavletClass_Static, 0x200001, "alpha beta gamma delta epsilon zeta eta theta", 0, 0,
                            160, 200);
    DFBRectangle cbox = Box(centred, White);
    DFBRectangle client;
    centred->GetClientRect(&client);
    // Half of the free height goes above the text: a client height of 200 with 4 lines of 20 gives
    // 60. White begins somewhere inside the first line, not at its top edge, hence the range of
    // one line height.
    const int y0 = (client.h - fh * (int)lines.size()) / 2;
    EXPECT_GE(cbox.y, y0);
    EXPECT_LT(cbox.y, y0 + fh);

    int fit = 0;
    ITavletStatic* st = Face<ITavletStatic>(t, IID_ITavletStatic);
    st->GetFitTextHeight(&fit);
    // The height is returned in design units, so the pixel height is scaled back. On a screen 480
    // high, 80 pixels of text give 100.
    EXPECT_EQ(fit, (int)((double)fh * lines.size() * 600 / GetParam().height));
}

// One button goes through all the looks, and each step starts from the state the step before left
// behind. The order of the table is part of the test.
TEST_P(DrawTest, ButtonLooks) {
    const int side = 20;
    IDirectFBSurface* normal = Solid(side, side, kRed);
    IDirectFBSurface* down = Solid(side, side, kGreen);
    IDirectFBSurface* hover = Solid(side, side, kBlue);
    ITavlet* t = Make(ETavletClass_Button, 0x1, "", 0, 0, 100, 40);
    t->SetStateImages(normal, down, hover);
    ITavletButton* button = Face<ITavletButton>(t, IID_ITavletButton);
    DFBRectangle client;
    t->GetClientRect(&client);
    // This is the middle of the centred image. In a client area 100 wide the image starts at 40,
    // and cx is 50.
    const int cx = (client.w - side) / 2 + side / 2, cy = (client.h - side) / 2 + side / 2;

    struct Look {
        const char* name;
        std::function<void()> set;
        uint32_t colour;
    };
    const Look looks[] = {
        {"normal", [] {}, kRed},
        {"hover", [&] { t->SetHover(TRUE, -1, -1); }, kBlue},
        {"pressed", [&] {
             // The hover from the step before has to go first, because the hover image would
             // otherwise cover the pressed one. The pressed bit is then written straight into the
             // state, which paints nothing, so an explicit Redraw follows.
             t->SetHover(FALSE, 0, 0);
             C(t)->m_state |= ETavletState_Pressed;
             t->Redraw(nullptr, TRUE);
         }, kGreen},
        {"checked", [&] {
             // Pressed and checked show the same green image, so the pressed bit is cleared to
             // leave the check as the only cause of the colour.
             C(t)->m_state &= ~(DWORD)ETavletState_Pressed;
             button->SetCheck(ETButtonState_Checked);
         }, kGreen},
        {"checked and hovered", [&] { t->SetHover(TRUE, -1, -1); }, kBlue},
    };
    // The last look shows that hover wins over a check: the button is still checked, yet the blue
    // image appears.
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        look.set();
        EXPECT_EQ(Pixel(t, cx, cy), look.colour);
        EXPECT_FALSE(Opaque(Pixel(t, 0, 0)));  // the image is centred, not stretched
    }
}

TEST_P(DrawTest, ProgressBarFill) {
    ITavlet* t = Make(ETavletClass_Scroll, 0x10001, "", 0, 0, 400, 20);
    ITavletScroll* bar = Face<ITavletScroll>(t, IID_ITavletScroll);
    int W = 0, H = 0;
    C(t)->m_surface->GetSize(C(t)->m_surface, &W, &H);
    // The image is as large as the surface itself, so each filled column shows plain yellow
    // wherever it is sampled.
    bar->SetProgressImage(Solid(W, H, kYellow), FALSE, TRUE);
    bar->SetScrollRange(0, 100);
    int tw = 0, th = 0;
    // Without a thumb image both sizes stay 0, and the sums below still hold: fill and thumb then
    // fall on the same column.
    if (C(t)->m_surfaceBgNormal) C(t)->m_surfaceBgNormal->GetSize(C(t)->m_surfaceBgNormal, &tw, &th);
    const int y = H / 2;
    for (int pos : {0, 50, 100}) {
        SCOPED_TRACE(pos);
        ASSERT_EQ(bar->SetScrollPos(pos, TRUE), S_OK);
        const int fill = (W - tw) * pos / 100 + tw / 2;  // the fill ends at the thumb's centre
        // The thumb's left edge travels over the width less the thumb. With W = 400, tw = 20 and
        // pos = 50 it stands at 190, and the fill ends at 200, beneath the thumb.
        const int thumb = (W - tw) * pos / 100;
        // At position 0 the thumb touches the left edge and there is no column before it to read.
        if (thumb > 0) {
            EXPECT_EQ(Pixel(t, thumb - 1, y), kYellow);
        }
        // At position 100 the thumb ends exactly at W, so there is nothing to its right. Otherwise
        // the first column past both fill and thumb must be clear.
        if (thumb + tw < W) {
            EXPECT_FALSE(Opaque(Pixel(t, std::max(fill, thumb + tw), y)));
        }
    }
    // An empty range must not divide by zero: the fill stops at half a thumb.
    bar->SetScrollRange(5, 5);
    EXPECT_EQ(t->Redraw(nullptr, TRUE), S_OK);
    // The sampled column must lie inside the surface. Taking the larger value also steps past the
    // thumb, which would be opaque itself.
    if (tw / 2 + 1 < W) {
        EXPECT_FALSE(Opaque(Pixel(t, std::max(tw, tw / 2 + 1), y)));
    }
}

TEST_P(DrawTest, FourFrameAnimation) {
    const uint32_t colours[4] = {kRed, kGreen, kBlue, kYellow};
    ITavlet* t = Make(ETavletClass_Anime, 0x1, "", 0, 0, 40, 40);
    ITavletAnime* anime = Face<ITavletAnime>(t, IID_ITavletAnime);
    // The first frame added is shown at once, before Play and without a clock.
    for (uint32_t c : colours) anime->AddFrame(Solid(30, 30, c));
    EXPECT_EQ(Pixel(t, 5, 5), kRed);
    C(t)->Clock();
    EXPECT_EQ(Pixel(t, 5, 5), kRed);  // not playing
    anime->SetInterval(10);  // one clock per frame
    anime->Play();
    // The index wraps after the fourth frame: clock 4 shows red again and clock 5 green. The loop
    // thus ends on frame 1, where the next step begins.
    for (int i = 1; i <= 5; i++) {
        C(t)->Clock();
        EXPECT_EQ(Pixel(t, 5, 5), colours[i % 4]) << "clock " << i;
    }
    anime->SetInterval(1000);  // 15 clocks per frame, from the start of the frame shown
    // Fourteen clocks must leave frame 1 in place and the fifteenth must change it, which pins the
    // count from both sides.
    for (int i = 0; i < 14; i++) C(t)->Clock();
    EXPECT_EQ(Pixel(t, 5, 5), colours[1]);
    C(t)->Clock();
    EXPECT_EQ(Pixel(t, 5, 5), colours[2]);
    // Reset paints the first frame itself; no clock is needed before the pixel is read.
    anime->Reset();
    EXPECT_EQ(Pixel(t, 5, 5), kRed);
}

TEST_P(DrawTest, EditBoxWithCaret) {
    ITavlet* t = Make(ETavletClass_Edit, 0x61, "abc", 0, 0, 200, 40);
    ITavletEdit* edit = Face<ITavletEdit>(t, IID_ITavletEdit);
    IDirectFBFont* font = C(t)->m_font;
    ASSERT_NE(font, nullptr);
    int textWidth = 0, fh = 0;
    font->GetStringWidth(font, "abc", 3, &textWidth);
    font->GetHeight(font, &fh);
    int H = 0;
    C(t)->m_surface->GetSize(C(t)->m_surface, nullptr, &H);
    // A row through the middle of the text line, which is centred in the box: with H = 40 and fh =
    // 20 it is row 20. The caret crosses it whatever its exact height.
    const int y = (H - fh) / 2 + fh / 2;

    // The column at textWidth lies just past the last letter, so only the caret can make it white
    // there.
    EXPECT_FALSE(White(Pixel(t, textWidth, y)));  // the caret starts hidden
    EXPECT_GT(Box(t, White).w, 0);                // the text is drawn
    t->SetFocus();
    edit->SetSel(-1, FALSE);  // after the last byte
    int sel = 0;
    edit->GetSel(&sel);
    EXPECT_EQ(sel, 3);
    EXPECT_TRUE(White(Pixel(t, textWidth, y)));
    EXPECT_TRUE(White(Pixel(t, textWidth + 1, y)));
    // Together with the two checks before it, this limits the caret to a width of two or three
    // pixels.
    EXPECT_FALSE(White(Pixel(t, textWidth + 3, y)));
    // The caret blinks every 8th clock.
    for (int i = 0; i < 8; i++) C(t)->Clock();
    EXPECT_FALSE(White(Pixel(t, textWidth, y)));
    for (int i = 0; i < 8; i++) C(t)->Clock();
    EXPECT_TRUE(White(Pixel(t, textWidth, y)));
    // After sixteen clocks the caret is in its visible phase, so it is the loss of focus that
    // hides it here and not the blinking.
    C(t)->OnLostFocus();
    EXPECT_FALSE(White(Pixel(t, textWidth, y)));
}

TEST_P(DrawTest, EditTextStaysBetweenItsMargins) {
    const std::string text(60, 'W');
    ITavlet* t = Make(ETavletClass_Edit, 0x61, text.c_str(), 0, 0, 200, 40);
    ITavletEdit* edit = Face<ITavletEdit>(t, IID_ITavletEdit);
    ASSERT_EQ(edit->SetMargins(20, 30), S_OK);
    DFBRectangle client;
    t->GetClientRect(&client);
    // Margins are given in design units and scaled like everything else; both limits are columns
    // of the surface.
    const int left = client.x + CTavlet::ScaleX(20), right = client.x + client.w - CTavlet::ScaleX(30);

    // Too long for the box: it runs up to the right margin and no further.
    DFBRectangle box = Box(t, White);
    ASSERT_GT(box.w, 0);
    EXPECT_GE(box.x, left);
    EXPECT_LE(box.x + box.w, right);
    // The text must also come close to the margin, or an edit that drew too little would pass. The
    // 8 pixels allow for gaps in and between the letters.
    EXPECT_GT(box.x + box.w, right - 8);

    // The caret at the end scrolls the start out past the left margin, which cuts it.
    t->SetFocus();
    edit->SetSel(-1, FALSE);
    box = Box(t, White);
    ASSERT_GT(box.w, 0);
    EXPECT_GE(box.x, left);
    EXPECT_LT(box.x, left + 8);
    EXPECT_LE(box.x + box.w, right);
    C(t)->OnLostFocus();
}

// The first size equals the design size, so nothing is scaled. The second scales width and height
// by different factors, so a mix-up of the two axes shows.
INSTANTIATE_TEST_SUITE_P(Screens, DrawTest, ::testing::Values(ScreenSize{1024, 600}, ScreenSize{800, 480}),
                         PrintScreen);

namespace {

// At the design size one unit is one pixel, so the numbers in these tests need no scaling.
class KindsTest : public TavletTest {
protected:
    void SetUp() override { OpenAt(1024, 600); }
};

}  // namespace

TEST_F(KindsTest, ScrollPositionsAndNotifications) {
    // The recorder's count starts at 0, and this pointer takes the first reference.
    CComPtr<CRecorder> r = new CRecorder();
    ITavlet* window = Make(ETavletClass_PopUp, 0x1, "w", 0, 0, 300, 200, nullptr, 0, r);
    // The bar has no callback of its own; its commands reach the recorder through the window, with
    // the id 33 in p1 and the position in p2.
    ITavlet* t = Make(ETavletClass_Scroll, 0x41, "", 0, 0, 20, 100, window, 33);
    ITavletScroll* bar = Face<ITavletScroll>(t, IID_ITavletScroll);
    bar->SetScrollRange(0, 10);
    r->Clear();
    EXPECT_EQ(bar->SetScrollPos(11, FALSE), E_INVALIDARG);
    EXPECT_EQ(bar->SetScrollPos(-1, FALSE), E_INVALIDARG);
    EXPECT_EQ(r->Count(ETavletMessage_Command), 0);
    EXPECT_EQ(bar->SetScrollPos(4, FALSE), S_OK);
    EXPECT_EQ(bar->SetScrollPos(4, FALSE), S_OK);  // the same position notifies again
    // TRUE moves the bar silently, which is why three accepted calls give two commands.
    EXPECT_EQ(bar->SetScrollPos(5, TRUE), S_OK);
    auto commands = r->Of(ETavletMessage_Command);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].p1, 33u);
    EXPECT_EQ(commands[0].p2, 4u);
    // With the bounds reversed, the position 5 moves to the first bound, 10.
    bar->SetScrollRange(10, 5);
    int pos = 0;
    bar->GetScrollPos(&pos);
    EXPECT_EQ(pos, 10);
}

TEST_F(KindsTest, CheckingTwiceRedrawsOnce) {
    CComPtr<CRecorder> r = new CRecorder();
    ITavlet* t = Make(ETavletClass_Button, 0x1, "b", 0, 0, 60, 30, nullptr, 0, r);
    ITavletButton* button = Face<ITavletButton>(t, IID_ITavletButton);
    r->Clear();
    button->SetCheck(ETButtonState_Checked);
    button->SetCheck(ETButtonState_Checked);
    EXPECT_EQ(r->Count(ETavletMessage_Draw), 1);
    ETButtonState state = ETButtonState_Unchecked;
    button->GetCheck(&state);
    EXPECT_EQ(state, ETButtonState_Checked);
    // The text is opaque white by default, so setting that colour changes nothing and must not
    // cause a second draw.
    EXPECT_EQ(t->SetTextColor(255, 255, 255, 255), S_FALSE);  // unchanged colour
    EXPECT_EQ(r->Count(ETavletMessage_Draw), 1);
}

TEST_F(KindsTest, EditLimitAndCaret) {
    CComPtr<CRecorder> r = new CRecorder();
    ITavlet* window = Make(ETavletClass_PopUp, 0x1, "w", 0, 0, 300, 200, nullptr, 0, r);
    ITavlet* t = Make(ETavletClass_Edit, 0x41, "abcdef", 0, 0, 200, 30, window, 8);
    ITavletEdit* edit = Face<ITavletEdit>(t, IID_ITavletEdit);
    edit->SetSel(5, TRUE);
    // The caret stood at 5 in six letters. Cutting the text to three must pull it back to 3, or it
    // would point past the end.
    edit->SetLimitText(3);
    const char* text = nullptr;
    t->GetName(&text);
    EXPECT_STREQ(text, "abc");
    int sel = 0;
    edit->GetSel(&sel);
    EXPECT_EQ(sel, 3);
    EXPECT_EQ((*C(t)->m_data.edit->lineInfo)[0].second, 3);  // no line reaches past the text
    edit->SetLimitText(-1);
    // The limit is unsigned, so -1 becomes the largest value and in effect lifts the limit.
    EXPECT_EQ(C(t)->m_data.edit->nMax, 0xFFFFFFFFu);

    r->Clear();
    t->SetName("hello");
    auto notes = r->Of(ETavletMessage_Notify);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].notify, (UINT)ETavletNotify_EditChange);
}

TEST_F(KindsTest, LineBreaking) {
    struct Case {
        const char* text;
        int width;
        // Start byte and length of each line. The space or newline at a break belongs to no line,
        // so "one two" split in two gives 0,3 and 4,3 and skips byte 3.
        std::vector<std::pair<int, int>> lines;
    };
    ITavlet* t = Make(ETavletClass_Static, 0x1, "", 0, 0, 400, 100);
    IDirectFBFont* font = C(t)->m_font;
    ASSERT_NE(font, nullptr);
    int wide = 0;
    // Measuring the text makes the cases independent of the font: one pixel less than this width
    // is just too narrow for both words.
    font->GetStringWidth(font, "one two", 7, &wide);
    // Empty text still gives one line, of length 0. A word too wide for the box is not cut: it
    // takes the rest of the text with it, here 29 + 5 = 34 bytes.
    const Case cases[] = {
        {"", 400, {{0, 0}}},
        {"one two", 400, {{0, 7}}},
        {"one two", wide - 1, {{0, 3}, {4, 3}}},
        {"one\ntwo", 400, {{0, 3}, {4, 3}}},
        {"Unbreakablewordthatisverylong tail", 20, {{0, 34}}},  // kept on one line to the end
        {"one Unbreakablewordthatisverylong", wide - 1, {{0, 3}, {4, 29}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        t->SetName(c.text);
        TavletLineInfo lines;
        C(t)->GetLineInfo(c.width, &lines);
        EXPECT_EQ(lines, c.lines);
    }
}

// A theme whose language file has no fonts: text kinds get no font, yet
// creating, laying out and drawing them neither crashes nor divides by zero.
TEST(TavletNoFont, TextKindsWithoutFonts) {
    CScratchFolder folder;
    folder.Write("Language/en_US.xml", "<SolvaneLanguage><StringTable/></SolvaneLanguage>");
    // Both font names refer to fonts that the language file does not define, so every lookup comes
    // back without one.
    folder.Write("Config/Moravel.uix", "<Moravel textFont=\"NoSuchFont\"><Windows titleFont=\"Nope\"/></Moravel>");
    CTestMenuManager* manager = CTestMenuManager::Create();
    IOBGraphicUniverse* universe = nullptr;
    ASSERT_EQ(OBCreateGraphicUniverse(&universe), S_OK);
    universe->SetOption("System", "dummy");
    ASSERT_EQ(universe->Open(1024, 600, 0), S_OK);
    IOBInputManager* input = nullptr;
    OBCreateInputManager(&input);
    manager->Open(universe, input);
    CTavletTheme* theme = new CTavletTheme(manager, nullptr);
    theme->AddRef();
    manager->Register(Domain_Theme, static_cast<ITavletTheme*>(theme));
    for (ETavletClass kind : {ETavletClass_PopUp, ETavletClass_Static, ETavletClass_Button, ETavletClass_Edit}) {
        ITavlet* t = nullptr;
        CTavlet::CreateInstance(manager, kind, 0x3 | 0x80000, "some text here", 0, 0, 200, 60, 0.0f, nullptr, 0,
                                nullptr, &t);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Redraw(nullptr, TRUE), S_OK);
        if (kind == ETavletClass_Edit) {
            // There is no font height to work with here, yet the number of visible lines must stay
            // above zero.
            EXPECT_GT(CTavlet::FromTavlet(t)->m_data.edit->nVisibleLines, 0);
        }
        t->Destroy();
        t->Release();
    }
    // The theme goes first, while the manager it was registered with is still open, and the
    // universe goes last, after the input and menu managers opened on it.
    manager->Unregister(Domain_Theme);
    theme->Close();
    theme->Release();
    input->Close();
    input->Release();
    manager->Close();
    manager->Release();
    universe->Close();
    universe->Release();
}
