// A theme built on a real menu manager (the resource manager and the
// language fonts) over the real universe on DirectFB's dummy system, in a
// private working folder filled with solid-colour pieces.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "graphic_support.h"
#include "menu_test_support.h"
#include "ob_image_load.h"
#include "TavletTheme/tavlet_theme.h"

namespace theme_test {

// Opaque colours of the pieces 0 to 8 of a fixture set, 0xAARRGGBB.
constexpr uint32_t kPiece[9] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFF00FF,
                                0xFF00FFFF, 0xFF808080, 0xFFFF8000, 0xFF8000FF};

constexpr const char* kLanguage =
    "<SolvaneLanguage><FontTable>"
    "<Entry id=\"MiddleType\" font=\"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\" size=\"20\"/>"
    "<Entry id=\"BigType\" font=\"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\" size=\"30\"/>"
    "</FontTable></SolvaneLanguage>";

// Pictures scaled by DirectFB may be off by one in a channel.
inline ::testing::AssertionResult ColourNear(const char* expectedText, const char* actualText, uint32_t expected,
                                             uint32_t actual) {
    if (graphic_test::Near(expected, actual)) return ::testing::AssertionSuccess();
    char message[160];
    snprintf(message, sizeof message, "%s is %08X, expected %s = %08X", actualText, actual, expectedText, expected);
    return ::testing::AssertionFailure() << message;
}
#define EXPECT_COLOUR(expected, actual) EXPECT_PRED_FORMAT2(theme_test::ColourNear, expected, actual)

class ThemeTest : public OpenManagerTest {
protected:
    // Opens the manager at the screen size with the language file given.
    void OpenAt(int width, int height, const char* language = kLanguage) {
        if (language) folder.Write("Language/en_US.xml", language);
        OpenManagerTest::OpenAt(width, height);
    }

    void TearDown() override {
        for (IDirectFBSurface* surface : surfaces) surface->Release(surface);
        surfaces.clear();
        if (theme) theme->Release();
        theme = nullptr;
        OpenManagerTest::TearDown();
    }

    // Writes prefix_0.png ... as solid squares of the piece colours and
    // returns their image list; `colours` picks how many.
    std::string WriteSet(const std::string& prefix, int count = 9, int size = 6) {
        std::string list;
        for (int i = 0; i < count; i++) {
            std::string name = prefix + "_" + std::to_string(i) + ".png";
            folder.Write(name, graphic_test::SolidPng(size, size, kPiece[i]));
            list += (i ? "," : "") + name;
        }
        return list;
    }

    // Builds the theme from the text of a theme file.
    void Load(const std::string& xml) {
        folder.Write("theme.uix", xml);
        if (theme) theme->Release();
        theme = new CTavletTheme(manager, "theme.uix");
        theme->AddRef();
    }

    // A new transparent premultiplied ARGB surface of the screen's DirectFB.
    IDirectFBSurface* Surface(int width, int height) {
        IDirectFB* dfb = nullptr;
        universe->GetDirectFB(&dfb);
        IDirectFBSurface* surface = OBCreateArgbSurface(dfb, width, height);
        dfb->Release(dfb);
        surfaces.push_back(surface);
        return surface;
    }

    static uint32_t Pixel(IDirectFBSurface* surface, int x, int y) { return graphic_test::PixelAt(surface, x, y); }

    // Bounding box of the pixels that are not transparent; w 0 when none.
    static DFBRectangle Painted(IDirectFBSurface* surface) {
        return test_support::PixelBox(surface, [](uint32_t pixel) { return pixel >> 24 != 0; });
    }

    // The working folder of the test (the manager's HOME is another one).
    CScratchFolder folder;
    CTavletTheme* theme = nullptr;
    std::vector<IDirectFBSurface*> surfaces;
};

}  // namespace theme_test
