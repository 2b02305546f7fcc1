// Small reference helpers shared by the widget sources.
#pragma once

#include "OBGraphicTypes.h"

// Shell interfaces.
template <class T>
inline void TavletRelease(T*& p) {
    if (p) {
        T* q = p;
        p = nullptr;
        q->Release();
    }
}

// Union of two rectangles; an empty one (w or h <= 0) is ignored.
inline OBRect TavletUnionRect(const OBRect& a, const OBRect& b) {
    if (a.w <= 0 || a.h <= 0) return b;
    if (b.w <= 0 || b.h <= 0) return a;
    int x1 = a.x < b.x ? a.x : b.x;
    int y1 = a.y < b.y ? a.y : b.y;
    int x2 = (a.x + a.w) > (b.x + b.w) ? (a.x + a.w) : (b.x + b.w);
    int y2 = (a.y + a.h) > (b.y + b.h) ? (a.y + a.h) : (b.y + b.h);
    return OBRect{x1, y1, x2 - x1, y2 - y1};
}

// Common part of two rectangles; empty (w and h 0) when they do not meet.
inline OBRect TavletIntersectRect(const OBRect& a, const OBRect& b) {
    const int x1 = a.x > b.x ? a.x : b.x;
    const int y1 = a.y > b.y ? a.y : b.y;
    const int x2 = (a.x + a.w) < (b.x + b.w) ? (a.x + a.w) : (b.x + b.w);
    const int y2 = (a.y + a.h) < (b.y + b.h) ? (a.y + a.h) : (b.y + b.h);
    if (x2 <= x1 || y2 <= y1) return OBRect{x1, y1, 0, 0};
    return OBRect{x1, y1, x2 - x1, y2 - y1};
}

// Narrows a clip so that it ends before `right` or `bottom`.
inline void ClipRightAt(OBRect& clip, int right) {
    if (clip.x + clip.w > right) clip.w = right - clip.x;
}
inline void ClipBottomAt(OBRect& clip, int bottom) {
    if (clip.y + clip.h > bottom) clip.h = bottom - clip.y;
}
