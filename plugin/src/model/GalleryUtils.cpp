#include "model/GalleryUtils.h"

#include <atomic>

namespace orbilan {
namespace gallery {

namespace {
// Constant-initialised, so it exists before any static object of another
// file can draw an id; each id is drawn once, from any thread, without a
// lock (an item's record draws about ten).
std::atomic<unsigned int> GALLERY_UNIQUE_ID{0};
}  // namespace

unsigned int GalleryUtils::generateUniqueId() {
    return GALLERY_UNIQUE_ID.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace gallery
}  // namespace orbilan
