/*
 * Implements the pictures a universe draws: stretched ones that move, resize and fade towards a
 * destination, by easing or by fixed steps, and a sprite that flies with velocity and acceleration
 * and bounces off the screen's edges. JoinUniverse ties an item to its universe, Clock advances it
 * one step and Draw paints the current values, with the item's mutex guarding the state they
 * share. Changes to the picture raise m_drawState, by which a composition knows its copy is out of
 * date. The static items report their old and new rectangles to the universe only after releasing
 * the mutex.
 */
#include "ob_graphic_items.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "dfb_util.h"
#include "ob_blend.h"
#include "ob_image_load.h"

namespace {

const double kEaseKeep = 0.55;
const double kEaseStep = 0.45;
const float kSpriteTimeStep = 0.033f;

// Eased step of one value: 45 % of the way, or the rest once it is small.
void EaseToward(float& value, int destination) {
    const float d = (float)destination - value;
    // The cast truncates, so a distance below about 1.82 is covered at once and the value lands
    // exactly, which Animate's comparison needs. From 0 to 10 the values are 4.5, 6.975, about
    // 8.34, then 10.
    if ((int)(d * kEaseKeep) != 0)
        value = (float)(value + d * kEaseStep);
    else
        value = (float)destination;
}

// Fixed step of one value; a step that reaches, passes or points away from
// the destination lands on it.
void StepToward(float& value, float destination, int step) {
    const float d = destination - value;
    // The product is positive only while the step falls short in the right direction. From 0 to 10
    // by 4: 4, 8, then (2 - 4) * 4 is negative and the value becomes 10. A step of 0 jumps there
    // at once.
    if ((d - step) * step > 0)
        value += (float)step;
    else
        value = destination;
}

// The bounds come first because casting a float outside the range of uint8_t is undefined;
// fractions are cut, so 114.75 gives 114.
uint8_t ClampAlpha(float alpha) {
    if (alpha <= 0) return 0;
    if (alpha >= 255) return 255;
    return (uint8_t)alpha;
}

}  // namespace

// ---- COBGraphicItemBase ----------------------------------------------------

COBGraphicItemBase::~COBGraphicItemBase() {
    if (m_pUniverse) m_pUniverse->Release();
}

HRESULT STDMETHODCALLTYPE COBGraphicItemBase::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IOBGraphicObject || iid == IID_IUnknown)
        return OBAnswerInterface(static_cast<IOBGraphicObject*>(this), out);
    if (iid == IID_IOBGraphicDrawState) return OBAnswerInterface(static_cast<IOBGraphicDrawState*>(this), out);
    return E_NOINTERFACE;
}

void COBGraphicItemBase::KeepUniverseLocked(IOBGraphicUniverse* universe) {
    // AddRef comes first: joining the same universe again must not drop its last reference in
    // between. The caller holds m_mutex.
    universe->AddRef();
    if (m_pUniverse) m_pUniverse->Release();
    m_pUniverse = universe;
}

HRESULT COBGraphicItemBase::LeaveUniverse() {
    IOBGraphicUniverse* universe;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        universe = m_pUniverse;
        m_pUniverse = nullptr;
    }
    // This may be the last reference, so it is dropped after the lock: the universe's destructor
    // then never runs under m_mutex.
    if (universe) universe->Release();
    return S_OK;
}

float COBGraphicItemBase::GetDepth() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fDepth;
}

uint64_t COBGraphicItemBase::GetDrawState() {
    // Equal numbers let the composition reuse old pixels, so code that changes what Draw shows
    // must raise m_drawState.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_drawState;
}

// ---- COBStaticGraphicItem --------------------------------------------------

COBStaticGraphicItem::COBStaticGraphicItem(IDirectFBSurface* surface, int x, int y, int w, int h, float depth,
                                           int alpha)
    : COBGraphicItemBase(depth) {
    InitState(x, y, w, h, depth, alpha);
    m_aFilePath[0] = 0;
    m_pSurface = surface;
    if (m_pSurface) m_pSurface->AddRef(m_pSurface);
}

COBStaticGraphicItem::COBStaticGraphicItem(const char* path, int x, int y, int w, int h, float depth, int alpha)
    : COBGraphicItemBase(depth) {
    InitState(x, y, w, h, depth, alpha);
    m_aFilePath[0] = 0;
    // A path that does not fit with its terminator is dropped whole, not cut, and JoinUniverse
    // then fails. Loading waits for JoinUniverse, which gets the DirectFB interface from the
    // universe.
    if (path && strlen(path) < sizeof(m_aFilePath)) strcpy(m_aFilePath, path);
}

// Current and destination values start equal, so the item rests until one of them is changed.
void COBStaticGraphicItem::InitState(int x, int y, int w, int h, float depth, int alpha) {
    m_desRect = DFBRectangle{x, y, w, h};
    m_fx = (float)x;
    m_fy = (float)y;
    m_fWidth = (float)w;
    m_fHeight = (float)h;
    m_fAlpha = m_fDesAlpha = (float)alpha;
    m_fDesDepth = depth;
}

COBStaticGraphicItem::~COBStaticGraphicItem() {
    if (m_pSurface) m_pSurface->Release(m_pSurface);
}

HRESULT COBStaticGraphicItem::JoinUniverse(IOBGraphicUniverse* universe) {
    if (!universe) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    KeepUniverseLocked(universe);
    if (m_pSurface) return S_OK;

    IDirectFB* dfb = nullptr;
    universe->GetImpl(reinterpret_cast<void**>(&dfb));
    if (!dfb || !m_aFilePath[0]) return E_FAIL;
    // A side of no pixels takes the image's own.
    const int w = m_fWidth >= 1 ? (int)m_fWidth : 0;
    const int h = m_fHeight >= 1 ? (int)m_fHeight : 0;
    IDirectFBSurface* surface = nullptr;
    // The image is loaded once, at the size the item has on joining; after a resize Draw stretches
    // this surface instead of loading again.
    if (!CreateImageSurface(dfb, m_aFilePath, w, h, &surface) || !surface) return E_FAIL;
    m_pSurface = surface;
    m_drawState++;
    return S_OK;
}

DFBRectangle COBStaticGraphicItem::CurrentRect() const {
    // Truncates toward zero, so 99.9 is drawn at 99. Callers hold m_mutex, which keeps the four
    // values of one step together.
    return DFBRectangle{(int)m_fx, (int)m_fy, (int)m_fWidth, (int)m_fHeight};
}

void COBStaticGraphicItem::Invalidate(const DFBRectangle* rects, int count) {
    // Taken under the lock, used outside it: drawing holds the universe's
    // locks and then takes ours, so ours is never held while calling in.
    CComPtr<IOBGraphicUniverse> universe;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The smart pointer's own reference keeps the universe alive if another thread calls
        // LeaveUniverse during the loop below.
        universe = m_pUniverse;
    }
    if (!universe) return;
    for (int i = 0; i < count; ++i) universe->InvalidateRect(&rects[i]);
}

// Runs one animation step under the mutex and reports the area before and after it, so that the
// old place is repainted too. The step runs only while a value differs from its destination.
// S_FALSE means the item is at rest.
template <class Step>
HRESULT COBStaticGraphicItem::Animate(Step step) {
    DFBRectangle rects[2];
    int count = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_pUniverse) return m_bChanging ? S_OK : S_FALSE;
        if (!m_bChanging) return S_FALSE;
        rects[count++] = CurrentRect();
        if (m_fx == (float)m_desRect.x && m_fy == (float)m_desRect.y && m_fWidth == (float)m_desRect.w &&
            m_fHeight == (float)m_desRect.h && m_fAlpha == m_fDesAlpha) {
            // Reached one Clock after the landing step. Nothing moved, so m_drawState stays, but
            // the area is reported once more; this also repaints after a SetAlpha that set both
            // alphas.
            m_bChanging = FALSE;
        } else {
            step();
            m_drawState++;
            rects[count++] = CurrentRect();
        }
    }
    Invalidate(rects, count);
    return S_OK;
}

HRESULT COBStaticGraphicItem::Clock() {
    return Animate([this] {
        EaseToward(m_fx, m_desRect.x);
        EaseToward(m_fy, m_desRect.y);
        EaseToward(m_fWidth, m_desRect.w);
        EaseToward(m_fHeight, m_desRect.h);
        m_fAlpha = (float)(m_fAlpha + (m_fDesAlpha - m_fAlpha) * kEaseStep);
        // Alpha has no landing step like EaseToward's, so the ends are snapped. Fading from 255 to
        // 0, the ninth Clock gives about 1.17, which becomes 0.
        if (m_fAlpha > 253) m_fAlpha = 255;
        if (m_fAlpha < 2) m_fAlpha = 0;
    });
}

HRESULT COBStaticGraphicItem::Draw(IDirectFBSurface* target, const DFBRectangle*) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tested first, so an invisible item succeeds even without a surface.
    if (m_fAlpha == 0) return S_OK;
    if (!target || !m_pSurface) return E_FAIL;
    const DFBRectangle rc = CurrentRect();
    // The target is shared with other objects, so its state is set before each blit.
    // OBBlitPremultiplied may hand over to StretchBlit, which works from this state; its own blend
    // uses the alpha argument.
    target->SetColor(target, 0, 0, 0, ClampAlpha(m_fAlpha));
    target->SetBlittingFlags(target, (DFBSurfaceBlittingFlags)(DSBLIT_BLEND_ALPHACHANNEL | DSBLIT_BLEND_COLORALPHA |
                                                               DSBLIT_SRC_PREMULTCOLOR));
    target->SetPorterDuff(target, DSPD_SRC_OVER);
    return OBBlitPremultiplied(target, m_pSurface, rc, ClampAlpha(m_fAlpha)) == DFB_OK ? S_OK : E_FAIL;
}

HRESULT COBStaticGraphicItem::GetRect(DFBRectangle* out) {
    if (!out) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    *out = CurrentRect();
    return S_OK;
}

HRESULT COBStaticGraphicItem::SetDestination(int x, int y, int w, int h, int alpha, float depth) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_desRect = DFBRectangle{x, y, w, h};
    m_fDesAlpha = (float)alpha;
    m_fDesDepth = depth;
    // Only the goal moves here; the picture is unchanged until the next Clock, so m_drawState is
    // not raised.
    m_bChanging = TRUE;
    return S_OK;
}

HRESULT COBStaticGraphicItem::SetPosition(int x, int y, int w, int h, int alpha, BOOL bActive) {
    DFBRectangle rects[2];
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        rects[0] = CurrentRect();
        m_fx = (float)x;
        m_fy = (float)y;
        m_fWidth = (float)w;
        m_fHeight = (float)h;
        m_fAlpha = (float)alpha;
        m_bActive = bActive;
        // The destination is left alone, so the following Clocks move the item from here back to
        // m_desRect unless SetDestination gives a new goal.
        m_bChanging = TRUE;
        m_drawState++;
        rects[1] = CurrentRect();
    }
    Invalidate(rects, 2);
    return S_OK;
}

HRESULT COBStaticGraphicItem::SetAlpha(int alpha, BOOL bUpdateDest) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fAlpha = (float)alpha;
    if (bUpdateDest) m_fDesAlpha = (float)alpha;
    // Nothing is invalidated here; the flag makes the next Clock do it. Without bUpdateDest, alpha
    // then moves back towards the old m_fDesAlpha.
    m_bChanging = TRUE;
    m_drawState++;
    return S_OK;
}

void COBStaticGraphicItem::GetCurrent(float* x, float* y, float* w, float* h, float* alpha) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (x) *x = m_fx;
    if (y) *y = m_fy;
    if (w) *w = m_fWidth;
    if (h) *h = m_fHeight;
    if (alpha) *alpha = m_fAlpha;
}

BOOL COBStaticGraphicItem::IsChanging() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bChanging;
}

BOOL COBStaticGraphicItem::IsActive() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bActive;
}

// ---- COBLinearStaticGraphicItem --------------------------------------------

COBLinearStaticGraphicItem::COBLinearStaticGraphicItem(IDirectFBSurface* surface, int x, int y, int w, int h,
                                                       float depth, int alpha)
    : COBStaticGraphicItem(surface, x, y, w, h, depth, alpha) {}

COBLinearStaticGraphicItem::COBLinearStaticGraphicItem(const char* path, int x, int y, int w, int h, float depth,
                                                       int alpha)
    : COBStaticGraphicItem(path, x, y, w, h, depth, alpha) {}

HRESULT COBLinearStaticGraphicItem::Clock() {
    return Animate([this] {
        // The deltas are signed and must point at the destination. Going from 100 to 40 with a
        // delta of 10, (-60 - 10) * 10 is negative and x jumps to 40; with -10 it passes through
        // 90.
        StepToward(m_fx, (float)m_desRect.x, m_nDeltaX);
        StepToward(m_fy, (float)m_desRect.y, m_nDeltaY);
        StepToward(m_fWidth, (float)m_desRect.w, m_nDeltaW);
        StepToward(m_fHeight, (float)m_desRect.h, m_nDeltaH);
        StepToward(m_fAlpha, m_fDesAlpha, m_nDeltaA);
    });
}

void COBLinearStaticGraphicItem::SetDelta(int x, int y, int w, int h, int a) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nDeltaX = x;
    m_nDeltaY = y;
    m_nDeltaW = w;
    m_nDeltaH = h;
    m_nDeltaA = a;
}

// ---- COBSimpleGraphicObject ------------------------------------------------

HRESULT COBSimpleGraphicObject::Create(IDirectFB* dfb, const char* path, float x, float y, float vx, float vy,
                                       int width, int height, float ax, float ay, float depth, int alpha,
                                       COBSimpleGraphicObject** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (!dfb || !path) return E_INVALIDARG;

    DFBSurfaceDescription desc;
    IDirectFBImageProvider* provider = OBOpenPicture(dfb, path, &desc);
    if (!provider) return E_FAIL;
    // Each side falls back by itself, without keeping the aspect: 200 x 0 for a 640 x 480 picture
    // gives 200 x 480.
    if (width <= 0) width = desc.width;
    if (height <= 0) height = desc.height;

    DFBSurfaceDescription sd;
    memset(&sd, 0, sizeof(sd));
    sd.flags = (DFBSurfaceDescriptionFlags)(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
    sd.width = width;
    sd.height = height;
    sd.pixelformat = DSPF_ARGB;
    IDirectFBSurface* surface = nullptr;
    if (!OBSurfaceSizeAllowed(width, height) || dfb->CreateSurface(dfb, &sd, &surface) != DFB_OK || !surface) {
        provider->Release(provider);
        return E_FAIL;
    }
    surface->Clear(surface, 0, 0, 0, 0);
    if (provider->RenderTo(provider, surface, nullptr) != DFB_OK) {
        surface->Release(surface);
        provider->Release(provider);
        return E_FAIL;
    }

    COBSimpleGraphicObject* obj = new COBSimpleGraphicObject(depth);
    obj->m_pSurface = surface;
    obj->m_pImgProvider = provider;
    obj->m_fx = x;
    obj->m_fy = y;
    obj->m_fVx = vx;
    obj->m_fVy = vy;
    obj->m_fAx = ax;
    obj->m_fAy = ay;
    obj->m_nWidth = width;
    obj->m_nHeight = height;
    obj->m_nAlpha = alpha;
    obj->AddRef();
    *out = obj;
    return S_OK;
}

COBSimpleGraphicObject::~COBSimpleGraphicObject() {
    if (m_pSurface) m_pSurface->Release(m_pSurface);
    if (m_pImgProvider) m_pImgProvider->Release(m_pImgProvider);
}

HRESULT COBSimpleGraphicObject::JoinUniverse(IOBGraphicUniverse* universe) {
    if (!universe) return E_INVALIDARG;
    int w = 0, h = 0;
    // Asked before m_mutex is taken. The sprite bounces within this size until it joins again.
    universe->GetScreenSize(&w, &h);
    std::lock_guard<std::mutex> lock(m_mutex);
    KeepUniverseLocked(universe);
    m_nScrW = w;
    m_nScrH = h;
    return S_OK;
}

HRESULT COBSimpleGraphicObject::Clock() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pUniverse) return S_OK;
    // A motionless sprite keeps its draw state, so it can stay in a kept composition.
    if (m_fVx == 0 && m_fVy == 0 && m_fAx == 0 && m_fAy == 0) return S_OK;

    const float t = kSpriteTimeStep;
    m_drawState++;
    // Position uses the velocity from before this step, so it must be updated first. With a
    // velocity of 100 and no acceleration, x grows by 3.3 a Clock, however much time really
    // passed.
    m_fx += m_fVx * t + m_fAx * t * t / 2;
    m_fy += m_fVy * t + m_fAy * t * t / 2;
    m_fVx += m_fAx * t;
    m_fVy += m_fAy * t;

    if (m_fx < 0) {
        m_fx = 0;
        m_fVx = std::fabs(m_fVx);
    } else if (m_fx + m_nWidth > m_nScrW) {
        // The sprite is put back on the edge and its velocity pointed inward by sign, not flipped,
        // so one already heading inward is not sent out again. On a 1280-pixel screen, a width of
        // 100 stops at 1180.
        m_fx = (float)(m_nScrW - m_nWidth);
        m_fVx = -std::fabs(m_fVx);
    }
    if (m_fy < 0) {
        m_fy = 0;
        m_fVy = std::fabs(m_fVy);
    } else if (m_fy + m_nHeight > m_nScrH) {
        m_fy = (float)(m_nScrH - m_nHeight);
        m_fVy = -std::fabs(m_fVy);
    }
    return S_OK;
}

HRESULT COBSimpleGraphicObject::Draw(IDirectFBSurface* target, const DFBRectangle*) {
    if (!target) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    target->SetColor(target, 0, 0, 0, (uint8_t)(m_nAlpha & 0xFF));
    target->SetBlittingFlags(target, (DFBSurfaceBlittingFlags)(DSBLIT_BLEND_ALPHACHANNEL | DSBLIT_BLEND_COLORALPHA));
    // This surface was created without premultiplication, unlike the static items' pictures, so
    // their SRC_OVER rule, possibly still set on the target, has to be replaced.
    target->SetPorterDuff(target, DSPD_NONE);
    return target->Blit(target, m_pSurface, nullptr, (int)m_fx, (int)m_fy) == DFB_OK ? S_OK : E_FAIL;
}

HRESULT COBSimpleGraphicObject::GetRect(DFBRectangle* out) {
    if (!out) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    *out = DFBRectangle{(int)m_fx, (int)m_fy, m_nWidth, m_nHeight};
    return S_OK;
}

void COBSimpleGraphicObject::GetMotion(float* x, float* y, float* vx, float* vy) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (x) *x = m_fx;
    if (y) *y = m_fy;
    if (vx) *vx = m_fVx;
    if (vy) *vy = m_fVy;
}
