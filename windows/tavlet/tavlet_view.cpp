// The view: a plane of children larger than the view, shown through a
// vertical and a horizontal scroll bar that appear only when needed.
#include "tavlet_view.h"

#include "Tavlet/tavlet.h"
#include "Tavlet/tavlet_util.h"
#include "TavletTheme/tavlet_theme_surface.h"

namespace {

#ifndef WELKARA
// The base through which the ITavlet pointer is taken is named explicitly, because the result
// becomes m_self, the parent the two bars are created with.
ITavlet* ViewFace(CTavlet* t) { return static_cast<ITavletView*>(t); }
// A bar that is not needed also loses its range.
constexpr bool kHiddenBarEmptied = true;
#else
// The earlier build's view has no interface of its own, and a bar it hides
// keeps its range.
ITavlet* ViewFace(CTavlet* t) { return static_cast<ITavletButton*>(t); }
constexpr bool kHiddenBarEmptied = false;
#endif

}  // namespace

// The record starts zeroed: point 0,0, no range and null bars. It must exist before
// ViewCreateBars, which needs m_self and stores into it.
void CTavlet::ViewCreateRecord() {
    m_self = ViewFace(this);
    m_data.view = new _tagSViewData();
    m_data.view->nWheelDistV = 30;
}

// Both bars start with the range 0 to 0 and without asking for the visible style; SetViewRange
// shows them once the plane outgrows the view. They are created outside the lock, and only storing
// the pointers takes it.
void CTavlet::ViewCreateBars() {
    const int w = m_w, h = m_h;
    auto bar = [&](DWORD style, int x, int y, int bw, int bh, DWORD id) -> ITavletScroll* {
        ITavlet* made = nullptr;
        CreateInstance(m_mgr, ETavletClass_Scroll, style, nullptr, x, y, bw, bh, 0.0f, m_self, id, nullptr, &made);
        ITavletScroll* scroll = static_cast<ITavletScroll*>(made);
        if (scroll) scroll->SetScrollRange(0, 0);
        return scroll;
    };
    ITavletScroll* vbar = bar(ETavletStyle_Child, w - kViewBarSize, 0, kViewBarSize, h, kViewVerticalBarId);
    ITavletScroll* hbar = bar(ETavletStyle_Child | ETavletScrollStyle_Horizontal, 0, h - kViewBarSize, w,
                              kViewBarSize, kViewHorizontalBarId);
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    m_data.view->vbar = vbar;
    m_data.view->hbar = hbar;
}

// Gives back the bars' references before the record goes. The pointer is cleared, so a second call
// does nothing.
void CTavlet::ViewFreeRecord() {
    if (!m_data.view) return;
    TavletRelease(m_data.view->vbar);
    TavletRelease(m_data.view->hbar);
    delete m_data.view;
    m_data.view = nullptr;
}

// After creation this is the one place that changes the view point. Wheel, SetViewPoint and focus
// following all set a bar's position, and the bar's notification ends here.
void CTavlet::ViewBarScrolled(DWORD_PTR barId, int pos) {
    const bool vertical = barId == kViewVerticalBarId;
    if (!vertical && barId != kViewHorizontalBarId) return;
    ITavletScroll *vbar, *hbar;
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        int& point = vertical ? m_data.view->nViewY : m_data.view->nViewX;
        if (point == pos) return;
        point = pos;
        // Nothing of the view is drawn between the new point and the bars
        // at its edges.
        ++m_nBlockDraw;
        vbar = m_data.view->vbar;
        hbar = m_data.view->hbar;
        // The extra references keep the bars alive while they are moved below, after the lock is
        // let go.
        if (vbar) vbar->AddRef();
        if (hbar) hbar->AddRef();
    }
    // The bars stay at the visible edges of the plane.
    auto moveTo = [](ITavletScroll* bar, int x, int y, bool keepX, bool keepY) {
        if (!bar) return;
        // Position, scale and alpha are read first, since Move sets them all and only one
        // coordinate is to change.
        int bx = 0, by = 0, alpha = 255;
        float scale = 1.0f;
        bar->GetPosition(&bx, &by, &scale, &alpha);
        bar->Move(keepX ? bx : x, keepY ? by : y, scale, alpha, TRUE);
    };
    // Bar positions are plane coordinates, so both bars travel with the point. In a view 100 high
    // scrolled to 30, the vertical bar goes to y 30 and the horizontal one to 100 + 30 - 24 = 106,
    // which is drawn at 76, the same place as before.
    if (vertical) {
        moveTo(vbar, 0, pos, true, false);
        moveTo(hbar, 0, m_h + pos - kViewBarSize, true, false);
    } else {
        moveTo(hbar, pos, 0, false, true);
        moveTo(vbar, m_w + pos - kViewBarSize, 0, false, true);
    }
    TavletRelease(vbar);
    TavletRelease(hbar);
    {
        // The block ends before the redraw, so the new point and the moved bars appear together.
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        --m_nBlockDraw;
    }
    Redraw(nullptr, TRUE);
}

// The point is not stored here, so GetViewPoint may answer something else than was asked for: each
// bar holds its coordinate inside its scroll range, and without a bar that coordinate stays as it
// is.
HRESULT CTavlet::SetViewPoint(int x, int y) {
    if (m_class != ETavletClass_View) return E_NOINTERFACE;
    ITavletScroll *vbar, *hbar;
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        vbar = m_data.view->vbar;
        hbar = m_data.view->hbar;
    }
    // The bars tell the view, whose Notify moves the view point.
    if (vbar) vbar->SetScrollPos(y, FALSE);
    if (hbar) hbar->SetScrollPos(x, FALSE);
    return S_OK;
}

void CTavlet::ViewWheel(int wheel) {
    if (m_class != ETavletClass_View || wheel == 0) return;
    ITavletScroll* vbar;
    int to;
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        const _tagSViewData& v = *m_data.view;
        // Only the sign of the wheel value counts. From 90 with a distance of 30, any negative
        // value asks for 60 and any positive one for 120.
        to = wheel < 0 ? v.nViewY - v.nWheelDistV : v.nViewY + v.nWheelDistV;
        vbar = v.vbar;
        if (vbar) vbar->AddRef();
    }
    // The bar keeps the position inside its range and tells the view.
    if (vbar) vbar->SetScrollPos(to, FALSE);
    TavletRelease(vbar);
}

HRESULT CTavlet::GetViewPoint(int* px, int* py) {
    if (m_class != ETavletClass_View) return E_NOINTERFACE;
    if (!px || !py) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    *px = m_data.view->nViewX;
    *py = m_data.view->nViewY;
    return S_OK;
}

// A bar takes 24 units from the other axis and can thereby make the second bar necessary, hence
// the nested tests. A 200 x 100 view with a 190 x 150 plane needs the vertical bar; that leaves
// 176 of the width, less than 190, so the horizontal bar comes too and 76 of the height remain.
HRESULT CTavlet::SetViewRange(int rangeW, int rangeH) {
    if (m_class != ETavletClass_View) return E_NOINTERFACE;
    const int w = m_w, h = m_h;
    int visibleW = w, visibleH = h;
    bool needV = false, needH = false;
    if (rangeH > h) {
        needV = true;
        visibleW = w - kViewBarSize;
        if (rangeW > visibleW) {
            needH = true;
            visibleH = h - kViewBarSize;
        }
    } else if (rangeW > w) {
        needH = true;
        visibleH = h - kViewBarSize;
        if (rangeH > visibleH) {
            needV = true;
            visibleW = w - kViewBarSize;
        }
    }
    ITavletScroll *vbar, *hbar;
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        m_data.view->nRangeX = rangeW;
        m_data.view->nRangeY = rangeH;
        vbar = m_data.view->vbar;
        hbar = m_data.view->hbar;
    }
    // The bars are called with no lock of the view held.
    auto layOut = [](ITavletScroll* bar, bool needed, int bw, int bh, int range, int visible) {
        if (!bar) return;
        if (needed) {
            bar->SetSize(bw, bh);
            // The last position is the one that brings the plane's far edge to the edge of the
            // visible part. With 150 of plane and 76 visible the range is 0 to 74 and the fullness
            // 76 / 150, about 0.51.
            bar->SetScrollRange(0, range - visible);
            bar->SetFullness((float)visible / (float)range);
            bar->Show(EShowTavlet_Show);
            return;
        }
        if (kHiddenBarEmptied) bar->SetScrollRange(0, 0);
        bar->Show(EShowTavlet_Hide);
    };
    // With both bars shown each stops 24 short, so that they do not overlap in the corner.
    layOut(vbar, needV, kViewBarSize, needH ? h - kViewBarSize : h, rangeH, visibleH);
    layOut(hbar, needH, needV ? w - kViewBarSize : w, kViewBarSize, rangeW, visibleW);
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        // ViewShowChild measures against these sizes, so a focused child hidden under a bar still
        // counts as out of view.
        m_data.view->nVisibleW = visibleW;
        m_data.view->nVisibleH = visibleH;
    }
    Redraw(nullptr, TRUE);
    return S_OK;
}

HRESULT CTavlet::GetViewRange(int* pw, int* ph) {
    if (m_class != ETavletClass_View) return E_NOINTERFACE;
    if (!pw || !ph) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    *pw = m_data.view->nRangeX;
    *ph = m_data.view->nRangeY;
    return S_OK;
}

HRESULT CTavlet::SetWheelDist(int horizontal, int vertical) {
    if (m_class != ETavletClass_View) return E_NOINTERFACE;
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    m_data.view->nWheelDistH = horizontal;
    m_data.view->nWheelDistV = vertical;
    return S_OK;
}

HRESULT CTavlet::GetWheelDist(int* phorizontal, int* pvertical) {
    if (m_class != ETavletClass_View) return E_NOINTERFACE;
    if (!phorizontal || !pvertical) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    *phorizontal = m_data.view->nWheelDistH;
    *pvertical = m_data.view->nWheelDistV;
    return S_OK;
}

namespace {

namespace ts = theme_surface;
using theme_surface::GetClip;
using theme_surface::SetClip;

IOBGraphicObject* ObjectOf(ITavlet* t) {
    CTavlet* c = t ? CTavlet::FromTavlet(t) : nullptr;
    return c ? static_cast<IOBGraphicObject*>(c) : nullptr;
}

}  // namespace

// No child is drawn under a bar that is shown.
void CTavlet::ViewDrawContent(OBSurface* s) {
    const _tagSViewData* v = m_data.view;
    const int w = m_w, h = m_h;
    // The plane is placed so that the view point falls on the border's corner. The extra bar size
    // is needed at full scroll: with a height of 100, a range of 150 and the point at 74, the
    // horizontal bar lies from 150 to 174, past the plane's own end.
    const OBRect plane{CTavlet::ScaleX(m_rgnBorder.left - v->nViewX),
                       CTavlet::ScaleY(m_rgnBorder.top - v->nViewY),
                       CTavlet::ScaleX((v->nRangeX > w ? v->nRangeX : w) + kViewBarSize),
                       CTavlet::ScaleY((v->nRangeY > h ? v->nRangeY : h) + kViewBarSize)};
    OBSurface* content = ts::SubSurface(s, plane);
    if (!content) return;
    DWORD vStyle = 0, hStyle = 0;
    int vx = 0, hy = 0;
    if (v->vbar) {
        v->vbar->GetStyle(&vStyle);
        v->vbar->GetPosition(&vx, nullptr, nullptr, nullptr);
    }
    if (v->hbar) {
        v->hbar->GetStyle(&hStyle);
        v->hbar->GetPosition(nullptr, &hy, nullptr, nullptr);
    }
    // A missing bar leaves its style 0, so a bar that counts as shown is never null when it is
    // drawn below.
    const bool vShown = (vStyle & ETavletStyle_Visible) != 0, hShown = (hStyle & ETavletStyle_Visible) != 0;

    // The clip is moved into the plane's coordinates, where the children and bars have their
    // positions: x 10 with the plane at -30 becomes 40.
    OBRect clip = GetClip(s);
    clip.x -= plane.x;
    clip.y -= plane.y;
    OBRect underBars = clip;
    if (hShown) ClipBottomAt(underBars, CTavlet::ScaleY(hy));
    if (vShown) ClipRightAt(underBars, CTavlet::ScaleX(vx));
    // A bar edge that lies before the clip's start would leave a negative size.
    if (underBars.w < 0) underBars.w = 0;
    if (underBars.h < 0) underBars.h = 0;
    SetClip(content, &underBars);

    CallCallback(ETavletMessage_Draw, (DWORD_PTR)content, 0);
    IOBGraphicObject* vbar = ObjectOf(v->vbar);
    IOBGraphicObject* hbar = ObjectOf(v->hbar);
    // The bars are handed over separately because they are drawn afterwards, with the full clip;
    // underBars ends where they begin.
    DrawChildObjects(content, underBars, vbar, hbar);
    if (vShown || hShown) {
        SetClip(content, &clip);
        if (hShown) hbar->Draw(content, nullptr);
        if (vShown) vbar->Draw(content, nullptr);
    }
    ts::Release(content);
}
