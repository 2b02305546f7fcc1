/*
 * Lets a worker replace the picture of a file item while the render thread moves and draws it.
 * DecodePicture makes a scaled surface without taking the lock, and ReplacePicture then swaps it
 * in and lays the item out again. Layout calls, Clock and Draw take the same m_pictureMutex, which
 * must be recursive because these methods call one another with it held. Derived classes supply
 * the task itself and call the two picture methods from it.
 */
#include "XmbItems/ob_xmb_task_file_item.h"

#include "OBGuids.h"
#include "XmbItems/ob_xmb_motion.h"

using namespace xmb;

COBXmbTaskFileItem::COBXmbTaskFileItem(IOBXmbGuiManager* manager, const char* image, const char* activeImage,
                                       const char* path, const char* label, const char* command, float x, float y,
                                       float depth, int alpha, bool active)
    : COBXmbFileItem(manager, image, activeImage, path, label, command, x, y, depth, alpha, active) {}

COBXmbTaskFileItem::~COBXmbTaskFileItem() = default;

HRESULT STDMETHODCALLTYPE COBXmbTaskFileItem::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IOBTask) return OBAnswerInterface<IOBTask>(this, out);
    return COBXmbFileItem::QueryInterface(iid, out);
}

HRESULT COBXmbTaskFileItem::SetDestination(int x, int y, int w, int h, int alpha, BOOL active) {
    std::lock_guard<std::recursive_mutex> lock(m_pictureMutex);
    return COBXmbFileItem::SetDestination(x, y, w, h, alpha, active);
}

HRESULT COBXmbTaskFileItem::SetPosition(int x, int y, int w, int h, int alpha, BOOL active) {
    std::lock_guard<std::recursive_mutex> lock(m_pictureMutex);
    return COBXmbFileItem::SetPosition(x, y, w, h, alpha, active);
}

HRESULT COBXmbTaskFileItem::Fade(BOOL fadeOut) {
    std::lock_guard<std::recursive_mutex> lock(m_pictureMutex);
    return COBXmbFileItem::Fade(fadeOut);
}

HRESULT COBXmbTaskFileItem::HitTest(int x, int y, BOOL* hit) {
    std::lock_guard<std::recursive_mutex> lock(m_pictureMutex);
    return COBXmbFileItem::HitTest(x, y, hit);
}

HRESULT COBXmbTaskFileItem::SetPresentationMode(EPMode mode) {
    std::lock_guard<std::recursive_mutex> lock(m_pictureMutex);
    return COBXmbFileItem::SetPresentationMode(mode);
}

void COBXmbTaskFileItem::PictureSize(int* w, int* h) {
    std::lock_guard<std::recursive_mutex> lock(m_pictureMutex);
    *w = m_fw;
    *h = m_fh;
}

// The size of the scaled surface, which can differ from the picture size in m_fw and m_fh; 0 x 0
// without a surface.
void COBXmbTaskFileItem::SurfaceSize(int* w, int* h) {
    std::lock_guard<std::recursive_mutex> lock(m_pictureMutex);
    *w = *h = 0;
    if (m_pSurface) m_pSurface->GetSize(m_pSurface, w, h);
}

// On true the caller owns the new surface, normally handing it to ReplacePicture. On false the
// picture is null and the sizes may be unset.
bool COBXmbTaskFileItem::DecodePicture(const char* path, IDirectFBSurface** picture, int* fw, int* fh) const {
    *picture = nullptr;
    if (!m_pXmbGuiMgr) return false;
    CComPtr<IOBGraphicUniverse> universe;
    m_pXmbGuiMgr->GetUniverse(&universe);
    IDirectFB* dfb = nullptr;
    if (!universe || FAILED(universe->GetDirectFB(&dfb)) || !dfb) return false;
    IDirectFBImageProvider* provider = nullptr;
    if (dfb->CreateImageProvider(dfb, path, &provider) != DFB_OK) provider = nullptr;
    DFBSurfaceDescription description;
    int W = 0, H = 0;
    if (provider && provider->GetSurfaceDescription(provider, &description) == DFB_OK) {
        W = description.width;
        H = description.height;
    }
    // Multiplied as long long, since the product of two large sides can exceed an int. It also
    // keeps a zero side out of the divisions below.
    if (provider && (long long)W * H > 0) {
        int tw, th;
        *fw = W;
        *fh = H;
        // The longer side fills 240 design units and the other follows. On a 1024 x 600 screen
        // 1600 x 800 becomes a 240 x 120 surface and still reports 1600 x 800, while 100 x 50 is
        // enlarged to 240 x 120 and reports that size.
        if (W > H) {
            tw = MapX(240);
            th = MapY(240 * H / W);
            if (W <= MapX(240)) {
                *fw = tw;
                *fh = (int)(th * ScaleY() / ScaleX());
            }
        } else {
            th = MapY(240);
            tw = MapX(240 * W / H);
            if (H <= MapY(240)) {
                *fw = (int)(tw * ScaleX() / ScaleY());
                *fh = th;
            }
        }
        DFBSurfaceDescription desc;
        desc.flags = (DFBSurfaceDescriptionFlags)(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
        // A very flat picture can round to 0: 5000 x 10 gives 240 * 10 / 5000 = 0, and a surface
        // needs at least one pixel each way.
        desc.width = tw > 0 ? tw : 1;
        desc.height = th > 0 ? th : 1;
        desc.pixelformat = DSPF_ARGB;
        if (dfb->CreateSurface(dfb, &desc, picture) == DFB_OK)
            provider->RenderTo(provider, *picture, nullptr);
        else
            *picture = nullptr;
    }
    if (provider) provider->Release(provider);
    dfb->Release(dfb);
    return *picture != nullptr;
}

// Takes over the caller's reference to the picture.
void COBXmbTaskFileItem::ReplacePicture(IDirectFBSurface* picture, int fw, int fh) {
    IDirectFBSurface* old;
    {
        std::lock_guard<std::recursive_mutex> lock(m_pictureMutex);
        old = m_pSurface;
        m_pSurface = picture;
        m_fw = fw;
        m_fh = fh;
        // Both calls are virtual and lock again. They pass the item its own present values, so
        // that the layout is worked out anew with the new picture size.
        SetPosition((int)m_fx, (int)m_fy, m_desRect.w, m_desRect.h, (int)m_fAlpha, m_bActive);
        SetDestination(m_desRect.x, m_desRect.y, m_desRect.w, m_desRect.h, (int)m_fDesAlpha, m_bActive);
    }
    // Released after the lock is dropped: Draw blits under the lock, so it no longer uses this
    // surface.
    if (old) old->Release(old);
}

HRESULT COBXmbTaskFileItem::Clock() {
    CComPtr<IOBGraphicUniverse> universe;
    if (m_pXmbGuiMgr) m_pXmbGuiMgr->GetUniverse(&universe);
    // Room for two info lines and the areas of LeafClock, which may therefore write four at most.
    DFBRectangle rects[6];
    int count = 0, leaf = 0;
    HRESULT hr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_pictureMutex);
        auto infoLine = [&] {
            if (m_bChanging && m_fAlpha != 0 && universe)
                rects[count++] = {MapX(m_fx + LabelOffset() + 2), MapY(m_fy - 15 + 55), MapX(m_nStringLength),
                                  MapY(m_nStringHeight)};
        };
        // Noted before and after the step, so both the old and the new place of the line below the
        // label are redrawn.
        infoLine();
        hr = LeafClock(rects + count, &leaf);
        count += leaf;
        infoLine();
    }
    // The areas were gathered under the lock but are passed on without it, so the universe is not
    // called while the worker waits for the picture.
    if (universe)
        for (int i = 0; i < count; ++i) universe->InvalidateRect(&rects[i]);
    return hr;
}

HRESULT COBXmbTaskFileItem::Draw(IDirectFBSurface* target, const DFBRectangle* rc) {
    std::lock_guard<std::recursive_mutex> lock(m_pictureMutex);
    if (m_fAlpha == 0 || !target) return S_OK;
    // m_fx and m_fy are the centre of the item: at 512 with a width of 250 the left edge is 387 in
    // design units.
    DFBRectangle dst = {MapX(m_fx - m_fWidth / 2), MapY(m_fy - m_fHeight / 2), MapX(m_fWidth), MapY(m_fHeight)};
    target->SetBlittingFlags(target, (DFBSurfaceBlittingFlags)(DSBLIT_BLEND_ALPHACHANNEL | DSBLIT_BLEND_COLORALPHA));
    target->SetPorterDuff(target, DSPD_NONE);
    // The blit multiplies the picture's own alpha by this one, which is how the whole picture
    // fades.
    target->SetColor(target, 255, 255, 255, AlphaByte(m_fAlpha));
    if (m_pSurface) target->StretchBlit(target, m_pSurface, nullptr, &dst);
    if (m_bShowLabel) DrawLabel(target, rc);
    return S_OK;
}
