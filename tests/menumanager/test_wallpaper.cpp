// The start-up wallpaper: fading, the picture styles (pixels read back),
// the picture stack and the start-up background setting; the menu screen's
// background over its pictures in this folder's solvane/.
#include <cstdio>
#include <string>
#include <vector>

#include "menu_test_support.h"
#include "png_support.h"
#include "MenuManager/ob_menu_pictures_dfb.h"
#include "MenuManager/ob_wallpaper.h"

namespace {

class WallpaperTest : public OpenManagerTest {
protected:
    void SetUp() override {}
    void TearDown() override {
        if (target) target->Release(target);
        if (wallpaper) {
            if (universe) universe->RemoveObject(wallpaper);
            wallpaper->Release();
        }
        OpenManagerTest::TearDown();
    }

    // Opens the screen and puts a new wallpaper into the universe.
    void Join() {
        OpenAt(1024, 600);
        AddWallpaper();
    }

    void AddWallpaper() {
        wallpaper = new CNorvikWallpaper(manager, 0.0f);
        wallpaper->AddRef();
        ASSERT_EQ(universe->AddObject(wallpaper), S_OK);
        target = NewScreenSurface();
        ASSERT_NE(target, nullptr);
    }

    // A screen-sized ARGB surface, or null.
    IDirectFBSurface* NewScreenSurface() {
        IDirectFB* dfb = nullptr;
        universe->GetDirectFB(&dfb);
        DFBSurfaceDescription desc = {};
        desc.flags = (DFBSurfaceDescriptionFlags)(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
        desc.width = 1024;
        desc.height = 600;
        desc.pixelformat = DSPF_ARGB;
        IDirectFBSurface* surface = nullptr;
        if (dfb->CreateSurface(dfb, &desc, &surface) != DFB_OK) surface = nullptr;
        dfb->Release(dfb);
        return surface;
    }

    // Draws the wallpaper onto a cleared screen-sized surface.
    void DrawOnce() {
        target->Clear(target, 0, 0, 0, 0);
        DFBRectangle screen = {0, 0, 1024, 600};
        wallpaper->Draw(target, &screen);
    }

    CNorvikWallpaper* wallpaper = nullptr;
    IDirectFBSurface* target = nullptr;
};

const uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF, kNone = 0;
// What the wallpaper leaves around a fitted picture: opaque black bars.
const uint32_t kBars = 0xFF000000;

}  // namespace

TEST_F(WallpaperTest, FadesDownInStepsThenEasesOutAndStops) {
    wallpaper = new CNorvikWallpaper(nullptr, 0.0f);
    wallpaper->AddRef();
    while (wallpaper->IsChanging()) wallpaper->Clock();  // settle the start
    EXPECT_EQ(wallpaper->GetAlpha(), 255.0f);

    wallpaper->SetDestAlpha(0);
    const float steps[] = {191, 127, 69.85f, 38.42f, 21.13f, 11.62f, 6.39f, 3.52f, 0};
    for (float expected : steps) {
        EXPECT_EQ(wallpaper->Clock(), S_OK);
        EXPECT_NEAR(wallpaper->GetAlpha(), expected, 0.01f);
    }
    EXPECT_TRUE(wallpaper->IsChanging());
    EXPECT_EQ(wallpaper->Clock(), S_OK);
    EXPECT_FALSE(wallpaper->IsChanging());
    EXPECT_EQ(wallpaper->Clock(), S_FALSE);

    wallpaper->SetDestAlpha(255);
    int clocks = 0;
    while (wallpaper->IsChanging() && clocks < 100) {
        wallpaper->Clock();
        ++clocks;
    }
    EXPECT_EQ(wallpaper->GetAlpha(), 255.0f);
    EXPECT_LT(clocks, 20);
}

TEST_F(WallpaperTest, PictureStylesFillTheScreen) {
    Join();
    struct SSample {
        int x, y;
        uint32_t pixel;
    };
    struct {
        IOBWallpaperControl::EWPStyle style;
        SSample samples[6];
    } cases[] = {
        // The four bands across the whole screen.
        {IOBWallpaperControl::EWPStyle_Stretch,
         {{128, 300, kRed}, {384, 300, kGreen}, {640, 300, kBlue}, {896, 300, kWhite}, {128, 5, kRed}, {896, 595, kWhite}}},
        // Fitted inside: 1024 x 300 from y 150, bars above and below.
        {IOBWallpaperControl::EWPStyle_Scale,
         {{128, 160, kRed}, {384, 300, kGreen}, {640, 300, kBlue}, {896, 440, kWhite}, {512, 140, kBars}, {512, 460, kBars}}},
        // Covering: 2048 x 600 from x -512, only the middle bands show.
        {IOBWallpaperControl::EWPStyle_Zoom,
         {{10, 300, kGreen}, {500, 300, kGreen}, {530, 300, kBlue}, {1010, 300, kBlue}, {256, 5, kGreen}, {768, 595, kBlue}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        ASSERT_EQ(wallpaper->SetWallpaper("pictures/bands2048x600.png", c.style), S_OK);
        const char* path = nullptr;
        IOBWallpaperControl::EWPStyle style = IOBWallpaperControl::EWPStyle_Tile;
        wallpaper->GetWallpaper(&path, &style);
        EXPECT_STREQ(path, "pictures/bands2048x600.png");
        EXPECT_EQ(style, c.style);
        DrawOnce();
        for (const SSample& s : c.samples)
            EXPECT_PRED2(PixelNear, PixelAt(target, s.x, s.y), s.pixel) << "at " << s.x << "," << s.y;
    }

    // Tiling and centring are refused and keep the picture.
    EXPECT_EQ(wallpaper->SetWallpaper("pictures/cyan64x32.png", IOBWallpaperControl::EWPStyle_Tile), E_FAIL);
    EXPECT_EQ(wallpaper->SetWallpaper("pictures/cyan64x32.png", IOBWallpaperControl::EWPStyle_Center), E_FAIL);
    DrawOnce();
    EXPECT_PRED2(PixelNear, PixelAt(target, 10, 300), kGreen);
}

TEST_F(WallpaperTest, OpaquePictureReplacesWhatIsBelowAndAFadedOneBlends) {
    Join();
    ASSERT_EQ(wallpaper->SetWallpaper("pictures/bands2048x600.png", IOBWallpaperControl::EWPStyle_Stretch), S_OK);
    DFBRectangle screen = {0, 0, 1024, 600};
    struct {
        int alpha;
        uint32_t red, white;  // colour of the bands at x 128 and 896, drawn over blue
    } cases[] = {
        {255, 0xFF0000, 0xFFFFFF},
        {128, 0x80007F, 0x8080FF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alpha);
        wallpaper->SetAlpha(c.alpha, true);
        target->Clear(target, 0, 0, 255, 255);
        wallpaper->Draw(target, &screen);
        EXPECT_PRED2(PixelNear, PixelAt(target, 128, 300) & 0xFFFFFF, c.red);
        EXPECT_PRED2(PixelNear, PixelAt(target, 896, 300) & 0xFFFFFF, c.white);
    }
}

TEST_F(WallpaperTest, PushedPictureCoversTheBaseUntilPopped) {
    Join();
    wallpaper->SetWallpaper("pictures/bands2048x600.png", IOBWallpaperControl::EWPStyle_Stretch);
    IDirectFBSurface* cyan = nullptr;
    ASSERT_EQ(manager->LoadImage("pictures/cyan64x32.png", &cyan), S_OK);
    wallpaper->PushWallpaper(cyan);
    DrawOnce();
    EXPECT_PRED2(PixelNear, PixelAt(target, 10, 10), 0xFF00FFFFu);
    EXPECT_EQ(PixelAt(target, 100, 100), kNone);  // drawn at its own size
    wallpaper->PopWallpaper();
    wallpaper->PopWallpaper();  // an empty stack is fine
    DrawOnce();
    EXPECT_PRED2(PixelNear, PixelAt(target, 10, 10), kRed);
    cyan->Release(cyan);

    // A transparent wallpaper draws nothing.
    wallpaper->SetAlpha(0, true);
    DrawOnce();
    EXPECT_EQ(PixelAt(target, 10, 10), kNone);
}

TEST_F(WallpaperTest, JoiningTheUniverseLoadsTheStartUpBackground) {
    IOBAppSettings* settings = RegisterSettings();
    settings->SetString("_Background", "pictures/cyan64x32.png");
    Join();
    DrawOnce();
    EXPECT_PRED2(PixelNear, PixelAt(target, 1000, 590), 0xFF00FFFFu);  // stretched over the screen
    const char* path = nullptr;
    wallpaper->GetWallpaper(&path, nullptr);
    EXPECT_STREQ(path, "");
}

// The start-up background rendered ahead is what the wallpaper shows, taken
// once and only by a request of the same size; one nobody takes is dropped.
TEST_F(WallpaperTest, PreparedBackgroundIsTakenOnceByTheSameRequest) {
    const std::string picture = home.Path() + "/bands.png";
    CopyFile("pictures/bands2048x600.png", picture);
    IOBAppSettings* settings = RegisterSettings();
    settings->SetString("_Background", picture.c_str());
    OpenAt(1024, 600);
    OBPreparePictureFile(universe, picture.c_str(), 1024, 600, true);

    // A request of another size is rendered on its own.
    IDirectFBSurface* half = OBRenderPictureFile(universe, picture.c_str(), 512, 300, nullptr, true);
    ASSERT_NE(half, nullptr);
    int w = 0, h = 0;
    half->GetSize(half, &w, &h);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 300);
    half->Release(half);

    AddWallpaper();
    DrawOnce();
    EXPECT_PRED2(PixelNear, PixelAt(target, 128, 300), kRed);
    EXPECT_PRED2(PixelNear, PixelAt(target, 896, 595), kWhite);

    // The same pixels as a picture rendered now; once taken, a request
    // reads the file again.
    IDirectFBSurface* fresh = OBRenderPictureFile(universe, picture.c_str(), 1024, 600, nullptr, true);
    ASSERT_NE(fresh, nullptr);
    IDirectFBSurface* drawn = NewScreenSurface();
    drawn->Clear(drawn, 0, 0, 0, 0);
    drawn->SetBlittingFlags(drawn, DSBLIT_NOFX);
    drawn->Blit(drawn, fresh, nullptr, 0, 0);
    EXPECT_EQ(test_support::PixelsDiffering(target, drawn), 0);
    drawn->Release(drawn);
    fresh->Release(fresh);
    ASSERT_EQ(std::remove(picture.c_str()), 0);
    EXPECT_EQ(OBRenderPictureFile(universe, picture.c_str(), 1024, 600, nullptr, true), nullptr);

    OBPreparePictureFile(universe, "pictures/cyan64x32.png", 1024, 600, true);
    OBDropPreparedPicture();
    OBDropPreparedPicture();  // nothing left: fine
}

// A picture decoded before the universe opens is taken by the next rendering
// of that file at that size, with the very pixels DirectFB's provider makes
// of it; a file it cannot vouch for so is left to the provider.
TEST_F(WallpaperTest, PictureDecodedAheadIsTheProvidersRendering) {
    std::vector<uint32_t> opaque(64 * 32), translucent;
    for (size_t i = 0; i < opaque.size(); i++) opaque[i] = 0xFF000000u | (uint32_t)(i * 2654435761u >> 8);
    translucent = opaque;
    translucent[700] = 0x80402010u;
    home.Write("opaque.png", test_support::EncodePng(64, 32, opaque));
    home.Write("translucent.png", test_support::EncodePng(64, 32, translucent));
    CopyFile("solvane/background.png", home.Path() + "/rgb.png");  // 8-bit RGB, compressed and filtered
    CopyFile("pictures/cyan64x32.png", home.Path() + "/palette.png");
    struct SCase {
        const char* file;
        int width, height;
        bool premultiplied;
        bool taken;
    } cases[] = {
        {"opaque.png", 64, 32, true, true},        {"opaque.png", 64, 32, false, true},
        {"rgb.png", 64, 32, true, true},           {"translucent.png", 64, 32, true, false},
        {"opaque.png", 32, 16, true, false},       {"palette.png", 64, 32, true, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.width) + (c.premultiplied ? " premultiplied" : ""));
        const std::string path = home.Path() + "/" + c.file;
        const std::string kept = path + ".kept";
        CopyFile(path, kept);
        OBDecodePictureAhead(path.c_str(), c.width, c.height);
        if (!universe) OpenAt(1024, 600);  // the decoding needs no open universe
        // DirectFB's own rendering of the file, before it is taken away.
        IDirectFB* dfb = nullptr;
        ASSERT_EQ(universe->GetDirectFB(&dfb), S_OK);
        IDirectFBImageProvider* provider = nullptr;
        ASSERT_EQ(dfb->CreateImageProvider(dfb, path.c_str(), &provider), DFB_OK);
        DFBSurfaceDescription desc = {};
        desc.flags = (DFBSurfaceDescriptionFlags)(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT | DSDESC_CAPS);
        desc.caps = c.premultiplied ? DSCAPS_PREMULTIPLIED : DSCAPS_NONE;
        desc.width = c.width;
        desc.height = c.height;
        desc.pixelformat = DSPF_ARGB;
        IDirectFBSurface* reference = nullptr;
        ASSERT_EQ(dfb->CreateSurface(dfb, &desc, &reference), DFB_OK);
        EXPECT_EQ(provider->RenderTo(provider, reference, nullptr), DFB_OK);
        provider->Release(provider);
        dfb->Release(dfb);

        // Without the file only pixels decoded ahead can be rendered.
        ASSERT_EQ(std::remove(path.c_str()), 0);
        IDirectFBSurface* rendered =
            OBRenderPictureFile(universe, path.c_str(), c.width, c.height, nullptr, c.premultiplied);
        EXPECT_EQ(rendered != nullptr, c.taken);
        if (rendered) {
            EXPECT_EQ(test_support::PixelsDiffering(rendered, reference), 0);
            rendered->Release(rendered);
        }
        // Taken once: the next rendering reads the file again.
        EXPECT_EQ(OBRenderPictureFile(universe, path.c_str(), c.width, c.height, nullptr, c.premultiplied), nullptr);
        reference->Release(reference);
        ASSERT_EQ(std::rename(kept.c_str(), path.c_str()), 0);
    }
}

// While the picture decoded ahead is lent, DirectFB's next provider of that
// file renders the decoded pixels where they are what its own provider
// makes of them, and is DirectFB's own for everything else. The file is
// changed after the decoding, so the rendering shows which pixels it drew.
TEST_F(WallpaperTest, LentPictureIsDirectFBsNextRenderingOfTheFile) {
    OpenAt(1024, 600);
    IDirectFB* dfb = nullptr;
    ASSERT_EQ(universe->GetDirectFB(&dfb), S_OK);
    std::vector<uint32_t> before(64 * 32), after(64 * 32);
    for (size_t i = 0; i < before.size(); i++) {
        before[i] = 0xFF000000u | (uint32_t)(i * 2654435761u >> 8);
        after[i] = before[i] ^ 0x00FFFFFFu;
    }
    std::vector<uint32_t> translucent = before;
    translucent[700] = 0x80402010u;
    const std::string path = home.Path() + "/lent.png";
    const std::string other = home.Path() + "/other.png";
    home.Write("other.png", test_support::EncodePng(64, 32, translucent));
    // DirectFB's own rendering of a picture file into a new surface.
    auto render = [&](const std::string& file, DFBSurfacePixelFormat format, int width, int height,
                      const DFBRectangle* rect) -> IDirectFBSurface* {
        IDirectFBImageProvider* provider = nullptr;
        if (dfb->CreateImageProvider(dfb, file.c_str(), &provider) != DFB_OK) return nullptr;
        DFBSurfaceDescription desc = {};
        desc.flags = (DFBSurfaceDescriptionFlags)(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
        desc.width = width;
        desc.height = height;
        desc.pixelformat = format;
        IDirectFBSurface* surface = nullptr;
        if (dfb->CreateSurface(dfb, &desc, &surface) == DFB_OK) {
            surface->Clear(surface, 0, 0, 0, 0);
            if (provider->RenderTo(provider, surface, rect) != DFB_OK) {
                surface->Release(surface);
                surface = nullptr;
            }
        }
        provider->Release(provider);
        return surface;
    };
    const DFBRectangle part = {0, 0, 32, 32};
    struct SCase {
        const char* name;
        const std::vector<uint32_t>& pixels;
        const std::string& file;  // rendered while lent
        DFBSurfacePixelFormat format;
        int width, height;
        const DFBRectangle* rect;
        bool lentPixels;  // drawn from the picture as it was decoded
    } cases[] = {
        {"layer's format", before, path, DSPF_RGB32, 64, 32, nullptr, true},
        {"ARGB", before, path, DSPF_ARGB, 64, 32, nullptr, true},
        {"scaled", before, path, DSPF_ARGB, 128, 64, nullptr, false},
        {"into a part", before, path, DSPF_ARGB, 64, 32, &part, false},
        {"other format", before, path, DSPF_AiRGB, 64, 32, nullptr, false},
        {"translucent", translucent, path, DSPF_ARGB, 64, 32, nullptr, false},
        {"another file", before, other, DSPF_ARGB, 64, 32, nullptr, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        home.Write("lent.png", test_support::EncodePng(64, 32, c.pixels));
        IDirectFBSurface* decoded = render(path, c.format, c.width, c.height, c.rect);
        OBDecodePictureAhead(path.c_str(), 64, 32);
        // Replaced, not rewritten: the decoding reads the file it opened.
        home.Write("lent.new", test_support::EncodePng(64, 32, after));
        ASSERT_EQ(std::rename((home.Path() + "/lent.new").c_str(), path.c_str()), 0);
        IDirectFBSurface* current = render(path, c.format, c.width, c.height, c.rect);
        IDirectFBSurface* own = render(c.file, c.format, c.width, c.height, c.rect);
        OBLendDecodedPicture(true);
        IDirectFBSurface* lent = render(c.file, c.format, c.width, c.height, c.rect);
        IDirectFBSurface* again = render(path, c.format, c.width, c.height, c.rect);
        OBLendDecodedPicture(false);
        IDirectFBSurface* ended = render(path, c.format, c.width, c.height, c.rect);
        ASSERT_TRUE(decoded && current && own && lent && again && ended);
        EXPECT_EQ(test_support::PixelsDiffering(lent, c.lentPixels ? decoded : own), 0);
        EXPECT_NE(test_support::PixelsDiffering(decoded, current), 0);
        // Lent once, to a provider of its own file: the next provider of it
        // is DirectFB's own, and so is any after the lending ends.
        EXPECT_EQ(test_support::PixelsDiffering(again, c.file == path ? current : decoded), 0);
        EXPECT_EQ(test_support::PixelsDiffering(ended, current), 0);
        for (IDirectFBSurface* s : {decoded, current, own, lent, again, ended}) s->Release(s);
        OBDropPreparedPicture();
    }
    dfb->Release(dfb);
}

// The menu screen's background is its picture with the dot pattern blended
// over it (here an opaque picture of four bands, and dots of half-transparent
// white over the top left quarter): every pixel as the blender makes it from
// the two pictures, at full alpha whatever was below, and fading.
TEST_F(WallpaperTest, MenuBackgroundIsItsPictureWithTheDotsBlendedOver) {
    OpenAt(1024, 600);
    target = NewScreenSurface();
    IDirectFBSurface* reference = NewScreenSurface();
    IDirectFBSurface* back = OBRenderPictureFile(universe, "./solvane/background.png", 1024, 600, nullptr, false);
    IDirectFBSurface* dots = OBRenderPictureFile(universe, "./solvane/dot1024.png", 1024, 600, nullptr, false);
    ASSERT_TRUE(target && reference && back && dots);
    ASSERT_TRUE(OBSurfaceIsOpaque(back));
    ASSERT_FALSE(OBSurfaceIsOpaque(dots));
    COBWallpaper* menu = new COBWallpaper(0.0f);
    menu->AddRef();
    ASSERT_EQ(menu->JoinUniverse(universe), S_OK);

    DFBRectangle screen = {0, 0, 1024, 600};
    struct {
        int alpha;
        uint32_t below;
        uint32_t band;  // colour of the first band below the dots
    } cases[] = {
        {255, 0xFF0000FF, 0xC03010},
        {255, 0x00000000, 0xC03010},
        {128, 0xFF0000FF, 0x601887},  // half the band over half the blue
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alpha);
        const uint8_t a = c.below >> 24, r = c.below >> 16, g = c.below >> 8, b = c.below;
        target->Clear(target, r, g, b, a);
        menu->SetAlpha(c.alpha, true);
        ASSERT_EQ(menu->Draw(target, &screen), S_OK);

        reference->Clear(reference, r, g, b, a);
        reference->SetColor(reference, 255, 255, 255, c.alpha);
        reference->SetBlittingFlags(reference,
                                    (DFBSurfaceBlittingFlags)(DSBLIT_BLEND_ALPHACHANNEL | DSBLIT_BLEND_COLORALPHA));
        reference->SetPorterDuff(reference, DSPD_NONE);
        reference->Blit(reference, back, nullptr, 0, 0);
        reference->Blit(reference, dots, nullptr, 0, 0);

        EXPECT_EQ(test_support::PixelsDiffering(target, reference), 0);
        const uint32_t band = PixelAt(target, 128, 450);
        EXPECT_PRED2(PixelNear, band & 0xFFFFFF, c.band);
        if (c.alpha == 255) {
            EXPECT_EQ(band >> 24, 0xFFu);
        }
        EXPECT_NE(PixelAt(target, 128, 150), band);  // the dots show
    }
    menu->LeaveUniverse();
    menu->Release();
    dots->Release(dots);
    back->Release(back);
    reference->Release(reference);
}
