// Placeholder until tavlet_menu.cpp is in place: menus have no items.
#include "tavlet.h"
#include "tavlet_util.h"

HRESULT CTavlet::AppendMenu(DWORD, DWORD, const char*) { return E_NOTIMPL; }
HRESULT CTavlet::CheckMenuItem(DWORD, DWORD) { return E_NOTIMPL; }
HRESULT CTavlet::PopupMenu(DWORD, int, int) { return E_NOTIMPL; }
HRESULT CTavlet::PopupMenu(DWORD, const DFBRectangle*) { return E_NOTIMPL; }
// Closing needs no items: it hides this widget and returns what Show returns.
HRESULT CTavlet::CloseMenu() { return Show(EShowTavlet_Hide); }
HRESULT CTavlet::MenuRecreateTavlet() { return E_NOTIMPL; }
void CTavlet::MenuDestroyItems() {}
HRESULT CTavlet::SetMenuPopup(ITavlet* menu) {
    // The new menu is referenced before the old one is released, so setting the same menu again
    // cannot destroy it in between.
    if (menu) menu->AddRef();
    TavletRelease(m_menuPopup);
    m_menuPopup = menu;
    return S_OK;
}
