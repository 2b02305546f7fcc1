// The theme object: built once from the theme file, then only read by the
// widgets that draw (except for the busy-animation cache).
#pragma once

#include <directfb.h>

#include <mutex>
#include <string>
#include <vector>

#include "OBResourceManager.h"
#include "OBXmbGuiManager.h"
#include "TavletTheme.h"

class CTavletTheme : public ITavletTheme {
public:
    // Reads the theme file at `path` ("Config/Moravel.uix" when null). The
    // object starts with no reference; the creator takes the first.
    CTavletTheme(IOBXmbGuiManager* mgr, const char* path);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    HRESULT DrawFrame(IDirectFBSurface* surface, ETavletClass kind, DWORD style, DWORD state) override;
    HRESULT DrawActiveFrame(IDirectFBSurface* surface, ETavletClass kind, DWORD style) override;
    HRESULT DrawSelectionFrame(IDirectFBSurface* surface, int x, int y, int w, int h) override;
    HRESULT DrawHotFrame(IDirectFBSurface* surface, int x, int y, int w, int h) override;
    HRESULT GetClientBorders(ETavletClass kind, DWORD style, int* left, int* top, int* right, int* bottom) override;
    HRESULT DrawText(IDirectFBSurface* surface, ETavletClass kind, DWORD style, DWORD state, IDirectFBFont* font,
                     const char* text) override;
    HRESULT GetDefaultFont(ETavletFontType type, IDirectFBFont** out) override;
    HRESULT CreateScrollButtonSurfaces(DWORD style, float fullness, int length, IDirectFBSurface** out) override;
    HRESULT CreateBusyAnimeTavlet(const char* name, int x, int y, ITavlet* parent, ITavletAnime** out) override;
    HRESULT GetMenuItemConfig(int* itemHeight, int* iconWidth, IDirectFBSurface** check) override;
    HRESULT GetCustomTheme(const char* name, ITreeItem** out) override;
    HRESULT GetCustomTheme(const char* name, IXmlElement** out) override;
    HRESULT Close() override;

    virtual ~CTavletTheme();

    // One cached busy animation.
    struct _tagSAnimeData {
        std::string name;
        std::vector<IDirectFBSurface*> frames;  // one reference each, file order
        int w = 0;                               // design size
        int h = 0;
        int interval = 1;                        // milliseconds between frames
    };

private:
    class CLoader;
    friend class CLoader;

    // The DirectFB object of the manager's universe, one reference, or null.
    static IDirectFB* DirectFBOf(IOBXmbGuiManager* mgr);

    // Section readers; each first releases what the section loaded before.
    void ReadWindows(CLoader& loader, INamedValues* values);
    void ReadMenus(CLoader& loader, INamedValues* values);
    void ReadScrolls(CLoader& loader, INamedValues* values);
    void ReadHighlight(CLoader& loader, INamedValues* values, IDirectFBSurface** pieces, int* vborders,
                       int (*hborders)[3], int* colour);
    void ReadButtons(CLoader& loader, INamedValues* values);

    // Draws nine pieces over (x, y, w, h) of the surface.
    static void DrawNineGridFrame(IDirectFBSurface* surface, int x, int y, int w, int h,
                                  IDirectFBSurface* const* pieces, const int* vborders, const int (*hborders)[3]);
    static void PrepareFrameDrawing(IDirectFBSurface* surface);
    void DrawHighlight(IDirectFBSurface* surface, int x, int y, int w, int h, IDirectFBSurface* const* pieces,
                       const int* vborders, const int (*hborders)[3], const int* colour);
    // The cached animation of that name, read from "BusyAnimes" on first use.
    _tagSAnimeData* FindBusyAnime(const char* name);

    LONG m_nRef = 0;
    IOBXmbGuiManager* m_mgr = nullptr;
    IDirectFBSurface* m_surfaceFrame[9] = {};
    IDirectFBSurface* m_surfaceFrameActive[9] = {};
    IDirectFBSurface* m_surfaceFrameSelect[9] = {};
    DFBRegion m_rgnClientBorder = {0, 0, 0, 0};
    int m_frameVBorders[3] = {};
    int m_frameHBorders[3][3] = {};
    IDirectFBSurface* m_surfaceFrameMenu[9] = {};
    IDirectFBSurface* m_surfaceMenuCheck = nullptr;
    DFBRegion m_rgnMenuClientBorder = {0, 0, 0, 0};
    int m_frameMenuVBorders[3] = {};
    int m_frameMenuHBorders[3][3] = {};
    int m_nMenuItemHeight = 20;
    int m_nMenuIconWidth = 20;
    IDirectFBSurface* m_surfaceFrameButton[9] = {};
    IDirectFBSurface* m_surfaceFrameButtonHover[9] = {};
    IDirectFBSurface* m_surfaceFrameButtonDown[9] = {};
    IDirectFBFont* m_fontTitle = nullptr;
    IDirectFBFont* m_fontText = nullptr;
    int m_frameButtonVBorders[3] = {};
    int m_frameButtonHBorders[3][3] = {};
    IDirectFBSurface* m_surfaceFrameVScroll[3] = {};
    IDirectFBSurface* m_surfaceFrameVScrollButton[3] = {};
    int m_nVScrollButtonWidth = 0;
    int m_nVScrollButtonBorders[3] = {};
    IDirectFBSurface* m_surfaceFrameHScroll[3] = {};
    IDirectFBSurface* m_surfaceFrameHScrollButton[3] = {};
    int m_nHScrollButtonHeight = 0;
    int m_nHScrollButtonBorders[3] = {};
    IDirectFBSurface* m_surfaceSelFrame[9] = {};
    int m_frameSelVBorders[3] = {};
    int m_frameSelHBorders[3][3] = {};
    int m_clrSelFrame[4] = {64, 64, 0, 255};
    IDirectFBSurface* m_surfaceHotFrame[9] = {};
    int m_frameHotVBorders[3] = {};
    int m_frameHotHBorders[3][3] = {};
    int m_clrHotFrame[4] = {48, 16, 0, 255};
    std::vector<_tagSAnimeData> m_vxBusyAnimes;
    DWORD m_alignTitle = 0;
    int m_nTitleOffsetX = 0;
    int m_nTitleOffsetY = 0;
    ITreeItem* m_xmlRoot = nullptr;
    // Widgets are created on more than one thread (the screen's task, the
    // command server's message boxes), so the cache is guarded.
    std::mutex m_busyAnimesMutex;
};
