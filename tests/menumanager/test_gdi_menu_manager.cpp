// The menu manager base of the Windows programs on the GDI+ universe under
// wine: named images, language fonts and strings through the universe's
// surfaces and fonts, the English table when the chosen one does not read,
// the wallpapers' pictures, and the installer's input codes. Runs in the
// fixtures folder of the menu manager tests.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "OBGlobalService.h"
#include "OBInputCodes.h"
#include "gdi_graphic_universe.h"
#include "gdi_surface_pixels.h"
#include "menu_fakes.h"
#include "MenuManager/ob_base_menu_manager.h"
#include "MenuManager/ob_wallpaper.h"

using test_support::Pixel;
using test_support::PixelAt;

// The screen size that OpenAt overwrites. TearDown puts these same values back, so no test
// inherits the size of the one before.
int SCREEN_WIDTH = 1024;
int SCREEN_HEIGHT = 600;

namespace {

const Pixel kCyan = {0, 255, 255, 255};
const Pixel kRed = {255, 0, 0, 255};

// Allows 8 steps per channel, alpha included, because scaled pictures do not keep exact colours:
// 247 passes for 255, 246 does not.
bool Near(const Pixel& a, const Pixel& b) {
    return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8 && std::abs(a.a - b.a) <= 8;
}

class CTestMenuManager final : public CBaseMenuManager {
public:
    HRESULT Populate() override { return S_OK; }
    IOBWallpaperControl* Wallpaper() const { return m_wallpaper; }
};

class GdiMenuManager : public ::testing::Test {
protected:
    // On Windows an empty value removes the variable, so a language inherited from the shell
    // cannot reach the tests.
    void SetUp() override { _putenv("obLANG="); }

    // Opens the universe, the input manager and the manager at that size,
    // with the settings service registered first so the language and the
    // wallpaper find it.
    void OpenAt(int width, int height, const char* language = "") {
        SCREEN_WIDTH = width;
        SCREEN_HEIGHT = height;
        manager = new CTestMenuManager();
        manager->CreateComponent(OBRoleID_ApplicationTools, 0, nullptr, IID_IOBAppSettings,
                                 reinterpret_cast<void**>(&settings));
        ASSERT_TRUE(settings);
        settings->SetString("Language", language);
        manager->Register(Domain_GlobalService, settings);
        ASSERT_EQ(OBCreateGraphicUniverse(&universe), S_OK);
        ASSERT_EQ(universe->Open(width, height, 255), S_OK);
        ASSERT_EQ(OBCreateInputManager(&input), S_OK);
        // The filter is in place before Open attaches the console. The cast picks the manager's
        // input filter interface out of its several bases.
        input->SetInputFilter(static_cast<IOBInputFilter*>(manager.p));
        ASSERT_EQ(manager->Open(universe, input), S_OK);
    }

    void TearDown() override {
        // The pointers are tested because a failed ASSERT in OpenAt returns early and leaves the
        // later ones null. The universe closes last, as the manager has joined it. The manager may
        // already have been closed by the test itself, so its Close can run twice.
        if (input) input->Close();
        if (manager) manager->Close();
        if (universe) universe->Close();
        SCREEN_WIDTH = 1024;
        SCREEN_HEIGHT = 600;
    }

    IOBInputConsumer* Focused() {
        // The holder drops its reference on return, so the result is meant for comparing with a
        // known consumer and not for keeping.
        CComPtr<IOBInputConsumer> focused;
        input->GetFocusedConsumer(&focused);
        return focused;
    }

    static std::string SizeOf(IOBGraphicSurface* surface) {
        int w = 0, h = 0;
        surface->GetSize(&w, &h);
        return std::to_string(w) + "x" + std::to_string(h);
    }

    std::string Text(const char* key) {
        const char* text = nullptr;
        manager->LoadString(key, &text);
        // A std::string must not be built from a null pointer, so a text that was not delivered
        // becomes a visible word in the failure message.
        return text ? text : "(null)";
    }

    // Members are destroyed in reverse order: the input manager and the universe let go first, and
    // the manager goes last.
    CComPtr<CTestMenuManager> manager;
    CComPtr<IOBAppSettings> settings;
    CComPtr<IOBGraphicUniverse> universe;
    CComPtr<IOBInputManager> input;
};

}  // namespace

TEST_F(GdiMenuManager, OpenJoinsTheUniverseWithAWallpaperAndAttachesTheConsole) {
    OpenAt(1024, 600);
    CComPtr<IOBGraphicUniverse> joined;
    manager->GetUniverse(&joined);
    EXPECT_EQ(joined.p, universe.p);
    EXPECT_EQ(Focused(), manager->ConsolePart());
    ASSERT_NE(dynamic_cast<COBWallpaper*>(manager->Wallpaper()), nullptr);
    // The wallpaper is the universe's object under every point.
    CComPtr<IOBWallpaperControl> found;
    // The same point is looked up again after Close, where the search has to fail: that shows the
    // wallpaper has left the universe and is not merely hidden.
    EXPECT_EQ(universe->FindObjectByPoint(500, 300, IID_IOBWallpaperControl, reinterpret_cast<void**>(&found)), S_OK);
    EXPECT_EQ(found.p, manager->Wallpaper());

    manager->Close();
    // Emptying both holders drops the test's own references and makes sure that a null seen below
    // comes from the closed manager and is not left over from the first lookup.
    found = nullptr;
    joined = nullptr;
    manager->GetUniverse(&joined);
    EXPECT_EQ(joined.p, nullptr);
    EXPECT_NE(universe->FindObjectByPoint(500, 300, IID_IOBWallpaperControl, reinterpret_cast<void**>(&found)), S_OK);
}

TEST_F(GdiMenuManager, NamedImagesAreScaledToTheScreenAndFilesKeepTheirSize) {
    OpenAt(800, 480);
    CComPtr<IOBGraphicSurface> photo;
    ASSERT_EQ(manager->LoadImage("DefaultPhoto", &photo), S_OK);
    EXPECT_EQ(SizeOf(photo), "84x96");
    // Two points near opposite corners show that the picture fills the whole 84x96 and not just a
    // part of it.
    EXPECT_PRED2(Near, PixelAt(photo, 5, 5), kRed);
    EXPECT_PRED2(Near, PixelAt(photo, 80, 90), kRed);

    CComPtr<IOBGraphicSurface> first, second;
    ASSERT_EQ(manager->LoadImage("pictures/cyan64x32.png", &first), S_OK);
    EXPECT_EQ(SizeOf(first), "64x32");
    EXPECT_PRED2(Near, PixelAt(first, 10, 10), kCyan);
    ASSERT_EQ(manager->LoadImage("pictures/cyan64x32.png", &second), S_OK);
    // Equal pointers mean that the second load handed out the surface of the first one instead of
    // reading the file into a new one.
    EXPECT_EQ(first.p, second.p);

    IOBGraphicSurface* none = nullptr;
    EXPECT_EQ(manager->LoadImage("pictures/no-such-picture.png", &none), E_FAIL);
    EXPECT_EQ(manager->LoadImage("Skype", &none), E_FAIL);  // its file is not among the fixtures
    EXPECT_EQ(none, nullptr);
}

TEST_F(GdiMenuManager, FontsComeFromTheLanguageTableAtTheirScaledHeight) {
    OpenAt(800, 480);  // 20 design lines become 16 pixels
    CComPtr<IOBGraphicFont> font, again;
    ASSERT_EQ(manager->LoadFont("Title", &font), S_OK);
    ASSERT_EQ(manager->LoadFont("Title", &again), S_OK);
    EXPECT_EQ(font.p, again.p);

    // Reference fonts made directly by the universe, one at the scaled height (20 * 480 / 600 =
    // 16) and one at the unscaled 20. Reported heights are compared with each other because a font
    // need not report exactly the height it was asked for.
    int heights[2] = {};
    const int sizes[2] = {16, 20};
    for (int i = 0; i < 2; ++i) {
        const SOBFontDescription desc = {EOBFontDescription_Height, sizes[i]};
        CComPtr<IOBGraphicFont> direct;
        ASSERT_EQ(universe->CreateFont(nullptr, &desc, &direct), S_OK);
        direct->GetHeight(&heights[i]);
    }
    int height = 0;
    font->GetHeight(&height);
    EXPECT_EQ(height, heights[0]);
    EXPECT_NE(height, heights[1]);

    IOBGraphicFont* none = nullptr;
    EXPECT_EQ(manager->LoadFont("NotInTheTable", &none), E_FAIL);
    EXPECT_EQ(none, nullptr);
}

TEST_F(GdiMenuManager, ALanguageThatDoesNotReadFallsBackOnEnglish) {
    // Only English has "Bye"; a missing text shows its key.
    struct {
        const char* setting;
        const char* hello;
        // This column tells the cases apart, since "Hello" reads the same as text and as key. "Bye
        // for now" means that the English table was loaded; "Bye" is the key itself. German lacks
        // that text and still shows the key, so the fallback replaces a whole table and never
        // fills in single strings.
        const char* bye;
    } cases[] = {
        {"de_DE", "Hallo", "Bye"},
        {"es_ES", "Hello", "Bye for now"},  // no such file
        {"wrong_root", "Hello", "Bye"},     // read, but no table of ours: no fallback
        {"", "Hello", "Bye for now"},
    };
    OpenAt(1024, 600);
    // One manager reloads for each case, so a case also shows that the texts of the one before are
    // gone: after "Hallo" the next row must give "Hello".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        settings->SetString("Language", c.setting);
        manager->LoadLanguage();
        EXPECT_EQ(Text("Hello"), c.hello);
        EXPECT_EQ(Text("Bye"), c.bye);
    }
}

TEST_F(GdiMenuManager, TheInstallersInputCodes) {
    OpenAt(1024, 600);
    // A record is one code byte followed by a zero. Codes above 127 do not fit a signed char, so
    // without the casts the braces would be a narrowing error.
    const char mainMenu[] = {(char)153, 0}, back[] = {(char)155, 0}, notify[] = {(char)176, 0},
               show[] = {(char)178, 0}, hide[] = {(char)179, 0}, other[] = {'a', 0};
    // Ties the enum to the literal numbers used here. If the header gave other values, this line
    // would fail and explain the failures after it.
    EXPECT_EQ(EInputCode_MainMenu, 153);

    CComPtr<CLeavingConsumer> top(new CLeavingConsumer());
    top->AttachInputManager(input);
    EXPECT_EQ(manager->PreProcess(mainMenu), S_OK);
    EXPECT_EQ(top->left, 1);
    EXPECT_EQ(Focused(), manager->ConsolePart());

    // The consumer left on the main menu code, so it has to be attached again. Its counter runs
    // on, hence 2 below. Main menu is consumed (S_OK), while Back does its work and is still
    // passed on (S_FALSE).
    top->AttachInputManager(input);
    EXPECT_EQ(manager->PreProcess(back), S_FALSE);
    EXPECT_EQ(top->left, 2);
    EXPECT_EQ(manager->PreProcess(back), S_FALSE);  // never the console
    EXPECT_EQ(Focused(), manager->ConsolePart());

    CComPtr<CCallback> callback(new CCallback());
    manager->Advise(callback);
    EXPECT_EQ(manager->PreProcess(notify), S_OK);
    EXPECT_EQ(callback->notified, 1);
    manager->Unadvise(callback);

    EXPECT_EQ(manager->PreProcess(show), S_OK);
    EXPECT_EQ(manager->PreProcess(hide), S_OK);
    EXPECT_EQ(manager->PreProcess(other), S_FALSE);

    // PreProcess takes only a pointer, so the event travels as a raw record and is recognised by
    // its type; the coordinates are then read from the same memory.
    SOBIPMouseEvent move = {};
    move.type = 185;
    move.x = 321;
    move.y = 123;
    EXPECT_EQ(manager->PreProcess(reinterpret_cast<const char*>(&move)), S_FALSE);
    int x = 0, y = 0;
    manager->GetCursorPos(&x, &y);
    EXPECT_EQ(x, 321);
    EXPECT_EQ(y, 123);

    // Power: back to the console, which then leaves the input manager.
    const char power[] = {(char)157, 0};
    // Power comes last because it closes the manager, and the checks above need the console still
    // attached.
    EXPECT_FALSE(manager->IsClosed());
    EXPECT_EQ(manager->PreProcess(power), S_OK);
    EXPECT_TRUE(manager->IsClosed());
}

TEST_F(GdiMenuManager, TheStartUpWallpaperStretchesItsPictureAndShowsPushedOnesOverIt) {
    OpenAt(320, 240);
    // The path is given nowhere else, so the cyan drawn below can only have come through this
    // setting. The wallpaper is the test's own object, separate from the one the manager made in
    // Open.
    settings->SetString("_Background", "pictures/cyan64x32.png");
    CComPtr<CNorvikWallpaper> wallpaper(new CNorvikWallpaper(manager, 0.0f));
    wallpaper->JoinUniverse(universe);
    // A surface with an alpha channel, drawn to by hand: alpha 0 then tells an untouched pixel
    // from a drawn one.
    const SOBSurfaceDescription desc = {EOBSurfaceDescription_Width | EOBSurfaceDescription_Height, 320, 240,
                                        EOBSurfacePixelFormat_ARGB};
    CComPtr<IOBGraphicSurface> target;
    ASSERT_EQ(universe->CreateSurface(&desc, &target), S_OK);
    const SOBRect screen = {0, 0, 320, 240};
    wallpaper->Draw(target, &screen);
    // Both corners are covered only if width and height stretch separately, 64 to 320 (5 times)
    // and 32 to 240 (7.5 times). Keeping the proportions would give 320x160 and leave these points
    // empty.
    EXPECT_PRED2(Near, PixelAt(target, 1, 1), kCyan);
    EXPECT_PRED2(Near, PixelAt(target, 318, 238), kCyan);

    CComPtr<IOBGraphicSurface> photo;
    ASSERT_EQ(manager->LoadImage("DefaultPhoto", &photo), S_OK);  // red, 32 x 48 here
    wallpaper->PushWallpaper(photo);
    // Without clearing, the cyan of the first drawing would still be at 200,200 and hide whether
    // the base was drawn again.
    target->Clear(0, 0, 0, 0);
    wallpaper->Draw(target, &screen);
    EXPECT_PRED2(Near, PixelAt(target, 5, 5), kRed);
    EXPECT_EQ(PixelAt(target, 200, 200).a, 0);  // the pushed picture is drawn instead of the base
    wallpaper->PopWallpaper();
    target->Clear(0, 0, 0, 0);
    wallpaper->Draw(target, &screen);
    EXPECT_PRED2(Near, PixelAt(target, 5, 5), kCyan);

    // Scaled into the screen: four bands of 2048 x 600 design pixels become
    // 320 x 120 from y 60, with empty bars above and below.
    ASSERT_EQ(wallpaper->SetWallpaper("pictures/bands2048x600.png", IOBWallpaperControl::EWPStyle_Scale), S_OK);
    const char* path = nullptr;
    wallpaper->GetWallpaper(&path, nullptr);
    EXPECT_STREQ(path, "pictures/bands2048x600.png");
    target->Clear(0, 0, 0, 0);
    wallpaper->Draw(target, &screen);
    EXPECT_EQ(PixelAt(target, 160, 30).a, 0);
    EXPECT_EQ(PixelAt(target, 160, 210).a, 0);
    // The rows 65 and 175 lie just inside the picture. Fitting the raw 2048x600 would give only
    // about 94 lines, from 73 to 167, and miss both. Each band is 80 wide, so x 40 and 280 are the
    // middles of the first and the last.
    EXPECT_PRED2(Near, PixelAt(target, 40, 65), kRed);
    EXPECT_PRED2(Near, PixelAt(target, 280, 175), (Pixel{255, 255, 255, 255}));
    // Undoes the JoinUniverse above while the universe is still open; TearDown closes it
    // afterwards.
    wallpaper->LeaveUniverse();
}
