/*
 * Turns two clock readings per frame, taken in beginFrame() and then endFrame(), into the elapsed
 * time, a sleep length and the rate for the next frame.
 */
#include "console/FramePacer.h"

#include <algorithm>
#include <ctime>

namespace orbilan {
namespace gallery {

FramePacer::FramePacer(double rate, Clock clock)
    : m_rate(std::min(kMaxRate, std::max(kMinRate, rate))), m_clock(std::move(clock)) {}

int64_t FramePacer::monotonicNanoseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

double FramePacer::beginFrame() {
    const int64_t now = m_clock();
    double elapsed = m_started ? (now - m_frameStart) / 1e9 : 0.0;
    elapsed = std::min(kMaxElapsedSeconds, std::max(0.0, elapsed));
    m_frameStart = now;
    m_started = true;
    return elapsed;
}

int64_t FramePacer::endFrame() {
    const int64_t drawing = m_clock() - m_frameStart;
    const double interval = 1e9 / m_rate;
    const double left = interval - static_cast<double>(drawing);
    // At 60 the interval is 16.7 ms: drawing in 10 ms leaves more than the quarter (4.2 ms) and
    // gives 61, 14 ms keeps 60, and 20 ms gives 59 with no sleep.
    if (left > interval * 0.25)
        m_rate = std::min(kMaxRate, m_rate + 1.0);
    else if (left < 0.0)
        m_rate = std::max(kMinRate, m_rate - 1.0);
    return left > 0.0 ? static_cast<int64_t>(left) : 0;
}

}  // namespace gallery
}  // namespace orbilan
