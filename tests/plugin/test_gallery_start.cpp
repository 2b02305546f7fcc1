// The gallery the instance's first window starts: its window inside the
// plug-in window, the wall's start-up settings, the page's wall commands,
// and what a start that cannot open its X connection leaves.
#include "display_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "console/GalleryConsole.h"
#include "glx/GlxContext.h"
#include "gui/UserGui.h"
#include "controller/lumera_ogl.h"
#include "model/IconSet.h"
#include "searching_text_layout.h"
#include "temp_dir_support.h"
#include "wall/GlWallComposer.h"

using namespace Orbilan::Npapi;
using orbilan::gallery::GlWallComposer;

namespace {

class GalleryStart : public DisplayFrontDoor {
 protected:
  // Opens the page first and then the window on the fixture's instance. Either failure comes back
  // as null, so each caller asserts the pointer before using it. The geometry test destroys its
  // instance and calls this again, so a call must not rely on an earlier page.
  LumeraOGL* startWith(const npharness::WindowGeometry& geometry) {
    if (!openPage()) return nullptr;
    if (harness.openWindow(instance, geometry) != NPERR_NO_ERROR) return nullptr;
    return pi()->controller();
  }
};

TEST_F(GalleryStart, GalleryWindowFillsThePlugWindowFromItsCorner) {
  struct Case {
    int x, y;
    unsigned width, height;
  };
  // The second case moves the plug-in window away from the origin. A gallery window wrongly placed
  // at the plug-in's own offset would pass at 0,0 but fail at 200,100.
  for (const Case& c : {Case{0, 0, 400, 300}, Case{200, 100, 320, 240}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    npharness::WindowGeometry geometry;
    geometry.x = c.x;
    geometry.y = c.y;
    geometry.width = c.width;
    geometry.height = c.height;
    LumeraOGL* controller = startWith(geometry);
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(controller->console(), nullptr);
    const Window gallery = controller->galleryWindow();
    // Exactly one child is expected, so a stray or second window under the plug-in window fails
    // here before its geometry is read.
    ASSERT_EQ(children(instance->plug), std::vector<Window>{gallery});
    Window root;
    // The starting values differ from the expected ones, so a value the call left unset cannot
    // pass.
    int x = -1, y = -1;
    unsigned width = 0, height = 0, border = 1, depth = 0;
    // X reports a position relative to the parent, so 0,0 means the plug-in window's corner in
    // both cases.
    ASSERT_TRUE(XGetGeometry(display, gallery, &root, &x, &y, &width, &height, &border, &depth));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(border, 0u);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, gallery, &attributes));
    // IsViewable also needs every ancestor to be mapped; a window mapped under an unmapped parent
    // would be IsUnviewable.
    EXPECT_EQ(attributes.map_state, IsViewable);
    // Keys, buttons, crossing, motion, exposure, visibility, structure, focus.
    ASSERT_TRUE(XGetWindowAttributes(controller->display(), gallery, &attributes));
    // X keeps a separate event mask per connection, and your_event_mask is that of the asking one.
    // That is why the attributes are fetched again through the controller's connection. The low
    // 0x7F holds the key, button, crossing and motion bits, 0x8000 is exposure, and 0x2B0000 adds
    // visibility, structure, substructure and focus.
    EXPECT_EQ(attributes.your_event_mask, 0x2B807F);
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(display, gallery, &name));
    EXPECT_STREQ(name, "Plugin");
    // Xlib allocated the name, and the caller has to free it.
    XFree(name);
    // The gallery has its own connection, handed to the browser wrapper too.
    EXPECT_NE(controller->display(), instance->wsInfo.display);
    EXPECT_EQ(browser()->m_galleryWindow, gallery);
    EXPECT_EQ(browser()->m_galleryDisplay, controller->display());

    // The window id is copied before the destroy, so the check afterwards does not read it from an
    // instance that has ended.
    const Window plug = instance->plug;
    ASSERT_EQ(harness.destroy(instance), NPERR_NO_ERROR);
    XSync(display, False);
    EXPECT_TRUE(children(plug).empty()) << "the gallery window outlived the instance";
  }
}

TEST_F(GalleryStart, WallAndIconsAreSetUpForTheFirstFrame) {
  LumeraOGL* controller = startWith(npharness::WindowGeometry());
  ASSERT_NE(controller, nullptr);
  orbilan::gallery::GalleryConsole* console = controller->console();
  ASSERT_NE(console, nullptr);
  GlWallComposer* wall = console->getWall();
  EXPECT_EQ(wall->getWindowSize(), 120u);
  EXPECT_EQ(wall->getTileLimit(), 240u);
  EXPECT_EQ(wall->getPreviewSize(), 256u);
  EXPECT_DOUBLE_EQ(wall->getGap(), 0.2);
  EXPECT_DOUBLE_EQ(wall->getSavedGap(), 0.2);
  const orbilan::gallery::CameraProfile& camera = wall->getCameraProfile();
  EXPECT_DOUBLE_EQ(camera.lookSpeed, 4.0);
  EXPECT_DOUBLE_EQ(camera.positionSpeed, 2.0);
  EXPECT_DOUBLE_EQ(camera.wallPositionSpeed, 2.0);
  EXPECT_EQ(camera.cameraLookModel, 0u);
  // Two points describe the straight wall, which is style 0.
  EXPECT_EQ(wall->getWallPath().size(), 2u);
  EXPECT_EQ(controller->sceneStyle(), 0u);
  EXPECT_DOUBLE_EQ(console->getTargetFrameRate(), 60.0);
  // The dialog drawn by the GUI must be the controller's own model, not a second one with equal
  // contents.
  EXPECT_EQ(console->getGlxContext()->getUserGui()->getWaitDialogModel(),
            controller->waitDialogModel());
  // The start-up task waits for the first frame.
  EXPECT_EQ(console->getGlxContext()->getInboxSize(), 1u);
  orbilan::gallery::IconSet& icons = console->getIconSet();
  for (int number : {0, 53, 54, 93, 94, 174}) {
    EXPECT_NE(icons.get(static_cast<orbilan::gallery::IconSet::ICON_NAME>(number)), nullptr)
        << "icon " << number;
  }
  EXPECT_NE(controller->firstStoreIconId(), controller->secondStoreIconId());
  EXPECT_NE(controller->resourceProvider(), nullptr);
  EXPECT_NE(controller->folderSource(), nullptr);
}

TEST_F(GalleryStart, PageStepsRowsAndStyles) {
  LumeraJSObject* obj = openPage();
  ASSERT_NE(obj, nullptr);
  // Before the first window the commands do nothing.
  run("plugin.setSceneStyle(1); plugin.setWallHeight(1);");
  // Checked before the window opens. The cookie "rownum=3" below confirms it again: a step from
  // the initial 2 rows gives 3, so the early call was not kept for later.
  EXPECT_EQ(pi()->controller()->sceneStyle(), 0u);
  EXPECT_EQ(pi()->controller()->wallHeightIndex(), 0u);
  ASSERT_EQ(harness.openWindow(instance, npharness::WindowGeometry()), NPERR_NO_ERROR);
  LumeraOGL* controller = pi()->controller();
  GlWallComposer* wall = controller->console()->getWall();
  run("var cookies = [];"
      "plugin.attachEvent('onChangeCookieValue', function (n, v) { cookies.push(n + '=' + v); });"
      "plugin.setWallHeight(1); plugin.setWallHeight(0);");
  // The cookie events reach the page through the browser's loop, so the loop runs until both have
  // arrived. If the time runs out, the next check fails and shows what did come.
  harness.runUntil([&] { return value("cookies.length") == "2"; }, 60);
  EXPECT_EQ(value("cookies.join(' ')"), "rownum=3 rownum=2");
  EXPECT_EQ(wall->getWallHeight(), 2u);
  // Backward from 2 rows wraps to 5; 2.9 is a forward step, -0.5 a backward one.
  const struct {
    const char* call;
    unsigned rows;
  } heights[] = {{"plugin.setWallHeight(0)", 5}, {"plugin.setWallHeight(2.9)", 2},
                 {"plugin.setWallHeight(-0.5)", 5}, {"plugin.setWallHeight('1')", 5},
                 {"plugin.setWallHeight(1, 1)", 5}};
  for (const auto& step : heights) {
    run(std::string(step.call) + ";");
    EXPECT_EQ(wall->getWallHeight(), step.rows) << step.call;
  }

  // Backward from the straight wall is the square; six steps come round.
  const struct {
    int direction;
    uint32_t style;
  } styles[] = {{0, 5}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {7, 0}, {-3, 5}};
  for (const auto& step : styles) {
    run("plugin.setSceneStyle(" + std::to_string(step.direction) + ");");
    EXPECT_EQ(controller->sceneStyle(), step.style) << "after " << step.direction;
    std::vector<Vectormath::Aos::Point3> expected;
    // The path for the style is built afresh by the same static function, and the wall must hold
    // as many points. This ties the style number to what the wall was really given.
    LumeraOGL::setWallPath(expected, static_cast<int>(step.style));
    EXPECT_EQ(wall->getWallPath().size(), expected.size()) << "style " << step.style;
  }
}

TEST_F(GalleryStart, BackgroundListIsReadOnceFromTheWorkingFolder) {
  test_support::TempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  ASSERT_EQ(mkdir((dir / "bg").c_str(), 0755), 0);
  // A folder and a symbolic link sit beside the one regular file, and neither may appear in the
  // list, although the link leads to a picture.
  ASSERT_EQ(mkdir((dir / "bg/folder").c_str(), 0755), 0);
  std::ofstream(dir / "bg/one.jpg") << "x";
  ASSERT_EQ(symlink("one.jpg", (dir / "bg/link.jpg").c_str()), 0);
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  // The list is read from the relative path "./bg", so the working folder must be this one when
  // the first command arrives. It belongs to the whole process and is put back at the end for the
  // tests that follow.
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);

  LumeraOGL* controller = startWith(npharness::WindowGeometry());
  ASSERT_NE(controller, nullptr);
  EXPECT_TRUE(controller->backgroundList().empty()) << "read before the first call";
  run("plugin.setBGImage(1);");
  EXPECT_EQ(controller->backgroundList(), std::vector<std::string>{"./bg/one.jpg"});
  // With a single picture, a step in either direction ends on index 0.
  EXPECT_EQ(controller->backgroundIndex(), 0u);
  run("plugin.setBGImage(0);");
  EXPECT_EQ(controller->backgroundIndex(), 0u);
  // Pictures added later are not seen.
  std::ofstream(dir / "bg/two.jpg") << "x";
  run("plugin.setBGImage(1);");
  EXPECT_EQ(controller->backgroundList().size(), 1u);
  ASSERT_EQ(chdir(previous), 0);
}

// Without an X connection of its own the gallery does not start; the
// controller still shuts down.
TEST(GalleryStartFailure, NoXConnectionLeavesNoGallery) {
  const char* display = std::getenv("DISPLAY");
  ASSERT_NE(display, nullptr);
  // The text is copied because the setenv below may invalidate the pointer getenv returned.
  const std::string saved = display;
  Display* browser = XOpenDisplay(nullptr);
  ASSERT_NE(browser, nullptr);
  Window plug = XCreateSimpleWindow(browser, DefaultRootWindow(browser), 0, 0, 100, 100, 0, 0, 0);
  XSync(browser, False);
  {
    // The inner block destroys the controller before the window and the connection it was given
    // are closed.
    LumeraOGL controller(nullptr);
    _stWindowInfo info{0, 0, 100, 100};
    controller.init(browser, plug, nullptr, &info);
    // Set after the browser's connection is open, so that one keeps working while a new connection
    // by the default name is sent to a display that should not exist.
    setenv("DISPLAY", ":4711", 1);
    testing::internal::CaptureStderr();
    controller.start();
    const std::string said = testing::internal::GetCapturedStderr();
    // Restored before the checks, so a failing one cannot leave the wrong display to later tests.
    setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_NE(said.find("X connection"), std::string::npos) << said;
    EXPECT_EQ(controller.console(), nullptr);
    EXPECT_EQ(controller.galleryWindow(), 0u);
    // The controller goes on answering with the browser's connection it got in init.
    EXPECT_EQ(controller.display(), browser);
    // Without a console there is no wall to change, so these commands must return without touching
    // one.
    controller.js_setStyle(1);
    controller.js_setWallHeight(1);
    controller.js_setBGImage(1);
    EXPECT_EQ(controller.sceneStyle(), 0u);
    controller.shutdown();
    EXPECT_FALSE(controller.running());
  }
  XDestroyWindow(browser, plug);
  XCloseDisplay(browser);
}

}  // namespace
