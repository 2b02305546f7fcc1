// Where the next line of a UTF-8 text ends, for fonts that can only measure
// a text's width (the GDI+ fonts of the Windows programs).
#pragma once

#include <functional>

// The width in pixels of the first `bytes` bytes of a text; a longer
// prefix is never narrower than a shorter one.
using OBMeasureText = std::function<int(const char* text, int bytes)>;

// Finds the line that starts at `text` (`bytes` long, -1: up to its NUL)
// within `maxWidth`. Lines break after a space, an ideographic space, a
// punctuation character or a wide character (not between a wide character
// and punctuation after it), and at a line feed, which belongs to the line.
// Spaces at a break add no width. A word longer than the line is broken
// after its last character that fits (the earlier build instead gives an
// empty last line). Always writes the three outputs: the line's width, its
// length in characters, and where the next line starts (null at the end
// of the text). Reads neither past the NUL nor past `bytes`, also inside a
// character. Measures a number of prefixes that grows with the logarithm
// of the line's length.
void OBGetStringBreak(const char* text, int bytes, int maxWidth, const OBMeasureText& measure, int* lineWidth,
                      int* lineLength, const char** nextLine);
