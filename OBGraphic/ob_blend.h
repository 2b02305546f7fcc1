// Source-over drawing of premultiplied ARGB pictures.
#pragma once

#include <directfb.h>

#include <cstdint>

// Draws `source` (premultiplied ARGB) stretched onto `dest` of `target`,
// within the target's clip. The caller has set the target's state for it:
// alpha channel blending with source factor one and inverse source alpha,
// and below an `alpha` of 255 the colour's alpha `alpha` premultiplying the
// source. An unscaled ARGB picture over an ARGB target is blended here with
// the very arithmetic of DirectFB's blender, several times faster; anything
// else is DirectFB's StretchBlit.
DFBResult OBBlitPremultiplied(IDirectFBSurface* target, IDirectFBSurface* source, const DFBRectangle& dest,
                              uint8_t alpha);
