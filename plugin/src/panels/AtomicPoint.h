// A pointer position in panel pixels that the render thread resets while the
// text-rendering thread reads and writes it.
#pragma once

#include <atomic>

namespace orbilan {
namespace gallery {

struct AtomicPoint {
    AtomicPoint(float x0, float y0) : x(x0), y(y0) {}
    void set(float x0, float y0) {
        x = x0;
        y = y0;
    }
    std::atomic<float> x;
    std::atomic<float> y;
};

}  // namespace gallery
}  // namespace orbilan
