// Reading the theme file, the custom sections, the busy animations and the
// release of everything the theme holds.
#include "TavletTheme/tavlet_theme.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "OBGlobalService.h"
#include "OBGraphic.h"
#include "OBGuids.h"
#include "TavletTheme/tavlet_theme_surface.h"
#include "TavletTheme/tavlet_theme_values.h"
#include "ob_xml_reader.h"
#ifdef _WIN32
#include "util.h"
#else
#include "dfb_util.h"
#include "ob_image_load.h"
#endif

using theme_surface::Clear;

namespace {

// Taken when the constructor gets a null path, which OBRegisterScreenTheme passes when the setting
// "__Uix" is absent or empty.
const char kDefaultThemePath[] = "Config/Moravel.uix";
// The text font to fall back on when the root has no "textFont" or that font does not load. The
// title font has no such fallback when it is read.
const char kDefaultTextFont[] = "MiddleType";

using SPieceSet = CTavletTheme::SPieceSet;

// Forgets the set's pictures and lets go of what was decoded of them.
void ReleasePieces(SPieceSet& set) {
    // Runs over all nine slots even for sets that use one or three, since unused slots are simply
    // null and empty. The set's once_flag is not reset, so a set that Pieces has already decoded
    // is not decoded again after this.
    for (int i = 0; i < 9; i++) {
        Clear(set.surfaces[i]);
        set.images[i] = SPieceSet::SImage();
    }
}

// Names the pictures of the list as the pieces in order; piece i takes the
// pixel size that size(i, &w, &h) gives.
template <class Size>
void ImageList(const char* list, SPieceSet& set, int count, Size size) {
    // The count passed here is what bounds the loop, so it must not exceed the nine slots of a
    // set. If the list yields three names, pieces 0 to 2 are filled and the others keep the empty
    // names ReleasePieces gave them, which Image later answers with null.
    std::vector<std::string> names = ThemeSplitImageList(list, (size_t)count);
    for (size_t i = 0; i < names.size(); i++) {
        SPieceSet::SImage& image = set.images[i];
        image.name = names[i];
        size((int)i, &image.w, &image.h);
    }
}

// Nine pieces sized by the borders of their row and column.
void NineSet(const char* list, SPieceSet& set, const int* vborders, const int (*hborders)[3]) {
    // Pieces run row by row. Piece 5 is row 5 / 3 = 1 and column 5 % 3 = 2, so it is
    // hborders[1][2] wide and vborders[1] high. The borders are read at once, so they must be
    // filled before this call.
    ImageList(list, set, 9, [&](int i, int* w, int* h) {
        *w = ThemeScaleX(hborders[i / 3][i % 3]);
        *h = ThemeScaleY(vborders[i / 3]);
    });
}

// The attribute's text, or null when the element lacks it.
const char* Attribute(INamedValues* values, const char* name) {
    // A null values object is accepted, so callers may pass on the result of a failed
    // QueryContentInterface without a check of their own.
    const char* text = nullptr;
    if (!values || FAILED(values->GetString(name, &text))) return nullptr;
    return text;
}

// No limit is applied here. It serves numbers that do not size a surface, such as client borders,
// offsets and margins; sizes go through ReadSizes.
void ReadInts(INamedValues* values, const char* name, int* out, int count) {
    ThemeScanInts(Attribute(values, name), out, count);
}

// Limits for ReadSizes, one per field: three widths, three heights, or a width followed by a
// height. A call may use fewer fields than the array has, but not more.
const int kAcross[3] = {kThemeMaxAcross, kThemeMaxAcross, kThemeMaxAcross};
const int kDown[3] = {kThemeMaxDown, kThemeMaxDown, kThemeMaxDown};
const int kAcrossDown[2] = {kThemeMaxAcross, kThemeMaxDown};

// ReadInts for numbers that size surfaces: field i is held to limits[i]
// (ThemeHold), and a value that had to be held is reported.
void ReadSizes(INamedValues* values, const char* name, int* out, int count, const int* limits) {
    // The fields are scanned first and limited afterwards, so whatever the caller's array held
    // before is limited as well if the scan leaves it alone.
    ReadInts(values, name, out, count);
    bool held = false;
    for (int i = 0; i < count; i++) {
        int kept = ThemeHold(out[i], limits[i]);
        held = held || kept != out[i];
        out[i] = kept;
    }
    // One message per attribute however many of its fields were held, quoting the text as it
    // stands in the file. Reading goes on with the held values.
    if (held)
        std::fprintf(stderr, "Theme value %s=\"%s\" is held to the screen's %d x %d design units\n", name,
                     Attribute(values, name), kThemeMaxAcross, kThemeMaxDown);
}

// Fills one height per row and, for each row, its own three widths, so the columns of different
// rows need not line up. NineSet depends on this layout.
void ReadBorders(INamedValues* values, int* vborders, int (*hborders)[3]) {
    ReadSizes(values, "vborders", vborders, 3, kDown);
    ReadSizes(values, "hborders1", hborders[0], 3, kAcross);
    ReadSizes(values, "hborders2", hborders[1], 3, kAcross);
    ReadSizes(values, "hborders3", hborders[2], 3, kAcross);
}

#ifdef OB_THEME_LATER_EDITION
// The base path of the element's document, "" when it has none.
std::string BasePathOf(IUnknown* item) {
    // Every failure on the way ends in the empty string: a null item, an item that is no
    // IXmlElement, or an element without a path. The path is copied, so the result does not depend
    // on the element staying alive.
    std::string base;
    CComPtr<IXmlElement> element;
    const char* path = nullptr;
    if (item && SUCCEEDED(item->QueryInterface(IID_IXmlElement, reinterpret_cast<void**>(&element))) &&
        SUCCEEDED(element->GetBasePath(&path)) && path)
        base = path;
    return base;
}

// An image path taken from the folder of the file it was read from.
const char* ImagePath(const std::string& base, const std::string& name, std::string& resolved) {
    // The returned pointer may point into resolved, so the caller has to keep that string until
    // the path has been used.
    return MakeFullPath(base.c_str(), name.c_str(), resolved);
}
#else
// Documents of these editions carry no location: image paths stay as written.
std::string BasePathOf(IUnknown*) { return std::string(); }

// The pointer belongs to name and is good only as long as that string is unchanged.
const char* ImagePath(const std::string&, const std::string& name, std::string&) { return name.c_str(); }
#endif

}  // namespace

// What construction borrows from the GUI manager: the universe (on
// DirectFB its DirectFB object) for the images and the resource manager
// for the fonts.
class CTavletTheme::CLoader {
public:
    // Each step may fail without an error being reported. The member concerned stays null, and
    // Image or Font then answer null, so a theme can still be built with pictures or fonts
    // lacking.
    explicit CLoader(IOBXmbGuiManager* mgr) {
        if (!mgr) return;
        mgr->QueryInterface(IID_IOBXmbResourceManager, reinterpret_cast<void**>(&m_resources));
        IOBGraphicUniverse* universe = nullptr;
        if (FAILED(mgr->GetUniverse(&universe)) || !universe) return;
#ifdef _WIN32
        // The reference GetUniverse gave is kept here and given back in the destructor.
        m_universe = universe;
#else
        // Only the DirectFB object is needed later, so the universe is released right away and the
        // destructor releases just the DirectFB object.
        if (FAILED(universe->GetDirectFB(&m_dfb))) m_dfb = nullptr;
        universe->Release();
#endif
    }
    ~CLoader() {
#ifdef _WIN32
        if (m_universe) m_universe->Release();
#else
        if (m_dfb) m_dfb->Release(m_dfb);
#endif
        if (m_resources) m_resources->Release();
    }
    // The members are plain pointers that each own a reference; a copy would release them a second
    // time.
    CLoader(const CLoader&) = delete;
    CLoader& operator=(const CLoader&) = delete;

    // Relative image paths of the later edition are taken from this file.
    void SetBasePath(std::string base) { m_base = std::move(base); }

    // The image at width x height pixels (0 keeps the image's own size), or
    // null when it does not load.
    OBSurface* Image(const std::string& name, int width, int height) {
        // On success the caller owns the surface. Pieces and FindBusyAnime store it, and Close
        // releases it.
        OBSurface* surface = nullptr;
        // Slots without a picture have an empty name, so they are answered here before any path is
        // built.
        if (name.empty()) return nullptr;
        // Lives until the end of the function because path may point into it while the image is
        // being loaded.
        std::string resolved;
        const char* path = ImagePath(m_base, name, resolved);
#ifdef _WIN32
        if (!m_universe || FAILED(m_universe->CreateSurfaceFromFile(path, width, height, &surface, FALSE, 1.0f)))
            return nullptr;
#else
        if (!m_dfb || !CreateImageSurface(m_dfb, path, width, height, &surface, FALSE, 1.0f)) return nullptr;
#endif
        return surface;
    }

    // A new transparent surface; the pieces blitted into it are
    // premultiplied and copied as they are.
    OBSurface* NewSurface(int width, int height) {
#ifdef _WIN32
        return theme_surface::NewSurface(m_universe, width, height);
#else
        return m_dfb ? OBCreateArgbSurface(m_dfb, width, height) : nullptr;
#endif
    }

    // A font of the language table, or null.
    OBFont* Font(const char* id) {
        // The caller owns the font; the theme keeps it in m_fontText or m_fontTitle until Close.
        OBFont* font = nullptr;
        if (!m_resources || !id || FAILED(m_resources->LoadFont(id, &font))) return nullptr;
        return font;
    }

private:
#ifdef _WIN32
    IOBGraphicUniverse* m_universe = nullptr;
#else
    IDirectFB* m_dfb = nullptr;
#endif
    IOBXmbResourceManager* m_resources = nullptr;
    std::string m_base;
};

namespace {

// The root of the theme file, one reference, or null when it cannot be read.
ITreeItem* ReadThemeFile(IOBXmbGuiManager* mgr, const char* path) {
    ITreeItem* root = nullptr;
    // The earlier edition reads the file directly and needs no manager; the later one depends on
    // the parser service registered with the manager.
    if (!kThemeLaterEdition) return CReadXmlFormat::Read(path, &root) ? root : nullptr;
    // Through the parser service: Include elements expanded, every element
    // knowing the file it came from.
    CComPtr<IXmlParser> parser;
    // Holds the element only for the length of this function. The root returned has a reference of
    // its own from QueryInterface, which the theme releases in Close.
    CComPtr<IXmlElement> element;
    if (!mgr || FAILED(mgr->Lookup(Domain_GlobalService, IID_IXmlParser, reinterpret_cast<void**>(&parser))) ||
        !parser || FAILED(parser->Read(path, &element)) || !element ||
        FAILED(element->QueryInterface(IID_ITreeItem, reinterpret_cast<void**>(&root))))
        return nullptr;
    return root;
}

}  // namespace

// The manager is kept beyond construction because pictures, new surfaces and busy animations each
// make a fresh CLoader from it later. Close gives the reference back.
CTavletTheme::CTavletTheme(IOBXmbGuiManager* mgr, const char* path) : m_mgr(mgr) {
    if (m_mgr) m_mgr->AddRef();
    CLoader loader(m_mgr);

    // Without a document the theme has no fonts and no images either.
    m_xmlRoot = ReadThemeFile(m_mgr, path ? path : kDefaultThemePath);
    // The object is still usable after this: the piece sets stay empty, the fonts null, and
    // GetCustomTheme answers E_FAIL.
    if (!m_xmlRoot) return;
    CComPtr<INamedValues> rootValues;
    m_xmlRoot->QueryContentInterface(IID_INamedValues, reinterpret_cast<void**>(&rootValues));
    // rootValues may be null here; Attribute then gives null, Font answers null for it, and the
    // default font on the next line is tried.
    m_fontText = loader.Font(Attribute(rootValues, "textFont"));
    if (!m_fontText) m_fontText = loader.Font(kDefaultTextFont);
    if (kThemeLaterEdition) {
        if (const char* name = Attribute(rootValues, "name")) m_strTextFontName = name;
        // Also the sections an Include brought in from elsewhere take their
        // images from the folder of the main file.
        m_strImageBase = BasePathOf(m_xmlRoot);
    }

    // Sections are handled in file order, and names not listed below are passed over. "BusyAnimes"
    // is one of these: FindBusyAnime looks it up when an animation is first asked for. The readers
    // only note picture names and pixel sizes; decoding waits for Pieces.
    UINT count = m_xmlRoot->GetChildCount();
    for (UINT i = 0; i < count; i++) {
        CComPtr<ITreeItem> section;
        const char* name = nullptr;
        if (FAILED(m_xmlRoot->GetChildItem(i, &section)) || FAILED(section->GetName(&name)) || !name) continue;
        CComPtr<INamedValues> values;
        section->QueryContentInterface(IID_INamedValues, reinterpret_cast<void**>(&values));
        // A section without attributes is skipped whole, so it does not clear what an earlier
        // section of the same name set.
        if (!values) continue;
        if (std::strcmp(name, "Windows") == 0) {
            ReadWindows(loader, values);
        } else if (std::strcmp(name, "Menus") == 0) {
            ReadMenus(values);
        } else if (std::strcmp(name, "Scrolls") == 0) {
            ReadScrolls(values);
        } else if (std::strcmp(name, "SelectionFrames") == 0) {
            ReadHighlight(values, m_surfaceSelFrame, m_frameSelVBorders, m_frameSelHBorders, m_clrSelFrame);
        } else if (std::strcmp(name, "HotFrames") == 0) {
            ReadHighlight(values, m_surfaceHotFrame, m_frameHotVBorders, m_frameHotHBorders, m_clrHotFrame);
        } else if (std::strcmp(name, "Buttons") == 0) {
            ReadButtons(values);
        }
    }
}

CTavletTheme::~CTavletTheme() { Close(); }

// The three looks of the window frame share one set of borders, so their pictures are all sized
// alike. The loader is needed only for the title font.
void CTavletTheme::ReadWindows(CLoader& loader, INamedValues* values) {
    ReleasePieces(m_surfaceFrame);
    ReleasePieces(m_surfaceFrameActive);
    ReleasePieces(m_surfaceFrameSelect);
    // The font has to be released before it is loaded again below, otherwise a second "Windows"
    // section would overwrite the pointer and lose its reference.
    Clear(m_fontTitle);

    // Must come before the NineSet calls, which compute the pixel size of each piece from these
    // borders.
    ReadBorders(values, m_frameVBorders, m_frameHBorders);
    ReadInts(values, "clientBorders", m_rgnClientBorder, 4);
    NineSet(Attribute(values, "imgs"), m_surfaceFrame, m_frameVBorders, m_frameHBorders);
    NineSet(Attribute(values, "activeImgs"), m_surfaceFrameActive, m_frameVBorders, m_frameHBorders);
    NineSet(Attribute(values, "selectImgs"), m_surfaceFrameSelect, m_frameVBorders, m_frameHBorders);
    if (kThemeLaterEdition) {
        if (const char* over = Attribute(values, "activeFrameOverChildren"))
            m_bActiveFrameOverChildren = ThemeLeadingInt(over);
    }
    m_fontTitle = loader.Font(Attribute(values, "titleFont"));
    // Any other word, or no attribute, leaves the alignment bits as they are.
    if (const char* align = Attribute(values, "titleAlign")) {
        if (std::strcmp(align, "left") == 0) m_alignTitle |= ETavletTitleAlign_Left;
        if (std::strcmp(align, "right") == 0) m_alignTitle |= ETavletTitleAlign_Right;
    }
    // The two offsets are separate members, while ReadInts fills an array. Starting from the
    // current values means a field the scan does not touch is written back unchanged.
    int offset[2] = {m_nTitleOffsetX, m_nTitleOffsetY};
    ReadInts(values, "titleOffset", offset, 2);
    m_nTitleOffsetX = offset[0];
    m_nTitleOffsetY = offset[1];
    if (!kThemeLaterEdition) return;
    if (const char* shadow = Attribute(values, "titleDropShadow")) m_bTitleDropShadow = ThemeLeadingInt(shadow);
    // A theme without a shadow keeps the shadow's defaults.
    if (!m_bTitleDropShadow) return;
    // Same pattern as the title offset: the array starts with the defaults of 2 and 2, so
    // untouched fields keep them.
    int shadowOffset[2] = {m_nTitleDropShadowOffsetX, m_nTitleDropShadowOffsetY};
    ReadInts(values, "titleDropShadowOffset", shadowOffset, 2);
    m_nTitleDropShadowOffsetX = shadowOffset[0];
    m_nTitleDropShadowOffsetY = shadowOffset[1];
    ThemeScanColour(Attribute(values, "titleShowDropShadowColor"), m_clrTitleDropShadow);
}

// The check picture is sized from the icon width and item height, so both have to be read before
// it is named.
void CTavletTheme::ReadMenus(INamedValues* values) {
    ReleasePieces(m_surfaceFrameMenu);
    ReleasePieces(m_surfaceMenuCheck);

    ReadBorders(values, m_frameMenuVBorders, m_frameMenuHBorders);
    ReadInts(values, "clientBorders", m_rgnMenuClientBorder, 4);
    NineSet(Attribute(values, "imgs"), m_surfaceFrameMenu, m_frameMenuVBorders, m_frameMenuHBorders);
    ReadSizes(values, "itemHeight", &m_nMenuItemHeight, 1, kDown);
    ReadSizes(values, "iconWidth", &m_nMenuIconWidth, 1, kAcross);
    // Only slot 0 of this set is used. Its size is the scaled icon column by the scaled item
    // height, not the picture's own.
    if (const char* check = Attribute(values, "checkImg"))
        m_surfaceMenuCheck.images[0] = {check, ThemeScaleX(m_nMenuIconWidth), ThemeScaleY(m_nMenuItemHeight)};
    if (!kThemeLaterEdition) return;
    if (const char* colour = Attribute(values, "separatorColor")) {
        // Three fields give an opaque separator.
        m_clrSeparator[3] = 255;
        ThemeScanColour(colour, m_clrSeparator);
    }
    ReadSizes(values, "separatorHeight", &m_nSeparatorHeight, 1, kDown);
    ReadInts(values, "separatorMargins", m_rgnSeparatorMargins, 4);
}
// A scroll button is three pieces along its length: the vertical one has a common width and three
// heights, the horizontal one a common height and three widths.
void CTavletTheme::ReadScrolls(INamedValues* values) {
    ReleasePieces(m_surfaceFrameVScrollButton);
    ReleasePieces(m_surfaceFrameHScrollButton);
    // Clears the lengths of an earlier section, so that fields this one does not give cannot size
    // its pieces with old numbers.
    for (int i = 0; i < 3; i++) m_nVScrollButtonBorders[i] = m_nHScrollButtonBorders[i] = 0;

    ReadSizes(values, "vbuttonWidth", &m_nVScrollButtonWidth, 1, kAcross);
    ReadSizes(values, "vbuttonBorders", m_nVScrollButtonBorders, 3, kDown);
    // The size function runs during this call and reads the members, so width and borders must
    // already be set.
    ImageList(Attribute(values, "vbuttonImgs"), m_surfaceFrameVScrollButton, 3, [&](int i, int* w, int* h) {
        *w = ThemeScaleX(m_nVScrollButtonWidth);
        *h = ThemeScaleY(m_nVScrollButtonBorders[i]);
    });
    ReadSizes(values, "hbuttonHeight", &m_nHScrollButtonHeight, 1, kDown);
    ReadSizes(values, "hbuttonBorders", m_nHScrollButtonBorders, 3, kAcross);
    ImageList(Attribute(values, "hbuttonImgs"), m_surfaceFrameHScrollButton, 3, [&](int i, int* w, int* h) {
        *w = ThemeScaleX(m_nHScrollButtonBorders[i]);
        *h = ThemeScaleY(m_nHScrollButtonHeight);
    });
}

// Serves "SelectionFrames" and "HotFrames" alike; the caller chooses the members to fill. colour
// must have room for four numbers, and its previous content is the default colour.
void CTavletTheme::ReadHighlight(INamedValues* values, SPieceSet& pieces, int* vborders, int (*hborders)[3],
                                 int* colour) {
    ReleasePieces(pieces);
    ReadBorders(values, vborders, hborders);
    NineSet(Attribute(values, "imgs"), pieces, vborders, hborders);
    ThemeScanColour(Attribute(values, "color"), colour);
}

void CTavletTheme::ReadButtons(INamedValues* values) {
    // Index 0 is the normal look, 1 hover and 2 pressed; the attribute names below follow the same
    // order, so the three arrays must be changed together.
    SPieceSet* looks[3] = {&m_surfaceFrameButton, &m_surfaceFrameButtonHover, &m_surfaceFrameButtonDown};
    static const char* const kSetNames[3] = {"imgs", "hoverImgs", "downImgs"};
    static const char* const kImageNames[3] = {"img", "hoverImg", "downImg"};
    for (SPieceSet* look : looks) ReleasePieces(*look);

    ReadBorders(values, m_frameButtonVBorders, m_frameButtonHBorders);
    for (int i = 0; i < 3; i++) {
        const char* set = Attribute(values, kSetNames[i]);
        // Without the set attribute this adds nothing to the look, which was emptied above. In the
        // earlier edition a single image given beside a set replaces piece 0 of it.
        NineSet(set, *looks[i], m_frameButtonVBorders, m_frameButtonHBorders);
        // The later edition reads the single image only without the set.
        if (kThemeLaterEdition && set) continue;
        // Single-image form: the one picture at its own size, stretched when drawn.
        if (const char* image = Attribute(values, kImageNames[i])) looks[i]->images[0] = {image, 0, 0};
    }
}

// The temporary loader takes its references from the manager and drops them again within the call.
// The caller owns the surface returned.
OBSurface* CTavletTheme::NewSurface(int width, int height) { return CLoader(m_mgr).NewSurface(width, height); }

// Always returns the array of nine, never null; single entries are null where there is no picture
// or it did not load. The theme keeps the references, so callers must not release the entries.
OBSurface* const* CTavletTheme::Pieces(SPieceSet& set) {
    // Threads that arrive together wait until the first has filled the array. A picture that fails
    // to load is not tried again, because the flag is then spent. After Close there is nothing
    // left to decode, as the names are gone too.
    std::call_once(set.decoded, [&] {
        CLoader loader(m_mgr);
        // The base must be set before the first Image call; it is empty in the earlier edition,
        // where paths are used as written.
        loader.SetBasePath(m_strImageBase);
        for (int i = 0; i < 9; i++) set.surfaces[i] = loader.Image(set.images[i].name, set.images[i].w, set.images[i].h);
    });
    return set.surfaces;
}

HRESULT STDMETHODCALLTYPE CTavletTheme::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_ITavletTheme || iid == IID_IUnknown) return OBAnswerInterface<ITavletTheme>(this, out);
    return E_NOINTERFACE;
}

#ifdef OB_THEME_LATER_EDITION
// Gives the text of the root's "name" attribute, or an empty string without one. The string
// belongs to the theme and must not be freed by the caller.
HRESULT CTavletTheme::GetTextFontName(const char** name) {
    if (!name) return E_INVALIDARG;
    *name = m_strTextFontName.c_str();
    return S_OK;
}
#endif

// On success the caller gets one reference to release. The name is matched with case.
HRESULT CTavletTheme::GetCustomTheme(const char* name, ITreeItem** out) {
    if (!out) return E_INVALIDARG;
    if (!m_xmlRoot || !name) return E_FAIL;
    if (kThemeLaterEdition) {
        // The element's own lookup, paths and predicates included.
        CComPtr<IXmlElement> element;
        // The null check on element's type picks the other overload, the one for IXmlElement, so
        // this is no recursion.
        HRESULT hr = GetCustomTheme(name, &element);
        if (FAILED(hr)) return hr;
        return element->QueryInterface(IID_ITreeItem, reinterpret_cast<void**>(out));
    }
    UINT count = m_xmlRoot->GetChildCount();
    for (UINT i = 0; i < count; i++) {
        ITreeItem* section = nullptr;
        const char* sectionName = nullptr;
        if (FAILED(m_xmlRoot->GetChildItem(i, &section))) continue;
        // The first section with the name wins. The reference GetChildItem gave passes to the
        // caller, which is why section is a plain pointer and only the others are released below.
        if (SUCCEEDED(section->GetName(&sectionName)) && sectionName && std::strcmp(sectionName, name) == 0) {
            *out = section;
            return S_OK;
        }
        section->Release();
    }
    return E_FAIL;
}

HRESULT CTavletTheme::GetCustomTheme(const char* name, IXmlElement** out) {
    if (!out) return E_INVALIDARG;
    if (!m_xmlRoot || !name) return E_FAIL;
    CComPtr<IXmlElement> root;
    // A root that does not offer IXmlElement cannot be searched by path, so the call fails here.
    if (FAILED(m_xmlRoot->QueryInterface(IID_IXmlElement, reinterpret_cast<void**>(&root)))) return E_FAIL;
    return root->GetChildElement(name, out);
}

// The caller must hold m_busyAnimesMutex, as the cache is searched and extended here without
// locking. The pointer leads into the vector, and a later addition may move the entries, so
// CreateBusyAnimeTavlet copies what it needs before it unlocks.
CTavletTheme::_tagSAnimeData* CTavletTheme::FindBusyAnime(const char* name) {
    for (_tagSAnimeData& anime : m_vxBusyAnimes)
        if (anime.name == name) return &anime;

    CComPtr<ITreeItem> section;
    // After Close the root is null, so this fails and the emptied cache is not filled again. An
    // unknown name is not remembered either and is searched for on each call.
    if (FAILED(GetCustomTheme("BusyAnimes", &section))) return nullptr;
    UINT count = section->GetChildCount();
    for (UINT i = 0; i < count; i++) {
        CComPtr<ITreeItem> child;
        const char* childName = nullptr;
        if (FAILED(section->GetChildItem(i, &child)) || FAILED(child->GetName(&childName)) || !childName ||
            std::strcmp(childName, name) != 0)
            continue;

        _tagSAnimeData anime;
        anime.name = name;
        CComPtr<INamedValues> values;
        child->QueryContentInterface(IID_INamedValues, reinterpret_cast<void**>(&values));
        // A size of 0 by 0 stands when the scan finds none. Width and height have different
        // limits, hence kAcrossDown.
        int size[2] = {0, 0};
        ReadSizes(values, "size", size, 2, kAcrossDown);
        anime.w = size[0];
        anime.h = size[1];
        CLoader loader(m_mgr);
        // The frames of an entry are taken from the folder of its own file.
        if (kThemeLaterEdition) loader.SetBasePath(BasePathOf(child));
        // The limit of (size_t)-1 is the largest size_t, so the number of frames is not restricted
        // as it is for piece sets.
        for (const std::string& frame : ThemeSplitImageList(Attribute(values, "frames"), (size_t)-1)) {
            // A frame that does not load is left out and the rest move up, so the list holds no
            // null entries.
            if (OBSurface* surface = loader.Image(frame, ThemeScaleX(anime.w), ThemeScaleY(anime.h)))
                anime.frames.push_back(surface);
        }
        if (kThemeLaterEdition) {
            if (const char* interval = Attribute(values, "interval")) anime.interval = ThemeLeadingInt(interval);
        } else {
            ReadInts(values, "interval", &anime.interval, 1);
        }
        // The entry is stored even when no frame loaded, so its files are not tried again. Moving
        // hands the frame references over to the cache.
        m_vxBusyAnimes.push_back(std::move(anime));
        return &m_vxBusyAnimes.back();
    }
    return nullptr;
}

// May be called more than once, and the destructor calls it again: every pointer is null after the
// first pass, so later passes release nothing.
HRESULT CTavletTheme::Close() {
    SPieceSet* sets[] = {&m_surfaceFrame,       &m_surfaceFrameActive,      &m_surfaceFrameSelect,
                         &m_surfaceFrameMenu,   &m_surfaceSelFrame,         &m_surfaceHotFrame,
                         &m_surfaceFrameButton, &m_surfaceFrameButtonHover, &m_surfaceFrameButtonDown,
                         &m_surfaceFrameVScrollButton, &m_surfaceFrameHScrollButton, &m_surfaceMenuCheck};
    for (SPieceSet* set : sets) ReleasePieces(*set);
    Clear(m_fontTitle);
    Clear(m_fontText);
    {
        // The lock covers only the cache, which CreateBusyAnimeTavlet may be using on another
        // thread. Widgets already made are given frames on which that method took references of
        // its own, apart from the cache's.
        std::lock_guard<std::mutex> lock(m_busyAnimesMutex);
        for (_tagSAnimeData& anime : m_vxBusyAnimes)
            for (OBSurface*& frame : anime.frames) Clear(frame);
        m_vxBusyAnimes.clear();
    }
    if (m_xmlRoot) {
        m_xmlRoot->Release();
        m_xmlRoot = nullptr;
    }
    // Without the manager a new CLoader has nothing to borrow, so the theme can load nothing more
    // from here on.
    if (m_mgr) {
        m_mgr->Release();
        m_mgr = nullptr;
    }
    return S_OK;
}

// mgr must not be null, as it is used without a check.
void OBRegisterScreenTheme(IOBXmbGuiManager* mgr) {
    std::string uix;
    CComPtr<IOBAppSettingsEx> settings;
    if (SUCCEEDED(mgr->Lookup(Domain_GlobalService, IID_IOBAppSettingsEx, reinterpret_cast<void**>(&settings))) &&
        settings) {
        const char* path = settings->GetString("__Uix", nullptr);
        // A null path leaves uix empty, so a missing setting and an empty one both lead to the
        // default file.
        if (path) uix = path;
    }
    CTavletTheme* theme = new CTavletTheme(mgr, uix.empty() ? nullptr : uix.c_str());
    // The object starts with a count of zero. This reference keeps it alive through Register, and
    // the Release at the end gives it up, leaving the theme to whatever reference the registration
    // holds.
    theme->AddRef();
    mgr->Register(Domain_Theme, static_cast<ITavletTheme*>(theme));
    theme->Release();
}
