// CTavletDesktop: pointer capture, the hovered top-level widget, hit tests,
// the mouse filter with drag detection, and the one tool-tip window.
#pragma once

#include <mutex>

#include "OBXmbGuiManager.h"
#include "TavletDesktop.h"

class CTavletDesktop : public ITavletDesktop, public ITavletToolTips {
public:
    // Reads the theme's "ToolTips" section; the theme is looked up under
    // Domain_Theme (without one the desktop has no tool-tip font).
    explicit CTavletDesktop(IOBXmbGuiManager* mgr);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // ITavletDesktop
    HRESULT SetCapture(ITavlet* tavlet) override;
    HRESULT GetHover(ITavlet** hover) override;
    HRESULT SetHover(ITavlet* hover) override;
#ifdef OB_TAVLET_SETUVO
    HRESULT GetFocusedTavlet(ITavlet** focused) override;
#endif
    HRESULT FindTavletByPoint(int x, int y, ITavlet** ppv) override;
    HRESULT MouseFilter(const char* szInput) override;
    HRESULT Clock() override;

    // ITavletToolTips
    HRESULT SetToolTips(DWORD_PTR dwId, const char* pszTips, int x, int y, DWORD dwAlign) override;

private:
    virtual ~CTavletDesktop();

    void ReadTheme();
    // Drag detection of one record; the query goes to the widget under the
    // press point.
    void TrackDrag(const struct _tagSOBIPMouseEvent& ev);
    // The captured widget gets the record (a child in its parent's client
    // coordinates).
    HRESULT ProcessCaptured(ITavlet* capture, const char* record, const struct _tagSOBIPMouseEvent& ev);
    // Swaps the hovered widget: the old one is un-hovered at (outX, outY),
    // the new one hovered at (inX, inY).
    void ChangeHover(ITavlet* hover, int outX, int outY, int inX, int inY);
    // The widget under the point, the tool-tip window not counted.
    ITavlet* HitTest(int x, int y);
    // The composed tip background for a text of pw x ph pixels, or null.
    OBSurface* ComposeTipBackground(int pw, int ph);
    void DestroyTip();  // under m_toolTipMutex

    LONG m_nRef = 0;
    IOBXmbGuiManager* m_guiMgr;
    ITavlet* m_capture = nullptr;
    ITavlet* m_hover = nullptr;
    ITavlet* m_tipTavlet = nullptr;
    OBFont* m_pFontToolTip = nullptr;
    OBSurface* m_surfaceToolTip = nullptr;
    struct SMargins {
        int left, top, right, bottom;
    };
    SMargins m_toolTipMargins = {0, 0, 0, 0};  // design units
    int m_nToolTipColor[4] = {255, 255, 255, 255};
    int m_nToolTipHBorders[3] = {0, 0, 0};  // left cap, middle, right cap; design units
    std::recursive_mutex m_toolTipMutex;
    DWORD_PTR m_dwTipId = 0;
    BOOL m_bMouseDown = FALSE;
    int m_nMouseDownX = 0, m_nMouseDownY = 0;
    BOOL m_bDragSent = FALSE;
    int m_nToolTipCount = 0;

    // Guards the capture and hover pointers while they are swapped; calls
    // into widgets are made outside it.
    std::mutex m_pointerMutex;
};
