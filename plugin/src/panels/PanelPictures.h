// The boxes the panels hit-test their pictures in.
#pragma once

namespace orbilan {
namespace gallery {

// The left and top edges count as inside, the right and bottom ones do not.
inline bool insideBox(double x, double y, double left, double top, double width, double height) {
    return x >= left && y >= top && x < left + width && y < top + height;
}

}  // namespace gallery
}  // namespace orbilan
