// How a view follows its focused child, and where its point lies for the
// coordinate conversions.
#include "Tavlet/tavlet.h"
#include "Tavlet/tavlet_util.h"
#include "tavlet_view.h"

void CTavlet::ViewPoint(int* x, int* y) {
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    *x = m_data.view->nViewX;
    *y = m_data.view->nViewY;
}

void CTavlet::ViewShowChild(ITavlet* child) {
    int x = 0, y = 0, w = 0, h = 0, alpha = 0;
    float scale = 1.0f;
    child->GetPosition(&x, &y, &scale, &alpha);
    child->GetSize(&w, &h);
    w = (int)(w * scale);
    h = (int)(h * scale);
    // The nearest view point that shows the child: its near edge where it
    // lies before the view, its far edge where it lies beyond.
    auto follow = [](int at, int size, int point, int visible) {
        if (at < point) return at;
        if (at + size > point + visible) return at + size - visible;
        return point;
    };
    ITavletScroll *vbar, *hbar;
    int vx, vy, nx, ny;
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        const _tagSViewData& v = *m_data.view;
        vx = v.nViewX;
        vy = v.nViewY;
        nx = follow(x, w, vx, v.nVisibleW);
        ny = follow(y, h, vy, v.nVisibleH);
        vbar = v.vbar;
        hbar = v.hbar;
        if (vbar) vbar->AddRef();
        if (hbar) hbar->AddRef();
    }
    // The bars' notifications move the view.
    if (hbar && nx != vx) hbar->SetScrollPos(nx, FALSE);
    if (vbar && ny != vy) vbar->SetScrollPos(ny, FALSE);
    TavletRelease(vbar);
    TavletRelease(hbar);
}
