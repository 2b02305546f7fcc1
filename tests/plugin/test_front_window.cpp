// The switch cycle of setLumeraMode through the controller's control
// thread, which the instance's first window starts.
#include <thread>

#include "front_fixture.h"
#include "controller/lumera_ogl.h"
#include "wait_until.h"

using namespace Orbilan::Npapi;

namespace {

TEST_F(FrontDoor, SetLumeraModeRunsOneSwitchAtATime) {
  LumeraJSObject* obj = openPage();
  ASSERT_NE(obj, nullptr);
  run("var calls = [];");
  // The first window starts the controller's control thread.
  ASSERT_EQ(harness.openWindow(instance, npharness::WindowGeometry()), NPERR_NO_ERROR);
  ASSERT_TRUE(pi()->windowSet());
  EXPECT_TRUE(pi()->controller()->running());
  EXPECT_EQ(browser()->m_pluginWindow, &instance->window);
  run("var notes = 0;"
      "plugin.attachEvent('onNotifyEvent', function (a, b) {"
      "  calls.push('notify(' + a + ',' + b + ')'); notes++; harness.exit(0); });"
      "plugin.setLumeraMode(3, 1, 9);"
      "plugin.setLumeraMode(4, 2, 9);");  // refused while pending
  EXPECT_TRUE(obj->transitionState().IsStillTransition());
  ASSERT_TRUE(harness.runLoop(5));
  EXPECT_EQ(value("calls.join(' ')"), "notify(1,0)");
  EXPECT_FALSE(obj->transitionState().IsStillTransition());
  EXPECT_EQ(obj->mode(), 3u);
  EXPECT_EQ(obj->serveNumber(), 1u);
  EXPECT_EQ(obj->currentWebData(), nullptr);
  // Wrong counts and types change nothing; a Double is truncated.
  run("plugin.setLumeraMode(3, 1); plugin.setLumeraMode('3', 2, 0); plugin.setLumeraMode(3, 1, 0);");
  EXPECT_FALSE(obj->transitionState().IsStillTransition());
  run("plugin.setLumeraMode(3.9, -0.5, 1e12);");
  EXPECT_TRUE(obj->transitionState().IsStillTransition());
  EXPECT_EQ(obj->mode(), 3u);
  EXPECT_EQ(obj->serveNumber(), 0u);
}

// The window that held the focus when the gallery started gets it back on
// "setMouseDown", through the browser's connection and on its thread only.
TEST_F(FrontDoor, SetMouseDownGivesTheFocusBack) {
  LumeraJSObject* obj = openPage();
  ASSERT_NE(obj, nullptr);
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  Window root = DefaultRootWindow(display);
  Window other = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
  XMapWindow(display, other);
  XSync(display, False);
  XSetInputFocus(display, root, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
  ASSERT_EQ(harness.openWindow(instance, npharness::WindowGeometry()), NPERR_NO_ERROR);
  LumeraOGL* controller = pi()->controller();
  EXPECT_EQ(controller->focusWindow(), root);

  auto focus = [display]() {
    Window window = 0;
    int revert = 0;
    XGetInputFocus(display, &window, &revert);
    return window;
  };
  XSetInputFocus(display, other, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
  std::thread elsewhere([controller] { controller->setInputFocus(); });
  elsewhere.join();
  XSync(display, False);
  EXPECT_EQ(focus(), other) << "another thread must not use the browser's connection";
  run("plugin.setMouseDown('no number');");
  XSync(display, False);
  EXPECT_EQ(focus(), other);
  run("plugin.setMouseDown(0);");
  // The server orders requests of one connection only: the browser's may
  // be taken after this connection's next question.
  EXPECT_TRUE(test_support::WaitUntil([&] { return focus() == root; }, 30));
  XDestroyWindow(display, other);
  XCloseDisplay(display);
}

}  // namespace
