// The sample theme and language of the working folder, and busy animations
// made through the widget factory.
#include <filesystem>
#include <ostream>
#include <string>

#include "OBGuids.h"
#include "TavletCore.h"
#include "theme_test_support.h"

using namespace theme_test;

namespace {

namespace fs = std::filesystem;

// One screen size for the sample tests, which run once for each size listed at the instantiation
// below.
struct Screen {
    int width, height;
};

// GoogleTest finds this function through the namespace of Screen and prints "800 x 480" in its
// messages instead of the raw bytes.
void PrintTo(const Screen& s, std::ostream* os) { *os << s.width << " x " << s.height; }

// The sample files copied into the private working folder.
class SampleThemeTest : public ThemeTest, public ::testing::WithParamInterface<Screen> {
protected:
    void SetUp() override {
        // The files have to be in the folder before OpenAt. The nullptr there passes no language
        // text, so the copied language table is the one in use.
        CopyFolders(THEME_SAMPLE_DIR, folder.Path(), {"Config", "Language"});
        OpenAt(GetParam().width, GetParam().height, nullptr);
        theme = new CTavletTheme(manager, nullptr);  // the default "Config/Moravel.uix"
        theme->AddRef();
    }

    // Turns design units into pixels and cuts off the fraction. On the 800 x 480 screen X(113) is
    // 113 / 1.28 = 88.28, so 88, and Y(34) is 34 / 1.25 = 27.2, so 27.
    int X(int v) const { return (int)(v / (1024.0 / GetParam().width)); }
    int Y(int v) const { return (int)(v / (600.0 / GetParam().height)); }
};

TEST_P(SampleThemeTest, WindowsAreFramedWithATitleBar) {
    const int w = X(512), h = Y(300);
    IDirectFBSurface* surface = Surface(w, h);
    theme->DrawFrame(surface, ETavletClass_PopUp, ETavletStyle_Frame, 0);
    EXPECT_EQ(Painted(surface).w, w);
    EXPECT_EQ(Painted(surface).h, h);
    EXPECT_COLOUR(0xFF2A2F38u, Pixel(surface, w / 2, h / 2));  // client face
    // Y(15) lies about halfway down the title bar, whose height is the top client border of 31
    // design units.
    uint32_t bar = Pixel(surface, w / 2, Y(15));
    // The lowest byte of a pixel is blue and the third one is red, so this compares the two
    // channels without fixing an exact colour.
    EXPECT_GT(bar & 0xFF, (bar >> 16) & 0xFF) << "the title bar is blue";

    IDirectFBSurface* active = Surface(w, h);
    theme->DrawActiveFrame(active, ETavletClass_PopUp, ETavletStyle_Frame | ETavletStyle_Focused);
    EXPECT_COLOUR(0xFFF5A623u, Pixel(active, 1, h / 2));  // the accent ring of the focused window

    int l = 0, t = 0, r = 0, b = 0;
    theme->GetClientBorders(ETavletClass_PopUp, ETavletStyle_Frame, &l, &t, &r, &b);
    // Client borders are reported in design units, so the same four numbers hold on both screens
    // although the drawn frame is scaled.
    EXPECT_EQ(std::vector<int>({l, t, r, b}), std::vector<int>({12, 31, 12, 12}));
}

TEST_P(SampleThemeTest, ButtonsHaveThreeLooks) {
    // faces and states belong together by index: the normal, hovered and pressed look of the
    // button.
    const uint32_t faces[] = {0xFF4A5568, 0xFF5A7BB5, 0xFF2D3748};
    const DWORD states[] = {0, ETavletState_Hovered, ETavletState_Pressed};
    for (int i = 0; i < 3; i++) {
        IDirectFBSurface* surface = Surface(X(113), Y(34));
        theme->DrawFrame(surface, ETavletClass_Button, ETavletStyle_Frame, states[i]);
        EXPECT_COLOUR(faces[i], Pixel(surface, X(113) / 2, Y(34) / 2)) << "state " << states[i];
    }
}

// Goes through the parts of the sample theme that are not window or button frames. Menu sizes come
// back in design units, while fonts and thumbs are measured in pixels of the screen.
TEST_P(SampleThemeTest, FontsMenusThumbsAndCustomSectionsAreThere) {
    IDirectFBFont* text = nullptr;
    IDirectFBFont* title = nullptr;
    ASSERT_EQ(theme->GetDefaultFont(ETavletFontType_Text, &text), S_OK);
    ASSERT_EQ(theme->GetDefaultFont(ETavletFontType_PopUpTitle, &title), S_OK);
    // S_OK alone is not enough, because a theme without fonts also returns it together with a null
    // pointer.
    ASSERT_NE(text, nullptr);
    ASSERT_NE(title, nullptr);
    EXPECT_NE(text, title);
    int height = 0;
    text->GetHeight(text, &height);
    EXPECT_GE(height, Y(20));
    text->Release(text);
    title->Release(title);

    int itemHeight = 0, iconWidth = 0;
    IDirectFBSurface* check = nullptr;
    theme->GetMenuItemConfig(&itemHeight, &iconWidth, &check);
    // These stay 28 and 24 on the smaller screen too, in contrast to the thumb width below, which
    // is X(16) and becomes 12 there.
    EXPECT_EQ(itemHeight, 28);
    EXPECT_EQ(iconWidth, 24);
    ASSERT_NE(check, nullptr);
    check->Release(check);

    IDirectFBSurface* thumb = nullptr;
    ASSERT_EQ(theme->CreateScrollButtonSurfaces(0, 0.25f, Y(300), &thumb), S_OK);
    int tw = 0, th = 0;
    thumb->GetSize(thumb, &tw, &th);
    EXPECT_EQ(tw, X(16));
    // The thumb covers a quarter of the track and has to be longer than 12 pixels at 600 lines, or
    // 8 at 480 lines.
    EXPECT_GT(th, 2 * Y(6));
    thumb->Release(thumb);

    for (const char* section : {"ListBoxs", "MessageBoxes", "ToolTips", "BusyAnimes"}) {
        ITreeItem* item = nullptr;
        EXPECT_EQ(theme->GetCustomTheme(section, &item), S_OK) << section;
        // The check above does not stop the loop, so item may still be null for a section that is
        // not found.
        if (item) item->Release();
    }
    IXmlElement* boxes = nullptr;
    ASSERT_EQ(theme->GetCustomTheme("MessageBoxes", &boxes), S_OK);
    const char* size = nullptr;
    EXPECT_EQ(boxes->GetAttribute("buttonSize", &size), S_OK);
    EXPECT_STREQ(size, "113,34");
    boxes->Release();
}

// Strings are only borrowed from the manager, while every loaded font carries a reference that has
// to be released.
TEST_P(SampleThemeTest, LanguageHasTheStringsOfTheScreens) {
    for (const char* key : {"OK", "Cancel", "Yes", "No", "Abort", "Retry", "Ignore", "Confirm_Message_Title",
                            "Confirm_Message_Content", "Processing_Message_Title", "Processing_Message_Content",
                            "Done_Message_Title", "Done_Message_Content", "Failed_Message_Title",
                            "Failed_Message_Content"}) {
        const char* text = nullptr;
        EXPECT_EQ(manager->LoadString(key, &text), S_OK) << key;
    }
    for (const char* font : {"SmallType", "MiddleType", "LargeType", "TitleType"}) {
        IDirectFBFont* loaded = nullptr;
        EXPECT_EQ(manager->LoadFont(font, &loaded), S_OK) << font;
        if (loaded) loaded->Release(loaded);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, SampleThemeTest, ::testing::Values(Screen{1024, 600}, Screen{800, 480}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // blanks that PrintTo writes would not do here.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// Busy animations need the framework: the theme registered, then started.
class BusyAnimeTest : public ThemeTest {
protected:
    void SetUp() override {
        OpenAt(1024, 600);
        // Each frame is filled with a palette colour of its own, so the colour of a single pixel
        // tells which frame is shown.
        for (int i = 0; i < 4; i++)
            folder.Write("spin_" + std::to_string(i) + ".png", graphic_test::SolidPng(5, 5, kPiece[i]));
        Load("<Theme><BusyAnimes><Spin size=\"40,30\" interval=\"200\" "
             "frames=\"spin_0.png,spin_1.png,spin_2.png,spin_3.png\"/><Empty/></BusyAnimes></Theme>");
        ASSERT_EQ(manager->Register(Domain_Theme, static_cast<ITavletTheme*>(theme)), S_OK);
        ASSERT_EQ(OBTavletInitialize(manager), S_OK);
        // Set only when both steps above succeeded. A failed ASSERT leaves SetUp early, yet
        // TearDown still runs and needs to know whether there is a framework to shut down.
        started = true;
    }

    // The order runs backwards through SetUp: widgets go while the framework is still up, then the
    // framework, then the registration of the theme, and the base class cleans up last.
    void TearDown() override {
        for (ITavletAnime* anime : animes) {
            anime->Destroy();
            anime->Release();
        }
        if (started) OBTavletUninitialize();
        manager->Unregister(Domain_Theme);
        ThemeTest::TearDown();
    }

    // The widget stays in animes and is destroyed and released by TearDown, so tests must not
    // release it. If creation fails the result is null.
    ITavletAnime* Create(const char* name, int x, int y) {
        ITavletAnime* anime = nullptr;
        EXPECT_EQ(theme->CreateBusyAnimeTavlet(name, x, y, nullptr, &anime), S_OK);
        if (anime) animes.push_back(anime);
        return anime;
    }

    // What the widget shows, drawn onto a screen-sized surface.
    IDirectFBSurface* Shown(ITavletAnime* anime) {
        // A new surface for each call, so nothing from a frame shown earlier can remain in the
        // picture.
        IDirectFBSurface* screen = Surface(1024, 600);
        CComPtr<IOBGraphicObject> object;
        anime->QueryInterface(IID_IOBGraphicObject, reinterpret_cast<void**>(&object));
        object->Draw(screen, nullptr);
        return screen;
    }

    // Moves the animation on by hand. The tests depend on the number of clocks and not on real
    // time, so they need not wait.
    static void Clock(ITavletAnime* anime, int times) {
        CComPtr<IOBGraphicObject> object;
        anime->QueryInterface(IID_IOBGraphicObject, reinterpret_cast<void**>(&object));
        for (int i = 0; i < times; i++) object->Clock();
    }

    std::vector<ITavletAnime*> animes;
    bool started = false;
};

TEST_F(BusyAnimeTest, WidgetShowsTheFramesAtTheirInterval) {
    ITavletAnime* anime = Create("Spin", 100, 50);
    ASSERT_NE(anime, nullptr);
    DWORD style = 0;
    anime->GetStyle(&style);
    EXPECT_EQ(style & ETavletStyle_Visible, 0u) << "made hidden";
    int w = 0, h = 0;
    anime->GetSize(&w, &h);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);

    anime->Show(EShowTavlet_Show);
    DFBRectangle painted = Painted(Shown(anime));
    EXPECT_EQ(painted.x, 100);
    EXPECT_EQ(painted.y, 50);
    EXPECT_EQ(painted.w, 40);
    EXPECT_EQ(painted.h, 30);
    // (120, 65) is the centre of the widget: 100 + 40 / 2 and 50 + 30 / 2.
    EXPECT_COLOUR(kPiece[0], Pixel(Shown(anime), 120, 65));

    // 200 ms at 15 clocks a second: three clocks a frame.
    anime->Play();
    Clock(anime, 2);
    EXPECT_COLOUR(kPiece[0], Pixel(Shown(anime), 120, 65));
    Clock(anime, 1);
    EXPECT_COLOUR(kPiece[1], Pixel(Shown(anime), 120, 65));
    // With the three clocks before, this makes nine in all, and 9 / 3 = 3 is the last of the four
    // frames.
    Clock(anime, 6);
    EXPECT_COLOUR(kPiece[3], Pixel(Shown(anime), 120, 65));
}

TEST_F(BusyAnimeTest, SecondWidgetSharesTheFramesReadOnce) {
    // The first widget makes the theme read the frames. It has to come before the pictures are
    // deleted, or there would be nothing to share.
    ASSERT_NE(Create("Spin", 0, 0), nullptr);
    // The pictures are gone; the cached frames still serve.
    for (int i = 0; i < 4; i++) fs::remove(fs::path(folder.Path()) / ("spin_" + std::to_string(i) + ".png"));
    ITavletAnime* second = Create("Spin", 200, 100);
    ASSERT_NE(second, nullptr);
    second->Show(EShowTavlet_Show);
    second->Play();
    Clock(second, 3);
    // Three clocks bring the second frame, looked up at the centre of this widget: 200 + 20 and
    // 100 + 15.
    EXPECT_COLOUR(kPiece[1], Pixel(Shown(second), 220, 115));
}

TEST_F(BusyAnimeTest, UnknownAnimationsAreRefused) {
    ITavletAnime* untouched = reinterpret_cast<ITavletAnime*>(0x10);
    EXPECT_EQ(theme->CreateBusyAnimeTavlet("Wheel", 0, 0, nullptr, &untouched), E_FAIL);
    // Names are compared with their case, so "spin" does not find "Spin". A refused call leaves
    // the output pointer alone, as the marker shows.
    EXPECT_EQ(theme->CreateBusyAnimeTavlet("spin", 0, 0, nullptr, &untouched), E_FAIL);
    EXPECT_EQ(untouched, reinterpret_cast<ITavletAnime*>(0x10));
    // An animation without size or frames still makes its (empty) widget.
    ITavletAnime* empty = Create("Empty", 0, 0);
    ASSERT_NE(empty, nullptr);
    // Starting from -1 shows that GetSize really reports 0 x 0 for the empty animation.
    int w = -1, h = -1;
    empty->GetSize(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

}  // namespace
