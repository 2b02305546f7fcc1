// Serving addresses in a started gallery: which source the wall gets, the
// wait dialog's texts, menu addresses before and after the side menu.
// gtest goes before Xlib, whose macros clash with its names.
#include "front_fixture.h"

#include <fstream>

#include "console/GalleryConsole.h"
#include "folder/FileDirectoryMediaSource.h"
#include "controller/lumera_ogl.h"
#include "web/lumera_web_data.h"
#include "web/lumera_web_image_source.h"
#include "searching_text_layout.h"
#include "web/lumera_utils.h"
#include "png_support.h"
#include "temp_dir_support.h"
#include "wall/GlWallComposer.h"

using namespace Orbilan::Npapi;

namespace {

class PageServe : public FrontDoor {
 protected:
  void SetUp() override {
    FrontDoor::SetUp();
    ASSERT_NE(openPage(), nullptr);
    ASSERT_EQ(harness.openWindow(instance, npharness::WindowGeometry()), NPERR_NO_ERROR);
    controller = pi()->controller();
    ASSERT_NE(controller->console(), nullptr);
    harness.setPageUrl("http://127.0.0.1:1/site/index.html");
    // The wall's source switches run once the gallery runs.
    run("plugin.init(0);"
        "plugin.setTooltipMsg({'Searching...': 'Suche', 'Loading...': 'Lade', 'No Data': 'Nichts'});");
  }

  // What the wall was last asked to show.
  orbilan::gallery::MediaSource* wallSource() {
    return controller->console()->getWall()->getMediaSource();
  }

  bool waitFor(orbilan::gallery::MediaSource* source) {
    return harness.runUntil([&] { return wallSource() == source; }, 60);
  }

  // Gives a side menu whose folder row names "/" and serves a folder of
  // two pictures below it: the wall shows that folder.
  void expectFolderOpensBelowMenu() {
    test_support::TempDir folder;
    for (const char* name : {"a.png", "b.png"}) {
      std::ofstream(folder / name, std::ios::binary) << test_support::SolidPng(40, 30, 0xff804020);
    }
    const std::string entry = "m%3Dlocalfile" + UriEnDecode().UriEncode("&ml=/");
    run("plugin.setSideMenu([{title: 'Garden', level: '0',"
        " rows: [{title: 'Flowers', link: 'm%3Dflowers', level: '1'}]},"
        " {title: 'My pictures', link: '" + entry + "', level: '0'}]);"
        "plugin.serve('index.html#m=localfile&ml=" + folder.Path() + "', 1);");
    EXPECT_EQ(page()->currentWebData(), nullptr);
    EXPECT_TRUE(waitFor(controller->folderSource()));
    orbilan::gallery::GlWallComposer* wall = controller->console()->getWall();
    EXPECT_TRUE(harness.runUntil([&] { return wall->getMediaCount() == 2; }, 60))
        << wall->getMediaCount() << " pictures of "
        << controller->folderSource()->getCurrentDirectory();
    EXPECT_EQ(controller->folderSource()->getCurrentDirectory(), folder.Path());
  }

  LumeraOGL* controller = nullptr;
};

}  // namespace

TEST_F(PageServe, AddressesChooseTheWallsSource) {
  SearchingTextLayout* wait = controller->waitDialogModel();
  // A menu address before any side menu matches nothing.
  run("plugin.serve('index.html#m=photo', 1);");
  EXPECT_EQ(page()->currentWebData(), nullptr);
  EXPECT_EQ(controller->activeWebSource(), nullptr);
  EXPECT_FALSE(wait->isVisible());

  run("plugin.serve('index.html#t=flowers', 2);");
  LumeraWebImageSource* search = controller->activeWebSource();
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(page()->currentWebData(), search->webData());
  EXPECT_EQ(search->webData()->feedAddress(),
            "http://127.0.0.1:1/site/jsfeed/flowers.js?v=0.1.20.0");
  EXPECT_TRUE(waitFor(search));
  EXPECT_TRUE(wait->isVisible());
  EXPECT_EQ(wait->getText(), "Suche");
  EXPECT_TRUE(wait->isProgressBarVisible());

  // Menu links are kept as the encoded address holds them.
  run("plugin.setSideMenu([{title: 'Photos', level: '0',"
      " rows: [{title: 'Flowers', link: 'm%3Dphoto', level: '1'}]}]);");
  run("plugin.serve('index.html#m=photo', 3);");
  LumeraWebImageSource* menu = controller->activeWebSource();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->webData()->serveNumber(), 3u);
  EXPECT_TRUE(waitFor(menu));
  EXPECT_EQ(wait->getText(), "Lade");

  run("plugin.serve('index.html#m=localfile&ml=/tmp', 4);");
  EXPECT_EQ(page()->currentWebData(), nullptr);
  EXPECT_EQ(controller->activeWebSource(), nullptr);
  EXPECT_TRUE(waitFor(controller->folderSource()));
  EXPECT_FALSE(wait->isVisible());

  run("plugin.serve('index.html#nothing', 5);");
  EXPECT_EQ(page()->currentWebData(), nullptr);
  EXPECT_TRUE(waitFor(nullptr));
}

// The side menu's folder row may name a folder of its own, as the demo
// page's does when given one: a folder address still opens the one it names.
TEST_F(PageServe, AFolderAddressOpensItsFolderBelowARowNamingAnother) {
  expectFolderOpensBelowMenu();
}

// A page on a busy machine may give its side menu after the gallery made
// its panels: the menu panel takes the model then and runs its folder
// requests.
TEST_F(PageServe, ASideMenuGivenAfterTheFirstFrameOpensServedFolders) {
  orbilan::gallery::GalleryConsole* console = controller->console();
  ASSERT_TRUE(harness.runUntil([&] { return console->getFrameCount() > 0; }, 60));
  expectFolderOpensBelowMenu();
}

