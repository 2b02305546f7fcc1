/*
 * Shows one picture file on a screen laid out in 1024 by 600 design units and animates it. Open
 * decodes the file into an ARGB surface and works out its fitted size; the zoom, offset and turn
 * operations only compute a target rectangle, and Clock eases the current rectangle and alpha
 * towards it. Draw copies that state and blits the surface, or renders straight from the decoder
 * when zoomed in far. Two locks split the work: m_mtxSurface guards the picture surface,
 * m_mtxState the numbers, and where both are held the surface lock comes first. Calls that refresh
 * or remove the object in the universe are made after the state lock is released.
 */
#include "PhotoViewer/ob_photo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "OBXmbGuiManager.h"
#include "ob_blend.h"
#include "XmbItems/ob_xmb_motion.h"

namespace {

const float kScreenRatio = 1024.0f / 600.0f;

// Design units per screen pixel: dividing a design length by Sx or Sy gives pixels, multiplying
// goes back. On a screen 2048 pixels wide Sx is 0.5, so 100 units become 200 pixels.
double Sx() { return 1024.0 / SCREEN_WIDTH; }
double Sy() { return 600.0 / SCREEN_HEIGHT; }

}  // namespace

// Current and target rectangles both start as the full screen with alpha 0, so a new object is at
// rest and Draw skips it until an alpha is set. The reference count starts at 0; the creator has
// to take the first reference.
COBPhoto::COBPhoto(float depth)
    : m_fWidth((float)SCREEN_WIDTH),
      m_fHeight((float)SCREEN_HEIGHT),
      m_fDestWidth((float)SCREEN_WIDTH),
      m_fDestHeight((float)SCREEN_HEIGHT),
      m_fDesDepth(depth),
      m_fDepth(depth) {}

COBPhoto::~COBPhoto() {
    if (m_pSurface) m_pSurface->Release(m_pSurface);
    if (m_imageProvider) m_imageProvider->Release(m_imageProvider);
    if (m_pUniverse) m_pUniverse->Release();
}

HRESULT STDMETHODCALLTYPE COBPhoto::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IOBGraphicObject || iid == IID_IUnknown) return OBAnswerInterface<IOBGraphicObject>(this, out);
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE COBPhoto::AddRef() { return (ULONG)InterlockedIncrement(&m_nRef); }

// The new count is kept in a local because the member is gone once the object has deleted itself.
ULONG STDMETHODCALLTYPE COBPhoto::Release() {
    LONG n = InterlockedDecrement(&m_nRef);
    if (n == 0) delete this;
    return (ULONG)n;
}

// The new universe gets its reference before the old one loses its own, so joining the same
// universe again cannot destroy it in between. A null universe just detaches.
HRESULT COBPhoto::JoinUniverse(IOBGraphicUniverse* universe) {
    if (universe) universe->AddRef();
    IOBGraphicUniverse* old;
    {
        std::lock_guard<std::mutex> lock(m_mtxState);
        old = m_pUniverse;
        m_pUniverse = universe;
    }
    if (old) old->Release();
    return S_OK;
}

HRESULT COBPhoto::LeaveUniverse() {
    IOBGraphicUniverse* universe;
    DFBRectangle rc;
    {
        std::lock_guard<std::mutex> lock(m_mtxState);
        // The member's reference moves into the local, which keeps the universe alive for the
        // refresh below and is given up after it.
        universe = m_pUniverse;
        m_pUniverse = nullptr;
        rc = CurrentRect();
    }
    if (universe) {
        universe->InvalidateRect(&rc);
        universe->Release();
    }
    return S_OK;
}

// The caller owns the added reference and hands it to CComPtr::Attach, which takes it over without
// counting again.
IOBGraphicUniverse* COBPhoto::UniverseLocked() const {
    if (m_pUniverse) m_pUniverse->AddRef();
    return m_pUniverse;
}

// Cuts the eased float values down to whole pixels. Callers hold m_mtxState, otherwise the four
// values could come from different clocks.
DFBRectangle COBPhoto::CurrentRect() const { return {(int)m_fx, (int)m_fy, (int)m_fWidth, (int)m_fHeight}; }

HRESULT COBPhoto::GetRect(DFBRectangle* out) {
    if (!out) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mtxState);
    *out = CurrentRect();
    return S_OK;
}

// ---- Opening ---------------------------------------------------------------

// A sliver of a picture keeps at least one pixel across, so that it is
// still drawn and its placement never has a side of 0.
void COBPhoto::FitSize(int w, int h) {
    // Wider than the screen's shape fills the width, anything else fills the height. 2000 by 500
    // has ratio 4 and becomes 1024 by 256; 600 by 1200 becomes 300 by 600.
    if ((double)w / h > 1024.0 / 600.0) {
        m_nInternalWidth = 1024;
        m_nInternalHeight = std::max(1, (int)((double)h * 1024 / w));
    } else {
        m_nInternalHeight = 600;
        m_nInternalWidth = std::max(1, (int)((double)w * 600 / h));
    }
}

// Can be called again for another file: the old provider goes first, and the old surface is
// replaced only once a new one exists. The provider is kept after decoding because Draw renders
// from it at high zoom. The reference to dfb is given back on each path out.
HRESULT COBPhoto::Open(IOBGraphicUniverse* universe, const char* path) {
    if (!universe || !path) return E_INVALIDARG;
    m_strPath = path;
    IDirectFB* dfb = nullptr;
    universe->GetDirectFB(&dfb);
    if (!dfb) return E_FAIL;
    if (m_imageProvider) m_imageProvider->Release(m_imageProvider);
    m_imageProvider = nullptr;
    if (dfb->CreateImageProvider(dfb, path, &m_imageProvider) != DFB_OK) m_imageProvider = nullptr;

    // Without a provider the screen size stands in, so a blank surface is still made and cleared
    // below before E_FAIL is returned.
    int W = SCREEN_WIDTH, H = SCREEN_HEIGHT;
    if (m_imageProvider) {
        DFBSurfaceDescription desc;
        memset(&desc, 0, sizeof desc);
        m_imageProvider->GetSurfaceDescription(m_imageProvider, &desc);
        W = desc.width;
        H = desc.height;
        if (W <= 0 || H <= 0) {
            // Nothing to fit or decode.
            m_imageProvider->Release(m_imageProvider);
            m_imageProvider = nullptr;
            dfb->Release(dfb);
            return E_FAIL;
        }
    }
    std::unique_lock<std::mutex> state(m_mtxState);
    m_nPhotoWidth = W;
    m_nPhotoHeight = H;
    const float r = (float)W / (float)H;
    FitSize(W, H);
    // Neither side of the surface may exceed 4096, and the other side shrinks in proportion: 8192
    // by 2048 is decoded at 4096 by 1024. The fitted size is computed before this, from the file's
    // real shape.
    if (m_nPhotoWidth > 4096) {
        m_nPhotoHeight = std::max(1, m_nPhotoHeight * 4096 / m_nPhotoWidth);
        m_nPhotoWidth = 4096;
    }
    if (m_nPhotoHeight > 4096) {
        m_nPhotoWidth = std::max(1, m_nPhotoWidth * 4096 / m_nPhotoHeight);
        m_nPhotoHeight = 4096;
    }
    // The fitted size and half of it, in screen pixels. A picture between the two along its
    // leading side is decoded at the fitted size, so at zoom 1 the blit needs no scaling. On a
    // 1024 by 600 screen an 800 by 400 picture gets a 1024 by 512 surface, while a 400 by 200 one
    // keeps its size.
    const int FW = (int)(m_nInternalWidth / Sx()), FH = (int)(m_nInternalHeight / Sy());
    const int HW = (int)((m_nInternalWidth / 2) / Sx()), HH = (int)((m_nInternalHeight / 2) / Sy());
    if ((r >= kScreenRatio && HW <= m_nPhotoWidth && m_nPhotoWidth < FW) ||
        (r < kScreenRatio && HH <= m_nPhotoHeight && m_nPhotoHeight < FH)) {
        m_nPhotoWidth = FW;
        m_nPhotoHeight = FH;
    }

    DFBSurfaceDescription desc;
    // The flags name the fields that count, so the rest of the structure can stay unset.
    desc.flags = (DFBSurfaceDescriptionFlags)(DSDESC_CAPS | DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
    desc.caps = DSCAPS_PREMULTIPLIED;
    desc.width = m_nPhotoWidth;
    desc.height = m_nPhotoHeight;
    desc.pixelformat = DSPF_ARGB;
    // Released before the surface lock is taken: Rotate takes the surface lock first and the state
    // lock inside it, and the opposite order here could deadlock.
    state.unlock();
    IDirectFBSurface* surface = nullptr;
    if (dfb->CreateSurface(dfb, &desc, &surface) != DFB_OK) surface = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mtxSurface);
        if (surface) {
            if (m_pSurface) m_pSurface->Release(m_pSurface);
            m_pSurface = surface;
        }
        if (m_imageProvider && surface) {
            // A null rectangle makes the provider scale the picture to the whole surface, which
            // brings about the reduced or enlarged size chosen above.
            m_imageProvider->RenderTo(m_imageProvider, surface, nullptr);
            dfb->Release(dfb);
            return S_OK;
        }
        // Reached when there is no picture or no new surface. Whatever surface is left is made
        // fully transparent so that an earlier picture does not stay visible.
        if (m_pSurface) m_pSurface->Clear(m_pSurface, 0, 0, 0, 0);
    }
    dfb->Release(dfb);
    return E_FAIL;
}

// ---- Motion ----------------------------------------------------------------

HRESULT COBPhoto::SetDestination(int x, int y, int w, int h, int alpha, int depth) {
    std::lock_guard<std::mutex> lock(m_mtxState);
    SetDestinationLocked(x, y, w, h, alpha, depth);
    return S_OK;
}

// Sets the target only; the current values follow in Step. m_bChanging makes the coming steps
// refresh the screen until the object is at rest again.
void COBPhoto::SetDestinationLocked(int x, int y, int w, int h, int alpha, int depth) {
    m_fDestX = (float)x;
    m_fDestY = (float)y;
    m_fDestWidth = (float)w;
    m_fDestHeight = (float)h;
    m_fDesAlpha = (float)alpha;
    m_fDesDepth = (float)depth;
    m_bChanging = TRUE;
}

// Jumps there without easing and leaves the target alone, so unless the target matches, the next
// clocks ease away again. Both the old and the new rectangle are refreshed, the old one to erase
// the picture where it was.
HRESULT COBPhoto::SetPosition(int x, int y, int w, int h, int alpha) {
    DFBRectangle before, after;
    CComPtr<IOBGraphicUniverse> universe;
    {
        std::lock_guard<std::mutex> lock(m_mtxState);
        before = CurrentRect();
        m_fx = (float)x;
        m_fy = (float)y;
        m_fWidth = (float)w;
        m_fHeight = (float)h;
        m_fAlpha = (float)alpha;
        after = CurrentRect();
        universe.Attach(UniverseLocked());
    }
    // The universe's locks are never taken while the state lock is held:
    // the render thread draws with them held and then takes the state lock.
    if (universe) {
        universe->InvalidateRect(&before);
        universe->InvalidateRect(&after);
    }
    return S_OK;
}

// With updateTarget false the old target stays, and later clocks fade back towards it.
HRESULT COBPhoto::SetAlpha(int alpha, BOOL updateTarget) {
    std::lock_guard<std::mutex> lock(m_mtxState);
    m_fAlpha = (float)alpha;
    if (updateTarget) m_fDesAlpha = (float)alpha;
    return S_OK;
}

// Compares floats exactly, which for alpha works because Step snaps values near the ends to 0 or
// 255. Depth plays no part.
bool COBPhoto::AtRest() const {
    return m_fx == m_fDestX && m_fy == m_fDestY && m_fWidth == m_fDestWidth && m_fHeight == m_fDestHeight &&
           m_fAlpha == m_fDesAlpha;
}

// Either way of vanishing counts: fades end at alpha 0, zooms at a side of 0.
bool COBPhoto::InvisibleWhileLeaving() const {
    return m_bLeaving && (m_fAlpha == 0 || m_fWidth == 0 || m_fHeight == 0);
}

// Step does the arithmetic under the state lock; the universe is called afterwards through a
// reference of its own. S_FALSE from Step means nothing moved. An object being removed refreshes
// only its old rectangle here, and LeaveUniverse refreshes the current one.
HRESULT COBPhoto::Clock() {
    CComPtr<IOBGraphicUniverse> universe;
    DFBRectangle before, after;
    bool invalidate, remove;
    HRESULT result;
    {
        std::lock_guard<std::mutex> lock(m_mtxState);
        universe.Attach(UniverseLocked());
        result = Step(&before, &after, &invalidate, &remove);
    }
    if (!universe) return result;
    if (invalidate) universe->InvalidateRect(&before);
    if (remove) {
        universe->RemoveObject(this);
    } else if (invalidate) {
        universe->InvalidateRect(&after);
    }
    return result;
}

// At rest the two rectangles are left unset, so the caller may read them only when invalidate is
// true.
HRESULT COBPhoto::Step(DFBRectangle* before, DFBRectangle* after, bool* invalidate, bool* remove) {
    *invalidate = false;
    // Drift moves the target itself, so the picture keeps chasing it and does not come to rest
    // until StopDrift ends the motion.
    if (m_fVx != 0 || m_fVy != 0) {
        m_fDestX += m_fVx;
        m_fDestY += m_fVy;
    }
    if (m_fMotionZoomRate != 1) {
        m_fDestWidth *= m_fMotionZoomRate;
        m_fDestHeight *= m_fMotionZoomRate;
    }
    if (AtRest()) {
        *remove = InvisibleWhileLeaving();
        m_bChanging = FALSE;
        return S_FALSE;
    }
    *invalidate = m_bChanging != FALSE;
    *before = CurrentRect();
    m_fx = xmb::EaseStep(m_fx, m_fDestX);
    m_fy = xmb::EaseStep(m_fy, m_fDestY);
    m_fWidth = xmb::EaseStep(m_fWidth, m_fDestWidth);
    m_fHeight = xmb::EaseStep(m_fHeight, m_fDestHeight);
    // Covers a fixed share of the remaining distance per clock: from 0 to 255 with factor 1 the
    // first step gives 114.75, with 0.33 about 37.9. Such steps only approach the target, so the
    // last two units at either end are snapped.
    double alpha = m_fAlpha + m_fFadeFactor * 0.45 * ((double)m_fDesAlpha - m_fAlpha);
    if (alpha > 253) alpha = 255;
    if (alpha < 2) alpha = 0;
    m_fAlpha = (float)alpha;
    *remove = InvisibleWhileLeaving();
    *after = CurrentRect();
    return S_OK;
}

// State is copied and its lock released before the surface lock is taken, which keeps to the lock
// order. A null target or alpha 0 counts as success with nothing drawn.
HRESULT COBPhoto::Draw(IDirectFBSurface* target, const DFBRectangle*) {
    if (!target) return S_OK;
    DFBRectangle rc;
    unsigned char alpha;
    bool direct;
    {
        std::lock_guard<std::mutex> state(m_mtxState);
        if (m_fAlpha == 0) return S_OK;
        rc = CurrentRect();
        alpha = (unsigned char)(int)m_fAlpha;
        // The provider holds the picture as it is in the file, so direct rendering is right only
        // without a turn. From zoom 2 on it decodes at the final size instead of stretching the
        // surface.
        direct = m_fZoomFactor >= 2.0f && m_nDirection == 0;
    }
    // Every path holds the surface lock: a rotation never swaps the surface
    // under a running draw.
    std::lock_guard<std::mutex> lock(m_mtxSurface);
    target->SetColor(target, 0, 0, 0, alpha);
    target->SetPorterDuff(target, DSPD_SRC_OVER);
    if (alpha == 255 && direct && m_imageProvider) {
        m_imageProvider->RenderTo(m_imageProvider, target, &rc);
        return S_OK;
    }
    if (!m_pSurface) return S_OK;
    // While fading, the colour's alpha scales the blit. The pixels are premultiplied, so their
    // colours have to be scaled along with their alpha or the picture would look too bright.
    if (alpha == 255)
        target->SetBlittingFlags(target, DSBLIT_BLEND_ALPHACHANNEL);
    else
        target->SetBlittingFlags(target, (DFBSurfaceBlittingFlags)(DSBLIT_BLEND_ALPHACHANNEL |
                                                                   DSBLIT_BLEND_COLORALPHA | DSBLIT_SRC_PREMULTCOLOR));
    OBBlitPremultiplied(target, m_pSurface, rc, alpha);
    return S_OK;
}

// ---- Viewer operations -----------------------------------------------------

void COBPhoto::StopDrift() {
    m_fVx = m_fVy = 0;
    m_fMotionZoomRate = 1;
}

// Centres the zoomed picture, shifts it by the offset in design units and converts to pixels. On a
// 1024 by 600 screen, a fitted size of 1024 by 512 at zoom 2 without offset gives x -512, y -212,
// width 2048, height 1024.
void COBPhoto::PlacementRect(float zoom, int ox, int oy, int* x, int* y, int* w, int* h) const {
    *x = (int)((ox + (1024 - zoom * m_nInternalWidth) / 2) / Sx());
    *y = (int)((oy + (600 - zoom * m_nInternalHeight) / 2) / Sy());
    *w = (int)(zoom * m_nInternalWidth / Sx());
    *h = (int)(zoom * m_nInternalHeight / Sy());
}

void COBPhoto::PlaceLocked() {
    int x, y, w, h;
    PlacementRect(m_fZoomFactor, m_nOffsetX, m_nOffsetY, &x, &y, &w, &h);
    SetDestinationLocked(x, y, w, h, 255, (int)m_fDesDepth);
}

// The limit is half the difference between picture and screen. With 1024 by 512 at zoom 2 it is
// 512 across and 212 down, where an edge of the picture just meets the screen's edge. The absolute
// value also covers a smaller picture, which may move within its margins.
void COBPhoto::CheckOffset() {
    int mx = abs((int)((1024 - m_fZoomFactor * m_nInternalWidth) / 2));
    int my = abs((int)((600 - m_fZoomFactor * m_nInternalHeight) / 2));
    if (m_nOffsetX > mx) m_nOffsetX = mx;
    if (m_nOffsetX < -mx) m_nOffsetX = -mx;
    if (m_nOffsetY > my) m_nOffsetY = my;
    if (m_nOffsetY < -my) m_nOffsetY = -my;
}

HRESULT COBPhoto::ZoomIn() {
    std::lock_guard<std::mutex> lock(m_mtxState);
    StopDrift();
    // The limit is tested before the step, so the factor can end above it: from 1, sixteen steps
    // give about 18.5 and one more about 22.2. The offset grows by the same factor to keep the
    // same spot of the picture at the screen's centre.
    if (m_fZoomFactor < 20) {
        m_fZoomFactor *= 1.2f;
        m_nOffsetX = (int)(m_nOffsetX * 1.2);
        m_nOffsetY = (int)(m_nOffsetY * 1.2);
    }
    PlaceLocked();
    return S_OK;
}

HRESULT COBPhoto::ZoomOut() {
    std::lock_guard<std::mutex> lock(m_mtxState);
    StopDrift();
    if (m_fZoomFactor > 1) {
        m_fZoomFactor *= 0.8f;
        m_nOffsetX = (int)(m_nOffsetX * 0.8);
        m_nOffsetY = (int)(m_nOffsetY * 0.8);
        // Steps of 1.2 and 0.8 do not cancel out: 1.2 times 0.8 is 0.96, which is raised to
        // exactly 1 and centred.
        if (m_fZoomFactor < 1) {
            m_fZoomFactor = 1;
            m_nOffsetX = m_nOffsetY = 0;
        }
    }
    // The limit shrinks faster than the offset. With a fitted width of 1024, going from zoom 2 to
    // 1.6 turns offset 512 into 409, but only 307 is allowed.
    CheckOffset();
    PlaceLocked();
    return S_OK;
}

HRESULT COBPhoto::ZoomFit() {
    std::lock_guard<std::mutex> lock(m_mtxState);
    StopDrift();
    m_fZoomFactor = 1;
    m_nOffsetX = m_nOffsetY = 0;
    PlaceLocked();
    return S_OK;
}

// Takes the factor as given, without the range of ZoomIn and ZoomOut. It must be above 0, because
// the next call divides by it.
HRESULT COBPhoto::Zoom(float factor) {
    std::lock_guard<std::mutex> lock(m_mtxState);
    StopDrift();
    if (factor == m_fZoomFactor) return S_OK;
    // Both offsets need the old factor, so it is overwritten only after them.
    m_nOffsetX = (int)(m_nOffsetX * factor / m_fZoomFactor);
    m_nOffsetY = (int)(m_nOffsetY * factor / m_fZoomFactor);
    m_fZoomFactor = factor;
    CheckOffset();
    PlaceLocked();
    return S_OK;
}

HRESULT COBPhoto::Offset(int x, int y, BOOL relative) {
    std::lock_guard<std::mutex> lock(m_mtxState);
    StopDrift();
    if (relative) {
        m_nOffsetX += x;
        m_nOffsetY += y;
    } else {
        m_nOffsetX = x;
        m_nOffsetY = y;
    }
    // The limited value is what gets stored, so pushing on at an edge does not add up and the
    // first push back moves the picture at once.
    CheckOffset();
    PlaceLocked();
    return S_OK;
}

HRESULT COBPhoto::GetOffset(int* x, int* y) {
    if (!x || !y) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mtxState);
    *x = m_nOffsetX;
    *y = m_nOffsetY;
    return S_OK;
}

// ---- Transitions -----------------------------------------------------------

HRESULT COBPhoto::Enter(EPhotoTransitionEffect effect, int duration) {
    if (duration < 1) duration = 1;
    int fx, fy, fw, fh, depth;
    int px, py, pw, ph, pa;  // where it starts
    {
        std::lock_guard<std::mutex> lock(m_mtxState);
        m_bLeaving = FALSE;
        PlacementRect(1, 0, 0, &fx, &fy, &fw, &fh);
        depth = (int)m_fDesDepth;
        const int cx = (int)(512 / Sx()), cy = (int)(300 / Sy());
        px = fx, py = fy, pw = fw, ph = fh, pa = 255;
        switch (effect) {
        case EPTE_None:
            break;
        case EPTE_Zoom:
            px = cx, py = cy, pw = ph = 0;
            break;
        case EPTE_Fade:
            // Durations 1 to 3 give 1, 0.5 and about 0.33; longer ones stay at 0.33.
            m_fFadeFactor = duration <= 3 ? 1.0f / duration : 0.33f;
            pa = 0;
            break;
        case EPTE_ZoomAndFade:
            px = cx, py = cy, pw = ph = 0, pa = 0;
            break;
        case EPTE_Motion: {
            // Starts up to 64 units off centre across and 37 down, then drifts back the other way.
            // With dx 40 and duration 2 the speed is -1, so 40 clocks move the target by -40
            // pixels.
            int dx = rand() % 128 - 64;
            int dy = (int)((rand() % 75) - 37.5);
            m_fVx = -dx / (20.0f * duration);
            m_fVy = -dy / (20.0f * duration);
            m_fMotionZoomRate = 1 + (rand() % 100) / (10000.0f * duration);
            PlacementRect(1, dx, dy, &fx, &fy, &fw, &fh);
            px = fx, py = fy, pw = fw, ph = fh, pa = 0;
            break;
        }
        }
    }
    SetPosition(px, py, pw, ph, pa);
    return SetDestination(fx, fy, fw, fh, 255, depth);
}

// Only sets the state; the object leaves the universe in a later Clock, once InvisibleWhileLeaving
// holds. For EPTE_None that is the next one, since the alpha is 0 at once. EPTE_Motion leaves any
// drift running, so the picture fades while it moves.
HRESULT COBPhoto::Leave(EPhotoTransitionEffect effect, int duration) {
    if (duration < 1) duration = 1;
    std::lock_guard<std::mutex> lock(m_mtxState);
    m_bLeaving = TRUE;
    const int cx = (int)(512 / Sx()), cy = (int)(300 / Sy());
    const int depth = (int)m_fDesDepth;
    switch (effect) {
    case EPTE_None:
        m_fDesAlpha = 0;
        m_fAlpha = 0;
        m_bChanging = TRUE;
        break;
    case EPTE_Zoom:
        SetDestinationLocked(cx, cy, 0, 0, 255, depth);
        break;
    case EPTE_Fade:
        m_fFadeFactor = duration <= 3 ? 1.0f / duration : 0.33f;
        m_fDesAlpha = 0;
        m_bChanging = TRUE;
        break;
    case EPTE_ZoomAndFade:
        SetDestinationLocked(cx, cy, 0, 0, 0, depth);
        break;
    case EPTE_Motion:
        m_fDesAlpha = 0;
        m_bChanging = TRUE;
        break;
    }
    return S_OK;
}

// ---- Rotation --------------------------------------------------------------

HRESULT COBPhoto::Rotate(bool clockwise) {
    int w = 0, h = 0, x, y, depth;
    {
        std::lock_guard<std::mutex> lock(m_mtxSurface);
        CComPtr<IOBGraphicUniverse> universe;
        {
            std::lock_guard<std::mutex> state(m_mtxState);
            StopDrift();
            universe.Attach(UniverseLocked());
        }
        if (!m_pSurface || !universe) return E_FAIL;
        IDirectFB* dfb = nullptr;
        universe->GetDirectFB(&dfb);
        if (!dfb) return E_FAIL;
        int W = 0, H = 0;
        m_pSurface->GetSize(m_pSurface, &W, &H);
        DFBSurfaceDescription desc;
        desc.flags = (DFBSurfaceDescriptionFlags)(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
        desc.width = H;
        desc.height = W;
        desc.pixelformat = DSPF_ARGB;
        IDirectFBSurface* turned = nullptr;
        void* src = nullptr;
        void* dst = nullptr;
        int srcPitch = 0, dstPitch = 0;
        bool ok = dfb->CreateSurface(dfb, &desc, &turned) == DFB_OK;
        if (ok && m_pSurface->Lock(m_pSurface, DSLF_READ, &src, &srcPitch) == DFB_OK) {
            if (turned->Lock(turned, DSLF_WRITE, &dst, &dstPitch) == DFB_OK) {
                const uint32_t* from = static_cast<const uint32_t*>(src);
                uint32_t* to = static_cast<uint32_t*>(dst);
                // Pitch is in bytes and may include padding, so rows are stepped by pitch over 4
                // bytes per pixel and not by the width.
                const int sp = srcPitch / 4, dp = dstPitch / 4;
                for (int j = 0; j < H; ++j)
                    for (int i = 0; i < W; ++i) {
                        // In a picture 3 wide and 2 high, the top left pixel goes to row 0, column
                        // 1 clockwise, which is the top right, and to row 2, column 0
                        // counterclockwise, the bottom left.
                        uint32_t pixel = from[j * sp + i];
                        if (clockwise)
                            to[i * dp + (H - 1 - j)] = pixel;
                        else
                            to[(W - 1 - i) * dp + j] = pixel;
                    }
                turned->Unlock(turned);
            } else {
                ok = false;
            }
            m_pSurface->Unlock(m_pSurface);
        } else {
            ok = false;
        }
        dfb->Release(dfb);
        if (!ok) {
            if (turned) turned->Release(turned);
            return E_FAIL;
        }
        m_pSurface->Release(m_pSurface);
        m_pSurface = turned;

        std::lock_guard<std::mutex> state(m_mtxState);
        std::swap(m_nPhotoWidth, m_nPhotoHeight);
        FitSize(m_nPhotoWidth, m_nPhotoHeight);
        // The old target height becomes the new width, passing through design units because the
        // two axes may scale differently. On a 1024 by 600 screen a 1024 by 512 target turns into
        // 512 by 1024; the new fit is 300 by 600, so the zoom becomes about 1.71 and the size is
        // kept. Below 1 the picture is fitted instead.
        const int turnedWidth = (int)((int)(m_fDestHeight * 600 / SCREEN_HEIGHT) / Sx());
        const int fitWidth = (int)(m_nInternalWidth / Sx());
        // A sliver one unit wide can come to 0 pixels on a screen narrower than 1024, hence the
        // test before dividing.
        float zoom = fitWidth > 0 ? (float)turnedWidth / (float)fitWidth : 1.0f;
        if (zoom < 1) {
            m_fZoomFactor = 1;
            w = fitWidth;
            h = (int)(m_nInternalHeight / Sy());
        } else {
            m_fZoomFactor = zoom;
            w = turnedWidth;
            h = (int)((int)(m_fDestWidth * 1024 / SCREEN_WIDTH) / Sy());
        }
        int ox = m_nOffsetX, oy = m_nOffsetY;
        // The offset turns with the picture: clockwise, 100 to the right becomes 100 down. The
        // limits are then applied for the new shape and zoom.
        m_nOffsetX = clockwise ? -oy : oy;
        m_nOffsetY = clockwise ? ox : -ox;
        CheckOffset();
        // Adding 3 modulo 4 is one step back without going negative: 0 becomes 3.
        m_nDirection = (m_nDirection + (clockwise ? 1 : 3)) % 4;
        x = (int)((m_nOffsetX + (1024 - (int)(w * 1024.0 / SCREEN_WIDTH)) / 2) / Sx());
        y = (int)((m_nOffsetY + (600 - (int)(h * 600.0 / SCREEN_HEIGHT)) / 2) / Sy());
        depth = (int)m_fDesDepth;
    }
    // Position and target are the same, so the turned picture appears in place without easing.
    // Both locks are released by now, as these calls take the state lock and refresh the universe.
    SetPosition(x, y, w, h, 255);
    return SetDestination(x, y, w, h, 255, depth);
}

HRESULT COBPhoto::RotateCw() { return Rotate(true); }
HRESULT COBPhoto::RotateCcw() { return Rotate(false); }

// ---- Read-back -------------------------------------------------------------

void COBPhoto::GetFitSize(int* w, int* h) const {
    std::lock_guard<std::mutex> lock(m_mtxState);
    *w = m_nInternalWidth;
    *h = m_nInternalHeight;
}

void COBPhoto::GetSurfaceSize(int* w, int* h) {
    std::lock_guard<std::mutex> lock(m_mtxSurface);
    *w = *h = 0;
    if (m_pSurface) m_pSurface->GetSize(m_pSurface, w, h);
}

void COBPhoto::GetTarget(float* x, float* y, float* w, float* h, float* alpha) const {
    std::lock_guard<std::mutex> lock(m_mtxState);
    *x = m_fDestX;
    *y = m_fDestY;
    *w = m_fDestWidth;
    *h = m_fDestHeight;
    *alpha = m_fDesAlpha;
}

void COBPhoto::GetCurrent(float* x, float* y, float* w, float* h, float* alpha) const {
    std::lock_guard<std::mutex> lock(m_mtxState);
    *x = m_fx;
    *y = m_fy;
    *w = m_fWidth;
    *h = m_fHeight;
    *alpha = m_fAlpha;
}

// Coordinates are those of the surface, which may be smaller or larger than the file's picture and
// is already turned. A failed lock also gives 0.
uint32_t COBPhoto::SurfacePixel(int x, int y) {
    std::lock_guard<std::mutex> lock(m_mtxSurface);
    if (!m_pSurface) return 0;
    int w = 0, h = 0;
    m_pSurface->GetSize(m_pSurface, &w, &h);
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    void* data = nullptr;
    int pitch = 0;
    if (m_pSurface->Lock(m_pSurface, DSLF_READ, &data, &pitch) != DFB_OK) return 0;
    uint32_t pixel = static_cast<const uint32_t*>(data)[y * (pitch / 4) + x];
    m_pSurface->Unlock(m_pSurface);
    return pixel;
}

float COBPhoto::PhotoRatio() {
    std::lock_guard<std::mutex> lock(m_mtxState);
    return m_fZoomFactor;
}

int COBPhoto::Direction() const {
    std::lock_guard<std::mutex> lock(m_mtxState);
    return m_nDirection;
}

float COBPhoto::FadeFactor() const {
    std::lock_guard<std::mutex> lock(m_mtxState);
    return m_fFadeFactor;
}
