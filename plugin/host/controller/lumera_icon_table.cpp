/*
 * Registers the gallery's interface pictures with the resource provider and files the icons in the
 * icon set by number. The folder pictures come first, then the fixed icons with the store pictures
 * among them, then the navigation-bar frames. Moving a call changes which id each picture gets.
 */
#include "controller/lumera_icon_table.h"

#include <string>

#include "web/global_web_src_retriever.h"
#include "model/Icon.h"
#include "model/IconSet.h"

namespace Orbilan {
namespace Npapi {

namespace {

using orbilan::gallery::IconSet;

// The order of registration, and so of the resource ids handed out.
const int kFixedIconOrder[] = {
    9,  10, 13, 3,  1,  2,  0,  5,  4,  6,  7,  8,  31, 37, 33, 34, 32, 35, 36, 14, 15, 16, 17, 18,
    19, 20, 21, 23, 24, 22, 26, 27, 25, 29, 30, 28, 11, 12, 38, 39, 40, 41, 42, 45, 44, 43, 46, 47,
    48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 92, 93, 61, 60, 63, 62, 65, 64, 66, 67, 68, 69,
    70, 71, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 72, 73, 85, 86, 87, 88, 89, 90, 91};
// Compares only the number of entries, 94 for the numbers 0 to LOADING; that no number appears
// twice must be kept by hand.
static_assert(sizeof kFixedIconOrder / sizeof kFixedIconOrder[0] == IconSet::LOADING + 1,
              "every fixed icon once");

const char kPictureHref[] = "file://picture/";

uint32_t picture(GlobalWebSRCRetriever& provider, const std::string& file) {
  return provider.pushImageGetId(kPictureHref + file);
}

void icon(GlobalWebSRCRetriever& provider, IconSet& icons, IconSet::ICON_NAME name) {
  icons.put(name, new orbilan::gallery::Icon(picture(provider, IconSet::pictureFile(name))));
}

}  // namespace

GalleryPictureIds registerGalleryPictures(GlobalWebSRCRetriever& provider, IconSet& icons) {
  // Zeroed, so the store ids have a value before the loop reaches them.
  GalleryPictureIds ids{};
  ids.backFolder = picture(provider, "back_folder.png");
  ids.folder = picture(provider, "folder.png");
  for (int number : kFixedIconOrder) {
    icon(provider, icons, static_cast<IconSet::ICON_NAME>(number));
    // The store pictures take their places right after this icon.
    if (number == IconSet::REDUCE_HOVER) {
      ids.firstStore = picture(provider, "shopping_amazon.png");
      ids.secondStore = picture(provider, "shopping_taobao.png");
    }
  }
  // Both ends are included.
  for (int frame = IconSet::NAVIGATION_BAR_FIRST; frame <= IconSet::NAVIGATION_BAR_LAST; ++frame) {
    icon(provider, icons, static_cast<IconSet::ICON_NAME>(frame));
  }
  return ids;
}

}  // namespace Npapi
}  // namespace Orbilan
