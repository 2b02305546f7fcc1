// The widget theme: nine-piece frames of windows, menus and buttons, the
// selection and hover highlights, scroll-bar thumbs, menu item metrics, the
// title and text fonts, named busy animations and the custom sections other
// widget parts read for themselves. Read once from an XML theme file and
// looked up by every widget under Domain_Theme.
//
// Drawing works in pixels of the surface it is given; borders and metrics
// handed out are design units of the 1024 x 600 screen.
#pragma once

#include "OBGraphicTypes.h"

#include "OBTreeItem.h"
#include "OBUnknown.h"
#include "OBXmlElement.h"
#include "Tavlet.h"

OB_DEFINE_GUID(IID_ITavletTheme, 0x5C3B8E10, 0x7419, 0x11DE, 0x9B, 0x8E, 0x00, 0xA0, 0xD1, 0xDF, 0x15, 0x2B);

// The fonts a widget takes from the theme at creation. Fixed-width so that
// any number a caller passes is a value the theme can refuse.
enum _tagETavletFontType : int {
    ETavletFontType_PopUpTitle = 0,
    ETavletFontType_Text = 1,
};
typedef _tagETavletFontType ETavletFontType;

// Title alignment bits of the theme; neither bit centres the title.
enum _tagETavletTitleAlign : DWORD {
    ETavletTitleAlign_Left = 0x1,
    ETavletTitleAlign_Right = 0x2,
};

#ifdef OB_THEME_LATER_EDITION
// The menu item settings of the Windows theme, handed out as one record.
struct SMenuItemConfig {
    int nItemHeight;
    int nIconWidth;
    OBSurface* pCheckImage;  // one reference for the caller, or null
    int nSeparatorHeight;
    int clrSeparator[4];         // red, green, blue, alpha
    int rgnSeparatorMargins[4];  // left, top, right, bottom
};
#endif

struct ITavletTheme : IUnknown {
#ifdef OB_THEME_LATER_EDITION
    // The root attribute "name" of the theme file, "" without it; valid
    // while the theme lives.
    virtual HRESULT GetTextFontName(const char** name) = 0;
#endif
    // The kind's frame over the whole surface: windows and menus as nine
    // pieces, buttons in the look that the state bits choose.
    virtual HRESULT DrawFrame(OBSurface* surface, ETavletClass kind, DWORD style, DWORD state) = 0;
    // The focused (or else selected) frame of a framed window.
    virtual HRESULT DrawActiveFrame(OBSurface* surface, ETavletClass kind, DWORD style) = 0;
    // Highlight behind the selected row, in surface pixels.
    virtual HRESULT DrawSelectionFrame(OBSurface* surface, int x, int y, int w, int h) = 0;
    // Highlight under the pointer, in surface pixels.
    virtual HRESULT DrawHotFrame(OBSurface* surface, int x, int y, int w, int h) = 0;
    // Client borders in design units; zeros unless a framed window or menu.
    virtual HRESULT GetClientBorders(ETavletClass kind, DWORD style, int* left, int* top, int* right,
                                     int* bottom) = 0;
    // The title of a framed window; a null font takes the theme's title font.
#ifdef OB_THEME_LATER_EDITION
    // colour: red, green, blue, alpha of the title, drawn over the theme's
    // drop shadow when it has one.
    virtual HRESULT DrawText(OBSurface* surface, ETavletClass kind, DWORD style, DWORD state, const BYTE* colour,
                             OBFont* font, const char* text) = 0;
#else
    // In the surface's current colour.
    virtual HRESULT DrawText(OBSurface* surface, ETavletClass kind, DWORD style, DWORD state,
                             OBFont* font, const char* text) = 0;
#endif
    // One reference for the caller; E_INVALIDARG for an unknown type.
    virtual HRESULT GetDefaultFont(ETavletFontType type, OBFont** out) = 0;
    // A new thumb image for a track `length` pixels long of which the thumb
    // covers `fullness` (0 to 1); horizontal with style bit 0x10000.
    virtual HRESULT CreateScrollButtonSurfaces(DWORD style, float fullness, int length, OBSurface** out) = 0;
    // An animation widget (not yet visible) at design position x, y under
    // parent, showing the named animation of the "BusyAnimes" section; out
    // may be null.
    virtual HRESULT CreateBusyAnimeTavlet(const char* name, int x, int y, ITavlet* parent, ITavletAnime** out) = 0;
#ifdef OB_THEME_LATER_EDITION
    // Every menu item setting; the check mark with one reference.
    virtual HRESULT GetMenuItemConfig(SMenuItemConfig* config) = 0;
#else
    // Menu item height and icon column width in design units and the check
    // mark (one reference, null when the theme has none).
    virtual HRESULT GetMenuItemConfig(int* itemHeight, int* iconWidth, OBSurface** check) = 0;
#endif
    // The first section of that name, one reference; E_FAIL when none.
    virtual HRESULT GetCustomTheme(const char* name, ITreeItem** out) = 0;
    virtual HRESULT GetCustomTheme(const char* name, IXmlElement** out) = 0;
    // Releases everything the theme holds; a second call does nothing.
    virtual HRESULT Close() = 0;
};
