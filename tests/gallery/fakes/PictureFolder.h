// The plug-in's picture folder served by icon number, as the host serves it
// (the files: IconSet::pictureFile).
#pragma once

#include <string>

#include "FakeResourceSource.h"

namespace gallery_test {

// Registers every icon of the table under resource ids firstId + number and
// tells the source which picture each id is. The source reads the folder.
void servePictureFolder(FakeResourceSource& source, orbilan::gallery::IconSet& icons,
                        unsigned int firstId);

}  // namespace gallery_test
