// Named images, language fonts and strings of the menu manager, and the
// choice of the language.
#include <cstdlib>
#include <string>

#include "menu_test_support.h"

namespace {

// Each test opens the menu manager at a chosen screen size through OpenAt, asks it for a resource
// and checks the result code together with what arrived: a surface's size and pixels, a font's
// height or a string. The obLANG environment variable belongs to the whole process and can decide
// the language, so the fixture clears it on both sides of a test. Surfaces and fonts that were
// handed out are released by the test that asked for them, before the fixture is torn down.
class ResourceTest : public OpenManagerTest {
protected:
    // A value inherited from the shell that runs the tests would otherwise replace the en_US
    // default that several of them expect.
    void SetUp() override { unsetenv("obLANG"); }
    // The last case of the language test leaves obLANG set, so it has to go before a later test in
    // the same process reads it.
    void TearDown() override {
        unsetenv("obLANG");
        OpenManagerTest::TearDown();
    }

    static std::string SurfaceSize(IDirectFBSurface* surface) {
        int w = 0, h = 0;
        surface->GetSize(surface, &w, &h);
        return std::to_string(w) + "x" + std::to_string(h);
    }

    // The result code is not looked at, so a missing key would come back as the key itself.
    // LoadString must have set the pointer, as a std::string cannot be built from null.
    std::string Text(const char* key) {
        const char* text = nullptr;
        manager->LoadString(key, &text);
        return text;
    }
};

}  // namespace

TEST_F(ResourceTest, NamedImageAtTheDesignScreenTakesItsDesignSize) {
    OpenAt(1024, 600);
    IDirectFBSurface* photo = nullptr;
    ASSERT_EQ(manager->LoadImage("DefaultPhoto", &photo), S_OK);
    EXPECT_EQ(SurfaceSize(photo), "108x120");
    photo->Release(photo);
}

TEST_F(ResourceTest, NamedImageIsScaledToTheScreen) {
    OpenAt(800, 480);
    IDirectFBSurface* photo = nullptr;
    ASSERT_EQ(manager->LoadImage("DefaultPhoto", &photo), S_OK);
    // Each direction scales by its own ratio: 108 * 800 / 1024 is 84.375 and comes out as 84, and
    // 120 * 480 / 600 is 96.
    EXPECT_EQ(SurfaceSize(photo), "84x96");
    // The picture is red all over, scaled up from 30 x 40.
    EXPECT_PRED2(PixelNear, PixelAt(photo, 5, 5), 0xFFFF0000u);
    // A point near the far corner shows that the picture fills the whole scaled area, not just its
    // original 30 x 40.
    EXPECT_PRED2(PixelNear, PixelAt(photo, 80, 90), 0xFFFF0000u);
    photo->Release(photo);
}

TEST_F(ResourceTest, ImageFileKeepsItsSizeAndIsCachedUnderItsName) {
    OpenAt(1024, 600);
    IDirectFBSurface* first = nullptr;
    IDirectFBSurface* second = nullptr;
    ASSERT_EQ(manager->LoadImage("pictures/cyan64x32.png", &first), S_OK);
    EXPECT_EQ(SurfaceSize(first), "64x32");
    EXPECT_PRED2(PixelNear, PixelAt(first, 10, 10), 0xFF00FFFFu);
    ASSERT_EQ(manager->LoadImage("pictures/cyan64x32.png", &second), S_OK);
    // The very same surface must come back, not an equal copy. Both loads still have to be matched
    // by a release.
    EXPECT_EQ(first, second);
    second->Release(second);
    first->Release(first);

    IDirectFBSurface* none = nullptr;
    EXPECT_EQ(manager->LoadImage("pictures/no-such-picture.png", &none), E_FAIL);
    EXPECT_EQ(manager->LoadImage("Skype", &none), E_FAIL);  // its file is not among the fixtures
    EXPECT_EQ(none, nullptr);
}

TEST_F(ResourceTest, FontComesFromTheLanguageFileAtItsScaledHeight) {
    OpenAt(800, 480);  // 20 design lines become 16 pixels
    IDirectFBFont* font = nullptr;
    ASSERT_EQ(manager->LoadFont("Title", &font), S_OK);
    IDirectFBFont* again = nullptr;
    ASSERT_EQ(manager->LoadFont("Title", &again), S_OK);
    EXPECT_EQ(font, again);
    again->Release(again);

    // The same face made directly at 16 and 20 pixels.
    IDirectFB* dfb = nullptr;
    universe->GetDirectFB(&dfb);
    int heights[2] = {};
    // 16 is the design height scaled to this screen, 20 * 480 / 600, and 20 is the height without
    // scaling.
    int sizes[2] = {16, 20};
    for (int i = 0; i < 2; ++i) {
        DFBFontDescription desc = {};
        desc.flags = DFDESC_HEIGHT;
        desc.height = sizes[i];
        IDirectFBFont* direct = nullptr;
        ASSERT_EQ(dfb->CreateFont(dfb, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", &desc, &direct), DFB_OK);
        direct->GetHeight(direct, &heights[i]);
        direct->Release(direct);
    }
    dfb->Release(dfb);
    int height = 0;
    font->GetHeight(font, &height);
    // GetHeight reports the line height of the face, which need not equal the requested size, so
    // the expected value is measured on a reference font.
    EXPECT_EQ(height, heights[0]);
    EXPECT_NE(height, heights[1]);
    font->Release(font);

    IDirectFBFont* none = nullptr;
    EXPECT_EQ(manager->LoadFont("NotInTheTable", &none), E_FAIL);
    EXPECT_EQ(manager->LoadFont("Missing", &none), E_FAIL);  // its file does not exist
}

TEST_F(ResourceTest, FontFileNamesLongerThanTheirFieldAreRefused) {
    IOBAppSettings* settings = RegisterSettings();
    settings->SetString("Language", "long_font");
    OpenAt(1024, 600);
    IDirectFBFont* font = nullptr;
    EXPECT_EQ(manager->LoadFont("TooLong", &font), E_FAIL);
    ASSERT_EQ(manager->LoadFont("Title", &font), S_OK);  // the rest of the table is read
    font->Release(font);
}

TEST_F(ResourceTest, StringsOfTheLanguageAndMissingKeys) {
    OpenAt(1024, 600);
    EXPECT_EQ(Text("Hello"), "Hello");
    EXPECT_EQ(Text("Bye"), "Bye for now");  // a later entry replaces an earlier one
    const char* text = nullptr;
    EXPECT_EQ(manager->LoadString("NoSuchKey", &text), E_FAIL);
    // The failed lookup still fills the pointer, with the key.
    EXPECT_STREQ(text, "NoSuchKey");
}

TEST_F(ResourceTest, LanguageComesFromTheSettingThenObLangThenTheDefault) {
    OpenAt(1024, 600);
    IOBAppSettings* settings = RegisterSettings();
    struct {
        const char* setting;
        const char* env;
        const char* hello;
        HRESULT result;
    } cases[] = {
        {"", nullptr, "Hello", S_FALSE},           // neither: en_US, and it says so
        {"de_DE", "fr_FR", "Hallo", S_OK},         // the setting wins
        {"", "fr_FR", "Bonjour", S_OK},            // then the environment
        {"", "", "Hello", S_FALSE},                // an empty variable names nothing
        {"es_ES", nullptr, "Hello", S_OK},         // no such file: empty tables
        {"wrong_root", nullptr, "Hello", S_OK},    // read and ignored
        {"../Language/de_DE", nullptr, "Hello", S_OK},  // not a language name: en_US
        {"", "de DE", "Hello", S_OK},
        {"", "/etc/passwd", "Hello", S_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "setting '" << c.setting << "' obLANG " << (c.env ? c.env : "(unset)"));
        settings->SetString("Language", c.setting);
        if (c.env)
            setenv("obLANG", c.env, 1);
        else
            unsetenv("obLANG");
        EXPECT_EQ(manager->LoadLanguage(), c.result);
        const char* text = nullptr;
        bool found = manager->LoadString("Hello", &text) == S_OK;
        // The en_US text for this key equals the key, which is also what a failed lookup gives, so
        // the text alone cannot tell empty tables from the default. The result code can.
        bool missingFile = std::string(c.setting) == "es_ES" || std::string(c.setting) == "wrong_root";
        EXPECT_EQ(found, !missingFile);
        EXPECT_STREQ(text, c.hello);
    }
}
