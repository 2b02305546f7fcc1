// Image loading, line breaking and pixel effects working directly on DirectFB.
// Every surface made here is premultiplied ARGB.
#pragma once

#include <directfb.h>

#include <utility>
#include <vector>

#include "OBTypes.h"

// (first byte, byte length) of each line of a text.
typedef std::vector<std::pair<int, int>> OBLineInfoVector;

// Loads a file or an http:// address into a new surface of width x height
// (0 takes the image's size), stretched or, with bKeepAspect, fitted and
// centred for pixels of the given aspect. TRUE with one reference in *out.
BOOL CreateImageSurface(IDirectFB* dfb, const char* szFileName, int width, int height, IDirectFBSurface** out,
                        BOOL bKeepAspect = FALSE, float fAspectRate = 1.0f);

// DirectFB counts the references of its main interface with a plain
// increment and decrement: two threads that take or drop one at the same
// moment can lose a count, and the core is then torn down while the program
// still draws. After this call every AddRef and Release of `dfb` takes one
// process-wide lock; calling it again for the same interface does nothing.
void OBSerializeDirectFBReferences(IDirectFB* dfb);

// Breaks UTF-8 text into lines no wider than width; always at least one line.
int GetLineInfo(IDirectFBFont* font, const char* text, int width, OBLineInfoVector& lines);

// Draws the triangle p, q, r onto dst, textured by the s, t coordinates of
// its vertices (0 to 1), nearest texel or bilinear with bFilter.
BOOL TextureTriangle(IDirectFBSurface* dst, IDirectFBSurface* texture, const DFBVertex& p, const DFBVertex& q,
                     const DFBVertex& r, BOOL bFilter);

// A copy of src turned counter-clockwise by angle radians, on a transparent
// background just big enough to hold it.
BOOL CreateRotateImage(IDirectFB* dfb, IDirectFBSurface* src, double angle, IDirectFBSurface** out, BOOL bFilter);

// The lowest rows of src (at most height), upside down and fading to
// transparent.
BOOL CreateReflectionImage(IDirectFB* dfb, IDirectFBSurface* src, int height, IDirectFBSurface** out);

// The 1.0 library reports a line break that reaches the end of the text one
// character short: TRUE when the running library needs that correction.
BOOL OBDirectFBNeedsBreakCorrection();

// Makes OBDirectFBNeedsBreakCorrection answer as for the given library
// version; a negative major version goes back to the running library's.
void OBSetDirectFBVersionOverride(int major, int minor);
