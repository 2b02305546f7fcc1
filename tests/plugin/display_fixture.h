// The front-door browser with an X connection of the test's own, to look
// at the windows and the screen the instance leaves.
#pragma once

// gtest goes before Xlib, whose macros clash with its names.
#include "front_fixture.h"

#include <X11/Xlib.h>

#include <vector>

class DisplayFrontDoor : public FrontDoor {
 protected:
  void SetUp() override {
    FrontDoor::SetUp();
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override {
    FrontDoor::TearDown();
    if (display) XCloseDisplay(display);
  }

  // The children of `window` as this test's connection sees them.
  std::vector<Window> children(Window window) {
    Window root = 0, parent = 0, *list = nullptr;
    unsigned int count = 0;
    std::vector<Window> found;
    if (XQueryTree(display, window, &root, &parent, &list, &count)) {
      found.assign(list, list + count);
      if (list) XFree(list);
    }
    return found;
  }

  Display* display = nullptr;
};
