/*
 * Activation hands the menu manager to the start function. COBAppItem eases position and size
 * through LeafClock, then lets SnapAlpha put the alpha on its target in the same clock.
 */
#include "XmbItems/ob_xmb_app_item.h"

COBXmbAppItem::COBXmbAppItem(IOBXmbGuiManager* manager, const char* image, const char* activeImage,
                             const char* label, CreateOBGraphicAppProc proc, float x, float y, float depth,
                             int alpha, bool active)
    : COBXmbBaseSubMenuItem(manager, image, activeImage, label, x, y, depth, alpha, active), m_proc(proc) {}

HRESULT COBXmbAppItem::Activate() {
    if (m_proc) m_proc(m_pXmbGuiMgr);
    return S_OK;
}

HRESULT COBAppItem::Clock() {
    HRESULT hr = LeafClock();
    return SnapAlpha() ? S_OK : hr;
}
