// A category of the cross-media bar: an icon with a label in the manager's
// row of categories and a column of sub-items under it. It eases its own
// rectangle and alpha on every render clock, clocks and draws its sub-items
// itself, and moves aside with a darker wallpaper while a tree sub-item is
// open (PushDown / PopUp).
#pragma once

#include <directfb.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "OBXmbGuiManager.h"
#include "XmbItems/OBXmbItem.h"
#include "OBXmbTopLevelItem.h"
#include "XmbItems/ob_xmb_base_sub_menu_item.h"

class COBXmbBaseMenuItem : public IOBXmbTopLevelItem, public IOBXmbTreeItemCallback {
public:
    COBXmbBaseMenuItem(const char* image, const char* activeImage, const char* label, float x, float y, float w,
                       float h, float depth, int alpha, bool active);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT JoinUniverse(IOBGraphicUniverse* universe) override;
    HRESULT LeaveUniverse() override;
    float GetDepth() override { return m_fDepth; }
    HRESULT Clock() override;
    HRESULT Draw(IDirectFBSurface* target, const DFBRectangle* rc) override;
    HRESULT GetRect(DFBRectangle* out) override;

    HRESULT Open(IOBXmbGuiManager* manager) override;
    HRESULT SetDestination(int x, int y, int w, int h, int alpha, BOOL active) override;
    HRESULT Activate() override;
    HRESULT Up() override;
    HRESULT Down() override;
    HRESULT Close() override;
    HRESULT DrawLabel(IDirectFBSurface* target, const DFBRectangle* rc) override;
    HRESULT SetPosition(int x, int y, int w, int h, int alpha, BOOL active) override;
    HRESULT Fade(BOOL fadeOut) override;
    HRESULT SetCurrentSubItem(int index) override;

    HRESULT PushDown() override;
    HRESULT PopUp() override;

    // The list of sub-items changes under m_SubItemMutex.
    void InsertItem(unsigned index, IOBXmbItem* item);
    unsigned GetItemCount();
    void RemoveItem(unsigned index);
    void RemoveItem(IOBXmbItem* item);

    // For hosts that report what they show: the current values, the current
    // sub-item, the level and each sub-item in order (list lock held).
    SXmbItemState CurrentState() const { return {m_fx, m_fy, m_fWidth, m_fHeight, m_fAlpha}; }
    int CurrentSubItem() const { return m_nSubItem; }
    int Level() const { return m_nCurLevel; }
    // The destination the manager gave (centre, size) and its alpha.
    DFBRectangle Destination() const { return m_desRect; }
    float DestinationAlpha() const { return m_fDesAlpha; }
    void ForEachSubItem(const std::function<void(IOBXmbItem*)>& visit);

protected:
    virtual ~COBXmbBaseMenuItem();
    virtual HRESULT Populate() { return S_OK; }
    virtual HRESULT SetSubItemDestination();
    virtual HRESULT SetSubItemPosition();
    virtual HRESULT InitSubItemPosition(unsigned index);

    void CalculateCurrentDestination();
    DFBRectangle ScreenRect() const;
    // A picture loaded through the manager's resource manager, or null.
    IDirectFBSurface* LoadPicture(const char* name) const;

    LONG m_nRef = 0;
    IOBXmbGuiManager* m_pXmbGuiMgr = nullptr;
    IOBGraphicUniverse* m_pUniverse = nullptr;
    IDirectFBSurface* m_pSurface = nullptr;
    IDirectFBSurface* m_pSurfaceh = nullptr;
    IDirectFBSurface* m_pSurfaceBg = nullptr;
    DFBRectangle m_desRect = {0, 0, 0, 0};
    DFBRectangle m_curDestRect = {0, 0, 0, 0};
    IDirectFBFont* m_pFont = nullptr;
    int m_nSubItem = -1;
    std::vector<IOBXmbItem*> m_vxSubItems;
    int m_nCurLevel = 0;
    bool m_bActive = false;
    std::string m_str;
    float m_fx = 0, m_fy = 0;
    float m_fWidth = 0, m_fHeight = 0;
    float m_fDesAlpha = 0;
    float m_fAlpha = 0;
    float m_fDepth = 0;
    float m_fCurDestAlpha = 0;
    char m_aFilePath[255] = {0};
    char m_aFilePathH[255] = {0};
    bool m_bFadeOut = false;
    BOOL m_bChanging = TRUE;
    // The darker wallpaper was pushed and is ours to pop.
    bool m_bPushedWallpaper = false;
    std::mutex m_SubItemMutex;
};
