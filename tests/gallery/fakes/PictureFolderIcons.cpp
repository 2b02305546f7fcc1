/*
 * Wires an icon manager to a folder of pictures and loads them on the calling thread.
 */
#include "PictureFolderIcons.h"

#include "PictureFolder.h"

using namespace orbilan::gallery;

namespace gallery_test {

std::string pictureFolder() { return GALLERY_PICTURE_FOLDER; }

PictureFolderIcons::PictureFolderIcons(const std::string& folder)
    : source(folder), icons(&iconSet, &generator, 0) {
    generator.m_nonPowerOfTwo = true;
    generator.m_maxTextureSize = 4096;
    icons.setGlobalResourceSource(&source);
    servePictureFolder(source, iconSet, FIRST_ID);
}

void PictureFolderIcons::load() {
    // Ends early once nothing is left unloaded; the limit of three passes keeps a picture that
    // never loads from looping forever.
    for (int pass = 0; pass < 3 && icons.hasUnloadedIlImages(); ++pass) icons.litLoadIlImages();
}

}  // namespace gallery_test
