// Drawing into the page: an element with "wmode" gets a windowless
// instance that draws off-screen, paints the browser's drawable at the
// area's offset, asks for repaints only while the wall changes, takes its
// input from the browser's event records and follows later areas; the
// page's calls before the first drawable wait for it. Without
// "wmode" the instance stays windowed, and a page that calls init before
// any window hears why nothing is drawn.
#include "display_fixture.h"

#include <X11/keysym.h>

#include <string>
#include <utility>
#include <vector>

#include "console/GalleryConsole.h"
#include "glx/OffscreenFrame.h"
#include "page/lumera_js_object.h"
#include "wall/GlWallComposer.h"
#include "controller/lumera_ogl.h"
#include "controller/lumera_windowless.h"

using namespace Orbilan::Npapi;
using orbilan::gallery::OffscreenFrame;

namespace {

class Windowless : public DisplayFrontDoor {
 protected:
  bool openWith(const std::vector<std::pair<std::string, std::string>>& args) {
    NPError error = 0;
    instance = harness.newInstance("application/x-lumera-plugin", args, &error);
    if (!instance || error != NPERR_NO_ERROR) return false;
    harness.setMainInstance(instance);
    harness.bindPlugin(instance);
    return true;
  }

  // A windowless instance whose page has called init, its first frame painted.
  bool startDrawing(const npharness::WindowGeometry& geometry) {
    if (!openWith({{"wmode", "opaque"}})) return false;
    if (harness.openWindow(instance, geometry) != NPERR_NO_ERROR) return false;
    run("plugin.init(0);");
    return harness.runUntil([&] { return instance->repaints > 0 && frame()->frames() > 0; }, 60);
  }

  OffscreenFrame* frame() { return pi()->windowless()->frame(); }

  // What the screen shows at a point of the top-level window.
  uint32_t screenPixel(int x, int y) {
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(display, instance->top, DefaultRootWindow(display), x, y, &rx, &ry, &child);
    XImage* image = XGetImage(display, DefaultRootWindow(display), rx, ry, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xDEADBEEF;
    const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return pixel;
  }
};

TEST_F(Windowless, WmodeChoosesTheRoadInNew) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> args;
    bool windowless;
  };
  const Case cases[] = {
      {{{"wmode", "opaque"}}, true},
      {{{"WMode", "Transparent"}}, true},
      {{{"wmode", "window"}}, false},
      {{{"src", "x"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0].first + "=" + c.args[0].second);
    ASSERT_TRUE(openWith(c.args));
    EXPECT_EQ(instance->windowless, c.windowless);
    EXPECT_EQ(pi()->windowless() != nullptr, c.windowless);
    NPBool xembed = 7;
    ASSERT_EQ(harness.pluginFuncs().getvalue(&instance->npp, NPPVpluginNeedsXEmbed, &xembed),
              NPERR_NO_ERROR);
    EXPECT_EQ(xembed, c.windowless ? 0 : 1);
    harness.destroy(instance);
  }
}

TEST_F(Windowless, FramesArePaintedAtTheAreasOffsetAndNowhereElse) {
  npharness::WindowGeometry geometry;
  geometry.x = 40;
  geometry.y = 30;
  geometry.width = 320;
  geometry.height = 240;
  ASSERT_TRUE(startDrawing(geometry));
  EXPECT_EQ(frame()->width(), 320);
  EXPECT_EQ(frame()->height(), 240);
  // The gallery's window is not in the page: the top-level window holds
  // only the harness's input window.
  EXPECT_EQ(children(instance->top), std::vector<Window>{instance->plug});
  // The top-level window is white; the painted area is the gallery's.
  EXPECT_EQ(screenPixel(20, 15), 0xFFFFFFu);
  EXPECT_EQ(screenPixel(10, 30 + 200), 0xFFFFFFu);
  ASSERT_TRUE(harness.runUntil([&] { return screenPixel(40 + 160, 30 + 120) != 0xFFFFFFu; }, 60));
}

TEST(WindowlessClip, TheFramePlacedAtTheOffsetIsCutToTheExposedArea) {
  // A 320x240 frame at (40, 30) of the drawable.
  struct Case {
    OffscreenFrame::Area clip, expected;
  };
  const Case cases[] = {
      {{0, 0, 100, 100}, {40, 30, 60, 70}},
      {{50, 60, 500, 500}, {50, 60, 310, 210}},
      {{0, 0, 2000, 2000}, {40, 30, 320, 240}},
      {{0, 0, 10, 10}, {40, 30, 0, 0}},
      {{400, 0, 10, 10}, {400, 30, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.clip.x) + "," + std::to_string(c.clip.y));
    const OffscreenFrame::Area part = OffscreenFrame::visiblePart(320, 240, 40, 30, c.clip);
    EXPECT_EQ(part.width, c.expected.width);
    EXPECT_EQ(part.height, c.expected.height);
    if (c.expected.width) {
      EXPECT_EQ(part.x, c.expected.x);
      EXPECT_EQ(part.y, c.expected.y);
    }
  }
}

TEST_F(Windowless, WallKeysAreTakenAndOthersLeftToThePage) {
  ASSERT_TRUE(startDrawing(npharness::WindowGeometry()));
  struct Case {
    KeySym key;
    int16_t taken;
  };
  for (const Case& c : {Case{XK_Right, 1}, Case{XK_Escape, 1}, Case{XK_minus, 1}, Case{XK_a, 0},
                        Case{XK_F5, 0}}) {
    SCOPED_TRACE(XKeysymToString(c.key));
    XEvent key{};
    key.xkey.type = KeyPress;
    key.xkey.display = display;
    key.xkey.window = instance->top;
    key.xkey.keycode = XKeysymToKeycode(display, c.key);
    ASSERT_NE(key.xkey.keycode, 0u);
    EXPECT_EQ(harness.pluginFuncs().event(&instance->npp, &key), c.taken);
  }
}

TEST_F(Windowless, ALaterAreaResizesTheGallery) {
  ASSERT_TRUE(startDrawing(npharness::WindowGeometry()));
  NPWindow& w = instance->window;
  w.width = 260;
  w.height = 180;
  XResizeWindow(display, instance->top, 260, 180);
  XSync(display, False);
  ASSERT_EQ(harness.pluginFuncs().setwindow(&instance->npp, &w), NPERR_NO_ERROR);
  EXPECT_TRUE(harness.runUntil([&] { return frame()->width() == 260 && frame()->height() == 180; }, 60));
  // A record of no size, as browsers send at destroy, keeps the area.
  NPWindow none = w;
  none.width = none.height = 0;
  ASSERT_EQ(harness.pluginFuncs().setwindow(&instance->npp, &none), NPERR_NO_ERROR);
  EXPECT_EQ(pi()->windowless()->width(), 260u);
}

TEST_F(Windowless, InitBeforeTheDrawableWaitsForIt) {
  ASSERT_TRUE(openWith({{"wmode", "opaque"}}));
  testing::internal::CaptureStderr();
  run("plugin.init(0);");
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("wmode"), std::string::npos);
  ASSERT_EQ(harness.openWindow(instance, npharness::WindowGeometry()), NPERR_NO_ERROR);
  // The render thread started with the gallery: frames come.
  EXPECT_TRUE(harness.runUntil([&] { return frame()->frames() > 0 && instance->repaints > 0; }, 60));
}

// The page's set-up before the first drawable reaches the gallery once it
// has started, in the page's order: the rows the property asks for and then
// the step down from them, the translations, the served address's source.
TEST_F(Windowless, PageCallsBeforeTheDrawableWaitForItInTheirOrder) {
  ASSERT_TRUE(openWith({{"wmode", "opaque"}}));
  run("plugin.init(0);"
      "plugin.setTooltipMsg({'Loading...': 'Growing...'});"
      "plugin.setProperty({rownum: '4'});"
      "plugin.setWallHeight(-1);"
      "plugin.setSideMenu([{title: 'Garden', link: 'm%3Dflowers', level: '0', index: '0'}]);"
      "plugin.serve('http://127.0.0.1/index.html#t=flowers', 7);");
  LumeraOGL* controller = pi()->controller();
  EXPECT_EQ(controller->console(), nullptr);
  EXPECT_EQ(page()->waitingCalls(), 6u);
  ASSERT_EQ(harness.openWindow(instance, npharness::WindowGeometry()), NPERR_NO_ERROR);
  ASSERT_TRUE(harness.runUntil([&] { return page()->waitingCalls() == 0; }, 60));
  ASSERT_NE(controller->console(), nullptr);
  ASSERT_NE(controller->console()->getWall(), nullptr);
  // rownum 4, then one step back from the first index: index 3, 5 rows.
  EXPECT_EQ(controller->console()->getWall()->getWallHeight(), 5u);
  EXPECT_EQ(controller->messageMap().count("Loading..."), 1u);
  EXPECT_NE(controller->activeWebSource(), nullptr);
  EXPECT_NE(page()->currentWebData(), nullptr);
  EXPECT_EQ(page()->serveNumber(), 7u);
  // The waiting init started the render thread.
  EXPECT_TRUE(harness.runUntil([&] { return frame()->frames() > 0 && instance->repaints > 0; }, 60));
  // Calls after the start run at once.
  run("plugin.setWallHeight(1);");
  EXPECT_EQ(page()->waitingCalls(), 0u);
  EXPECT_EQ(controller->console()->getWall()->getWallHeight(), 2u);
}

// Calls held for a gallery that never got a drawable are let go with the
// instance: the page's objects they hold are released.
TEST_F(Windowless, WaitingCallsGoWithTheInstance) {
  ASSERT_TRUE(openWith({{"wmode", "opaque"}}));
  run("var menu = {garden: {name: 'Garden', link: 't%3Dflowers'}};"
      "plugin.setSearchMenu(menu); plugin.setTooltipMsg({'No Data': 'Nothing'});");
  EXPECT_EQ(page()->waitingCalls(), 2u);
  EXPECT_EQ(value("harness.refCount(menu)"), "1");
  ASSERT_EQ(harness.destroy(instance), NPERR_NO_ERROR);
  EXPECT_EQ(countLogged("still holds"), 0u) << logged();
}

// A waiting call whose reading destroys the instance once it runs: the calls
// after it do not run, and the page's objects they held are let go.
TEST_F(Windowless, AWaitingCallThatDestroysTheInstanceLetsTheRestGo) {
  ASSERT_TRUE(openWith({{"wmode", "opaque"}}));
  run("var destroyed = [];"
      "var trap = {fontscale: '1'};"
      "Object.defineProperty(trap, 'rownum', {enumerable: true,"
      "  get: function () { destroyed.push(harness.destroy()); return '3'; }});"
      "var menu = {garden: {name: 'Garden', link: 't%3Dflowers'}};"
      "plugin.init(0); plugin.setProperty(trap); plugin.setSearchMenu(menu);"
      "plugin.setTooltipMsg({'No Data': 'Nothing'});");
  EXPECT_EQ(page()->waitingCalls(), 4u);
  ASSERT_EQ(harness.openWindow(instance, npharness::WindowGeometry()), NPERR_NO_ERROR);
  ASSERT_TRUE(harness.runUntil([&] { return !instance->live; }, 60));
  harness.drainAsync();
  EXPECT_EQ(value("destroyed.join(',')"), "0");
  EXPECT_EQ(value("harness.refCount(menu)"), "0");
  EXPECT_EQ(value("harness.refCount(trap)"), "0");
  EXPECT_EQ(LumeraJSObject::LumeraJSObjectCount, 0);
  EXPECT_EQ(LumeraOGL::LumeraOGLCount, 0);
  EXPECT_EQ(countLogged("called with a destroyed instance"), 0u) << logged();
}

TEST_F(Windowless, InitWithoutAWindowSaysOnceWhatIsMissing) {
  ASSERT_TRUE(openWith({}));
  testing::internal::CaptureStderr();
  run("plugin.init(0); plugin.init(0);");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("waits for a window"), std::string::npos) << said;
  EXPECT_NE(said.find("wmode"), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line, once: " << said;
}

}  // namespace
