/*
 * Polls a condition on the calling thread against the steady clock, so a change of the system time
 * cannot shorten or stretch the wait.
 */
#include "wait_until.h"

#include <chrono>
#include <thread>

namespace test_support {

bool WaitUntil(const std::function<bool()>& ready, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace test_support
