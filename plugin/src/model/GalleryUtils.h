// Process-wide helpers of the gallery.
#pragma once

namespace orbilan {
namespace gallery {

class GalleryUtils {
public:
    // A new id from the process-wide counter: 0 first, then 1, 2, ...
    // Safe from any thread.
    static unsigned int generateUniqueId();
};

}  // namespace gallery
}  // namespace orbilan
