// The earlier WELKARA build's theme over recording surfaces: tamboro's
// operations, none of the later keys, its own reader without Include,
// pictures by the paths as written and menu item sizes of 20.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "theme_recording_win.h"

int SCREEN_WIDTH = 1024;
int SCREEN_HEIGHT = 600;

namespace {

using test_support::CRecordingSurface;
using test_support::ThemeTest;

// The general case, taken when T has no such member. Naming the missing member directly would not
// compile, so the question has to be put through a template.
template <typename T, typename = void>
struct HasTextFontName : std::false_type {};
// Chosen only if the address of T::GetTextFontName can be formed; otherwise the substitution fails
// quietly and the general case stays.
template <typename T>
struct HasTextFontName<T, std::void_t<decltype(&T::GetTextFontName)>> : std::true_type {};

static_assert(!HasTextFontName<ITavletTheme>::value, "the earlier theme names no text font");
static_assert(std::is_same_v<decltype(&ITavletTheme::GetMenuItemConfig), HRESULT (ITavletTheme::*)(int*, int*,
                                                                                                    OBSurface**)>,
              "the earlier theme hands out the menu item settings one by one");

TEST_F(ThemeTest, TitlesAreDrawnInTheSurfacesColourWithoutAShadow) {
    Load("<Theme><Windows titleFont=\"TitleType\" clientBorders=\"0,40,0,0\" titleOffset=\"1,1\" "
         "titleDropShadow=\"1\" titleDropShadowOffset=\"2,2\" titleShowDropShadowColor=\"#102030\"/></Theme>");
    CRecordingSurface* surface = Surface(400, 100);
    ASSERT_EQ(theme->DrawText(surface, ETavletClass_PopUp, ETavletStyle_Frame, 0, nullptr, "Title"), S_OK);
    std::vector<std::string> drawn;
    for (const std::string& entry : surface->log)
        if (entry.compare(0, 5, "text ") == 0 || entry.compare(0, 7, "colour ") == 0) drawn.push_back(entry);
    EXPECT_EQ(drawn, std::vector<std::string>{"text Title -1,201,13,5"});
}

TEST_F(ThemeTest, MenuItemsAreTwentyUnitsAndSeparatorKeysAreNotRead) {
    Load("<Theme><Menus checkImg=\"c\" separatorColor=\"#10 20 30\" separatorHeight=\"3\" "
         "separatorMargins=\"1,2,3,4\"/></Theme>");
    int height = 0, width = 0;
    OBSurface* check = nullptr;
    ASSERT_EQ(theme->GetMenuItemConfig(&height, &width, &check), S_OK);
    // The check mark is asked at the default item sizes.
    EXPECT_EQ(universe->loads, std::vector<std::string>{"c 20x20"});
    EXPECT_EQ(height, 20);
    EXPECT_EQ(width, 20);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(CRecordingSurface::NameOf(check), "c");
    check->Release();
    EXPECT_EQ(theme->GetMenuItemConfig(&height, &width, nullptr), E_INVALIDARG);

    // No check image is named this time. The variable still holds the pointer released above, so
    // the null expected below has to be written by the call itself.
    Load("<Theme><Menus itemHeight=\"30\" iconWidth=\"24\"/></Theme>");
    ASSERT_EQ(theme->GetMenuItemConfig(&height, &width, &check), S_OK);
    EXPECT_EQ(height, 30);
    EXPECT_EQ(width, 24);
    EXPECT_EQ(check, nullptr);
}

TEST_F(ThemeTest, IncludeIsNotExpandedAndPicturesKeepThePathsAsWritten) {
    CreateDirectoryA(folder.File("parts").c_str(), nullptr);
    Touch({"w0.png", "parts\\w1.png", "parts\\f.png"});
    // The included file names w1.png, which must not turn up among the paths.
    Write("parts\\windows.xml", "<Windows imgs=\"w1.png\"/>");
    Load("<Theme><Include href=\"parts/windows.xml\"/><Windows imgs=\"w0.png\"/>"
         "<BusyAnimes><Wait frames=\"parts/f.png\"/></BusyAnimes></Theme>");
    theme->DrawFrame(Surface(10, 10), ETavletClass_PopUp, 0, 0);
    ASSERT_EQ(theme->CreateBusyAnimeTavlet("Wait", 0, 0, nullptr, nullptr), S_OK);
    EXPECT_EQ(universe->paths, (std::vector<std::string>{"w0.png", "parts/f.png"}));
    // Include is a section like any other, found by its name alone.
    ITreeItem* tree = nullptr;
    ASSERT_EQ(theme->GetCustomTheme("Include", &tree), S_OK);
    tree->Release();
    // The section and its child both exist, but a path with a slash is compared as one name and
    // matches neither.
    EXPECT_EQ(theme->GetCustomTheme("BusyAnimes/Wait", &tree), E_FAIL);
}

}  // namespace
