// A menu manager on the real universe (DirectFB's dummy system, render thread
// not started, so each test clocks the items itself) in a scratch folder that
// holds a language table with DejaVu fonts and pictures made with ImageMagick.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "env_test_support.h"
#include "XmbItems/ob_xmb_base_sub_menu_item.h"

namespace xmb_test {

// Writes Language/en_US.xml with the fonts "Main", "ItemLabel" and "Info"
// and the strings the items look up, below `folder`; `entries` are further
// lines of its string table.
void WriteLanguage(const std::string& folder, const std::string& entries = "");
// Draws a w x h picture of one colour into `path` with ImageMagick.
void MakePicture(const std::string& path, int w, int h, const char* colour = "#3070c0");

// Runs `clocks` render clocks of an object by hand.
template <class Item>
void ClockTimes(Item* item, int clocks) {
    for (int i = 0; i < clocks; ++i) item->Clock();
}

}  // namespace xmb_test

class XmbScreenTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Further string-table lines of the test language.
    virtual std::string LanguageEntries() const { return ""; }
    // Path of a picture of that size in the scratch folder (made once).
    std::string Picture(int w, int h);
    // An ARGB surface to draw into, one reference for the caller.
    IDirectFBSurface* Target(int w, int h);

    CScratchFolder folder;
    CTestMenuManager* manager = CTestMenuManager::Create();
    IOBGraphicUniverse* universe = nullptr;
    IOBInputManager* input = nullptr;
};
