// The buttons of a message box's button set, with the labels of the custom
// set that come at the head of the message text.
#pragma once

#include <string>
#include <vector>

#include "TavletCore.h"
#include "TavletCore/tavletcore_messagebox_button.h"

// The buttons of the set (the style's low four bits), left to right. The
// custom set reads "[first|second|third]message": up to three labels, empty
// ones too, each giving the next custom result; the message becomes what
// follows the brackets. A custom text without a bracketed head, or with
// empty brackets, gets one OK button. Sets without buttons of their own get
// the OK set, so that every box can be closed; the earlier build has no
// custom set.
std::vector<SMessageBoxButton> MessageBoxButtons(DWORD style, std::string* text);
