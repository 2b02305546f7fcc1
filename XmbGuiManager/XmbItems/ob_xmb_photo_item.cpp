/*
 * Shows a picture file with a thumbnail that is decoded at most once, and only after the item got
 * a non-zero alpha. SetDestination queues or withdraws the task, Work decodes on the worker, and
 * ReplacePicture puts the result in place. m_pictureMutex guards picture and layout, while m_mutex
 * makes Close wait for a running decode.
 */
#include "XmbItems/ob_xmb_photo_item.h"

#include "OBGuids.h"
#include "XmbItems/ob_xmb_label.h"
#include "XmbItems/ob_xmb_motion.h"

using namespace xmb;

COBXmbPhotoItem::COBXmbPhotoItem(IOBXmbGuiManager* manager, const char* path, const char* label,
                                 const char* command, float x, float y, float depth, int alpha, bool active)
    : COBXmbTaskFileItem(manager, "DefaultPhoto", "DefaultPhoto.Active", path, label, command, x, y, depth, alpha,
                         active) {
    ShortenLabel(m_pFont, m_str, "..." + LabelExtension(m_str));
    if (m_pFont) m_pFont->GetHeight(m_pFont, &m_nStringHeight);
}

COBXmbPhotoItem::~COBXmbPhotoItem() = default;

HRESULT COBXmbPhotoItem::Open(IOBXmbGuiManager*) { return COBXmbBaseSubMenuItem::Open(m_pXmbGuiMgr); }

HRESULT COBXmbPhotoItem::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return COBXmbBaseSubMenuItem::Close();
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
    // Reached only when a scheduler was found; without one the flag stays and the next
    // SetDestination tries again.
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
    // Bit 0 of the state mirrors m_bActive; the other bits stay untouched.
    m_dwState = (m_dwState & ~1u) | (m_bActive ? 1u : 0u);
    CalculateCurrentDestination();
    return S_OK;
}

HRESULT COBXmbPhotoItem::Work() {
    if (m_bWork) return S_FALSE;
    // Set before the decode, because ReplacePicture ends in SetDestination, which must not queue
    // or withdraw the task that is running. It is never reset, so a failed decode is not repeated
    // and the default picture stays.
    m_bWork = true;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pXmbGuiMgr) return S_FALSE;
    IDirectFBSurface* thumbnail;
    int fw, fh;
    if (DecodePicture(m_strFilename.c_str(), &thumbnail, &fw, &fh)) ReplacePicture(thumbnail, fw, fh);
    return S_OK;
}

HRESULT COBXmbPhotoItem::DrawLabel(IDirectFBSurface* target, const DFBRectangle*) {
    if (!target) return E_INVALIDARG;
    DrawFileLabel(target, (unsigned char)(AlphaByte(m_fAlpha) >> 1), m_strFileDate, m_strFileSize);
    return S_OK;
}
