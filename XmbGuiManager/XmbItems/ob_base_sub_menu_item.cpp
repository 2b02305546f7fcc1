/*
 * Draws a leaf item as a picture scaled about its centre, with a label for the current entry,
 * using the alpha that Clock has settled.
 */
#include "XmbItems/ob_base_sub_menu_item.h"

#include "XmbItems/ob_xmb_motion.h"

using namespace xmb;

HRESULT COBBaseSubMenuItem::Clock() {
    HRESULT hr = LeafClock();
    // SnapAlpha runs after LeafClock, and when it returns true, S_OK replaces LeafClock's result.
    return SnapAlpha() ? S_OK : hr;
}

HRESULT COBBaseSubMenuItem::Draw(IDirectFBSurface* target, const DFBRectangle* rc) {
    if (m_fAlpha == 0 || !target) return S_OK;
    DFBRectangle dst = {MapX((int)(m_fx - m_fWidth / 2)), MapY((int)(m_fy - m_fHeight / 2)), MapX((int)m_fWidth),
                        MapY((int)m_fHeight)};
    target->SetColor(target, 255, 255, 255, AlphaByte(m_fAlpha));
    target->SetBlittingFlags(target, (DFBSurfaceBlittingFlags)(DSBLIT_BLEND_ALPHACHANNEL | DSBLIT_BLEND_COLORALPHA |
                                                               DSBLIT_DEMULTIPLY));
    target->SetPorterDuff(target, DSPD_NONE);
    IDirectFBSurface* picture = m_bActive ? m_pSurfaceh : m_pSurface;
    // Without a picture, or when the blit fails, the label is left out too.
    if (!picture || target->StretchBlit(target, picture, nullptr, &dst) != DFB_OK) return E_FAIL;
    if (m_bShowLabel) DrawLabel(target, rc);
    return S_OK;
}

HRESULT COBBaseSubMenuItem::DrawLabel(IDirectFBSurface* target, const DFBRectangle*) {
    if (!target) return E_INVALIDARG;
    // An inactive item draws nothing here and still reports S_OK.
    if (m_bActive) DrawLeafLabel(target, true, AlphaByte(m_fAlpha));
    return S_OK;
}
