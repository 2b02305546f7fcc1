// Waiting in tests for something another thread or process does.
#pragma once

#include <functional>

namespace test_support {

// Polls every 10 ms until `ready` holds; false when `seconds` pass first.
bool WaitUntil(const std::function<bool()>& ready, double seconds = 60);

}  // namespace test_support
