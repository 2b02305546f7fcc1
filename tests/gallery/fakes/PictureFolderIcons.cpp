#include "PictureFolderIcons.h"

#include "model/Icon.h"

using namespace orbilan::gallery;

namespace gallery_test {

std::string pictureFolder() { return GALLERY_PICTURE_FOLDER; }

void registerPictureFolder(IconSet& iconSet, FakeResourceSource& source, unsigned int firstId) {
    for (int n = 0; n <= IconSet::NAVIGATION_BAR_LAST; ++n) {
        const IconSet::ICON_NAME name = (IconSet::ICON_NAME)n;
        iconSet.put(name, new Icon(firstId + n));
        source.setFile(firstId + n, IconSet::pictureFile(name));
    }
}

PictureFolderIcons::PictureFolderIcons(const std::string& folder)
    : source(folder), icons(&iconSet, &generator, 0) {
    generator.m_nonPowerOfTwo = true;
    generator.m_maxTextureSize = 4096;
    icons.setGlobalResourceSource(&source);
    registerPictureFolder(iconSet, source, FIRST_ID);
}

void PictureFolderIcons::load() {
    for (int pass = 0; pass < 3 && icons.hasUnloadedIlImages(); ++pass) icons.litLoadIlImages();
}

}  // namespace gallery_test
