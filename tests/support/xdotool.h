// X input for the tests that run under a private Xvfb.
#pragma once

#include <string>
#include <vector>

namespace test_support {

// Runs xdotool with the arguments; true when it ended with status 0.
bool Xdotool(std::vector<std::string> args);

}  // namespace test_support
