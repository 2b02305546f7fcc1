// Value syntaxes of the theme file and the design-unit scaling of the theme.
#pragma once

#include <string>
#include <vector>

#include "OBXmbGuiManager.h"

// Design units of the 1024 x 600 screen to pixels, truncated toward zero.
inline int ThemeScaleX(int v) { return (int)(v / (1024.0 / SCREEN_WIDTH)); }
inline int ThemeScaleY(int v) { return (int)(v / (600.0 / SCREEN_HEIGHT)); }

// Theme numbers that size surfaces are held to the design screen, in either
// sign: no frame piece, thumb, check mark or animation frame is made larger
// than the screen, and drawing arithmetic on them cannot overflow.
constexpr int kThemeMaxAcross = 1024;
constexpr int kThemeMaxDown = 600;
inline int ThemeHold(int value, int limit) { return value > limit ? limit : value < -limit ? -limit : value; }

// Reads up to `count` decimal integers separated by single commas, as
// "%d,%d,..." does: leading blanks before each number are skipped, the first
// field that does not match ends the scan and it and every later field keep
// their value. Numbers beyond the int range saturate. Returns the number of
// fields stored.
int ThemeScanInts(const char* text, int* out, int count);

// A leading decimal integer as atoi reads it: blanks, a sign, digits, the
// rest ignored; 0 when the text (or null) begins with no number.
int ThemeLeadingInt(const char* text);

// Reads "#RRGGBBAA" (each field one or two hex digits) into red, green, blue
// and alpha; fields that do not match keep their value. Returns the number
// of fields stored.
int ThemeScanColour(const char* text, int* rgba);

// Splits an image list at every comma: names are taken exactly as they
// stand, an empty name between two commas counts, a trailing comma ends the
// list. At most maxNames names are returned.
std::vector<std::string> ThemeSplitImageList(const char* text, size_t maxNames);
