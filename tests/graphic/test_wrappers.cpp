// Surface, font and image decoder wrappers made by the universe, checked by
// the pixels they leave on DirectFB surfaces of the dummy system.
#include <gtest/gtest.h>

#include <string>

#include "dfb_util.h"
#include "graphic_support.h"
#include "ob_graphic_universe.h"
#include "ob_graphic_wrappers.h"

using graphic_test::kFont;

namespace {

// Alpha is the top byte, then red, green and blue: this is opaque red.
constexpr uint32_t kRed = 0xFFFF0000;

// Opens a universe of its own for each test. The wrappers are held by CComPtr locals of the test
// body, which are released before TearDown closes the universe.
class WrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(S_OK, OBCreateGraphicUniverse(&m_universe));
        m_universe->SetOption("System", "dummy");
        ASSERT_EQ(S_OK, m_universe->Open(1024, 600, 0));
    }
    void TearDown() override {
        // The override is global to the process. It is taken back here and not in the test alone,
        // so that a test stopped by a failed ASSERT does not leave it to the next one.
        OBSetDirectFBVersionOverride(-1, -1);
        m_universe->Close();
        m_universe->Release();
    }

    // The surface starts fully transparent, so a pixel that reads 0 was never drawn on. A failed
    // creation is recorded but does not stop the test here, hence the null check before Clear.
    CComPtr<IOBGraphicSurface> NewSurface(int w, int h) {
        SOBSurfaceDescription desc = {
            EOBSurfaceDescription_Width | EOBSurfaceDescription_Height | EOBSurfaceDescription_PixelFormat, w, h,
            EOBSurfacePixelFormat_ARGB};
        CComPtr<IOBGraphicSurface> surface;
        EXPECT_EQ(S_OK, m_universe->CreateSurface(&desc, &surface));
        if (surface) surface->Clear(0, 0, 0, 0);
        return surface;
    }
    CComPtr<IOBGraphicFont> NewFont(int height) {
        SOBFontDescription desc = {EOBFontDescription_Height, height};
        CComPtr<IOBGraphicFont> font;
        EXPECT_EQ(S_OK, m_universe->CreateFont(kFont, &desc, &font));
        return font;
    }
    // Reads from the DirectFB surface behind the wrapper, so the check does not rely on the
    // wrapper's own drawing calls.
    static uint32_t Pixel(IOBGraphicSurface* surface, int x, int y) {
        void* impl = nullptr;
        surface->GetImpl(&impl);
        return graphic_test::PixelAt(static_cast<IDirectFBSurface*>(impl), x, y);
    }
    // Bounding box of every pixel with some alpha.
    static SOBRect InkBox(IOBGraphicSurface* surface) {
        int w = 0, h = 0;
        surface->GetSize(&w, &h);
        void* data = nullptr;
        int pitch = 0;
        // The pitch is the length of a row in bytes and can be more than w * 4, so rows are
        // stepped with a char pointer and only then read as pixels.
        surface->Lock(&data, &pitch);
        // The box starts inside out, so the first inked pixel sets all four sides. Without ink the
        // width comes out negative: on a 200 wide surface it is -1 - 200 + 1 = -200, which callers
        // can tell from a real box.
        int x1 = w, y1 = h, x2 = -1, y2 = -1;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (reinterpret_cast<uint32_t*>(static_cast<char*>(data) + y * pitch)[x] >> 24) {
                    x1 = std::min(x1, x);
                    y1 = std::min(y1, y);
                    x2 = std::max(x2, x);
                    y2 = std::max(y2, y);
                }
        surface->Unlock();
        // Both corners are inked pixels, so 1 is added: a single pixel gives a box of 1 x 1.
        return SOBRect{x1, y1, x2 - x1 + 1, y2 - y1 + 1};
    }

    IOBGraphicUniverse* m_universe = nullptr;
};

TEST_F(WrapperTest, ClipComesBackAsItWasSet) {
    CComPtr<IOBGraphicSurface> surface = NewSurface(64, 64);
    SOBRect rc = {10, 10, 20, 20};
    ASSERT_EQ(S_OK, surface->SetClip(&rc));
    SOBRect back = {0, 0, 0, 0};
    ASSERT_EQ(S_OK, surface->GetClip(&back));
    EXPECT_EQ(10, back.x);
    EXPECT_EQ(10, back.y);
    EXPECT_EQ(20, back.w);
    EXPECT_EQ(20, back.h);

    // Clear fills only the clip, whatever the drawing flags.
    surface->SetDrawingFlags(EOBDraw_Blend);
    // The clip set as {10, 10, 20, 20} takes 10 + 20 = 30 as its last pixel, so 21 pixels on a
    // side are filled, although GetClip gives back the 20 that was set.
    surface->Clear(0xFF, 0, 0, 0xFF);
    EXPECT_EQ(kRed, Pixel(surface, 10, 10));
    EXPECT_EQ(kRed, Pixel(surface, 30, 30));  // the region includes its far corner
    EXPECT_EQ(0u, Pixel(surface, 31, 31));
    EXPECT_EQ(0u, Pixel(surface, 9, 10));

    // A null rectangle lifts the clip: (63, 63) lay outside the old one and is now filled.
    ASSERT_EQ(S_OK, surface->SetClip(nullptr));
    surface->Clear(0, 0, 0xFF, 0xFF);
    EXPECT_EQ(0xFF0000FFu, Pixel(surface, 63, 63));
}

TEST_F(WrapperTest, FlagWordsTranslateBitByBit) {
    // Each of the four known bits has its own DirectFB flag, and 15 joins them all. The bits of
    // 0x30 have no counterpart and are dropped.
    struct {
        DWORD flags;
        int blit;
    } blits[] = {
        {0, DSBLIT_NOFX},
        {1, DSBLIT_BLEND_ALPHACHANNEL},
        {2, DSBLIT_BLEND_COLORALPHA},
        {4, DSBLIT_SRC_PREMULTCOLOR},
        {8, DSBLIT_COLORIZE},
        {15, DSBLIT_BLEND_ALPHACHANNEL | DSBLIT_BLEND_COLORALPHA | DSBLIT_SRC_PREMULTCOLOR | DSBLIT_COLORIZE},
        {0x30, DSBLIT_NOFX},
    };
    for (const auto& c : blits) EXPECT_EQ(c.blit, COBGraphicSurface::TranslateBlittingFlags(c.flags)) << c.flags;

    struct {
        DWORD flags;
        int draw;
    } draws[] = {{0, DSDRAW_NOFX}, {1, DSDRAW_BLEND}, {2, DSDRAW_XOR}, {3, DSDRAW_BLEND | DSDRAW_XOR}};
    for (const auto& c : draws) EXPECT_EQ(c.draw, COBGraphicSurface::TranslateDrawingFlags(c.flags)) << c.flags;

    // Text flags are two choices and not free bits. The low two bits choose the horizontal place,
    // where centre beats right, so 3 gives centre. The next two choose the vertical one, where top
    // beats bottom, so 12 gives top. 10 is 2 + 8, right and bottom.
    struct {
        DWORD flags;
        int text;
    } texts[] = {
        {0, DSTF_LEFT},    {1, DSTF_CENTER}, {2, DSTF_RIGHT},  {3, DSTF_CENTER},
        {4, DSTF_TOP},     {8, DSTF_BOTTOM}, {12, DSTF_TOP},   {15, DSTF_CENTER | DSTF_TOP},
        {10, DSTF_RIGHT | DSTF_BOTTOM},
    };
    for (const auto& c : texts) EXPECT_EQ(c.text, COBGraphicSurface::TranslateTextFlags(c.flags)) << c.flags;
}

TEST_F(WrapperTest, BlitsBlendOrCopyAsTheFlagsSay) {
    CComPtr<IOBGraphicSurface> target = NewSurface(8, 8);
    CComPtr<IOBGraphicSurface> source = NewSurface(4, 4);
    // Half-transparent premultiplied blue.
    source->Clear(0, 0, 0x80, 0x80);

    target->Clear(0xFF, 0, 0, 0xFF);
    target->SetBlittingFlags(EOBBlit_BlendAlphaChannel);
    target->Blit(source, nullptr, 0, 0);
    // Premultiplied blending adds the source to what is left of the target. Red keeps 0xFF * (1 -
    // 0x80 / 0xFF) = 0x7F, blue comes in as 0x80, and the alphas 0x80 + 0x7F make 0xFF again. The
    // tolerance of 2 allows for rounding.
    uint32_t blended = Pixel(target, 1, 1);
    EXPECT_EQ(0xFFu, blended >> 24);
    EXPECT_NEAR(0x7F, (int)((blended >> 16) & 0xFF), 2);  // red under it, halved
    EXPECT_NEAR(0x80, (int)(blended & 0xFF), 2);
    // The 4 x 4 source at (0, 0) ends at 3, so this pixel keeps the red.
    EXPECT_EQ(kRed, Pixel(target, 5, 5));

    // Without flags the source replaces what is there; a source rectangle
    // picks the part that goes to (x, y).
    target->SetBlittingFlags(0);
    // Two pixels from 6 on fill 6 and 7, up to the edge of the 8 x 8 target; column 5 must stay
    // red.
    SOBRect part = {0, 0, 2, 2};
    target->Blit(source, &part, 6, 6);
    EXPECT_EQ(0x80000080u, Pixel(target, 6, 6));
    EXPECT_EQ(0x80000080u, Pixel(target, 7, 7));
    EXPECT_EQ(kRed, Pixel(target, 5, 6));

    // Stretching: the whole source into a destination rectangle.
    target->Clear(0, 0, 0, 0);
    // The 4 x 4 source grows to 6 x 6 and covers 2 to 7, which leaves (1, 1) clear.
    SOBRect dest = {2, 2, 6, 6};
    target->StretchBlit(source, nullptr, &dest);
    EXPECT_EQ(0u, Pixel(target, 1, 1));
    EXPECT_EQ(0x80000080u, Pixel(target, 2, 2));
    EXPECT_EQ(0x80000080u, Pixel(target, 7, 7));
}

TEST_F(WrapperTest, RectanglesAndSubSurfaces) {
    CComPtr<IOBGraphicSurface> surface = NewSurface(16, 16);
    surface->SetDrawingFlags(0);
    surface->SetColor(0, 0xFF, 0, 0xFF);
    // Six pixels from 2 on end at 2 + 6 - 1 = 7, so (7, 7) is the far corner of the outline.
    surface->DrawRectangle(2, 2, 6, 6);
    EXPECT_EQ(0xFF00FF00u, Pixel(surface, 2, 2));
    EXPECT_EQ(0xFF00FF00u, Pixel(surface, 7, 7));
    EXPECT_EQ(0u, Pixel(surface, 4, 4));  // outline only

    // The sub-surface shares the pixels of its parent: its (0, 0) is (8, 8) there and its last
    // pixel is (11, 11). What is drawn through it is therefore checked on the parent, as are the
    // pixels just outside.
    SOBRect area = {8, 8, 4, 4};
    CComPtr<IOBGraphicSurface> sub;
    ASSERT_EQ(S_OK, surface->GetSubSurface(&area, &sub));
    int w = 0, h = 0;
    sub->GetSize(&w, &h);
    EXPECT_EQ(4, w);
    EXPECT_EQ(4, h);
    sub->SetColor(0xFF, 0, 0, 0xFF);
    sub->FillRectangle(0, 0, 100, 100);  // clipped to the sub-surface
    EXPECT_EQ(kRed, Pixel(surface, 8, 8));
    EXPECT_EQ(kRed, Pixel(surface, 11, 11));
    EXPECT_EQ(0u, Pixel(surface, 12, 12));
    EXPECT_EQ(0u, Pixel(surface, 7, 8));

    void* pixels = nullptr;
    int pitch = 0;
    ASSERT_EQ(S_OK, surface->Lock(&pixels, &pitch));
    // 16 pixels of 4 bytes need 64 bytes; a row may be longer but not shorter.
    EXPECT_GE(pitch, 16 * 4);
    // Row 9, column 9 lies in the red square drawn through the sub-surface, so the lock shows the
    // same pixels as the drawing calls.
    EXPECT_EQ(kRed, reinterpret_cast<uint32_t*>(static_cast<char*>(pixels) + 9 * pitch)[9]);
    surface->Unlock();
}

TEST_F(WrapperTest, TextIsPlacedByTheTextFlags) {
    CComPtr<IOBGraphicFont> font = NewFont(24);
    int height = 0;
    ASSERT_EQ(S_OK, font->GetHeight(&height));
    EXPECT_GE(height, 20);

    CComPtr<IOBGraphicSurface> surface = NewSurface(200, 100);
    ASSERT_EQ(S_OK, surface->SetFont(font));
    surface->SetColor(0xFF, 0xFF, 0xFF, 0xFF);
    // Where the ink of the text must reach, seen from the point (100, 50) it is drawn at. Several
    // of these can hold at once: centred text lies on both sides of x.
    struct Case {
        DWORD flags;
        bool leftOfX, rightOfX, aboveY, belowY;
    } cases[] = {
        {0, false, true, true, false},   // starts at x, y is the baseline
        {1, true, true, true, false},    // centred on x
        {3, true, true, true, false},    // centre wins over right
        {2, true, false, true, false},   // ends at x
        {4, false, true, false, true},   // y is the top
        {12, false, true, false, true},  // top wins over bottom
        {8, false, true, true, false},   // y is the bottom
    };
    for (const Case& c : cases) {
        surface->Clear(0, 0, 0, 0);
        // A length of -1 takes the string up to its terminating 0. The letter M has no part below
        // the baseline, so with y as the baseline no ink is expected below it.
        ASSERT_EQ(S_OK, surface->DrawString("MMM", -1, 100, 50, c.flags));
        SOBRect ink = InkBox(surface);
        // Stops before an empty box, whose sides would make the comparisons below meaningless.
        ASSERT_GT(ink.w, 0) << c.flags;
        // The margin of 5 pixels on either side absorbs the small gap or overhang of a glyph: text
        // that starts at 100 does not count as left of x until its ink begins before 95.
        EXPECT_EQ(c.leftOfX, ink.x < 95) << c.flags;
        EXPECT_EQ(c.rightOfX, ink.x + ink.w > 105) << c.flags;
        EXPECT_EQ(c.aboveY, ink.y < 45) << c.flags;
        EXPECT_EQ(c.belowY, ink.y + ink.h > 55) << c.flags;
    }
    // A byte count draws only that part.
    surface->Clear(0, 0, 0, 0);
    surface->DrawString("MMM", 1, 10, 50, 0);
    int oneWidth = InkBox(surface).w;
    surface->Clear(0, 0, 0, 0);
    surface->DrawString("MMM", -1, 10, 50, 0);
    // Three letters and the gaps between them are wider than two letters alone, so the count of 1
    // must have stopped after the first.
    EXPECT_GT(InkBox(surface).w, 2 * oneWidth);
}

TEST_F(WrapperTest, FontOfASurfaceComesBackWrapped) {
    CComPtr<IOBGraphicSurface> surface = NewSurface(8, 8);
    IOBGraphicFont* none = reinterpret_cast<IOBGraphicFont*>(0x1);
    // With no font set the call fails and leaves the caller's pointer as it was.
    EXPECT_EQ(E_FAIL, surface->GetFont(&none));
    EXPECT_EQ(reinterpret_cast<IOBGraphicFont*>(0x1), none);

    CComPtr<IOBGraphicFont> font = NewFont(16);
    surface->SetFont(font);
    CComPtr<IOBGraphicFont> back;
    ASSERT_EQ(S_OK, surface->GetFont(&back));
    void* a = nullptr;
    void* b = nullptr;
    font->GetImpl(&a);
    back->GetImpl(&b);
    // The wrapper handed back may be a new object; what has to be the same is the DirectFB font
    // behind both.
    EXPECT_EQ(a, b);

    // Setting null takes the font off again, so GetFont fails as it did at the start.
    surface->SetFont(nullptr);
    EXPECT_EQ(E_FAIL, surface->GetFont(&none));
}

TEST_F(WrapperTest, EmptyWrapperAnswersNull) {
    // Made directly and not by the universe, so there is no DirectFB surface behind it. Its count
    // starts at 0 and the AddRef makes this test the one owner.
    COBGraphicSurface* surface = new COBGraphicSurface;
    surface->AddRef();
    void* impl = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(S_OK, surface->GetImpl(&impl));
    EXPECT_EQ(nullptr, impl);
    // Drawing without a surface has to fail, whereas GetImpl succeeds and hands out null.
    EXPECT_EQ(E_FAIL, surface->FillRectangle(0, 0, 1, 1));
    IUnknown* unknown = nullptr;
    EXPECT_EQ(S_OK, surface->QueryInterface(IID_IUnknown, (void**)&unknown));
    unknown->Release();
    EXPECT_EQ(E_NOINTERFACE, surface->QueryInterface(IID_IOBGraphicFont, (void**)&unknown));
    // A count of 0 shows that the references balance: the successful QueryInterface was released
    // and the refused one added none.
    EXPECT_EQ(0u, surface->Release());
}

TEST_F(WrapperTest, StringBreakIsCorrectedOnlyForTheOldLibrary) {
    CComPtr<IOBGraphicFont> font = NewFont(16);
    int width = 0, length = 0;
    // Not null at first, so that the null found later must have been written by the call.
    const char* next = reinterpret_cast<const char*>(0x1);

    // Everything fits: no next line.
    OBSetDirectFBVersionOverride(1, 7);
    EXPECT_FALSE(OBDirectFBNeedsBreakCorrection());
    ASSERT_EQ(S_OK, font->GetStringBreak("ab cd", -1, 1000, &width, &length, &next));
    EXPECT_EQ(nullptr, next);
    // The uncorrected length, against which the length for the old version is compared.
    const int plain = length;
    EXPECT_GT(width, 0);

    OBSetDirectFBVersionOverride(1, 0);
    EXPECT_TRUE(OBDirectFBNeedsBreakCorrection());
    ASSERT_EQ(S_OK, font->GetStringBreak("ab cd", -1, 1000, &width, &length, &next));
    // The same library measures the same text in both runs, so the one more comes from the
    // wrapper, which adds it when it takes the library for version 1.0 and the text fits whole.
    EXPECT_EQ(plain + 1, length);

    // A break before the end is never corrected.
    int abWidth = 0;
    // The line is just wide enough for "ab " and leaves no room for "cd", so the break must fall
    // after the blank whichever version is set.
    font->GetStringWidth("ab ", -1, &abWidth);
    for (int minor : {0, 7}) {
        OBSetDirectFBVersionOverride(1, minor);
        ASSERT_EQ(S_OK, font->GetStringBreak("ab cd", -1, abWidth, &width, &length, &next));
        ASSERT_NE(nullptr, next);
        EXPECT_STREQ("cd", next);
        // "ab " has three bytes, so a corrected length of 4 would reach into the next line.
        EXPECT_LE(length, 3);
    }

    OBSetDirectFBVersionOverride(-1, -1);
    // Without an override the version of the linked library decides, and 1.0 is the one that needs
    // the correction.
    EXPECT_EQ(directfb_major_version == 1 && directfb_minor_version == 0, OBDirectFBNeedsBreakCorrection() != 0);
}

TEST_F(WrapperTest, CreateOperationsHandOutOneReferenceOrFail) {
    // The flags mark only width and height as given; the pixel format is filled in but not
    // announced.
    SOBSurfaceDescription desc = {EOBSurfaceDescription_Width | EOBSurfaceDescription_Height, 33, 17,
                                  EOBSurfacePixelFormat_ARGB};
    CComPtr<IOBGraphicSurface> surface;
    ASSERT_EQ(S_OK, m_universe->CreateSurface(&desc, &surface));
    int w = 0, h = 0;
    surface->GetSize(&w, &h);
    EXPECT_EQ(33, w);
    EXPECT_EQ(17, h);
    void* impl = nullptr;
    surface->GetImpl(&impl);
    DFBSurfaceCapabilities caps = DSCAPS_NONE;
    static_cast<IDirectFBSurface*>(impl)->GetCapabilities(static_cast<IDirectFBSurface*>(impl), &caps);
    // The wrapper asks for premultiplied surfaces by itself, as the description says nothing about
    // it.
    EXPECT_TRUE(caps & DSCAPS_PREMULTIPLIED);
    // Release returns the count that is left, so one AddRef and one Release make it visible
    // without changing it.
    surface->AddRef();
    EXPECT_EQ(1u, surface->Release());  // only the caller's reference

    SOBFontDescription fdesc = {0, 0};
    // The markers below show that a create call that fails leaves the out pointer untouched.
    IOBGraphicFont* font = reinterpret_cast<IOBGraphicFont*>(0x1);
    EXPECT_EQ(E_FAIL, m_universe->CreateFont("/nonexistent/font.ttf", &fdesc, &font));
    EXPECT_EQ(reinterpret_cast<IOBGraphicFont*>(0x1), font);
    IOBGraphicImageDecoder* decoder = reinterpret_cast<IOBGraphicImageDecoder*>(0x1);
    EXPECT_EQ(E_FAIL, m_universe->CreateImageDecoder("/nonexistent/picture.png", &decoder));
    EXPECT_EQ(reinterpret_cast<IOBGraphicImageDecoder*>(0x1), decoder);
    IOBGraphicSurface* loaded = reinterpret_cast<IOBGraphicSurface*>(0x1);
    EXPECT_EQ(E_FAIL, m_universe->CreateSurfaceFromFile("/nonexistent/picture.png", 0, 0, &loaded, FALSE, 1.0f));
    EXPECT_EQ(reinterpret_cast<IOBGraphicSurface*>(0x1), loaded);
}

TEST_F(WrapperTest, DecoderDescribesAndRendersTheImage) {
    graphic_test::TempDir dir;
    const std::string path = dir.File("green.png");
    graphic_test::WriteFile(path, graphic_test::SolidPng(12, 7, 0xFF00FF00));

    CComPtr<IOBGraphicImageDecoder> decoder;
    ASSERT_EQ(S_OK, m_universe->CreateImageDecoder(path.c_str(), &decoder));
    // The flags start at 0, so those found later were set by the decoder to say which fields it
    // filled.
    SOBSurfaceDescription desc = {0, 0, 0, EOBSurfacePixelFormat_ARGB};
    ASSERT_EQ(S_OK, decoder->GetSurfaceDescription(&desc));
    EXPECT_EQ((uint32_t)(EOBSurfaceDescription_Width | EOBSurfaceDescription_Height |
                         EOBSurfaceDescription_PixelFormat),
              desc.flags);
    EXPECT_EQ(12, desc.width);
    EXPECT_EQ(7, desc.height);

    CComPtr<IOBGraphicSurface> surface = NewSurface(30, 30);
    // The place has the size of the picture, so nothing is scaled: the last pixel is 10 + 12 - 1 =
    // 21 across and 10 + 7 - 1 = 16 down, and column 22 stays clear.
    SOBRect into = {10, 10, 12, 7};
    ASSERT_EQ(S_OK, decoder->RenderTo(surface, &into));
    EXPECT_EQ(0xFF00FF00u, Pixel(surface, 10, 10));
    EXPECT_EQ(0xFF00FF00u, Pixel(surface, 21, 16));
    EXPECT_EQ(0u, Pixel(surface, 22, 16));
    ASSERT_EQ(S_OK, decoder->RenderTo(surface, nullptr));  // scaled to the whole surface
    EXPECT_TRUE(graphic_test::Near(0xFF00FF00u, Pixel(surface, 29, 29)));

    CComPtr<IOBGraphicSurface> fromFile;
    // With 0 for both sides the surface takes the size of the picture, 12 x 7, whose last pixel is
    // (11, 6).
    ASSERT_EQ(S_OK, m_universe->CreateSurfaceFromFile(path.c_str(), 0, 0, &fromFile, FALSE, 1.0f));
    int w = 0, h = 0;
    fromFile->GetSize(&w, &h);
    EXPECT_EQ(12, w);
    EXPECT_EQ(7, h);
    EXPECT_EQ(0xFF00FF00u, Pixel(fromFile, 11, 6));
}

// DirectFB's BMP loader crashes when it is asked to draw into a place with a
// side of 0: a picture far taller or wider than the place it is fitted to
// still covers a line of one pixel, and an empty place draws nothing.
TEST_F(WrapperTest, SliversOfBmpPicturesAreDrawnAndEmptyPlacesLeftAlone) {
    graphic_test::TempDir dir;
    // The 1 x 200 picture shrinks by 80 / 200 = 0.4 to less than a pixel in width, so it is kept
    // at 1 and centred at (120 - 1) / 2 = 59. The 200 x 1 picture shrinks by 120 / 200 = 0.6 and
    // lands on row (80 - 1) / 2 = 39.
    struct {
        const char* name;
        int width, height;
        int drawnX, drawnY;  // a pixel of the drawn line in the 120 x 80 fit
    } cases[] = {{"tall.bmp", 1, 200, 59, 40}, {"wide.bmp", 200, 1, 60, 39}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        graphic_test::WriteFile(path, graphic_test::SolidBmp(c.width, c.height, 0x00FF00));

        CComPtr<IOBGraphicSurface> fitted;
        ASSERT_EQ(S_OK, m_universe->CreateSurfaceFromFile(path.c_str(), 120, 80, &fitted, TRUE, 1.0f));
        EXPECT_TRUE(graphic_test::Near(0xFF00FF00u, Pixel(fitted, c.drawnX, c.drawnY)));
        // Far from the line, so it shows that the rest of the 120 x 80 surface is left
        // transparent.
        EXPECT_EQ(0u, Pixel(fitted, 10, 10));

        CComPtr<IOBGraphicImageDecoder> decoder;
        ASSERT_EQ(S_OK, m_universe->CreateImageDecoder(path.c_str(), &decoder));
        // DirectFB 1.7.7's BMP loader reads freed memory when it is released
        // without having drawn once (nothing here releases one undrawn).
        CComPtr<IOBGraphicSurface> drawn = NewSurface(30, 30);
        SOBRect whole{0, 0, 30, 30};
        ASSERT_EQ(S_OK, decoder->RenderTo(drawn, &whole));
        CComPtr<IOBGraphicSurface> surface = NewSurface(30, 30);
        // No width, no height and a negative width: each counts as empty, succeeds and must leave
        // the corner it names clear.
        for (SOBRect empty : {SOBRect{5, 5, 0, 10}, SOBRect{5, 5, 10, 0}, SOBRect{5, 5, -3, 10}}) {
            EXPECT_EQ(S_OK, decoder->RenderTo(surface, &empty));
            EXPECT_EQ(0u, Pixel(surface, 5, 5));
        }
    }
}

}  // namespace
