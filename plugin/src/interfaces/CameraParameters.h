// The wall's camera, handed by reference to the panels and the pages.
#pragma once

#include "interfaces/Vectormath.h"

namespace orbilan {
namespace gallery {

struct CameraParameters {
    Vectormath::Aos::Point3 position;
    Vectormath::Aos::Vector3 direction;  // look-at point minus position
    Vectormath::Aos::Vector3 up;
    double halfViewAngle = 0.0;  // half the vertical view angle, radians
    double aspect = 0.0;         // viewport width / height
    double width = 0.0;          // viewport size in pixels
    double height = 0.0;
    double x = 0.0;              // viewport origin in pixels
    double y = 0.0;
};

}  // namespace gallery
}  // namespace orbilan
