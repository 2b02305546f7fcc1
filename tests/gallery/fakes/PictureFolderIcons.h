// The icon table over the plug-in's picture folder that the build draws
// (build/plugin/picture): every number under the resource id FIRST_ID plus
// the number, handed out by a resource source stand-in.
#pragma once

#include <string>

#include "FakeResourceSource.h"
#include "icons/GltIconManager.h"
#include "model/IconSet.h"
#include "texture/ILTexImageGenerator.h"

namespace gallery_test {

// The folder of the build this test program belongs to.
std::string pictureFolder();

// Puts every number into the icon set and its file into the source; the
// files of further resource ids can be added to the source.
void registerPictureFolder(orbilan::gallery::IconSet& iconSet, FakeResourceSource& source,
                           unsigned int firstId);

// An icon manager of its own over the folder, for tests that paint panels
// without a wall.
class PictureFolderIcons {
public:
    static constexpr unsigned int FIRST_ID = 1000;

    explicit PictureFolderIcons(const std::string& folder = pictureFolder());
    // A loading pass, as the image-request thread makes one: everything
    // asked for so far is there afterwards.
    void load();

    orbilan::gallery::ILTexImageGenerator generator;
    orbilan::gallery::IconSet iconSet;
    FakeResourceSource source;
    orbilan::gallery::GltIconManager icons;
};

}  // namespace gallery_test
