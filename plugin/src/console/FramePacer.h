// The render thread's frame pacing: a monotonic clock read before and after
// each frame, a sleep of the interval less the drawing time, and a frame
// rate that moves by one frame a second between 10 and 120.
#pragma once

#include <cstdint>
#include <functional>

namespace orbilan {
namespace gallery {

class FramePacer {
public:
    // Nanoseconds of a monotonic clock.
    typedef std::function<int64_t()> Clock;
    static constexpr double kMinRate = 10.0;
    static constexpr double kMaxRate = 120.0;
    // A longer pause (a stop in a debugger, a suspended machine) counts as this.
    static constexpr double kMaxElapsedSeconds = 0.25;

    explicit FramePacer(double rate, Clock clock = monotonicNanoseconds);

    // Before the frame: the seconds since the last frame began (0 the first time).
    double beginFrame();
    // After it: the nanoseconds to sleep, and the rate adjusted.
    int64_t endFrame();
    double getRate() const { return m_rate; }

    static int64_t monotonicNanoseconds();

private:
    double m_rate;
    Clock m_clock;
    int64_t m_frameStart = 0;
    bool m_started = false;
};

}  // namespace gallery
}  // namespace orbilan
