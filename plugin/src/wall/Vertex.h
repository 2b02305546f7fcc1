// One corner of a quad drawn by the wall: nine floats, 36 bytes, in the
// order the vertex arrays read them.
#pragma once

namespace orbilan {
namespace gallery {

struct Vertex {
    float s, t;        // texture coordinates
    float x, y, z;     // position in wall space
    float r, g, b, a;  // colour and opacity, 0..1
};

static_assert(sizeof(Vertex) == 36, "vertex arrays use a stride of 36 bytes");

}  // namespace gallery
}  // namespace orbilan
