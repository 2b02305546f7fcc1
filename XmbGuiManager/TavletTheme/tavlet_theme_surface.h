// The drawing calls of the theme and the widgets over either surface type,
// so that their reading and drawing are written once: DirectFB's surfaces in tamboro
// (theme_surface_dfb.h), the graphic universe's in the Windows programs
// (windows/tavlet/theme_surface_gdi.h). The flag values of the two are the
// same numbers but for the two each half names.
#pragma once

#include "OBGraphic.h"
#include "OBGraphicTypes.h"
#include "ob_surface_limits.h"
#ifdef _WIN32
#include "tavlet/theme_surface_gdi.h"
#else
#include "TavletTheme/theme_surface_dfb.h"
#endif

namespace theme_surface {

// Releases the object and clears the pointer; nothing for null.
template <class T>
void Clear(T*& object) {
    if (object) {
        T* held = object;
        object = nullptr;
        Release(held);
    }
}

// Adds a reference and gives the object back; nothing for null.
template <class T>
T* Retain(T* object) {
    if (object) AddRef(object);
    return object;
}

// The flag words of both systems.
constexpr DWORD kBlitNoEffect = 0;
constexpr DWORD kBlitBlendAlpha = 1;  // DSBLIT_BLEND_ALPHACHANNEL, EOBBlit_BlendAlphaChannel
constexpr DWORD kBlitBlendColourAlpha = 2;  // DSBLIT_BLEND_COLORALPHA, EOBBlit_BlendColorAlpha
constexpr DWORD kDrawBlend = 1;       // DSDRAW_BLEND, EOBDraw_Blend
constexpr DWORD kTextCenter = 1;      // DSTF_CENTER, EOBText_Center
constexpr DWORD kTextRight = 2;
constexpr DWORD kTextTop = 4;

#ifndef _WIN32
static_assert(DSBLIT_NOFX == kBlitNoEffect && DSBLIT_BLEND_ALPHACHANNEL == kBlitBlendAlpha &&
                  DSBLIT_BLEND_COLORALPHA == kBlitBlendColourAlpha &&
                  DSDRAW_BLEND == kDrawBlend && DSTF_CENTER == kTextCenter && DSTF_RIGHT == kTextRight &&
                  DSTF_TOP == kTextTop,
              "the flag words of DirectFB and of the graphic universe are one numbering");
#endif

}  // namespace theme_surface
