// The desktop: the one object that sees the mouse before any widget. It keeps
// the widget that holds the pointer capture and the hovered top-level widget,
// hit-tests mouse records against the universe, detects the start of a drag
// and shows the single tool-tip window of the screen.
#pragma once

#include "OBUnknown.h"
#include "Tavlet.h"

OB_DEFINE_GUID(IID_ITavletDesktop, 0x9A0ED68F, 0x7745, 0x11DE, 0x85, 0x9D, 0x00, 0xA0, 0xD1, 0xDF, 0x15, 0x2B);
OB_DEFINE_GUID(IID_ITavletToolTips, 0x38454D3B, 0x7834, 0x11DE, 0xA8, 0x76, 0x00, 0xA0, 0xD1, 0xDF, 0x15, 0x2B);

struct ITavletDesktop : IUnknown {
    // Null releases the capture.
    virtual HRESULT SetCapture(ITavlet* tavlet) = 0;
    // The hovered top-level widget with one reference, or null.
    virtual HRESULT GetHover(ITavlet** hover) = 0;
    virtual HRESULT SetHover(ITavlet* hover) = 0;
#ifdef OB_TAVLET_SETUVO
    // The innermost focused widget of the focused window, one reference;
    // E_FAIL when the focused input consumer is no widget.
    virtual HRESULT GetFocusedTavlet(ITavlet** focused) = 0;
#endif
    // The front-most widget at a screen pixel; the universe's result.
    virtual HRESULT FindTavletByPoint(int x, int y, ITavlet** ppv) = 0;
    // One mouse record: S_OK taken, S_NOT_CONSUMED declined by the widget,
    // S_FALSE no widget there.
    virtual HRESULT MouseFilter(const char* szInput) = 0;
    // Counts a shown tool tip down; called once per render cycle.
    virtual HRESULT Clock() = 0;
};

struct ITavletToolTips : IUnknown {
    // Shows pszTips at the design-unit anchor x, y (ETavletTip_* bits in
    // dwAlign), or hides with a null text. dwId names the asker: a hide with
    // another asker's id leaves the tip, a hide with id 0 always removes it.
    virtual HRESULT SetToolTips(DWORD_PTR dwId, const char* pszTips, int x, int y, DWORD dwAlign) = 0;
};
