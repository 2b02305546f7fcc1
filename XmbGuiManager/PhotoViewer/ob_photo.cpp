#include "ob_photo.h"

#include <cstdlib>
#include <cstring>

#include "OBXmbGuiManager.h"
#include "ob_xmb_motion.h"

namespace {

const float kScreenRatio = 1024.0f / 600.0f;

double Sx() { return 1024.0 / SCREEN_WIDTH; }
double Sy() { return 600.0 / SCREEN_HEIGHT; }

}  // namespace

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

HRESULT COBPhoto::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IOBGraphicObject || iid == IID_IUnknown) return OBAnswerInterface<IOBGraphicObject>(this, out);
    return E_NOINTERFACE;
}

ULONG COBPhoto::AddRef() { return (ULONG)InterlockedIncrement(&m_nRef); }

ULONG COBPhoto::Release() {
    LONG n = InterlockedDecrement(&m_nRef);
    if (n == 0) delete this;
    return (ULONG)n;
}

HRESULT COBPhoto::JoinUniverse(IOBGraphicUniverse* universe) {
    if (universe) universe->AddRef();
    if (m_pUniverse) m_pUniverse->Release();
    m_pUniverse = universe;
    return S_OK;
}

HRESULT COBPhoto::LeaveUniverse() {
    IOBGraphicUniverse* universe = m_pUniverse;
    m_pUniverse = nullptr;
    if (universe) {
        DFBRectangle rc = CurrentRect();
        universe->InvalidateRect(&rc);
        universe->Release();
    }
    return S_OK;
}

DFBRectangle COBPhoto::CurrentRect() const { return {(int)m_fx, (int)m_fy, (int)m_fWidth, (int)m_fHeight}; }

HRESULT COBPhoto::GetRect(DFBRectangle* out) {
    if (!out) return E_INVALIDARG;
    *out = CurrentRect();
    return S_OK;
}

// ---- Opening ---------------------------------------------------------------

void COBPhoto::FitSize(int w, int h) {
    if ((double)w / h > 1024.0 / 600.0) {
        m_nInternalWidth = 1024;
        m_nInternalHeight = (int)((double)h * 1024 / w);
    } else {
        m_nInternalHeight = 600;
        m_nInternalWidth = (int)((double)w * 600 / h);
    }
}

HRESULT COBPhoto::Open(IOBGraphicUniverse* universe, const char* path) {
    if (!universe || !path) return E_INVALIDARG;
    m_strPath = path;
    IDirectFB* dfb = nullptr;
    universe->GetDirectFB(&dfb);
    if (!dfb) return E_FAIL;
    if (m_imageProvider) m_imageProvider->Release(m_imageProvider);
    m_imageProvider = nullptr;
    if (dfb->CreateImageProvider(dfb, path, &m_imageProvider) != DFB_OK) m_imageProvider = nullptr;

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
    m_nPhotoWidth = W;
    m_nPhotoHeight = H;
    const float r = (float)W / (float)H;
    FitSize(W, H);
    if (m_nPhotoWidth > 4096) {
        m_nPhotoHeight = m_nPhotoHeight * 4096 / m_nPhotoWidth;
        m_nPhotoWidth = 4096;
    }
    if (m_nPhotoHeight > 4096) {
        m_nPhotoWidth = m_nPhotoWidth * 4096 / m_nPhotoHeight;
        m_nPhotoHeight = 4096;
    }
    const int FW = (int)(m_nInternalWidth / Sx()), FH = (int)(m_nInternalHeight / Sy());
    const int HW = (int)((m_nInternalWidth / 2) / Sx()), HH = (int)((m_nInternalHeight / 2) / Sy());
    if ((r >= kScreenRatio && HW <= m_nPhotoWidth && m_nPhotoWidth < FW) ||
        (r < kScreenRatio && HH <= m_nPhotoHeight && m_nPhotoHeight < FH)) {
        m_nPhotoWidth = FW;
        m_nPhotoHeight = FH;
    }

    DFBSurfaceDescription desc;
    desc.flags = (DFBSurfaceDescriptionFlags)(DSDESC_CAPS | DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
    desc.caps = DSCAPS_PREMULTIPLIED;
    desc.width = m_nPhotoWidth;
    desc.height = m_nPhotoHeight;
    desc.pixelformat = DSPF_ARGB;
    IDirectFBSurface* surface = nullptr;
    if (dfb->CreateSurface(dfb, &desc, &surface) != DFB_OK) surface = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mtxSurface);
        if (surface) {
            if (m_pSurface) m_pSurface->Release(m_pSurface);
            m_pSurface = surface;
        }
        if (m_imageProvider && surface) {
            m_imageProvider->RenderTo(m_imageProvider, surface, nullptr);
            dfb->Release(dfb);
            return S_OK;
        }
        if (m_pSurface) m_pSurface->Clear(m_pSurface, 0, 0, 0, 0);
    }
    dfb->Release(dfb);
    return E_FAIL;
}

// ---- Motion ----------------------------------------------------------------

HRESULT COBPhoto::SetDestination(int x, int y, int w, int h, int alpha, int depth) {
    m_fDestX = (float)x;
    m_fDestY = (float)y;
    m_fDestWidth = (float)w;
    m_fDestHeight = (float)h;
    m_fDesAlpha = (float)alpha;
    m_fDesDepth = (float)depth;
    m_bChanging = TRUE;
    return S_OK;
}

HRESULT COBPhoto::SetPosition(int x, int y, int w, int h, int alpha) {
    DFBRectangle before = CurrentRect();
    m_fx = (float)x;
    m_fy = (float)y;
    m_fWidth = (float)w;
    m_fHeight = (float)h;
    m_fAlpha = (float)alpha;
    if (m_pUniverse) {
        DFBRectangle after = CurrentRect();
        m_pUniverse->InvalidateRect(&before);
        m_pUniverse->InvalidateRect(&after);
    }
    return S_OK;
}

HRESULT COBPhoto::SetAlpha(int alpha, BOOL updateTarget) {
    m_fAlpha = (float)alpha;
    if (updateTarget) m_fDesAlpha = (float)alpha;
    return S_OK;
}

bool COBPhoto::AtRest() const {
    return m_fx == m_fDestX && m_fy == m_fDestY && m_fWidth == m_fDestWidth && m_fHeight == m_fDestHeight &&
           m_fAlpha == m_fDesAlpha;
}

void COBPhoto::RemoveWhenInvisible() {
    if (m_bLeaving && m_pUniverse && (m_fAlpha == 0 || m_fWidth == 0 || m_fHeight == 0))
        m_pUniverse->RemoveObject(this);
}

HRESULT COBPhoto::Clock() {
    if (m_fVx != 0 || m_fVy != 0) {
        m_fDestX += m_fVx;
        m_fDestY += m_fVy;
    }
    if (m_fMotionZoomRate != 1) {
        m_fDestWidth *= m_fMotionZoomRate;
        m_fDestHeight *= m_fMotionZoomRate;
    }
    if (AtRest()) {
        RemoveWhenInvisible();
        m_bChanging = FALSE;
        return S_FALSE;
    }
    if (m_pUniverse && m_bChanging) {
        DFBRectangle rc = CurrentRect();
        m_pUniverse->InvalidateRect(&rc);
    }
    m_fx = xmb::EaseStep(m_fx, m_fDestX);
    m_fy = xmb::EaseStep(m_fy, m_fDestY);
    m_fWidth = xmb::EaseStep(m_fWidth, m_fDestWidth);
    m_fHeight = xmb::EaseStep(m_fHeight, m_fDestHeight);
    double alpha = m_fAlpha + m_fFadeFactor * 0.45 * ((double)m_fDesAlpha - m_fAlpha);
    if (alpha > 253) alpha = 255;
    if (alpha < 2) alpha = 0;
    m_fAlpha = (float)alpha;
    RemoveWhenInvisible();
    if (m_pUniverse && m_bChanging) {
        DFBRectangle rc = CurrentRect();
        m_pUniverse->InvalidateRect(&rc);
    }
    return S_OK;
}

HRESULT COBPhoto::Draw(IDirectFBSurface* target, const DFBRectangle*) {
    if (m_fAlpha == 0 || !target) return S_OK;
    DFBRectangle rc = CurrentRect();
    unsigned char alpha = (unsigned char)(int)m_fAlpha;
    // Every path holds the surface lock: a rotation never swaps the surface
    // under a running draw.
    std::lock_guard<std::mutex> lock(m_mtxSurface);
    target->SetColor(target, 0, 0, 0, alpha);
    target->SetPorterDuff(target, DSPD_SRC_OVER);
    if (alpha == 255 && m_fZoomFactor >= 2.0f && m_nDirection == 0 && m_imageProvider) {
        m_imageProvider->RenderTo(m_imageProvider, target, &rc);
        return S_OK;
    }
    if (!m_pSurface) return S_OK;
    if (alpha == 255)
        target->SetBlittingFlags(target, DSBLIT_BLEND_ALPHACHANNEL);
    else
        target->SetBlittingFlags(target, (DFBSurfaceBlittingFlags)(DSBLIT_BLEND_ALPHACHANNEL |
                                                                   DSBLIT_BLEND_COLORALPHA | DSBLIT_SRC_PREMULTCOLOR));
    target->StretchBlit(target, m_pSurface, nullptr, &rc);
    return S_OK;
}

// ---- Viewer operations -----------------------------------------------------

void COBPhoto::StopDrift() {
    m_fVx = m_fVy = 0;
    m_fMotionZoomRate = 1;
}

void COBPhoto::PlacementRect(float zoom, int ox, int oy, int* x, int* y, int* w, int* h) const {
    *x = (int)((ox + (1024 - zoom * m_nInternalWidth) / 2) / Sx());
    *y = (int)((oy + (600 - zoom * m_nInternalHeight) / 2) / Sy());
    *w = (int)(zoom * m_nInternalWidth / Sx());
    *h = (int)(zoom * m_nInternalHeight / Sy());
}

void COBPhoto::Place() {
    int x, y, w, h;
    PlacementRect(m_fZoomFactor, m_nOffsetX, m_nOffsetY, &x, &y, &w, &h);
    SetDestination(x, y, w, h, 255, (int)m_fDesDepth);
}

void COBPhoto::CheckOffset() {
    int mx = abs((int)((1024 - m_fZoomFactor * m_nInternalWidth) / 2));
    int my = abs((int)((600 - m_fZoomFactor * m_nInternalHeight) / 2));
    if (m_nOffsetX > mx) m_nOffsetX = mx;
    if (m_nOffsetX < -mx) m_nOffsetX = -mx;
    if (m_nOffsetY > my) m_nOffsetY = my;
    if (m_nOffsetY < -my) m_nOffsetY = -my;
}

HRESULT COBPhoto::ZoomIn() {
    StopDrift();
    if (m_fZoomFactor < 20) {
        m_fZoomFactor *= 1.2f;
        m_nOffsetX = (int)(m_nOffsetX * 1.2);
        m_nOffsetY = (int)(m_nOffsetY * 1.2);
    }
    Place();
    return S_OK;
}

HRESULT COBPhoto::ZoomOut() {
    StopDrift();
    if (m_fZoomFactor > 1) {
        m_fZoomFactor *= 0.8f;
        m_nOffsetX = (int)(m_nOffsetX * 0.8);
        m_nOffsetY = (int)(m_nOffsetY * 0.8);
        if (m_fZoomFactor < 1) {
            m_fZoomFactor = 1;
            m_nOffsetX = m_nOffsetY = 0;
        }
    }
    CheckOffset();
    Place();
    return S_OK;
}

HRESULT COBPhoto::ZoomFit() {
    StopDrift();
    m_fZoomFactor = 1;
    m_nOffsetX = m_nOffsetY = 0;
    Place();
    return S_OK;
}

HRESULT COBPhoto::Zoom(float factor) {
    StopDrift();
    if (factor == m_fZoomFactor) return S_OK;
    m_nOffsetX = (int)(m_nOffsetX * factor / m_fZoomFactor);
    m_nOffsetY = (int)(m_nOffsetY * factor / m_fZoomFactor);
    m_fZoomFactor = factor;
    CheckOffset();
    Place();
    return S_OK;
}

HRESULT COBPhoto::Offset(int x, int y, BOOL relative) {
    StopDrift();
    if (relative) {
        m_nOffsetX += x;
        m_nOffsetY += y;
    } else {
        m_nOffsetX = x;
        m_nOffsetY = y;
    }
    CheckOffset();
    Place();
    return S_OK;
}

HRESULT COBPhoto::GetOffset(int* x, int* y) {
    if (!x || !y) return E_INVALIDARG;
    *x = m_nOffsetX;
    *y = m_nOffsetY;
    return S_OK;
}

// ---- Transitions -----------------------------------------------------------

HRESULT COBPhoto::Enter(EPhotoTransitionEffect effect, int duration) {
    if (duration < 1) duration = 1;
    m_bLeaving = FALSE;
    int fx, fy, fw, fh;
    PlacementRect(1, 0, 0, &fx, &fy, &fw, &fh);
    const int cx = (int)(512 / Sx()), cy = (int)(300 / Sy());
    const int depth = (int)m_fDesDepth;
    switch (effect) {
    case EPTE_None:
        SetPosition(fx, fy, fw, fh, 255);
        break;
    case EPTE_Zoom:
        SetPosition(cx, cy, 0, 0, 255);
        break;
    case EPTE_Fade:
        m_fFadeFactor = duration <= 3 ? 1.0f / duration : 0.33f;
        SetPosition(fx, fy, fw, fh, 0);
        break;
    case EPTE_ZoomAndFade:
        SetPosition(cx, cy, 0, 0, 0);
        break;
    case EPTE_Motion: {
        int dx = rand() % 128 - 64;
        int dy = (int)((rand() % 75) - 37.5);
        m_fVx = -dx / (20.0f * duration);
        m_fVy = -dy / (20.0f * duration);
        m_fMotionZoomRate = 1 + (rand() % 100) / (10000.0f * duration);
        PlacementRect(1, dx, dy, &fx, &fy, &fw, &fh);
        SetPosition(fx, fy, fw, fh, 0);
        break;
    }
    }
    return SetDestination(fx, fy, fw, fh, 255, depth);
}

HRESULT COBPhoto::Leave(EPhotoTransitionEffect effect, int duration) {
    if (duration < 1) duration = 1;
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
        SetDestination(cx, cy, 0, 0, 255, depth);
        break;
    case EPTE_Fade:
        m_fFadeFactor = duration <= 3 ? 1.0f / duration : 0.33f;
        m_fDesAlpha = 0;
        m_bChanging = TRUE;
        break;
    case EPTE_ZoomAndFade:
        SetDestination(cx, cy, 0, 0, 0, depth);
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
    StopDrift();
    int w = 0, h = 0;
    {
        std::lock_guard<std::mutex> lock(m_mtxSurface);
        if (!m_pSurface || !m_pUniverse) return E_FAIL;
        IDirectFB* dfb = nullptr;
        m_pUniverse->GetDirectFB(&dfb);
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
                const int sp = srcPitch / 4, dp = dstPitch / 4;
                for (int j = 0; j < H; ++j)
                    for (int i = 0; i < W; ++i) {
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

        std::swap(m_nPhotoWidth, m_nPhotoHeight);
        FitSize(m_nPhotoWidth, m_nPhotoHeight);
        const int turnedWidth = (int)((int)(m_fDestHeight * 600 / SCREEN_HEIGHT) / Sx());
        const int fitWidth = (int)(m_nInternalWidth / Sx());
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
        m_nOffsetX = clockwise ? -oy : oy;
        m_nOffsetY = clockwise ? ox : -ox;
        CheckOffset();
        m_nDirection = (m_nDirection + (clockwise ? 1 : 3)) % 4;
    }
    const int x = (int)((m_nOffsetX + (1024 - (int)(w * 1024.0 / SCREEN_WIDTH)) / 2) / Sx());
    const int y = (int)((m_nOffsetY + (600 - (int)(h * 600.0 / SCREEN_HEIGHT)) / 2) / Sy());
    SetPosition(x, y, w, h, 255);
    return SetDestination(x, y, w, h, 255, (int)m_fDesDepth);
}

HRESULT COBPhoto::RotateCw() { return Rotate(true); }
HRESULT COBPhoto::RotateCcw() { return Rotate(false); }

// ---- Read-back -------------------------------------------------------------

void COBPhoto::GetFitSize(int* w, int* h) const {
    *w = m_nInternalWidth;
    *h = m_nInternalHeight;
}

void COBPhoto::GetSurfaceSize(int* w, int* h) {
    std::lock_guard<std::mutex> lock(m_mtxSurface);
    *w = *h = 0;
    if (m_pSurface) m_pSurface->GetSize(m_pSurface, w, h);
}

void COBPhoto::GetTarget(float* x, float* y, float* w, float* h, float* alpha) const {
    *x = m_fDestX;
    *y = m_fDestY;
    *w = m_fDestWidth;
    *h = m_fDestHeight;
    *alpha = m_fDesAlpha;
}

void COBPhoto::GetCurrent(float* x, float* y, float* w, float* h, float* alpha) const {
    *x = m_fx;
    *y = m_fy;
    *w = m_fWidth;
    *h = m_fHeight;
    *alpha = m_fAlpha;
}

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
