// A button of a message box: the key of its label and the result it gives.
#pragma once

#include <string>

#include "TavletCore.h"

struct SMessageBoxButton {
    std::string label;  // the label key, translated before it is shown
    ETavletMessageBoxResult result;
};
