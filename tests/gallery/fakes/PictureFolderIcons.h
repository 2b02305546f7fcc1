// An icon manager over the plug-in's picture folder that the build draws
// (build/plugin/picture), every icon number under the resource id FIRST_ID
// plus the number.
#pragma once

#include <string>

#include "FakeResourceSource.h"
#include "icons/GltIconManager.h"
#include "model/IconSet.h"
#include "texture/ILTexImageGenerator.h"

namespace gallery_test {

// The folder of the build this test program belongs to.
std::string pictureFolder();

// For tests that paint panels without a wall; the files of further
// resource ids can be added to the source.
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
