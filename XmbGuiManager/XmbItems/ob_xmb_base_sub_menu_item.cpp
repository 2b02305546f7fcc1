/*
 * Draws and animates a single icon with its label. The host gives a box through SetDestination,
 * CalculateCurrentDestination fits the picture into it and keeps the result as target, and
 * LeafClock eases the current values there while collecting the areas to refresh. Those go to the
 * universe the manager reports, not to the one passed to JoinUniverse. The constructor acquires
 * pictures, fonts and the manager reference and the destructor returns them, so Open and Close
 * have no work. Bit 0 of the state follows m_bActive whenever the host sets a position or
 * destination.
 */
#include "XmbItems/ob_xmb_base_sub_menu_item.h"

#include "OBResourceManager.h"
#include "XmbItems/ob_xmb_motion.h"

using namespace xmb;

COBXmbBaseSubMenuItem::COBXmbBaseSubMenuItem(IOBXmbGuiManager* manager, const char* image, const char* activeImage,
                                             const char* label, float x, float y, float depth, int alpha,
                                             bool active)
    : m_pXmbGuiMgr(manager), m_str(label ? label : "") {
    m_fx = x;
    m_fy = y;
    // The box is empty at first, so the item has no visible size until its host sets a destination
    // or position.
    m_desRect = {(int)x, (int)y, 0, 0};
    m_fDepth = depth;
    m_fAlpha = m_fDesAlpha = (float)alpha;
    m_bActive = active ? TRUE : FALSE;
    m_dwState = m_bActive ? 1 : 0;
    if (m_pXmbGuiMgr) m_pXmbGuiMgr->AddRef();

    CComPtr<IOBXmbResourceManager> resources;
    if (m_pXmbGuiMgr &&
        SUCCEEDED(m_pXmbGuiMgr->QueryInterface(IID_IOBXmbResourceManager, reinterpret_cast<void**>(&resources))) &&
        resources) {
        if (image && FAILED(resources->LoadImage(image, &m_pSurface))) m_pSurface = nullptr;
        if (activeImage && FAILED(resources->LoadImage(activeImage, &m_pSurfaceh))) m_pSurfaceh = nullptr;
        if (FAILED(resources->LoadFont("Main", &m_pFont))) m_pFont = nullptr;
        if (FAILED(resources->LoadFont("ItemLabel", &m_pFontLabel))) m_pFontLabel = nullptr;
    }
    // The label's width is measured once here and later bounds the area to refresh when the item
    // moves.
    if (m_pFont) m_pFont->GetStringWidth(m_pFont, m_str.c_str(), -1, &m_nStrWidth);
    if (m_pSurface) {
        int w = 0, h = 0;
        m_pSurface->GetSize(m_pSurface, &w, &h);
        // Picture pixels become units of the 1024 x 600 layout: on a screen 1280 wide, 160 pixels
        // count as 128. FitPicture compares these sizes with the host's box.
        m_fw = (int)(w * 1024.0 / SCREEN_WIDTH);
        m_fh = (int)(h * 600.0 / SCREEN_HEIGHT);
    }
    // During construction this virtual call runs the version of this class, even for a derived
    // item.
    CalculateCurrentDestination();
}

COBXmbBaseSubMenuItem::~COBXmbBaseSubMenuItem() {
    if (m_pSurfaceh) m_pSurfaceh->Release(m_pSurfaceh);
    if (m_pSurface) m_pSurface->Release(m_pSurface);
    if (m_pFont) m_pFont->Release(m_pFont);
    if (m_pFontLabel) m_pFontLabel->Release(m_pFontLabel);
    if (m_pUniverse) m_pUniverse->Release();
    // The manager is released last, after the pictures and fonts that were loaded through it.
    if (m_pXmbGuiMgr) m_pXmbGuiMgr->Release();
}

HRESULT STDMETHODCALLTYPE COBXmbBaseSubMenuItem::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IOBXmbItem || iid == IID_IOBGraphicObject || iid == IID_IUnknown)
        return OBAnswerInterface<IOBXmbItem>(this, out);
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE COBXmbBaseSubMenuItem::AddRef() { return (ULONG)InterlockedIncrement(&m_nRef); }

ULONG STDMETHODCALLTYPE COBXmbBaseSubMenuItem::Release() {
    LONG n = InterlockedDecrement(&m_nRef);
    if (n == 0) delete this;
    return (ULONG)n;
}

HRESULT COBXmbBaseSubMenuItem::JoinUniverse(IOBGraphicUniverse* universe) {
    if (universe) universe->AddRef();
    if (m_pUniverse) m_pUniverse->Release();
    m_pUniverse = universe;
    return S_OK;
}

HRESULT COBXmbBaseSubMenuItem::LeaveUniverse() {
    IOBGraphicUniverse* universe = m_pUniverse;
    m_pUniverse = nullptr;
    if (universe) universe->Release();
    return S_OK;
}

void COBXmbBaseSubMenuItem::FitPicture(int w, int h, int* outW, int* outH) const {
    // The longer side decides the scale: in a 282 x 282 box a 400 x 200 picture becomes 282 x 141,
    // and a 100 x 50 one keeps its size. Only that side is compared with the box, which is enough
    // for square boxes. Without a picture the result is 0 x 0, unless the aspect isn't kept and
    // the box itself is used.
    if (!m_bKeepAspect) {
        *outW = w;
        *outH = h;
    } else if (m_fw <= m_fh) {
        if (m_fh > h) {
            *outH = h;
            *outW = m_fw * h / m_fh;
        } else {
            *outW = m_fw;
            *outH = m_fh;
        }
    } else if (m_fw > w) {
        *outW = w;
        *outH = m_fh * w / m_fw;
    } else {
        *outW = m_fw;
        *outH = m_fh;
    }
}

void COBXmbBaseSubMenuItem::CalculateCurrentDestination() {
    DFBRectangle target;
    float alpha;
    if (m_bFadeOut) {
        target.x = FadeX(m_desRect.x);
        target.y = FadeY(m_desRect.y);
        alpha = 0;
    } else {
        target.x = m_desRect.x;
        target.y = m_desRect.y;
        alpha = m_fDesAlpha;
    }
    FitPicture(m_desRect.w, m_desRect.h, &target.w, &target.h);
    // A host may repeat the same layout often; returning here keeps a resting item idle. The
    // target alpha starts at -1, so the first call with an ordinary alpha counts as a change.
    if (target.x == m_curDestRect.x && target.y == m_curDestRect.y && target.w == m_curDestRect.w &&
        target.h == m_curDestRect.h && alpha == m_fCurDestAlpha)
        return;
    m_curDestRect = target;
    m_fCurDestAlpha = alpha;
    m_bChanging = TRUE;
}

HRESULT COBXmbBaseSubMenuItem::SetDestination(int x, int y, int w, int h, int alpha, BOOL active) {
    m_desRect = {x, y, w, h};
    m_fDesAlpha = (float)alpha;
    BOOL isActive = active ? TRUE : FALSE;
    // Becoming active swaps the picture and label style even if the box stays the same, so the
    // item must be refreshed without any movement.
    if (isActive != m_bActive) {
        m_bActive = isActive;
        m_bChanging = TRUE;
    }
    // Only bit 0 is replaced: a state of 6 becomes 7 when active and goes back to 6 when not.
    m_dwState = (m_dwState & ~1u) | (m_bActive ? 1u : 0u);
    CalculateCurrentDestination();
    return S_OK;
}

HRESULT COBXmbBaseSubMenuItem::SetPosition(int x, int y, int w, int h, int alpha, BOOL active) {
    m_fx = (float)x;
    m_fy = (float)y;
    int fw, fh;
    // The start size is fitted like the target size, so the picture keeps its proportions while it
    // eases between them.
    FitPicture(w, h, &fw, &fh);
    m_fWidth = (float)fw;
    m_fHeight = (float)fh;
    m_fAlpha = (float)alpha;
    m_bActive = active ? TRUE : FALSE;
    m_dwState = (m_dwState & ~1u) | (m_bActive ? 1u : 0u);
    // The target is left alone, and this flag makes the next clocks ease from the new values
    // toward it.
    m_bChanging = TRUE;
    return S_OK;
}

HRESULT COBXmbBaseSubMenuItem::Fade(BOOL fadeOut) {
    BOOL out = fadeOut ? TRUE : FALSE;
    // The host may pass on the same request several times; only a real change computes a new
    // target.
    if (out == m_bFadeOut) return S_OK;
    m_bFadeOut = out;
    CalculateCurrentDestination();
    return S_OK;
}

HRESULT COBXmbBaseSubMenuItem::GetRect(DFBRectangle* out) {
    if (!out) return E_INVALIDARG;
    // The size is truncated before halving: a width of 141 at centre 100 puts the left edge at 30.
    // The result is the mapped top left corner and size.
    int w = (int)m_fWidth, h = (int)m_fHeight;
    out->w = MapX(w);
    out->h = MapY(h);
    out->x = MapX((int)m_fx - w / 2);
    out->y = MapY((int)m_fy - h / 2);
    return S_OK;
}

HRESULT COBXmbBaseSubMenuItem::HitTest(int x, int y, BOOL* hit) {
    if (!hit) return E_INVALIDARG;
    DFBRectangle rc;
    // The left and top edges belong to the item, the right and bottom ones don't, so touching
    // items don't share a pixel. An item without size is never hit.
    GetRect(&rc);
    *hit = (rc.x <= x && x < rc.x + rc.w && rc.y <= y && y < rc.y + rc.h) ? TRUE : FALSE;
    return S_OK;
}

HRESULT COBXmbBaseSubMenuItem::SetState(int mask, int value) {
    // Bits outside the mask are kept: state 1 with mask 6 and value 4 becomes 5. Changing bit 0
    // here doesn't touch m_bActive, and the next SetDestination sets that bit from its own
    // argument.
    m_dwState = (m_dwState & ~(DWORD)mask) | ((DWORD)value & (DWORD)mask);
    // The refreshed area is a square on the longer side with 10 units of margin all round, so 141
    // x 100 gives a side of 161.
    int s = (int)(m_fWidth > m_fHeight ? m_fWidth : m_fHeight);
    DFBRectangle rc = {MapX(m_fx - s / 2 - 10), MapY(m_fy - s / 2 - 10), MapX(s + 20), MapY(s + 20)};
    Invalidate(&rc, 1);
    return S_OK;
}

HRESULT COBXmbBaseSubMenuItem::GetName(const char** name) {
    // The pointer refers to the item's own string, so the caller must not free it or use it after
    // the item is gone.
    if (!name) return E_INVALIDARG;
    *name = m_str.c_str();
    return S_OK;
}

DFBRectangle COBXmbBaseSubMenuItem::IconInvalidRect() const {
    return {MapX(m_fx - m_fWidth / 2), MapY(m_fy - m_fHeight / 2), MapX(m_fWidth), MapY(m_fHeight)};
}

DFBRectangle COBXmbBaseSubMenuItem::LabelInvalidRect() const {
    return {MapX(m_fx + 50), MapY(m_fy), MapX(m_nStrWidth), MapY(m_fHeight)};
}

void COBXmbBaseSubMenuItem::Invalidate(const DFBRectangle* rects, int count) const {
    if (!m_pXmbGuiMgr) return;
    CComPtr<IOBGraphicUniverse> universe;
    // The universe is asked for on each call and released on return; while the manager has none,
    // nothing is refreshed.
    m_pXmbGuiMgr->GetUniverse(&universe);
    if (!universe) return;
    for (int i = 0; i < count; ++i) universe->InvalidateRect(&rects[i]);
}

bool COBXmbBaseSubMenuItem::AtTarget() const {
    return m_fx == (float)m_curDestRect.x && m_fy == (float)m_curDestRect.y && m_fWidth == (float)m_curDestRect.w &&
           m_fHeight == (float)m_curDestRect.h && m_fAlpha == m_fCurDestAlpha;
}

void COBXmbBaseSubMenuItem::EaseOneStep() {
    m_fx = EaseStep(m_fx, (float)m_curDestRect.x);
    m_fy = EaseStep(m_fy, (float)m_curDestRect.y);
    m_fWidth = EaseStep(m_fWidth, (float)m_curDestRect.w);
    m_fHeight = EaseStep(m_fHeight, (float)m_curDestRect.h);
    m_fAlpha = EaseAlpha(m_fAlpha, m_fCurDestAlpha);
}

HRESULT COBXmbBaseSubMenuItem::LeafClock(DFBRectangle* rects, int* count) {
    *count = 0;
    if (!m_bChanging) return S_FALSE;
    // The old areas must be noted before EaseOneStep changes the values they are computed from. A
    // moving item fills four entries, one that has just arrived two and an idle one none, so
    // `rects` needs room for four.
    rects[(*count)++] = IconInvalidRect();
    rects[(*count)++] = LabelInvalidRect();
    if (AtTarget()) {
        // Arrival still refreshes once and returns S_OK; S_FALSE follows from the next clock on.
        m_bChanging = FALSE;
        return S_OK;
    }
    EaseOneStep();
    rects[(*count)++] = IconInvalidRect();
    rects[(*count)++] = LabelInvalidRect();
    return S_OK;
}

HRESULT COBXmbBaseSubMenuItem::LeafClock() {
    DFBRectangle rects[4];
    int count;
    HRESULT hr = LeafClock(rects, &count);
    if (count) Invalidate(rects, count);
    return hr;
}

HRESULT COBXmbBaseSubMenuItem::Clock() { return LeafClock(); }

bool COBXmbBaseSubMenuItem::SnapAlpha() {
    // A faded out item is left to fade step by step. Nothing is invalidated here: the caller
    // relies on the areas LeafClock has already marked, which don't depend on the alpha.
    if (m_bFadeOut || m_fAlpha == m_fCurDestAlpha) return false;
    m_fAlpha = m_fCurDestAlpha;
    return true;
}

HRESULT COBXmbBaseSubMenuItem::Draw(IDirectFBSurface* target, const DFBRectangle* rc) {
    if (m_fAlpha == 0 || !target) return S_OK;
    DFBRectangle dst = {MapX((int)(m_fx - m_fWidth / 2)), MapY((int)(m_fy - m_fHeight / 2)), MapX((int)m_fWidth),
                        MapY((int)m_fHeight)};
    target->SetColor(target, 255, 255, 255, AlphaByte(m_fAlpha));
    target->SetBlittingFlags(target, (DFBSurfaceBlittingFlags)(DSBLIT_BLEND_ALPHACHANNEL | DSBLIT_BLEND_COLORALPHA));
    target->SetPorterDuff(target, DSPD_NONE);
    IDirectFBSurface* picture = m_bActive ? m_pSurfaceh : m_pSurface;
    // If the picture for the present state is lacking or can't be drawn, the label is left out too
    // and the host gets E_FAIL.
    if (!picture || target->StretchBlit(target, picture, nullptr, &dst) != DFB_OK) return E_FAIL;
    if (m_bShowLabel) DrawLabel(target, rc);
    return S_OK;
}

void COBXmbBaseSubMenuItem::DrawLeafLabel(IDirectFBSurface* target, bool shadow, unsigned char alpha) const {
    if (!m_pFont) return;
    target->SetFont(target, m_pFont);
    target->SetDrawingFlags(target, DSDRAW_BLEND);
    // The shadow is drawn first, 2 units to the right and 2 down, so that the white text covers
    // it.
    if (shadow) {
        target->SetColor(target, 0, 0, 0, alpha);
        target->DrawString(target, m_str.c_str(), -1, MapX((int)(m_fx + 52)), MapY(m_fy - 13),
                           (DFBSurfaceTextFlags)(DSTF_TOP | DSTF_LEFT));
    }
    target->SetColor(target, 255, 255, 255, alpha);
    target->DrawString(target, m_str.c_str(), -1, MapX((int)(m_fx + 50)), MapY(m_fy - 15),
                       (DFBSurfaceTextFlags)(DSTF_TOP | DSTF_LEFT));
}

HRESULT COBXmbBaseSubMenuItem::DrawLabel(IDirectFBSurface* target, const DFBRectangle*) {
    if (!target) return E_INVALIDARG;
    // An inactive label gets about half the item's alpha: 255 becomes 128 and 100 becomes 50, so
    // it still fades along with the icon.
    if (m_bActive)
        DrawLeafLabel(target, true, AlphaByte(m_fAlpha));
    else
        DrawLeafLabel(target, false, (unsigned char)(int)(m_fAlpha * 128 / 255));
    return S_OK;
}
