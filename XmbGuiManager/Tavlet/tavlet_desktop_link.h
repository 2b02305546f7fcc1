// The widget's calls into the desktop (pointer capture, hovered top-level
// widget) and the tool tips, looked up through the GUI manager each time.
#pragma once

#include "Tavlet.h"

class CTavlet;

// Desktop SetCapture(widget); NULL releases the capture.
void TavletDesktopSetCapture(CTavlet* self, ITavlet* widget);
// A pressed widget lets go: clears its pressed state and releases the
// desktop's capture; nothing when it was not pressed.
void TavletReleasePress(CTavlet* self);
// TRUE when the desktop's hovered widget is `widget`.
BOOL TavletDesktopHoverIs(CTavlet* self, ITavlet* widget);
// Desktop SetHover(widget).
void TavletDesktopSetHover(CTavlet* self, ITavlet* widget);
// FALSE when no tool-tip service is registered.
BOOL TavletToolTipsAvailable(CTavlet* self);
// Tool tips SetToolTips(owner, text, x, y, align); the owner is the widget's
// address, text NULL hides the owner's tip.
void TavletToolTipsSet(CTavlet* self, const char* text, int x, int y, DWORD align);
