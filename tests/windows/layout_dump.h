// A text picture of a widget tree, one widget a line, children indented:
// kind, style, position and size, depth, alpha, colours, id, text, tip,
// images, owner callback, registration identifier and what the kind holds
// (list entries and selection, menu items, frames, scroll and view state).
#pragma once

#include <string>

#include "Tavlet.h"

std::string DumpWidgetTree(ITavlet* root);
