// Stand-in pictures of the icons the information pages draw, painted with
// cairo so that pages look the same on every machine, loaded into an icon
// manager through a resource source stand-in.
#pragma once

#include <string>

#include "FakeResourceSource.h"
#include "icons/GltIconManager.h"
#include "model/IconSet.h"
#include "texture/ILTexImageGenerator.h"

namespace gallery_test {

class PageIcons {
public:
    // Resource ids of the item pictures beside the icon table.
    static constexpr unsigned int LOGO = 900, FULL_LOGO = 901, AUTHOR = 902;

    // Writes the pictures into folder (which must exist) and loads them.
    explicit PageIcons(const std::string& folder);

    orbilan::gallery::ILTexImageGenerator generator;
    orbilan::gallery::IconSet iconSet;
    FakeResourceSource source;
    orbilan::gallery::GltIconManager icons;
};

}  // namespace gallery_test
