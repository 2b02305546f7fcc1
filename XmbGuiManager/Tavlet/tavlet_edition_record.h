// What differs between the widget editions only by value. Each edition file
// (tavlet_first.cpp, windows/tavlet/tavlet_later.cpp) defines the record.
#pragma once

#include "OBTypes.h"

struct STavletEdition {
    DWORD pressFocusStyles;  // a press focuses a widget with any of these styles
    bool partsBeforeParent;  // a new widget's parts exist before its parent takes it
    HRESULT nothingDrawn;    // what a redraw with nothing to draw answers
    bool blendOnDraw;        // Draw sets source-over blending on the target
    HRESULT noConsoleKey;    // an edit box's key without input-method console
    bool typedKeysReachParent;  // a typed character also goes on to the parent
    bool releasesPressOnLeave;  // a widget that loses the focus or goes lets a press go
    bool clientOriginAtBorder;  // the client rectangle starts inside the borders
    bool focusPassesToFirstChild;  // a container that takes the focus hands it to its first child
    bool orphanChildShownAlone;  // a child-style widget without a parent is shown on its own
    bool hideLeavesParentFocus;  // a hidden child gives up its parent's focus
    bool rangeMovesNotify;  // a scroll range that moves the bar tells the parent
    bool scrollPosClamps;  // a scroll position past the range is clamped, not refused
    bool lineInfoForTextsOnly;  // only statics and buttons lay out text lines
    bool insertsWholeCharacters;  // an insert stops at a character cut short, skipping stray tails
    const char* typablePunctuation;  // the punctuation an edit box takes
    bool typesZeroByte;  // a zero byte counts as typable punctuation
    bool progressFromClientOrigin;  // a scroll bar's progress fill starts at the client origin
    bool staticLastLineToEnd;  // a static's last drawn line runs to the end of its text
    bool staticEllipsis;  // a static of the ellipsis style cuts its last line with "..."
    bool dropListTextInClient;  // a drop list's text is clipped to its client area
    bool menuFlipsOnlyToFit;  // a menu that fits on neither side of its anchor still ends there
    float tipDepth;  // the depth of a tool tip (in front of every window where it is high)
    bool tipLabelFitsText;  // a tool tip's label is only as wide as its text
    bool tipShownAfterLabel;  // a tool tip stays hidden until its label is there
};
extern const STavletEdition kTavletEdition;
