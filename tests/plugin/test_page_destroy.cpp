// A page may destroy the instance from inside any call the plug-in makes
// into it: a getter of an object it hands over, a function the plug-in
// calls, an event's handler. The call ends there: nothing the instance
// owned is touched again, the browser is not called again for it, and what
// the plug-in held of the page is let go.
#include "display_fixture.h"

#include <string>

#include "controller/lumera_ogl.h"
#include "controller/lumera_pi.h"
#include "npapi/npn_browser.h"
#include "page/lumera_js_object.h"

using namespace Orbilan::Npapi;

namespace {

class PageDestroys : public DisplayFrontDoor {
 protected:
  void SetUp() override {
    DisplayFrontDoor::SetUp();
    ASSERT_NE(openPage(), nullptr);
    harness.setPageUrl("http://127.0.0.1:1/site/index.html");
    ASSERT_EQ(harness.openWindow(instance, npharness::WindowGeometry()), NPERR_NO_ERROR);
    ASSERT_NE(pi()->controller()->console(), nullptr);
    ASSERT_NE(pi()->controller()->resourceProvider(), nullptr);
    // gone() destroys the instance; trap(o, key, value) gives o a key whose
    // reading destroys it first.
    run("var destroyed = [];"
        "function gone() { destroyed.push(harness.destroy()); }"
        "function trap(o, key, value) {"
        "  Object.defineProperty(o, key, {enumerable: true, configurable: true,"
        "    get: function () { gone(); return value; }});"
        "  return o;"
        "}");
  }

  // A new instance and window after a case that destroyed the last one.
  void reopenIfGone() {
    if (instance->live) return;
    ASSERT_NE(openPage(), nullptr);
    ASSERT_EQ(harness.openWindow(instance, npharness::WindowGeometry()), NPERR_NO_ERROR);
  }

  // The instance went once, and with it everything it had.
  void expectGone() {
    harness.drainAsync();
    EXPECT_FALSE(instance->live);
    EXPECT_EQ(value("destroyed.join(',')"), "0");
    EXPECT_EQ(LumeraJSObject::LumeraJSObjectCount, 0);
    EXPECT_EQ(LumeraOGL::LumeraOGLCount, 0);
    EXPECT_EQ(LumeraPI::LumeraPICount, 0);
    EXPECT_EQ(NpnBrowser::NpnBrowserObjectCount, 0);
    EXPECT_EQ(countLogged("called with a destroyed instance"), 0u) << logged();
  }
};

// Each page method that reads an object the page hands over.
TEST_F(PageDestroys, AGetterOfAnObjectHandedOverEndsTheCall) {
  run("var menu = [trap({}, 'title', 'Garden'), {title: 'Trees', link: '#t=trees'}];"
      "plugin.setSideMenu(menu);");
  expectGone();
  EXPECT_EQ(value("harness.refCount(menu)"), "0");
}

TEST_F(PageDestroys, AGetterInsideASearchMenuEndsItsReading) {
  run("var entry = trap({icon: 'http://127.0.0.1:1/e.png', link: '#t=e'}, 'name', 'E');"
      "var menu = {web: {name: 'Web', icon: 'http://127.0.0.1:1/w.png', list: {e: entry,"
      "  f: {name: 'F', icon: 'http://127.0.0.1:1/f.png'}}},"
      "  more: {name: 'More', icon: 'http://127.0.0.1:1/m.png'}};"
      "plugin.setSearchMenu(menu);");
  expectGone();
  EXPECT_EQ(value("harness.refCount(entry)"), "0");
}

TEST_F(PageDestroys, AGetterOfTheSettingsOrTextsEndsTheCall) {
  for (const char* call : {"plugin.setProperty(trap({}, 'rownum', '3'));",
                           "plugin.setTooltipMsg(trap({'a': 'b'}, 'No Data', 'Nothing'));"}) {
    SCOPED_TRACE(call);
    ASSERT_NO_FATAL_FAILURE(reopenIfGone());
    run("destroyed = [];");
    run(call);
    expectGone();
  }
}

TEST_F(PageDestroys, AGetterOfAnItemOrItsDetailsEndsTheCall) {
  for (const char* call :
       {"plugin.setInformation(trap({index: 0, sn: 1, mimetype: 0}, 'title', 'Rose'));",
        "plugin.setDetailedInfo(trap({sn: 1, mimetype: 0}, 'title', 'Rose'));"}) {
    SCOPED_TRACE(call);
    ASSERT_NO_FATAL_FAILURE(reopenIfGone());
    run("plugin.serve('#t=flowers', 1);");
    run("destroyed = [];");
    run(call);
    expectGone();
  }
}

// The window's address is the page's to give: its getter may destroy too.
TEST_F(PageDestroys, TheAddressReadByInitMayDestroy) {
  run("Object.defineProperty(this, 'location', {configurable: true,"
      "  get: function () { gone(); return {href: 'http://127.0.0.1:1/site/index.html'}; }});"
      "plugin.init(0);");
  expectGone();
}

// An event's handler hands over a menu whose reading destroys the instance;
// no handler is called after it.
TEST_F(PageDestroys, AnEventHandlerThatHandsOverATrapEndsTheDelivery) {
  run("var handled = 0;"
      "function handler() { handled++; plugin.setSideMenu([trap({}, 'title', 'Garden')]); }"
      "plugin.attachEvent('onNotifyEvent', function () { handler(); });"
      "plugin.attachEvent('onNotifyEvent', function () { handler(); });"
      "plugin.setLumeraMode(1, 7, 0);");
  ASSERT_TRUE(harness.runUntil([&] { return !instance->live; }, 60));
  expectGone();
  EXPECT_EQ(value("handled"), "1");
}

}  // namespace
