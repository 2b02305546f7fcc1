// The pictures of the gallery's own interface: registered with the resource
// provider in a fixed order at start-up, the icons stored in the icon set
// under their numbers.
#pragma once

#include <cstdint>

namespace orbilan {
namespace gallery {
class IconSet;
}
}  // namespace orbilan

namespace Orbilan {
namespace Npapi {

class GlobalWebSRCRetriever;

// The resource ids of the pictures registered without an icon.
struct GalleryPictureIds {
  uint32_t backFolder;
  uint32_t folder;
  uint32_t firstStore;
  uint32_t secondStore;
};

// The 94 fixed icons, the 81 navigation-bar frames and the four other
// pictures; each href "file://picture/...".
GalleryPictureIds registerGalleryPictures(GlobalWebSRCRetriever& provider,
                                          orbilan::gallery::IconSet& icons);

}  // namespace Npapi
}  // namespace Orbilan
