#include "ob_xmb_photo_item.h"

#include "OBGuids.h"
#include "ob_xmb_label.h"
#include "ob_xmb_motion.h"

using namespace xmb;

COBXmbPhotoItem::COBXmbPhotoItem(IOBXmbGuiManager* manager, const char* path, const char* label,
                                 const char* command, float x, float y, float depth, int alpha, bool active)
    : COBXmbFileItem(manager, "DefaultPhoto", "DefaultPhoto.Active", path, label, command, x, y, depth, alpha,
                     active) {
    ShortenLabel(m_pFont, m_str, "..." + LabelExtension(m_str));
    if (m_pFont) m_pFont->GetHeight(m_pFont, &m_nStringHeight);
}

COBXmbPhotoItem::~COBXmbPhotoItem() = default;

HRESULT COBXmbPhotoItem::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IOBTask) return OBAnswerInterface<IOBTask>(this, out);
    return COBXmbFileItem::QueryInterface(iid, out);
}

HRESULT COBXmbPhotoItem::Open(IOBXmbGuiManager*) { return COBXmbBaseSubMenuItem::Open(m_pXmbGuiMgr); }

HRESULT COBXmbPhotoItem::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return COBXmbBaseSubMenuItem::Close();
}

void COBXmbPhotoItem::PictureSize(int* w, int* h) {
    std::lock_guard<std::recursive_mutex> lock(m_pictureMutex);
    *w = m_fw;
    *h = m_fh;
}

void COBXmbPhotoItem::SurfaceSize(int* w, int* h) {
    std::lock_guard<std::recursive_mutex> lock(m_pictureMutex);
    *w = *h = 0;
    if (m_pSurface) m_pSurface->GetSize(m_pSurface, w, h);
}

void COBXmbPhotoItem::QueueTask(bool add) {
    if (!m_pXmbGuiMgr) return;
    CComPtr<IOBFifoScheduler> scheduler;
    if (FAILED(m_pXmbGuiMgr->Lookup(Domain_Scheduler, IID_IOBFifoScheduler, reinterpret_cast<void**>(&scheduler))) ||
        !scheduler)
        return;
    if (add)
        scheduler->AddTask(static_cast<IOBTask*>(this));
    else
        scheduler->RemoveTask(static_cast<IOBTask*>(this));
    m_bAddTask = add;
}

HRESULT COBXmbPhotoItem::SetDestination(int x, int y, int w, int h, int alpha, BOOL active) {
    std::lock_guard<std::recursive_mutex> lock(m_pictureMutex);
    m_desRect = {x, y, w, h};
    m_fDesAlpha = (float)alpha;
    m_bActive = active ? TRUE : FALSE;
    if (!m_bWork) {
        if (alpha != 0 && !m_bAddTask)
            QueueTask(true);
        else if (alpha == 0 && m_bAddTask)
            QueueTask(false);
    }
    m_dwState = (m_dwState & ~1u) | (m_bActive ? 1u : 0u);
    CalculateCurrentDestination();
    return S_OK;
}

HRESULT COBXmbPhotoItem::SetPosition(int x, int y, int w, int h, int alpha, BOOL active) {
    std::lock_guard<std::recursive_mutex> lock(m_pictureMutex);
    return COBXmbFileItem::SetPosition(x, y, w, h, alpha, active);
}

HRESULT COBXmbPhotoItem::Work() {
    if (m_bWork) return S_FALSE;
    m_bWork = true;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pXmbGuiMgr) return S_FALSE;
    CComPtr<IOBGraphicUniverse> universe;
    m_pXmbGuiMgr->GetUniverse(&universe);
    IDirectFB* dfb = nullptr;
    if (universe) universe->GetDirectFB(&dfb);
    IDirectFBImageProvider* provider = nullptr;
    if (dfb && dfb->CreateImageProvider(dfb, m_strFilename.c_str(), &provider) != DFB_OK) provider = nullptr;
    if (provider) {
        DFBSurfaceDescription picture;
        int W = 0, H = 0;
        if (provider->GetSurfaceDescription(provider, &picture) == DFB_OK) {
            W = picture.width;
            H = picture.height;
        }
        if ((long long)W * H > 0) {
            int fw = W, fh = H, tw, th;
            if (W > H) {
                tw = MapX(240);
                th = MapY(240 * H / W);
                if (W <= MapX(240)) {
                    fw = tw;
                    fh = (int)(th * ScaleY() / ScaleX());
                }
            } else {
                th = MapY(240);
                tw = MapX(240 * W / H);
                if (H <= MapY(240)) {
                    fw = (int)(tw * ScaleX() / ScaleY());
                    fh = th;
                }
            }
            DFBSurfaceDescription desc;
            desc.flags = (DFBSurfaceDescriptionFlags)(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
            desc.width = tw > 0 ? tw : 1;
            desc.height = th > 0 ? th : 1;
            desc.pixelformat = DSPF_ARGB;
            IDirectFBSurface* thumbnail = nullptr;
            if (dfb->CreateSurface(dfb, &desc, &thumbnail) == DFB_OK) {
                provider->RenderTo(provider, thumbnail, nullptr);
                IDirectFBSurface* old;
                {
                    // The render thread draws the old picture under this lock.
                    std::lock_guard<std::recursive_mutex> picture(m_pictureMutex);
                    old = m_pSurface;
                    m_pSurface = thumbnail;
                    m_fw = fw;
                    m_fh = fh;
                }
                if (old) old->Release(old);
                SetPosition((int)m_fx, (int)m_fy, m_desRect.w, m_desRect.h, (int)m_fAlpha, m_bActive);
                SetDestination(m_desRect.x, m_desRect.y, m_desRect.w, m_desRect.h, (int)m_fDesAlpha, m_bActive);
            }
        }
        provider->Release(provider);
    }
    if (dfb) dfb->Release(dfb);
    return S_OK;
}

void COBXmbPhotoItem::Invalidate(IOBGraphicUniverse* universe) const {
    DFBRectangle rc = {MapX(m_fx + LabelOffset() + 2), MapY(m_fy - 15 + 55), MapX(m_nStringLength),
                       MapY(m_nStringHeight)};
    universe->InvalidateRect(&rc);
}

HRESULT COBXmbPhotoItem::Clock() {
    CComPtr<IOBGraphicUniverse> universe;
    if (m_pXmbGuiMgr) m_pXmbGuiMgr->GetUniverse(&universe);
    if (m_bChanging && m_fAlpha != 0 && universe) Invalidate(universe);
    HRESULT hr = LeafClock();
    if (m_bChanging && m_fAlpha != 0 && universe) Invalidate(universe);
    return hr;
}

HRESULT COBXmbPhotoItem::Draw(IDirectFBSurface* target, const DFBRectangle* rc) {
    if (m_fAlpha == 0 || !target) return S_OK;
    DFBRectangle dst = {MapX(m_fx - m_fWidth / 2), MapY(m_fy - m_fHeight / 2), MapX(m_fWidth), MapY(m_fHeight)};
    target->SetBlittingFlags(target, (DFBSurfaceBlittingFlags)(DSBLIT_BLEND_ALPHACHANNEL | DSBLIT_BLEND_COLORALPHA));
    target->SetPorterDuff(target, DSPD_NONE);
    target->SetColor(target, 255, 255, 255, AlphaByte(m_fAlpha));
    {
        std::lock_guard<std::recursive_mutex> lock(m_pictureMutex);
        if (m_pSurface) target->StretchBlit(target, m_pSurface, nullptr, &dst);
    }
    if (m_bShowLabel) DrawLabel(target, rc);
    return S_OK;
}

HRESULT COBXmbPhotoItem::DrawLabel(IDirectFBSurface* target, const DFBRectangle*) {
    if (!target) return E_INVALIDARG;
    DrawFileLabel(target, (unsigned char)(AlphaByte(m_fAlpha) >> 1));
    return S_OK;
}
