// The exponential approach shared by the camera and the tile vertices.
#pragma once

#include "interfaces/Vectormath.h"

namespace orbilan {
namespace gallery {

// Points closer than this are taken as arrived.
constexpr float kArrivalDistance = 0.003f;

// The target when `from` is within kArrivalDistance of it; otherwise `from`
// moved toward `to` by `factor` (held to 0..1) of the way, and `moved` set.
inline Vectormath::Aos::Point3 approachPoint(const Vectormath::Aos::Point3& from,
                                             const Vectormath::Aos::Point3& to, double factor,
                                             bool& moved) {
    if (Vectormath::Aos::dist(from, to) <= kArrivalDistance) return to;
    if (factor < 0.0) factor = 0.0;
    if (factor > 1.0) factor = 1.0;
    moved = true;
    return from + (to - from) * static_cast<float>(factor);
}

}  // namespace gallery
}  // namespace orbilan
