/*
 * Fills the icon table first, then maps the same ids to file names, with NAVIGATION_BAR_LAST
 * itself included in the loop.
 */
#include "PictureFolder.h"

#include "model/IconSet.h"

using orbilan::gallery::IconSet;

namespace gallery_test {

void servePictureFolder(FakeResourceSource& source, IconSet& icons, unsigned int firstId) {
    fillIconSet(icons, firstId);
    for (int n = 0; n <= IconSet::NAVIGATION_BAR_LAST; ++n)
        source.setFile(firstId + n, IconSet::pictureFile((IconSet::ICON_NAME)n));
}

}  // namespace gallery_test
