// The plug-in's picture folder served by icon number, as the host serves it:
// each number of the icon table is the picture of its name in lower case,
// the navigation bar's frames are navigation_bar/1.png to 81.png.
#pragma once

#include <string>

#include "FakeResourceSource.h"

namespace gallery_test {

// The file below the picture folder of an icon number, empty past the table.
std::string pictureFileName(int number);

// Registers every icon of the table under resource ids firstId + number and
// tells the source which picture each id is. The source reads the folder.
void servePictureFolder(FakeResourceSource& source, orbilan::gallery::IconSet& icons,
                        unsigned int firstId);

}  // namespace gallery_test
