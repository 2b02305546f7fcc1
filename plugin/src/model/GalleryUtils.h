// Process-wide helpers of the gallery.
#pragma once

namespace orbilan {
namespace gallery {

struct Vertex;

class GalleryUtils {
public:
    // A new id from the process-wide counter: 0 first, then 1, 2, ...
    // Safe from any thread.
    static unsigned int generateUniqueId();
    // Render thread: the vertices from `first` on with client arrays.
    static void gltDrawArray(unsigned int mode, int first, int count, const Vertex* vertices);
};

}  // namespace gallery
}  // namespace orbilan
