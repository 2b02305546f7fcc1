// The view's record: the part of its plane the view shows, the plane's size,
// what the bars leave of the view for it, the wheel distances and the two
// bars. Values are design units; the fields are guarded by the view's draw
// mutex, the bars are its children.
#pragma once

#include "Tavlet.h"

struct _tagSViewData {
    int nViewX, nViewY;        // the plane's point at the client origin
    int nRangeX, nRangeY;      // the plane's size
    int nVisibleW, nVisibleH;  // the client size the bars leave
    int nWheelDistV;           // plane units per wheel record
    int nWheelDistH;           // kept and answered only
    ITavletScroll* vbar;       // id kViewVerticalBarId, one reference
    ITavletScroll* hbar;       // id kViewHorizontalBarId, one reference
};

const DWORD kViewVerticalBarId = 0x10000;
const DWORD kViewHorizontalBarId = 0x10001;
// The thickness of either bar.
const int kViewBarSize = 24;
