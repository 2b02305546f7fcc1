#include "model/GalleryUtils.h"

#include <mutex>

namespace orbilan {
namespace gallery {

namespace {
// std::mutex is constant-initialised, so it exists before any static
// object of another file can draw an id.
std::mutex GALLERY_UNIQUE_ID_LOCK;
unsigned int GALLERY_UNIQUE_ID = 0;
}  // namespace

unsigned int GalleryUtils::generateUniqueId() {
    std::lock_guard<std::mutex> lock(GALLERY_UNIQUE_ID_LOCK);
    return GALLERY_UNIQUE_ID++;
}

}  // namespace gallery
}  // namespace orbilan
