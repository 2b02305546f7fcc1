// The theme object: built once from the theme file, then only read by the
// widgets that draw (except for the busy-animation cache). One source for
// both systems: tamboro draws on DirectFB surfaces, the Windows programs on
// the graphic universe's, and carry the later edition of the file.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "OBGraphicTypes.h"
#include "OBResourceManager.h"
#include "OBXmbGuiManager.h"
#include "TavletTheme.h"

// The later edition: the root's "name", the active-frame, drop-shadow and
// separator keys, image paths resolved against the theme file's location,
// sections found by path, and no title or text font stands in for another.
#ifdef OB_THEME_LATER_EDITION
constexpr bool kThemeLaterEdition = true;
#else
constexpr bool kThemeLaterEdition = false;
#endif

class CTavletTheme : public ITavletTheme {
public:
    // Reads the theme file at `path` ("Config/Moravel.uix" when null). The
    // object starts with no reference; the creator takes the first.
    CTavletTheme(IOBXmbGuiManager* mgr, const char* path);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

#ifdef OB_THEME_LATER_EDITION
    HRESULT GetTextFontName(const char** name) override;
#endif
    HRESULT DrawFrame(OBSurface* surface, ETavletClass kind, DWORD style, DWORD state) override;
    HRESULT DrawActiveFrame(OBSurface* surface, ETavletClass kind, DWORD style) override;
    HRESULT DrawSelectionFrame(OBSurface* surface, int x, int y, int w, int h) override;
    HRESULT DrawHotFrame(OBSurface* surface, int x, int y, int w, int h) override;
    HRESULT GetClientBorders(ETavletClass kind, DWORD style, int* left, int* top, int* right, int* bottom) override;
#ifdef OB_THEME_LATER_EDITION
    HRESULT DrawText(OBSurface* surface, ETavletClass kind, DWORD style, DWORD state, const BYTE* colour,
                     OBFont* font, const char* text) override;
#else
    HRESULT DrawText(OBSurface* surface, ETavletClass kind, DWORD style, DWORD state, OBFont* font,
                     const char* text) override;
#endif
    HRESULT GetDefaultFont(ETavletFontType type, OBFont** out) override;
    HRESULT CreateScrollButtonSurfaces(DWORD style, float fullness, int length, OBSurface** out) override;
    HRESULT CreateBusyAnimeTavlet(const char* name, int x, int y, ITavlet* parent, ITavletAnime** out) override;
#ifdef OB_THEME_LATER_EDITION
    HRESULT GetMenuItemConfig(SMenuItemConfig* config) override;
#else
    HRESULT GetMenuItemConfig(int* itemHeight, int* iconWidth, OBSurface** check) override;
#endif
    HRESULT GetCustomTheme(const char* name, ITreeItem** out) override;
    HRESULT GetCustomTheme(const char* name, IXmlElement** out) override;
    HRESULT Close() override;

    virtual ~CTavletTheme();

    // A set of the theme's pictures, decoded when first drawn: a screen
    // draws only a few of the theme's sets.
    struct SPieceSet {
        struct SImage {
            std::string name;  // empty: no picture
            int w = 0;         // pixels, 0 keeps the picture's own size
            int h = 0;
        };
        SImage images[9];
        OBSurface* surfaces[9] = {};
        std::once_flag decoded;
    };

    // One cached busy animation.
    struct _tagSAnimeData {
        std::string name;
        std::vector<OBSurface*> frames;  // one reference each, file order
        int w = 0;                       // design size
        int h = 0;
        int interval = 1;                // milliseconds between frames
    };

private:
    class CLoader;
    friend class CLoader;

    // Section readers; each first releases what the section loaded before.
    void ReadWindows(CLoader& loader, INamedValues* values);
    void ReadMenus(INamedValues* values);
    void ReadScrolls(INamedValues* values);
    void ReadHighlight(INamedValues* values, SPieceSet& pieces, int* vborders, int (*hborders)[3], int* colour);
    void ReadButtons(INamedValues* values);

    // Draws nine pieces over (x, y, w, h) of the surface.
    static void DrawNineGridFrame(OBSurface* surface, int x, int y, int w, int h, OBSurface* const* pieces,
                                  const int* vborders, const int (*hborders)[3]);
    static void PrepareFrameDrawing(OBSurface* surface);
    void DrawWindowFrame(OBSurface* surface, OBSurface* const* pieces, int width, int height);
    void DrawHighlight(OBSurface* surface, int x, int y, int w, int h, OBSurface* const* pieces, const int* vborders,
                       const int (*hborders)[3], const int* colour);
    // The title at its anchor; both editions' DrawText end here.
    HRESULT DrawTitle(OBSurface* surface, ETavletClass kind, DWORD style, const BYTE* colour, OBFont* font,
                      const char* text);
    // The set's surfaces, decoded on the first call.
    OBSurface* const* Pieces(SPieceSet& set);
    // A new transparent surface of the universe, or null.
    OBSurface* NewSurface(int width, int height);
    // The cached animation of that name, read from "BusyAnimes" on first use.
    _tagSAnimeData* FindBusyAnime(const char* name);

    LONG m_nRef = 0;
    IOBXmbGuiManager* m_mgr = nullptr;
    std::string m_strTextFontName;
    std::string m_strImageBase;  // the folder relative picture paths start from
    SPieceSet m_surfaceFrame;
    SPieceSet m_surfaceFrameActive;
    SPieceSet m_surfaceFrameSelect;
    int m_rgnClientBorder[4] = {};  // left, top, right, bottom
    int m_frameVBorders[3] = {};
    int m_frameHBorders[3][3] = {};
    int m_bActiveFrameOverChildren = 1;
    SPieceSet m_surfaceFrameMenu;
    int m_rgnMenuClientBorder[4] = {};
    int m_frameMenuVBorders[3] = {};
    int m_frameMenuHBorders[3][3] = {};
    int m_nMenuItemHeight = kThemeLaterEdition ? 0 : 20;
    int m_nMenuIconWidth = kThemeLaterEdition ? 0 : 20;
    SPieceSet m_surfaceMenuCheck;  // one picture
    int m_nSeparatorHeight = 0;
    int m_clrSeparator[4] = {};
    int m_rgnSeparatorMargins[4] = {};
    SPieceSet m_surfaceFrameButton;
    SPieceSet m_surfaceFrameButtonHover;
    SPieceSet m_surfaceFrameButtonDown;
    OBFont* m_fontTitle = nullptr;
    OBFont* m_fontText = nullptr;
    int m_frameButtonVBorders[3] = {};
    int m_frameButtonHBorders[3][3] = {};
    SPieceSet m_surfaceFrameVScrollButton;  // three pictures
    int m_nVScrollButtonWidth = 0;
    int m_nVScrollButtonBorders[3] = {};
    SPieceSet m_surfaceFrameHScrollButton;  // three pictures
    int m_nHScrollButtonHeight = 0;
    int m_nHScrollButtonBorders[3] = {};
    SPieceSet m_surfaceSelFrame;
    int m_frameSelVBorders[3] = {};
    int m_frameSelHBorders[3][3] = {};
    int m_clrSelFrame[4] = {64, 64, 0, 255};
    SPieceSet m_surfaceHotFrame;
    int m_frameHotVBorders[3] = {};
    int m_frameHotHBorders[3][3] = {};
    int m_clrHotFrame[4] = {48, 16, 0, 255};
    std::vector<_tagSAnimeData> m_vxBusyAnimes;
    DWORD m_alignTitle = 0;
    int m_nTitleOffsetX = 0;
    int m_nTitleOffsetY = 0;
    int m_bTitleDropShadow = 0;
    int m_nTitleDropShadowOffsetX = 2;
    int m_nTitleDropShadowOffsetY = 2;
    int m_clrTitleDropShadow[4] = {0, 0, 0, 255};
    ITreeItem* m_xmlRoot = nullptr;
    // Widgets are created on more than one thread (the screen's task, the
    // command server's message boxes), so the cache is guarded.
    std::mutex m_busyAnimesMutex;
};

// The screen's theme: read from the file the setting "__Uix" names (the
// default file without it) and registered under Domain_Theme of `mgr`.
void OBRegisterScreenTheme(IOBXmbGuiManager* mgr);
