// The shared arithmetic of the menu items: the eased step of every value per
// render clock and the mapping of design coordinates onto the screen.
#pragma once

#include "OBXmbGuiManager.h"

namespace xmb {

// One clock of a coordinate: 45 % of the way, or the target itself once
// trunc(distance x 0.55) is 0.
inline float EaseStep(float current, float target) {
    double d = (double)target - (double)current;
    if ((int)(d * 0.55) != 0) return (float)(current + d * 0.45);
    return target;
}

// One clock of an alpha: 45 % of the way but down by at most 64; 255 above
// 253 and 0 below 2.
inline float EaseAlpha(float current, float target, double factor = 1.0) {
    double d = (double)target - (double)current;
    double a = d < -64.0 / 0.45 ? current - 64.0 : current + factor * d * 0.45;
    if (a > 253) a = 255;
    if (a < 2) a = 0;
    return (float)a;
}

inline double ScaleX() { return 1024.0 / SCREEN_WIDTH; }
inline double ScaleY() { return 600.0 / SCREEN_HEIGHT; }
// A design value in screen pixels, truncated toward zero.
inline int MapX(double v) { return (int)(v / ScaleX()); }
inline int MapY(double v) { return (int)(v / ScaleY()); }

inline unsigned char AlphaByte(float alpha) { return (unsigned char)(int)alpha; }

// Design point pushed 20 % further from the screen centre: where a faded
// item goes.
inline int FadeX(int x) { return (int)((x - 512) * 1.2 + 512); }
inline int FadeY(int y) { return (int)((y - 300) * 1.2 + 300); }

}  // namespace xmb
