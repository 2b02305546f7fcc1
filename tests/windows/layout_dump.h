// A text picture of a widget tree, one widget a line, children indented:
// kind, style, position and size, depth, alpha, colours, id, text, tip,
// images, owner callback and what the kind holds (list entries and
// selection, menu items, frames, scroll state).
#pragma once

#include <string>

#include "Tavlet.h"

std::string DumpWidgetTree(ITavlet* root);
