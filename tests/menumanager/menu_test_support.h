// A menu manager opened on the real universe (DirectFB's dummy system) and
// the real input manager, in the test's source folder with its fixtures.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "OBGlobalService.h"
#include "dfb_surface.h"
#include "env_test_support.h"

class OpenManagerTest : public ::testing::Test {
protected:
    // Opens at the given screen size.
    void OpenAt(int width, int height) {
        SCREEN_WIDTH = width;
        SCREEN_HEIGHT = height;
        ASSERT_NO_FATAL_FAILURE(
            OpenScreen(manager, "dummy", width, height, 0, static_cast<IOBInputFilter*>(manager), &universe, &input));
    }

    // Registers a settings service made by the environment.
    IOBAppSettings* RegisterSettings() {
        CComPtr<IOBAppSettings> settings;
        manager->CreateComponent(OBRoleID_ApplicationTools, 0, nullptr, IID_IOBAppSettings,
                                 reinterpret_cast<void**>(&settings));
        manager->Register(Domain_GlobalService, settings);
        return settings;  // the registry keeps it alive
    }

    IOBInputConsumer* Focused() {
        CComPtr<IOBInputConsumer> focused;
        input->GetFocusedConsumer(&focused);
        return focused;
    }

    void TearDown() override {
        CloseScreen(input, manager, universe);
        SCREEN_WIDTH = 1024;
        SCREEN_HEIGHT = 600;
    }

    CScratchFolder home{false};
    CTestMenuManager* manager = CTestMenuManager::Create();
    IOBGraphicUniverse* universe = nullptr;
    IOBInputManager* input = nullptr;
};

using test_support::PixelAt;

// True when every channel of the 0xAARRGGBB pixels differs by at most 8
// (scaling rounds a little).
inline bool PixelNear(uint32_t pixel, uint32_t expected) { return test_support::Near(expected, pixel, 8); }
