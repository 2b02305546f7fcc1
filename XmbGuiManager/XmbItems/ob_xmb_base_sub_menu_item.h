// The leaf item: an icon with a label to its right that fits its picture into
// the box its host gives it, eases there on every clock, shows its highlighted
// picture and a shadowed label while current, and drifts away from the
// screen centre when faded out. Its host clocks and draws it.
#pragma once

#include <directfb.h>

#include <string>

#include "XmbItems/OBXmbItem.h"
#include "OBXmbGuiManager.h"

// The current values of an item, for hosts that report them.
struct SXmbItemState {
    float x, y, w, h, alpha;
};

class COBXmbBaseSubMenuItem : public IOBXmbItem {
public:
    // A picture or font that does not load leaves the item without it: no
    // picture size (0 x 0) or no label width.
    COBXmbBaseSubMenuItem(IOBXmbGuiManager* manager, const char* image, const char* activeImage, const char* label,
                          float x, float y, float depth, int alpha, bool active);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT JoinUniverse(IOBGraphicUniverse* universe) override;
    HRESULT LeaveUniverse() override;
    float GetDepth() override { return m_fDepth; }
    HRESULT Clock() override;
    HRESULT Draw(IDirectFBSurface* target, const DFBRectangle* rc) override;
    HRESULT GetRect(DFBRectangle* out) override;

    HRESULT Open(IOBXmbGuiManager*) override { return S_OK; }
    HRESULT SetDestination(int x, int y, int w, int h, int alpha, BOOL active) override;
    HRESULT Activate() override { return S_OK; }
    HRESULT Close() override { return S_OK; }
    HRESULT DrawLabel(IDirectFBSurface* target, const DFBRectangle* rc) override;
    HRESULT SetPosition(int x, int y, int w, int h, int alpha, BOOL active) override;
    HRESULT Fade(BOOL fadeOut) override;
    HRESULT HitTest(int x, int y, BOOL* hit) override;
    DWORD GetState() override { return m_dwState; }
    HRESULT SetState(int mask, int value) override;
    HRESULT GetName(const char** name) override;

    SXmbItemState CurrentState() const { return {m_fx, m_fy, m_fWidth, m_fHeight, m_fAlpha}; }
    // The target of the running animation (centre, fitted size, alpha).
    SXmbItemState TargetState() const {
        return {(float)m_curDestRect.x, (float)m_curDestRect.y, (float)m_curDestRect.w, (float)m_curDestRect.h,
                m_fCurDestAlpha};
    }
    BOOL IsActive() const { return m_bActive; }

protected:
    virtual ~COBXmbBaseSubMenuItem();
    virtual void CalculateCurrentDestination();

    // The picture fitted into the box (w, h), never enlarged.
    void FitPicture(int w, int h, int* outW, int* outH) const;
    // Screen rectangle of the icon, truncated once after mapping.
    DFBRectangle IconInvalidRect() const;
    DFBRectangle LabelInvalidRect() const;
    // Invalidates through the manager's universe.
    void Invalidate(const DFBRectangle* rects, int count) const;
    // The label as the leaf draws it: shadowed while active, half transparent
    // when not.
    void DrawLeafLabel(IDirectFBSurface* target, bool shadow, unsigned char alpha) const;
    // One eased step of every value toward the current destination.
    void EaseOneStep();
    bool AtTarget() const;
    // The leaf's clock without the per-item extras of derived items.
    HRESULT LeafClock();
    // The same step handing the rectangles to refresh (at most four) to the
    // caller, which invalidates them after letting go of its own locks.
    HRESULT LeafClock(DFBRectangle* rects, int* count);
    // Gives the alpha its target at once unless the item is faded out: true
    // when it changed (items whose alpha changes take effect in one clock).
    bool SnapAlpha();

    LONG m_nRef = 0;
    IOBXmbGuiManager* m_pXmbGuiMgr = nullptr;
    IOBGraphicUniverse* m_pUniverse = nullptr;
    IDirectFBSurface* m_pSurface = nullptr;
    IDirectFBSurface* m_pSurfaceh = nullptr;
    DFBRectangle m_curDestRect = {0, 0, 0, 0};
    DFBRectangle m_desRect = {0, 0, 0, 0};
    IDirectFBFont* m_pFont = nullptr;
    IDirectFBFont* m_pFontLabel = nullptr;
    std::string m_str;
    float m_fx = 0, m_fy = 0;
    int m_fw = 0, m_fh = 0;
    float m_fWidth = 0, m_fHeight = 0;
    float m_fDesAlpha = 0;
    float m_fAlpha = 0;
    float m_fCurDestAlpha = -1;
    float m_fDepth = 0;
    BOOL m_bActive = FALSE;
    BOOL m_bShowLabel = TRUE;
    BOOL m_bFadeOut = FALSE;
    BOOL m_bKeepAspect = TRUE;
    BOOL m_bChanging = TRUE;
    int m_nStrWidth = 0;
    DWORD m_dwState = 0;
};
