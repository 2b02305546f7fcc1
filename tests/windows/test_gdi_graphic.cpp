// The GDI+ surfaces, fonts and image decoder under wine, read back through
// the surfaces' pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "gdi_graphic_font.h"
#include "gdi_graphic_image_decoder.h"
#include "gdi_graphic_surface.h"
#include "gdi_surface_pixels.h"
#include "temp_dir_support.h"
#include "wic_png.h"
#include "win_test_paths.h"

namespace {

using test_support::DrawnRect;
using test_support::kNone;
using test_support::kWhite;
using test_support::Pixel;

// Fixture that holds a GDI+ session for each test and shortens making a surface and reading its
// pixels back.
class GdiGraphic : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test draws without GDI+.
    void SetUp() override { ASSERT_TRUE(gdiplus.Started()); }

    CComPtr<IOBGraphicSurface> Surface(int w, int h) {
        CComPtr<IOBGraphicSurface> surface;
        // EXPECT, because ASSERT cannot be used in a function that returns a value. A failed
        // creation is recorded and the pointer is returned all the same.
        EXPECT_EQ(S_OK, OBCreateGDISurface(w, h, &surface));
        return surface;
    }
    static Pixel At(IOBGraphicSurface* surface, int x, int y) { return test_support::PixelAt(surface, x, y); }
    static SOBRect Drawn(IOBGraphicSurface* surface) { return DrawnRect(surface); }

    // Built before SetUp and destroyed after the test body's local surfaces and fonts are
    // released, as GDI+ objects must not outlive their session.
    COBGdiplusSession gdiplus;
};

}  // namespace

TEST_F(GdiGraphic, NewSurfaceIsTransparentWithRowsOfItsWidth) {
    CComPtr<IOBGraphicSurface> surface = Surface(30, 20);
    int w = 0, h = 0;
    surface->GetSize(&w, &h);
    EXPECT_EQ(30, w);
    EXPECT_EQ(20, h);
    void* pixels = nullptr;
    int pitch = 0;
    surface->Lock(&pixels, &pitch);
    // The address is only compared with null below, not read through, so the lock can end here.
    surface->Unlock();
    EXPECT_NE(nullptr, pixels);
    // 30 pixels of 4 bytes each, with no padding.
    EXPECT_EQ(120, pitch);
    // The last pixel of the last row, so the rows reach the full size.
    EXPECT_EQ(kNone, At(surface, 29, 19));
    HDC dc = nullptr;
    EXPECT_EQ(S_OK, surface->GetImpl((void**)&dc));
    EXPECT_NE(nullptr, dc);
    // A width of zero is refused.
    EXPECT_EQ(E_FAIL, OBCreateGDISurface(0, 10, &surface));
}

TEST_F(GdiGraphic, FillsAreWhiteUntilTheDrawingFlagsAskForTheColour) {
    CComPtr<IOBGraphicSurface> surface = Surface(20, 10);
    surface->SetColor(255, 0, 0, 255);
    surface->FillRectangle(0, 0, 5, 5);
    // The colour is blue nowhere and red already, yet without drawing flags the fill comes out
    // white.
    EXPECT_EQ(kWhite, At(surface, 2, 2));
    EXPECT_EQ(kNone, At(surface, 6, 6));

    surface->SetDrawingFlags(EOBDraw_Blend);
    surface->FillRectangle(5, 0, 5, 5);
    EXPECT_EQ((Pixel{255, 0, 0, 255}), At(surface, 7, 2));

    // The flags replace the earlier ones: with none, white again.
    surface->SetDrawingFlags(0);
    surface->FillRectangle(10, 0, 5, 5);
    EXPECT_EQ(kWhite, At(surface, 12, 2));

    // Exclusive-or draws the colour at half alpha.
    surface->SetDrawingFlags(EOBDraw_Xor);
    surface->FillRectangle(15, 0, 5, 5);
    // Pixels are stored premultiplied, so at half alpha the red is halved too: 255 / 2 is about
    // 128 in both channels. The tolerance of 2 leaves room for rounding.
    Pixel half = At(surface, 17, 2);
    EXPECT_NEAR(128, half.a, 2);
    EXPECT_NEAR(128, half.r, 2);

    // A frame is one pixel wide.
    CComPtr<IOBGraphicSurface> frame = Surface(20, 20);
    frame->DrawRectangle(2, 2, 10, 10);
    // The right edge lies at x + width, here 2 + 10 = 12, so a frame of width 10 covers 11
    // columns, 2 to 12. The inside stays empty.
    EXPECT_EQ(kWhite, At(frame, 2, 6));
    EXPECT_EQ(kWhite, At(frame, 12, 6));
    EXPECT_EQ(kNone, At(frame, 6, 6));
}

TEST_F(GdiGraphic, ClearFillsTheWholeSurface) {
    CComPtr<IOBGraphicSurface> surface = Surface(8, 8);
    surface->Clear(0, 0, 255, 255);
    // Opposite corners stand for the whole area.
    EXPECT_EQ((Pixel{0, 0, 255, 255}), At(surface, 0, 0));
    EXPECT_EQ((Pixel{0, 0, 255, 255}), At(surface, 7, 7));
}

TEST_F(GdiGraphic, ClearKeepsToTheClipAndStoresPremultipliedColour) {
    CComPtr<IOBGraphicSurface> surface = Surface(8, 8);
    SOBRect clip = {2, 3, 4, 2};
    surface->SetClip(&clip);
    surface->Clear(255, 0, 0, 128);
    EXPECT_EQ((SOBRect{2, 3, 4, 2}), Drawn(surface));
    // Column 5 and row 4 are the last inside the clip, which covers columns 2 to 5 and rows 3 to
    // 4. Red is stored as 255 * 128 / 255 = 128.
    EXPECT_EQ((Pixel{128, 0, 0, 128}), At(surface, 5, 4));
    // A clip beyond the edges clears what lies inside.
    SOBRect beyond = {-4, 6, 20, 10};
    // The clip spans rows 6 to 15, of which the surface has only 6 and 7. Row 5 at column 0 lies
    // outside this clip and the earlier one, so it must still be empty.
    surface->SetClip(&beyond);
    surface->Clear(0, 0, 255, 255);
    EXPECT_EQ((Pixel{0, 0, 255, 255}), At(surface, 0, 7));
    EXPECT_EQ(kNone, At(surface, 0, 5));
}

TEST_F(GdiGraphic, BlitsBlendWithTheColourAlphaOnlyWhileItsFlagIsSet) {
    CComPtr<IOBGraphicSurface> red = Surface(4, 4);
    red->Clear(255, 0, 0, 255);
    CComPtr<IOBGraphicSurface> target = Surface(20, 4);
    // The half alpha is set from the start, so the first blit shows that it has no effect until
    // its flag is set.
    target->SetColor(0, 0, 0, 128);

    target->Blit(red, nullptr, 0, 0);
    EXPECT_EQ((Pixel{255, 0, 0, 255}), At(target, 1, 1));

    target->SetBlittingFlags(EOBBlit_BlendColorAlpha);
    target->Blit(red, nullptr, 5, 0);
    Pixel half = At(target, 6, 1);
    EXPECT_NEAR(128, half.r, 2);
    EXPECT_NEAR(128, half.a, 2);

    // Setting flag 1 afterwards replaces flag 2.
    target->SetBlittingFlags(EOBBlit_BlendAlphaChannel);
    target->Blit(red, nullptr, 10, 0);
    // The colour's alpha is still 128, so full red here means that the earlier flag is really
    // gone.
    EXPECT_EQ((Pixel{255, 0, 0, 255}), At(target, 11, 1));

    // A source rectangle takes only that part.
    SOBRect part = {0, 0, 2, 2};
    target->Blit(red, &part, 15, 0);
    EXPECT_EQ((Pixel{255, 0, 0, 255}), At(target, 16, 1));
    // The 2 x 2 part covers columns 15 and 16 and rows 0 and 1. The whole 4 x 4 source would have
    // reached this pixel.
    EXPECT_EQ(kNone, At(target, 17, 2));

    // A missing source is an error for both kinds of blit.
    EXPECT_EQ(E_FAIL, target->Blit(nullptr, nullptr, 0, 0));
    EXPECT_EQ(E_FAIL, target->StretchBlit(nullptr, nullptr, nullptr));
}

TEST_F(GdiGraphic, StretchBlitFillsTheDestinationOrTheWholeSurface) {
    CComPtr<IOBGraphicSurface> green = Surface(2, 2);
    green->Clear(0, 255, 0, 255);
    CComPtr<IOBGraphicSurface> target = Surface(20, 10);
    SOBRect to = {4, 2, 8, 6};
    target->StretchBlit(green, nullptr, &to);
    // The 2 x 2 source grows four times in width and three times in height, and has to fill the
    // rectangle up to its edges without spilling over.
    EXPECT_EQ((SOBRect{4, 2, 8, 6}), Drawn(target));

    CComPtr<IOBGraphicSurface> whole = Surface(6, 6);
    whole->StretchBlit(green, nullptr, nullptr);
    EXPECT_EQ((SOBRect{0, 0, 6, 6}), Drawn(whole));
}

TEST_F(GdiGraphic, ASubSurfaceBlitsAtItsOffsetInsideItsClip) {
    CComPtr<IOBGraphicSurface> surface = Surface(40, 40);
    CComPtr<IOBGraphicSurface> sub;
    SOBRect rc = {10, 10, 20, 20};
    ASSERT_EQ(S_OK, surface->GetSubSurface(&rc, &sub));
    int w = 0, h = 0;
    sub->GetSize(&w, &h);
    EXPECT_EQ(20, w);
    EXPECT_EQ(20, h);

    CComPtr<IOBGraphicSurface> dot = Surface(2, 2);
    dot->Clear(255, 255, 255, 255);
    sub->Blit(dot, nullptr, 1, 1);
    // Origin 10 plus offset 1 gives 11 on both axes.
    EXPECT_EQ((SOBRect{11, 11, 2, 2}), Drawn(surface));

    // A sub-surface's clip holds its blits inside its rectangle.
    CComPtr<IOBGraphicSurface> clipped = Surface(40, 40);
    CComPtr<IOBGraphicSurface> clipSub;
    ASSERT_EQ(S_OK, clipped->GetSubSurface(&rc, &clipSub));
    SOBRect clip = {0, 0, 100, 5};
    clipSub->SetClip(&clip);
    SOBRect got = {};
    clipSub->GetClip(&got);
    // The clip is given and answered in the sub-surface's own coordinates, and its width of 100 is
    // cut to the sub-surface's 20.
    EXPECT_EQ((SOBRect{0, 0, 20, 5}), got);
    CComPtr<IOBGraphicSurface> block = Surface(30, 30);
    block->Clear(255, 255, 255, 255);
    clipSub->Blit(block, nullptr, 0, 0);
    // The same clip moved by the origin (10, 10). The 30 x 30 block would otherwise have covered
    // far more.
    EXPECT_EQ((SOBRect{10, 10, 20, 5}), Drawn(clipped));

    // A negative origin stays: what lies left of or above the surface is
    // cut off.
    SOBRect negative = {-5, -3, 9, 9};
    CComPtr<IOBGraphicSurface> fresh = Surface(20, 20);
    CComPtr<IOBGraphicSurface> freshCorner;
    ASSERT_EQ(S_OK, fresh->GetSubSurface(&negative, &freshCorner));
    freshCorner->Blit(dot, nullptr, 0, 0);
    // Offset 0 with origin (-5, -3) puts the dot at columns -5 and -4, wholly outside.
    EXPECT_EQ((SOBRect{0, 0, 0, 0}), Drawn(fresh));
    freshCorner->Blit(dot, nullptr, 4, 2);
    // (4, 2) lands at (-1, -1), so of the 2 x 2 dot only the pixel at (0, 0) is left.
    EXPECT_EQ((SOBRect{0, 0, 1, 1}), Drawn(fresh));
    freshCorner->Blit(dot, nullptr, 6, 4);
    // (6, 4) lands at (1, 1) and covers columns and rows 1 and 2. Together with the pixel left
    // from the blit before, the drawn area is 3 x 3.
    EXPECT_EQ((SOBRect{0, 0, 3, 3}), Drawn(fresh));
}

// Fills, frames, text and clears of a sub-surface are moved by its origin
// and cut at its rectangle, whatever the parent's clip.
TEST_F(GdiGraphic, ASubSurfaceDrawsInsideItsRectangleOnly) {
    CComPtr<IOBGraphicFont> font;
    ASSERT_EQ(S_OK, OBCreateGDIFont(24, &font));
    // The right edge is at 30 + 60 = 90 and the bottom at 20 + 30 = 50. The expected rectangles
    // below are in the parent's coordinates: the fill at (2, 3) is looked for at (32, 23).
    const SOBRect rc = {30, 20, 60, 30};
    const struct {
        const char* what;
        // The lambdas capture nothing, which is what lets them convert to a plain function
        // pointer.
        void (*draw)(IOBGraphicSurface* sub);
        SOBRect drawn;  // {0, 0, 0, 0}: anywhere inside rc, but something
    } cases[] = {
        {"fill", [](IOBGraphicSurface* sub) { sub->FillRectangle(2, 3, 4, 5); }, {32, 23, 4, 5}},
        {"fill beyond the edges", [](IOBGraphicSurface* sub) { sub->FillRectangle(-5, -5, 200, 200); }, rc},
        {"frame", [](IOBGraphicSurface* sub) { sub->DrawRectangle(2, 2, 10, 10); }, {32, 22, 11, 11}},
        {"clear", [](IOBGraphicSurface* sub) { sub->Clear(0, 255, 0, 255); }, rc},
        {"clear inside its clip",
         [](IOBGraphicSurface* sub) {
             // Cut to the 60 x 30 sub-surface, columns 50 to 89 become 50 to 59 and rows -4 to 5
             // become 0 to 5. Moved by the origin (30, 20) that is {80, 20, 10, 6}.
             SOBRect clip = {50, -4, 40, 10};
             sub->SetClip(&clip);
             sub->Clear(0, 255, 0, 255);
         },
         {80, 20, 10, 6}},
        {"text", [](IOBGraphicSurface* sub) { sub->DrawString("Hi", -1, 4, 4, EOBText_Top); }, {0, 0, 0, 0}},
        {"text past the right edge",
         [](IOBGraphicSurface* sub) { sub->DrawString("Hello there", -1, 40, 4, EOBText_Top); },
         {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        CComPtr<IOBGraphicSurface> parent = Surface(120, 80);
        // The parent's own clip neither limits the sub-surface nor changes.
        const SOBRect corner = {0, 0, 10, 10};
        // This corner does not touch rc, so a sub-surface that obeyed the parent's clip would draw
        // nothing at all.
        parent->SetClip(&corner);
        CComPtr<IOBGraphicSurface> sub;
        ASSERT_EQ(S_OK, parent->GetSubSurface(&rc, &sub));
        sub->SetColor(255, 255, 255, 255);
        // The font has to be set before the draw, since DrawString draws nothing without one.
        sub->SetFont(font);
        c.draw(sub);

        const SOBRect ink = Drawn(parent);
        // Cases with a known rectangle are compared exactly. Text depends on the font, so for it
        // only the limits are checked: not before its start at (4, 4) and not past the edges of
        // rc.
        if (c.drawn.w > 0) {
            EXPECT_EQ(c.drawn, ink) << c.what;
        } else {
            EXPECT_GT(ink.w, 0) << c.what;
            EXPECT_GE(ink.x, rc.x + 4) << c.what;
            EXPECT_GE(ink.y, rc.y + 4) << c.what;
            EXPECT_LE(ink.x + ink.w, rc.x + rc.w) << c.what;
            EXPECT_LE(ink.y + ink.h, rc.y + rc.h) << c.what;
        }
        SOBRect got = {};
        parent->GetClip(&got);
        EXPECT_EQ(corner, got) << c.what;
        // Taking the clip off the sub-surface must not take it off the parent, so the parent is
        // asked a second time.
        sub->SetClip(nullptr);
        parent->GetClip(&got);
        EXPECT_EQ(corner, got) << c.what;
    }
}

TEST_F(GdiGraphic, ClipOfAnOrdinarySurface) {
    CComPtr<IOBGraphicSurface> surface = Surface(30, 20);
    SOBRect got = {};
    // Without a clip the answer is the whole surface, and a null clip at the end of the test
    // returns to that state.
    surface->GetClip(&got);
    EXPECT_EQ((SOBRect{0, 0, 30, 20}), got);
    SOBRect clip = {5, 5, 10, 4};
    surface->SetClip(&clip);
    surface->GetClip(&got);
    EXPECT_EQ(clip, got);
    surface->Clear(255, 255, 255, 255);
    EXPECT_EQ(clip, Drawn(surface));
    surface->SetClip(nullptr);
    surface->GetClip(&got);
    EXPECT_EQ((SOBRect{0, 0, 30, 20}), got);
}

TEST_F(GdiGraphic, FontMeasuresAndBreaksLines) {
    CComPtr<IOBGraphicFont> font;
    ASSERT_EQ(S_OK, OBCreateGDIFont(20, &font));
    Gdiplus::Font* gdiFont = nullptr;
    // Hands out the font object behind the interface; its address serves at the end of the test to
    // recognise the font again.
    ASSERT_EQ(S_OK, font->GetImpl((void**)&gdiFont));
    ASSERT_NE(nullptr, gdiFont);
    Gdiplus::FontFamily family;
    gdiFont->GetFamily(&family);
    wchar_t name[LF_FACESIZE] = L"";
    family.GetFamilyName(name);
    // Which family answers depends on the fonts installed. The output records it, and the checks
    // below use ranges and comparisons instead of fixed widths.
    std::printf("font family given for Times New Roman: %ls\n", name);

    int height = 0;
    font->GetHeight(&height);
    EXPECT_GE(height, 20);
    EXPECT_LE(height, 40);
    // Starting `none` at -1 shows that the 0 for an empty text is really written.
    int one = 0, two = 0, none = -1;
    font->GetStringWidth("a", -1, &one);
    font->GetStringWidth("aa", -1, &two);
    font->GetStringWidth("", -1, &none);
    EXPECT_GT(one, 0);
    EXPECT_GT(two, one);
    EXPECT_EQ(0, none);
    int cut = 0;
    // The second argument counts bytes, -1 meaning up to the NUL, so two of the four letters
    // measure like "aa".
    font->GetStringWidth("aaaa", 2, &cut);
    EXPECT_EQ(two, cut);

    // Room for all but the last character: the first word and its space.
    const char* text = "one two";
    int all = 0;
    font->GetStringWidth(text, -1, &all);
    int lineWidth = 0, lineLength = 0;
    const char* next = nullptr;
    // One pixel too little for all seven characters, so the break falls back to the last space.
    // The space belongs to the first line, which makes 4 characters, and the next line begins at
    // "two".
    ASSERT_EQ(S_OK, font->GetStringBreak(text, -1, all - 1, &lineWidth, &lineLength, &next));
    EXPECT_EQ(4, lineLength);
    EXPECT_EQ(text + 4, next);
    ASSERT_EQ(S_OK, font->GetStringBreak(text, -1, all + 10, &lineWidth, &lineLength, &next));
    EXPECT_EQ(7, lineLength);
    EXPECT_EQ(all, lineWidth);
    // A null next line tells the caller that the text is used up.
    EXPECT_EQ(nullptr, next);

    // A surface hands its font out again.
    CComPtr<IOBGraphicSurface> surface = Surface(4, 4);
    surface->SetFont(font);
    surface->SetFont(nullptr);  // changes nothing
    CComPtr<IOBGraphicFont> again;
    ASSERT_EQ(S_OK, surface->GetFont(&again));
    void* impl = nullptr;
    again->GetImpl(&impl);
    // Compares the GDI+ font rather than the interface pointers, so it holds even if the surface
    // wraps its font anew.
    EXPECT_EQ(gdiFont, impl);
}

// Each line's room is the font's own width of a prefix of the text, so the
// answers follow from the text whatever the font's metrics.
TEST_F(GdiGraphic, FontBreaksLinesWhereItsOwnWidthsSay) {
    CComPtr<IOBGraphicFont> font;
    ASSERT_EQ(S_OK, OBCreateGDIFont(20, &font));
    // Returns -1 when the font writes no width, which no proper measurement equals.
    auto widthOf = [&](const char* text, int bytes) {
        int width = -1;
        font->GetStringWidth(text, bytes, &width);
        return width;
    };
    const struct {
        const char* what;
        const char* text;
        int room;   // the line is as wide as this many bytes of the text
        int length;  // characters
        int next;    // byte offset of the next line, -1 for none
        int width;   // the line is as wide as this many bytes
    } cases[] = {
        {"the first word and its space", "one two", 5, 4, 4, 4},
        {"everything fits", "one two", 7, 7, -1, 7},
        {"a word longer than the line", "abcdefghij", 5, 5, 5, 5},
        {"a long word after a short one", "ab cdefghijkl", 7, 3, 3, 3},
        // Spaces after a space add no width.
        {"a run of spaces", "ab   cd", 6, 5, 5, 3},
        {"carriage return and line feed", "ab\r\ncd", 4, 4, 4, 4},
        {"a line feed after a long word", "abcdef\ngh", 3, 3, 3, 3},
        {"two-byte letters", "h\xC3\xA9llo w\xC3\xB6rld", 10, 6, 7, 7},
        {"after a comma", "ab,cdefgh", 5, 3, 3, 3},
        {"the first character does not fit", "abc", 0, 1, 1, 1},
        {"an empty text", "", 0, 0, -1, 0},
    };
    for (const auto& c : cases) {
        int lineWidth = -1, lineLength = -1;
        // An address that is neither null nor inside the text, so a null result must have been
        // written by the call. It is never read through.
        const char* next = reinterpret_cast<const char*>(1);
        // The room is measured with the same font. In the case with room 0 the line still takes
        // one character, so a loop that follows `next` moves on.
        ASSERT_EQ(S_OK, font->GetStringBreak(c.text, -1, widthOf(c.text, c.room), &lineWidth, &lineLength, &next))
            << c.what;
        // The length counts characters but `next` counts bytes: the first word with its two-byte
        // letter and the space is 6 characters and 7 bytes.
        EXPECT_EQ(c.length, lineLength) << c.what;
        EXPECT_EQ(c.next, next ? (int)(next - c.text) : -1) << c.what;
        EXPECT_EQ(widthOf(c.text, c.width), lineWidth) << c.what;
    }
}

TEST_F(GdiGraphic, DrawStringPlacesTheTextByItsFlags) {
    CComPtr<IOBGraphicFont> font;
    ASSERT_EQ(S_OK, OBCreateGDIFont(24, &font));
    int width = 0;
    font->GetStringWidth("Hello", -1, &width);
    const struct {
        DWORD flags;
        const char* what;
    } cases[] = {{EOBText_Center | EOBText_Bottom, "centre, bottom"},
                 {EOBText_Top, "left, top"},
                 {EOBText_Right | EOBText_Top, "right, top"}};
    for (const auto& c : cases) {
        CComPtr<IOBGraphicSurface> surface = Surface(200, 100);
        // No font yet: nothing is drawn.
        surface->SetColor(255, 255, 255, 255);
        surface->DrawString("Hello", -1, 100, 60, c.flags);
        EXPECT_EQ(0, Drawn(surface).w) << c.what;
        surface->SetFont(font);
        surface->DrawString("Hello", -1, 100, 60, c.flags);
        SOBRect ink = Drawn(surface);
        ASSERT_GT(ink.w, 0) << c.what;
        // Text is centred by its advance width, while this is the middle of the visible ink, so
        // the check allows a few pixels.
        const int middle = ink.x + ink.w / 2;
        if (c.flags & EOBText_Center) {
            EXPECT_NEAR(100, middle, 4) << c.what;
        } else if (c.flags & EOBText_Right) {
            EXPECT_NEAR(100, ink.x + ink.w, 5) << c.what;
        } else {
            EXPECT_GE(ink.x, 100) << c.what;
        }
        // The text's bottom is at y = 60, and the ink of "Hello" may end up to 12 pixels higher
        // because the room for descenders stays empty.
        if (c.flags & EOBText_Bottom) {
            EXPECT_LE(ink.y + ink.h, 61) << c.what;
            EXPECT_GE(ink.y + ink.h, 60 - 12) << c.what;
        }
        // Here y = 60 is the top of the text, and the ink may begin up to 12 pixels lower, below
        // the space over the capital.
        if (c.flags & EOBText_Top) {
            EXPECT_GE(ink.y, 60) << c.what;
            EXPECT_LE(ink.y, 60 + 12) << c.what;
        }
    }
    // The text ends at a NUL inside the byte count.
    CComPtr<IOBGraphicSurface> cut = Surface(200, 100);
    CComPtr<IOBGraphicSurface> whole = Surface(200, 100);
    for (IOBGraphicSurface* s : {cut.p, whole.p}) {
        s->SetColor(255, 255, 255, 255);
        s->SetFont(font);
    }
    // Eight bytes take in the NUL and "there", but only "Hi" may appear.
    cut->DrawString("Hi\0there", 8, 10, 50, EOBText_Top);
    whole->DrawString("Hi", -1, 10, 50, EOBText_Top);
    EXPECT_EQ(Drawn(whole), Drawn(cut));
}

namespace {

// A 24-bit BMP file of the given pixels (r, g, b), rows top first.
void WriteBmp(const std::string& path, int w, int h, const std::vector<Pixel>& pixels) {
    // BMP rows are padded to a multiple of 4 bytes: two pixels take 6 bytes, and (6 + 3) & ~3
    // makes 8.
    const int row = (w * 3 + 3) & ~3;
    // 54 is the 14-byte file header plus the 40-byte info header. Fields not set below stay zero,
    // which for the compression field means none. A 2 x 1 picture makes 62 bytes.
    std::vector<uint8_t> file(54 + (size_t)row * h, 0);
    // BMP numbers are little-endian, so the lowest byte goes first.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = (uint8_t)(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, (uint32_t)file.size());
    // Where the pixels begin, right after both headers.
    put32(10, 54);
    put32(14, 40);
    put32(18, (uint32_t)w);
    // A positive height means that the rows are stored from the bottom up, which the loop below
    // follows.
    put32(22, (uint32_t)h);
    // One colour plane, then 24 bits a pixel. Both fields are 16 bits wide and their high bytes
    // stay zero.
    file[26] = 1;
    file[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Pixel& p = pixels[(size_t)(y * w + x)];
            size_t at = 54 + (size_t)(h - 1 - y) * row + x * 3;  // bottom row first
            file[at] = (uint8_t)p.b;
            file[at + 1] = (uint8_t)p.g;
            file[at + 2] = (uint8_t)p.r;
        }
    FILE* out = std::fopen(path.c_str(), "wb");
    // A fatal failure leaves only this function; the calling test goes on.
    ASSERT_NE(nullptr, out);
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
}

}  // namespace

TEST_F(GdiGraphic, ImageDecoderDescribesAndRendersThePicture) {
    test_support::TempDir folder;
    std::string path = folder / "two.bmp";
    WriteBmp(path, 2, 1, {{255, 0, 0, 255}, {0, 0, 255, 255}});
    CComPtr<IOBGraphicImageDecoder> decoder;
    decoder.p = new CGDIGraphicImageDecoder(path.c_str());
    // Setting `p` directly takes no reference, so this one is taken by hand for the CComPtr to
    // give back.
    decoder.p->AddRef();
    SOBSurfaceDescription description = {};
    ASSERT_EQ(S_OK, decoder->GetSurfaceDescription(&description));
    EXPECT_EQ(7u, description.flags);
    EXPECT_EQ(2, description.width);
    EXPECT_EQ(1, description.height);
    EXPECT_EQ(32, (int)description.pixelFormat);

    CComPtr<IOBGraphicSurface> target = Surface(8, 4);
    SOBRect rc = {0, 0, 4, 2};
    decoder->RenderTo(target, &rc);
    // The 2 x 1 picture is doubled both ways, so columns 0 and 1 are red and 2 and 3 blue. The two
    // pixels read meet at that border, where smoothing would mix the colours.
    EXPECT_EQ((Pixel{255, 0, 0, 255}), At(target, 1, 1));
    EXPECT_EQ((Pixel{0, 0, 255, 255}), At(target, 2, 1));
    EXPECT_EQ(kNone, At(target, 5, 3));
    // Without a rectangle: the whole target.
    decoder->RenderTo(target, nullptr);
    // Scaled to 8 x 4, the blue half reaches the last pixel.
    EXPECT_EQ((Pixel{0, 0, 255, 255}), At(target, 7, 3));

    CComPtr<IOBGraphicImageDecoder> missing;
    missing.p = new CGDIGraphicImageDecoder((folder / "missing.png").c_str());
    missing.p->AddRef();
    // A file that is not there still gets an answer, a size of 1 x 1. The description held 2 x 1
    // before, so the width at least is newly written.
    ASSERT_EQ(S_OK, missing->GetSurfaceDescription(&description));
    EXPECT_EQ(1, description.width);
    EXPECT_EQ(1, description.height);
}

namespace {

// A decoded picture's size and its pixels as stored (B, G, R, A premultiplied).
struct SDecoded {
    int width = 0, height = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const SDecoded& o) const { return width == o.width && height == o.height && bytes == o.bytes; }
};

// Lets gtest print both sides of a failed comparison, cut to the first 64 bytes, which is 16
// pixels.
std::ostream& operator<<(std::ostream& out, const SDecoded& d) {
    out << d.width << " x " << d.height << ":";
    for (size_t i = 0; i < d.bytes.size() && i < 64; ++i) out << " " << (int)d.bytes[i];
    return out;
}

// Takes over the bitmap.
SDecoded Pixels(HBITMAP bitmap) {
    SDecoded decoded;
    BITMAP info = {};
    // GetObject gives the address of the pixels only for a DIB section; for other bitmaps bmBits
    // is null and the result stays empty.
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info) || !info.bmBits) return decoded;
    decoded.width = info.bmWidth;
    decoded.height = info.bmHeight;
    const uint8_t* rows = static_cast<const uint8_t*>(info.bmBits);
    // The bytes are copied before DeleteObject, which frees the memory they lie in. A 7 x 5
    // picture at 4 bytes a pixel gives 5 rows of 28 bytes, 140 in all.
    decoded.bytes.assign(rows, rows + (size_t)info.bmWidthBytes * info.bmHeight);
    DeleteObject(bitmap);
    return decoded;
}

// What GDI+ itself makes of the file, converted to premultiplied rows.
SDecoded GdiplusPixels(const std::string& path) {
    SDecoded decoded;
    Gdiplus::Bitmap picture(OBWidenText(path.c_str(), -1).c_str());
    if (picture.GetLastStatus() != Gdiplus::Ok) return decoded;
    Gdiplus::Rect whole(0, 0, (INT)picture.GetWidth(), (INT)picture.GetHeight());
    Gdiplus::BitmapData rows = {};
    // Asking for PARGB makes GDI+ convert while locking, whatever format the file has, so the
    // bytes can be compared directly.
    if (picture.LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &rows) != Gdiplus::Ok)
        return decoded;
    decoded.width = (int)rows.Width;
    decoded.height = (int)rows.Height;
    for (UINT y = 0; y < rows.Height; ++y) {
        // Rows start a stride apart, but only width * 4 bytes of each are kept, so padding never
        // enters the comparison.
        const uint8_t* row = static_cast<const uint8_t*>(rows.Scan0) + (size_t)y * rows.Stride;
        decoded.bytes.insert(decoded.bytes.end(), row, row + rows.Width * 4);
    }
    picture.UnlockBits(&rows);
    return decoded;
}

}  // namespace

// The PNG decoder of the imaging components gives GDI+'s own pixels for
// every kind of PNG (fixtures/png/make_pngs.py).
TEST_F(GdiGraphic, PngFilesDecodeToTheirGdiplusPixels) {
    const char* kinds[] = {"rgba8", "rgb8", "gamma", "rgba16", "gray8", "gray_alpha8", "gray1", "palette4_trns",
                           "interlaced"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        const std::string path = TestFile(std::string("windows/fixtures/png/") + kind + ".png");
        const SDecoded reference = GdiplusPixels(path);
        // Fixes the size of the reference first: if GDI+ failed as well, two empty results would
        // pass as equal.
        ASSERT_EQ(7, reference.width);
        ASSERT_EQ(5, reference.height);
        // Taken by the PNG decoder, not handed on to GDI+.
        EXPECT_EQ(reference, Pixels(OBDecodePngFile(OBWidenText(path.c_str(), -1).c_str())));
        // The general entry point has to give the same pixels as the PNG decoder called directly.
        EXPECT_EQ(reference, Pixels(OBDecodeImageFile(path.c_str())));
    }
}

// What the PNG decoder does not take, GDI+ decodes as before.
TEST_F(GdiGraphic, FilesOtherThanWholePngsGetGdiplusAnswer) {
    test_support::TempDir folder;
    const std::string bmp = folder / "two.bmp";
    WriteBmp(bmp, 2, 1, {{255, 0, 0, 255}, {0, 0, 255, 255}});
    const std::string missing = folder / "missing.png";
    for (const std::string& path : {bmp, TestFile("windows/fixtures/png/truncated.png"), missing}) {
        SCOPED_TRACE(path);
        // Null is how the PNG decoder declines a file, here one of another format, one cut short
        // and one that does not exist.
        EXPECT_EQ(nullptr, OBDecodePngFile(OBWidenText(path.c_str(), -1).c_str()));
        // For the missing file both sides are empty and therefore equal.
        EXPECT_EQ(GdiplusPixels(path), Pixels(OBDecodeImageFile(path.c_str())));
    }
    // Shows that the BMP really was decoded and did not match merely as two empty results.
    EXPECT_EQ(2, Pixels(OBDecodeImageFile(bmp.c_str())).width);
}
