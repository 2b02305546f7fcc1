// Widget object: construction, Create and Destroy, the tree, geometry,
// names, fonts and the switches.
#include "Tavlet/tavlet.h"
#include "Tavlet/tavlet_edition_record.h"

#include <algorithm>
#include <cstring>

#include "TavletTheme.h"
#include "Tavlet/tavlet_desktop_link.h"
#include "TavletTheme/tavlet_theme_surface.h"
#include "Tavlet/tavlet_util.h"

// ---- helpers -----------------------------------------------------------------

int CTavlet::ScaleX(double v) { return (int)(v / (1024.0 / SCREEN_WIDTH)); }
// Maps a height on the 600-unit design scale to screen pixels and cuts the fraction off. On a
// screen 900 pixels high, 5 units give 7.5 and so 7.
int CTavlet::ScaleY(double v) { return (int)(v / (600.0 / SCREEN_HEIGHT)); }
// The way back from pixels to design units also truncates, so a round trip can lose a unit: on a
// screen 1280 pixels wide, 3 units scale to 3 pixels, and 3 pixels unscale to 2.4, which becomes
// 2.
int CTavlet::UnscaleX(double p) { return (int)(p * 1024.0 / SCREEN_WIDTH); }
int CTavlet::UnscaleY(double p) { return (int)(p * 600.0 / SCREEN_HEIGHT); }

// Finds the object behind an interface pointer by asking for its graphic face and casting that
// back. The result is null for a null pointer or for a widget of another implementation.
CTavlet* CTavlet::FromTavlet(ITavlet* t) {
    if (!t) return nullptr;
    void* probe = nullptr;
    // Every widget answers its graphic-object face; only CTavlet lays it out
    // as a base of the same object.
    if (FAILED(t->QueryInterface(IID_IOBGraphicObject, &probe)) || !probe) return nullptr;
    IOBGraphicObject* obj = static_cast<IOBGraphicObject*>(probe);
    CTavlet* self = dynamic_cast<CTavlet*>(obj);
    // Drops the reference QueryInterface added, so the returned pointer is borrowed: it is good
    // only while the caller keeps its own reference to t.
    obj->Release();
    return self;
}

// Works on a counted copy of the callback, so the callback object outlives the call even if the
// widget gives up m_cb meanwhile. S_FALSE means there was none to call, and any other result is
// the callback's own.
HRESULT CTavlet::CallCallback(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) {
    ITavletCallback* cb = RefCopy(m_cb);
    if (!cb) return S_FALSE;
    HRESULT hr = cb->OnTavletMessage(msg, param1, param2);
    cb->Release();
    return hr;
}

BOOL CTavlet::HasCallback() {
    std::lock_guard<std::mutex> lock(m_refMutex);
    return m_cb != nullptr;
}

// The caller gets a reference of its own and must release it, as with UniverseRef and ThemeRef.
// Null means there is no parent.
ITavlet* CTavlet::ParentRef() { return RefCopy(m_parent); }

IOBGraphicUniverse* CTavlet::UniverseRef() { return RefCopy(m_universe); }

// The result carries a reference for the caller to release. Callers cast it down without a further
// check, so iid must name exactly the interface they cast to. A missing manager and a failed
// lookup both give null.
IUnknown* CTavlet::LookupRef(REFGUID domain, REFIID iid) {
    if (!m_mgr) return nullptr;
    void* out = nullptr;
    if (FAILED(m_mgr->Lookup(domain, iid, &out))) return nullptr;
    return static_cast<IUnknown*>(out);
}

ITavletTheme* CTavlet::ThemeRef() {
    return static_cast<ITavletTheme*>(LookupRef(Domain_Theme, IID_ITavletTheme));
}

// Asks for a repaint of rc from whoever draws this widget: the universe when it has joined one,
// else the parent if it is a child. A top-level widget outside any universe has nobody to ask, and
// nothing happens.
void CTavlet::InvalidatePlacement(const OBRect& rc) {
    if (IOBGraphicUniverse* universe = UniverseRef()) {
        universe->InvalidateRect(&rc);
        universe->Release();
        return;
    }
    if (!IsChild()) return;
    if (ITavlet* parent = ParentRef()) {
        parent->Redraw(&rc, TRUE);
        parent->Release();
    }
}

// Leaves m_data.stat pointing at freed memory, so nothing may use the record afterwards. The line
// layout is a separate allocation and has to go before the record that points to it.
void CTavlet::FreeStaticData() {
    if (m_data.stat) delete m_data.stat->lineInfo;
    delete m_data.stat;
}

// A count rather than a flag, so nested blocks add up; each +1 needs its own -1, as Create does
// around its steps.
void CTavlet::BlockDraw(int delta) {
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    m_nBlockDraw += delta;
}

BOOL CTavlet::IsPlainEdit() const {
    return m_class == ETavletClass_Edit &&
           !HasStyle(ETavletEditStyle_Digits | ETavletEditStyle_Password | ETavletEditStyle_ReadOnly);
}

// The console is optional: without one registered under its domain the focus change is simply not
// reported.
void CTavlet::TellConsoleFocus(BOOL focused) {
    IUnknown* unk = LookupRef(Domain_InputMethodConsole, IID_ITavletInputMethodConsole);
    if (!unk) return;
    ITavletInputMethodConsole* console = static_cast<ITavletInputMethodConsole*>(unk);
    console->SetEditFocus(m_self, focused);
    console->Release();
}

// Create and SetSize call this while holding m_drawMutex, because the surface is taken away and
// replaced here. The size is converted from design units to pixels first.
HRESULT CTavlet::MakeSurface() {
    theme_surface::Clear(m_surface);
    if (!m_mgr) return E_FAIL;
    IOBGraphicUniverse* universe = nullptr;
    if (FAILED(m_mgr->GetUniverse(&universe)) || !universe) return E_FAIL;
    // A widget of no size, or of one beyond the surface limits, has no
    // surface and draws nothing.
    m_surface = theme_surface::NewSurface(universe, ScaleX(m_w), ScaleY(m_h));
    universe->Release();
    return m_surface ? S_OK : E_FAIL;
}

// ---- construction ------------------------------------------------------------

CTavlet::CTavlet()
    : m_nRef(0),
      m_mgr(nullptr),
      m_universe(nullptr),
      m_inputMgr(nullptr),
      m_surface(nullptr),
      m_surfaceBgNormal(nullptr),
      m_surfaceBgDown(nullptr),
      m_surfaceBgHover(nullptr),
      m_font(nullptr),
      m_rgnBorder{0, 0, 0, 0},
#ifndef OB_TAVLET_LATER_EDITION
      m_dataSemVal(0),
#endif
#ifdef OB_TAVLET_SETUVO
      m_pUuid(nullptr),
#endif
      m_self(nullptr),
      m_parent(nullptr),
      m_hover(nullptr),
      m_focus(nullptr),
#ifndef OB_TAVLET_SETUVO
      m_menuPopup(nullptr),
#endif
      m_mousePressX(0),
      m_mousePressY(0),
      m_cb(nullptr),
      m_class(ETavletClass_PopUp),
      m_style(0),
      m_id(0),
      m_strTips(""),
      m_state(0),
      m_scale(1.0f),
      m_x(0),
      m_y(0),
      m_w(0),
      m_h(0),
      m_alpha(255),
      m_depth(0.0f),
      m_color{255, 255, 255, 255},
      m_colorBg{0, 0, 0, 0},
      m_destX(0),
      m_destY(0),
      m_destScale(1.0f),
      m_destAlpha(255),
      m_bMoving(FALSE),
      m_nBlockDraw(0)
#ifdef OB_TAVLET_SETUVO
      ,
      lastKey(0xFF)
#endif
#ifndef OB_TAVLET_LATER_EDITION
      ,
      m_bDestroying(FALSE)
#endif
{
    // The destructor tests the record pointer before it reaches into a kind's data, so it has to
    // start out null.
    m_data.p = nullptr;
}

// m_class decides which record is freed, so it must still be the kind CreateKindData built the
// record for. Runs from Release when the last reference goes.
CTavlet::~CTavlet() {
    switch (m_class) {
    case ETavletClass_Scroll:
        if (m_data.scroll) theme_surface::Clear(m_data.scroll->faceProgFull);
        delete m_data.scroll;
        break;
    case ETavletClass_ListBox:
        if (m_data.listbox) {
            TavletRelease(m_data.listbox->scroll);
            delete m_data.listbox->vxItems;
            delete m_data.listbox->vxItemData;
        }
        delete m_data.listbox;
        break;
    case ETavletClass_DropList:
        if (m_data.droplist) TavletRelease(m_data.droplist->lb);
        delete m_data.droplist;
        break;
    case ETavletClass_Edit:
        if (m_data.edit) {
            // This is the reference CreateInstance handed out in CreateKindParts. It is separate
            // from the one the child list takes in AddChild, so both have to be given up.
            TavletRelease(m_data.edit->scroll);
            delete m_data.edit->lineInfo;
        }
        delete m_data.edit;
        break;
    case ETavletClass_Button:
        FreeButtonData();
        break;
    case ETavletClass_Static:
        FreeStaticData();
        break;
    case ETavletClass_Menu:
        if (m_data.menu) {
            if (m_data.menu->vxItems) {
                // The menu holds a reference to each item widget, so these are released before the
                // vector that lists them is deleted.
                for (ITavlet*& item : *m_data.menu->vxItems) TavletRelease(item);
            }
            delete m_data.menu->vxStrings;
            delete m_data.menu->vxIds;
            delete m_data.menu->vxData;
            delete m_data.menu->vxFlags;
            delete m_data.menu->vxItems;
            theme_surface::Clear(m_data.menu->surfaceCheck);
        }
        delete m_data.menu;
        break;
    case ETavletClass_Anime:
        if (m_data.anime) {
            if (m_data.anime->frames) {
                for (OBSurface*& frame : *m_data.anime->frames) theme_surface::Clear(frame);
            }
            delete m_data.anime->frames;
        }
        delete m_data.anime;
        break;
    default:
        FreeOtherKindData();
        break;
    }
    theme_surface::Clear(m_surface);
    theme_surface::Clear(m_surfaceBgNormal);
    theme_surface::Clear(m_surfaceBgDown);
    theme_surface::Clear(m_surfaceBgHover);
    theme_surface::Clear(m_font);
    ReleaseMenuPopup();
    TavletRelease(m_mgr);
    TavletRelease(m_universe);
    TavletRelease(m_inputMgr);
    TavletRelease(m_parent);
    TavletRelease(m_hover);
    TavletRelease(m_focus);
    TavletRelease(m_cb);
}

HRESULT CTavlet::CreateInstance(IOBXmbGuiManager* mgr, ETavletClass tavletClass, DWORD tavletStyle,
                                const char* pszName, int x, int y, int w, int h, float depth, ITavlet* parent,
                                DWORD dwId, ITavletCallback* cb, ITavlet** out) {
    // The object starts with a count of 0. The reference taken next keeps it alive through Create,
    // where callbacks and children add and release references of their own; without it the first
    // such pair would delete the widget.
    CTavlet* tavlet = new CTavlet();
    tavlet->AddRef();
    tavlet->Create(mgr, tavletClass, tavletStyle, pszName, x, y, w, h, depth, parent, dwId, cb);
    if (out) {
        *out = nullptr;
        // Must follow Create, since QueryInterface refuses ITavlet until m_self is set. The result
        // of this call is not passed on, so a caller learns of a refusal from *out being null.
        tavlet->QueryInterface(IID_ITavlet, reinterpret_cast<void**>(out));
    }
    // With out null the caller holds nothing, and the widget lives on only through references
    // taken during Create, such as the one in the parent's child list.
    tavlet->Release();
    return S_OK;
}

// ---- IUnknown ----------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CTavlet::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_INVALIDARG;
    if (riid == IID_ITavlet) {
        // m_self is null until CreateKindData has run, so a widget that is not created yet does
        // not answer as ITavlet.
        if (!m_self) return E_NOINTERFACE;
        return OBAnswerInterface(m_self, ppv);
    }
    // IUnknown is reached through several bases. Naming one fixed base, whatever the kind, gives
    // the same pointer at every request, which COM requires for comparing identities.
    if (riid == IID_IUnknown) return OBAnswerInterface(static_cast<ITavletButton*>(this), ppv);
    if (riid == IID_IOBGraphicObject) return OBAnswerInterface(static_cast<IOBGraphicObject*>(this), ppv);
    if (riid == IID_IOBInputConsumer) return OBAnswerInterface(static_cast<IOBInputConsumer*>(this), ppv);
    struct KindFace {
        const IID* iid;
        ETavletClass kind;
    };
    static const KindFace faces[] = {
        {&IID_ITavletButton, ETavletClass_Button},   {&IID_ITavletScroll, ETavletClass_Scroll},
        {&IID_ITavletListBox, ETavletClass_ListBox}, {&IID_ITavletDropList, ETavletClass_DropList},
        {&IID_ITavletEdit, ETavletClass_Edit},       {&IID_ITavletStatic, ETavletClass_Static},
        {&IID_ITavletAnime, ETavletClass_Anime},     {&IID_ITavletMenu, ETavletClass_Menu},
    };
    for (const KindFace& face : faces) {
        // A kind's interface is answered only by a widget of that kind. m_self can be handed out
        // for it because CreateKindData set it from exactly that base; a list box asked for
        // ITavletEdit falls through to E_NOINTERFACE.
        if (riid == *face.iid && m_class == face.kind && m_self) return OBAnswerInterface(m_self, ppv);
    }
    const IID* other = OtherKindFace();
    if (other && riid == *other && m_self) return OBAnswerInterface(m_self, ppv);
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CTavlet::AddRef() { return (ULONG)InterlockedIncrement(&m_nRef); }

ULONG STDMETHODCALLTYPE CTavlet::Release() {
    // The new count is kept in a local, because the members are gone once the object has deleted
    // itself.
    LONG n = InterlockedDecrement(&m_nRef);
    if (n == 0) delete this;
    return (ULONG)n;
}

// ---- Create ------------------------------------------------------------------

HRESULT CTavlet::Create(IOBXmbGuiManager* mgr, ETavletClass tavletClass, DWORD tavletStyle, const char* pszName,
                        int x, int y, int w, int h, float depth, ITavlet* parent, DWORD dwId,
                        ITavletCallback* cb) {
    // Create, SetSize, SetName and SetFont enclose their work in BusyEnter and BusyLeave. Every
    // way out after entering has to leave again, early returns included.
    BusyEnter();
    RefReplace(m_cb, cb);
    m_strName = pszName ? pszName : "";
    m_class = tavletClass;
    m_style = tavletStyle;
    m_id = dwId;
    m_mgr = mgr;
    if (m_mgr) m_mgr->AddRef();
    m_x = x;
    m_destX = x;
    m_y = y;
    m_destY = y;
    m_w = w;
    m_h = h;
    m_depth = depth;

    // May be null. The steps below that take it check for that, and a widget without a theme
    // simply gets no borders, fonts or theme pictures.
    ITavletTheme* theme = ThemeRef();
    // Has to come first: it sets m_self, which the steps after it hand to the parent, the callback
    // and the child widgets, and it allocates the record they fill.
    CreateKindData(theme);
    // The installer's widgets meet their parent only once their own parts
    // exist; nothing of them is drawn until their owner has seen them created.
    const bool partsFirst = kTavletEdition.partsBeforeParent;
    if (!partsFirst) JoinParent(parent);
    CreateBorders(theme);
    if (partsFirst) BlockDraw(+1);
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        // The result is ignored on purpose of the rule in MakeSurface: a widget without a surface
        // is still a valid one.
        MakeSurface();
    }
    CreateKindParts(theme);
    if (partsFirst) JoinParent(parent);
    // Sent once the surface, the parts and the parent are in place, so the owner can already use
    // the widget from inside the callback, and before the first full redraw.
    CallCallback(ETavletMessage_Create, (DWORD_PTR)m_self, 0);
    if (partsFirst) BlockDraw(-1);
    Redraw(nullptr, TRUE);
    // Last, so that a top-level widget reaches the universe only when it is complete.
    JoinUniverse();

    TavletRelease(theme);
    BusyLeave();
    return S_OK;
}

// The kind's record and the interface the widget hands out as itself.
void CTavlet::CreateKindData(ITavletTheme* theme) {
    switch (m_class) {
    case ETavletClass_Scroll:
        m_self = static_cast<ITavletScroll*>(this);
        m_data.scroll = new _tagSScrollData();
        // Vertical is the default; only the horizontal style bit changes it.
        m_data.scroll->bVirtical = (m_style & ETavletScrollStyle_Horizontal) ? FALSE : TRUE;
        break;
    case ETavletClass_Button:
        m_self = static_cast<ITavletButton*>(this);
        CreateButtonData();
        // A button keeps its text layout in the same place as a static, reached through the stat
        // member, because both kinds share StaticGetLineInfo. CreateButtonData must therefore
        // leave a record that can be used through stat.
        m_data.stat->lineInfo = new TavletLineInfo();
        break;
    case ETavletClass_Static:
        m_self = static_cast<ITavletStatic*>(this);
        m_data.stat = new _tagSStaticData();
        m_data.stat->lineInfo = new TavletLineInfo();
        break;
    case ETavletClass_Anime:
        m_self = static_cast<ITavletAnime*>(this);
        m_data.anime = new _tagSAnimeData();
        m_data.anime->frames = new std::vector<OBSurface*>();
        m_data.anime->interval = 1;
        break;
    case ETavletClass_ListBox:
        m_self = static_cast<ITavletListBox*>(this);
        m_data.listbox = new _tagSListBoxData();
        m_data.listbox->vxItems = new std::vector<std::string>();
        m_data.listbox->vxItemData = new std::vector<DWORD>();
        // -1 lies below every index of vxItems, so no row counts as hot at the start.
        m_data.listbox->nHot = -1;
        break;
    case ETavletClass_DropList:
        m_self = static_cast<ITavletDropList*>(this);
        m_data.droplist = new _tagSDropListData();
        m_data.droplist->nSel = -1;
        break;
    case ETavletClass_Edit:
        m_self = static_cast<ITavletEdit*>(this);
        m_data.edit = new _tagSEditData();
        m_data.edit->nMax = 0xFFFFFFFFu;
        m_data.edit->nState = 7;
        m_data.edit->lineInfo = new TavletLineInfo();
        break;
    case ETavletClass_Menu:
        m_self = static_cast<ITavletMenu*>(this);
        m_data.menu = new _tagSMenuData();
        m_data.menu->vxStrings = new std::vector<std::string>();
        m_data.menu->vxIds = new std::vector<DWORD>();
        m_data.menu->vxData = new std::vector<DWORD_PTR>();
        m_data.menu->vxFlags = new std::vector<DWORD>();
        m_data.menu->vxItems = new std::vector<ITavlet*>();
        // Runs after the record and its vectors exist, and is left out when there is no theme to
        // read from.
        if (theme) ReadMenuItemConfig(theme);
        break;
    default:  // PopUp, ListView and the kinds of one edition
        // The button base serves here only as a way to ITavlet. QueryInterface still refuses
        // ITavletButton for these kinds, because their m_class is not Button.
        if (!CreateOtherKindData()) m_self = static_cast<ITavletButton*>(this);
        break;
    }
}

void CTavlet::JoinParent(ITavlet* parent) {
    // The reference is kept even when the widget does not become a listed child, so a menu can
    // still find its parent. Such a widget loses the Child style below, which makes
    // GetTopLevelTavlet stop at it.
    RefReplace(m_parent, parent);
    if (kTavletEdition.partsBeforeParent) {
        if (parent) parent->AddChild(m_self);
        return;
    }
    // tamboro's menus are never children: they float above their parent.
    if (parent && m_class != ETavletClass_Menu) parent->AddChild(m_self);
    else m_style &= ~(DWORD)ETavletStyle_Child;
}

void CTavlet::CreateBorders(ITavletTheme* theme) {
    if (!theme) return;
    int left = 0, top = 0, right = 0, bottom = 0;
    // The borders start at zero, so a side the theme does not fill in stays without a border. They
    // are in design units and are scaled where they are used.
    theme->GetClientBorders(m_class, m_style, &left, &top, &right, &bottom);
    m_rgnBorder = STavletBorders{left, top, right, bottom};
}

// A widget whose font the theme lacks falls back to the theme's other
// default font, so that text kinds always get a row height when the
// theme has any font at all.
void CTavlet::TakeDefaultFont(ITavletTheme* theme, ETavletFontType type) {
    if (!theme) return;
    OBFont* font = nullptr;
    if (SUCCEEDED(theme->GetDefaultFont(type, &font)) && font) {
        // Stored without a Retain, so the reference from the theme is taken over and let go in the
        // destructor. An earlier m_font would not be released here; call this only while the
        // widget has no font, as Create does.
        m_font = font;
        return;
    }
    ETavletFontType other = type == ETavletFontType_Text ? ETavletFontType_PopUpTitle : ETavletFontType_Text;
    font = nullptr;
    if (SUCCEEDED(theme->GetDefaultFont(other, &font)) && font) m_font = font;
}

// The kind's own parts: its pictures, font, line layout and child widgets.
void CTavlet::CreateKindParts(ITavletTheme* theme) {
    switch (m_class) {
    case ETavletClass_Scroll:
        if (theme) {
            // The length along the bar in pixels: the width of a horizontal bar, the height of a
            // vertical one.
            int length = (m_style & ETavletScrollStyle_Horizontal) ? ScaleX(m_w) : ScaleY(m_h);
            theme->CreateScrollButtonSurfaces(m_style, 0.0f, length, &m_surfaceBgNormal);
        }
        break;
    case ETavletClass_ListBox:
        ListBoxCreate(theme);
        break;
    case ETavletClass_DropList:
        DropListCreate();
        break;
    case ETavletClass_Static:
    case ETavletClass_Button:
        TakeDefaultFont(theme, ETavletFontType_Text);
        // Needs the font taken in the line before, as the text is laid out with it.
        StaticGetLineInfo();
        break;
    case ETavletClass_Edit: {
        TakeDefaultFont(theme, ETavletFontType_Text);
        ITavlet* scroll = nullptr;
        // The bar takes the right-hand 24 units over the full height: in an edit 200 units wide it
        // starts at x 176. With m_self as parent it enters the edit's child list, and the out
        // pointer gives the record a second reference.
        CreateInstance(m_mgr, ETavletClass_Scroll, ETavletStyle_Child, nullptr, m_w - 24, 0, 24, m_h, 0.0f, m_self,
                       0x10000, nullptr, &scroll);
        if (scroll) {
            m_data.edit->scroll = static_cast<ITavletScroll*>(scroll);
            m_data.edit->scroll->SetScrollRange(0, 1);
        }
        // Counts whole lines only: 100 pixels with a font 16 high give 6. The lower bound of 1
        // avoids a division by zero when the font height is 0. Set before EditGetLineInfo, in the
        // same order as in SetFont.
        m_data.edit->nVisibleLines = ScaleY(m_h) / std::max(theme_surface::FontHeight(m_font), 1);
        EditGetLineInfo();
        break;
    }
    case ETavletClass_PopUp:
        TakeDefaultFont(theme, ETavletFontType_PopUpTitle);
        break;
    default:  // Anime, ListView, Menu and the kinds of one edition
        TakeDefaultFont(theme, ETavletFontType_Text);
        CreateOtherKindParts();
        break;
    }
}

// A top-level widget that is shown joins the universe.
void CTavlet::JoinUniverse() {
    // The destroyed check matters because the Create callback runs before this and may already
    // have destroyed the widget; adding it then would put a dead widget into the universe.
    if (IsChild() || !IsVisible() || IsDestroyed()) return;
    IOBGraphicUniverse* current = UniverseRef();
    // m_universe is set by the JoinUniverse overload that takes a universe, so a widget that has
    // one already is not added a second time.
    if (!current && m_mgr) {
        IOBGraphicUniverse* universe = nullptr;
        if (SUCCEEDED(m_mgr->GetUniverse(&universe)) && universe) {
            universe->AddObject(static_cast<IOBGraphicObject*>(this));
            universe->Release();
        }
    }
    TavletRelease(current);
}

// ---- Destroy -----------------------------------------------------------------

HRESULT CTavlet::Destroy() {
    {
        // Test and set in one step: of two threads only one destroys.
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        if (IsDestroyed()) return S_FALSE;
        // Set before any of the teardown, so methods that test IsDestroyed turn away from here on
        // and a second Destroy returns S_FALSE.
        m_style |= ETavletStyle_Destroyed;
    }
    // Keeps the object alive until Destroy returns, whatever callbacks release.
    AddRef();

    ForgetUuid();
    if (kTavletEdition.releasesPressOnLeave) TavletReleasePress(this);
    if (m_class == ETavletClass_Menu) MenuDestroyItems();
    if (m_class == ETavletClass_Edit && HasStyle(ETavletStyle_Focused)) TellConsoleFocus(FALSE);

    if (HasState(ETavletState_Hovered)) {
        // SetHover(FALSE) would stop at the destroyed check of Redraw only;
        // its un-hovering of the parent and desktop is what counts here.
        SetHover(FALSE, 0, 0);
    }

    // Taking the callback out of the member makes the Destroy message the last one it gets: later
    // CallCallback calls find none and return S_FALSE. It is sent while the children and the
    // parent are still attached.
    ITavletCallback* cb = RefTake(m_cb);
    if (cb) {
        cb->OnTavletMessage(ETavletMessage_Destroy, 0, 0);
        cb->Release();
    }

    // SetSize, SetName and SetFont test the destroyed flag again after BusyEnter, so one that
    // enters after the flag was set backs out without touching the widget.
    BusyWaitBeforeDestroy();

    // Each pass destroys the first child, whose own Destroy removes it from this list through
    // RemoveChild. With three children there are three such passes, and the fourth finds the list
    // empty.
    for (;;) {
        ITavlet* child = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(m_childrenMutex);
            if (m_vxChildren.empty()) break;
            child = m_vxChildren.front();
            // The extra reference keeps the child alive after the lock is released. Destroy is
            // called without the lock, since it runs callbacks and waits for the child's work in
            // progress.
            child->AddRef();
        }
        HRESULT hr = child->Destroy();
        if (hr == S_FALSE) {
            // Already destroyed elsewhere but still listed: drop it here so
            // the loop ends.
            RemoveChild(child);
        }
        child->Release();
    }

    ITavlet* parent = RefTake(m_parent);
    if (parent) {
        DWORD style = m_style;
        if ((style & ETavletStyle_Child) && (style & ETavletStyle_Visible)) {
            // The rectangle is read before the removal, and the parent repaints after it, so that
            // the repaint no longer includes this widget.
            OBRect rc;
            GetRect(&rc);
            parent->RemoveChild(m_self);
            parent->Redraw(&rc, TRUE);
        } else {
            parent->RemoveChild(m_self);
        }
        parent->Release();
    }

    // RemoveChild already clears these for listed children. Whatever is still held is released
    // here, so that no reference to another widget outlives the teardown.
    ITavlet* hover = RefTake(m_hover);
    ITavlet* focus = RefTake(m_focus);
    TavletRelease(hover);
    TavletRelease(focus);

    if (IOBGraphicUniverse* universe = UniverseRef()) {
        universe->RemoveObject(static_cast<IOBGraphicObject*>(this));
        universe->Release();
    }
    IOBInputManager* inputMgr = RefCopy(m_inputMgr);
    if (inputMgr) {
        inputMgr->RemoveConsumer(static_cast<IOBInputConsumer*>(this));
        inputMgr->Release();
    }

    BusyDestroyDone();
    // Gives back the reference taken at the start. This may be the last one and delete the object,
    // so no member may be touched after it.
    Release();
    return S_OK;
}

// ---- tree --------------------------------------------------------------------

#ifdef OB_TAVLET_LATER_EDITION
HRESULT CTavlet::SetParent(ITavlet* parent) {
    // GetRect depends only on the widget's own position, size and scale, which a change of parent
    // leaves alone. The same rectangle is therefore right for the repaint under the new parent or
    // universe.
    OBRect before;
    GetRect(&before);
    ITavlet* old = RefTake(m_parent);
    // A child is drawn by its parent and a top-level widget by the universe, so the widget is
    // detached from whichever of the two holds it before the new parent is stored.
    if (old && IsChild()) {
        if (IsVisible()) {
            OBRect rc;
            GetRect(&rc);
            old->RemoveChild(m_self);
            old->Redraw(&rc, TRUE);
        } else {
            old->RemoveChild(m_self);
        }
    } else {
        if (IOBGraphicUniverse* universe = UniverseRef()) {
            universe->RemoveObject(static_cast<IOBGraphicObject*>(this));
            universe->Release();
        }
        if (IOBInputManager* inputMgr = RefCopy(m_inputMgr)) {
            inputMgr->RemoveConsumer(static_cast<IOBInputConsumer*>(this));
            inputMgr->Release();
        }
    }
    TavletRelease(old);
    RefReplace(m_parent, parent);
    if (parent) parent->AddChild(m_self);
    // A hidden widget changes its place in the tree but needs no repaint, and it is not added to
    // the universe here.
    if (!IsVisible()) return S_OK;
    if (parent && IsChild()) {
        parent->Redraw(&before, TRUE);
    } else if (m_mgr) {
        IOBGraphicUniverse* universe = nullptr;
        if (SUCCEEDED(m_mgr->GetUniverse(&universe)) && universe) {
            universe->AddObject(static_cast<IOBGraphicObject*>(this));
            universe->InvalidateRect(&before);
            universe->Release();
        }
    }
    return S_OK;
}
#else
HRESULT CTavlet::SetParent(ITavlet*) { return E_NOTIMPL; }
#endif

// Succeeds with a null *parent when there is none, so callers test the pointer as well as the
// result. A parent that is returned has to be released.
HRESULT CTavlet::GetParent(ITavlet** parent) {
    if (!parent) return E_INVALIDARG;
    *parent = ParentRef();
    return S_OK;
}

// The list owns one reference to each entry. Duplicates are not looked for: a child added twice is
// listed twice and needs two RemoveChild calls. The child's own m_parent is not set here;
// JoinParent and SetParent do that.
HRESULT CTavlet::AddChild(ITavlet* child) {
    if (!child) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_childrenMutex);
    child->AddRef();
    m_vxChildren.push_back(child);
    return S_OK;
}

HRESULT CTavlet::RemoveChild(ITavlet* child) {
    // The hover and focus references are moved to locals under the locks and released after them,
    // because a last release runs a destructor, which should not happen with these mutexes held.
    ITavlet* dropHover = nullptr;
    ITavlet* dropFocus = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_childrenMutex);
        // Compares plain pointers, so child must be the same ITavlet pointer that was given to
        // AddChild. An unlisted one gives S_FALSE, which Destroy can ignore for menus that never
        // were children.
        auto it = std::find(m_vxChildren.begin(), m_vxChildren.end(), child);
        if (it == m_vxChildren.end()) return S_FALSE;
        m_vxChildren.erase(it);
        // The order is the children lock first, then the reference lock. Code that needs both has
        // to keep it, or two threads could block each other.
        std::lock_guard<std::mutex> refLock(m_refMutex);
        if (m_hover == child) std::swap(dropHover, m_hover);
        if (m_focus == child) std::swap(dropFocus, m_focus);
    }
    TavletRelease(dropHover);
    TavletRelease(dropFocus);
    // Gives up the list's reference. A caller that goes on using the child must hold one of its
    // own.
    child->Release();
    return S_OK;
}

HRESULT CTavlet::GetChildById(DWORD dwId, ITavlet** child) {
    if (!child) return E_INVALIDARG;
    ITavlet* found = nullptr;
    // Returning true from the function ends the walk, so the first direct child with the id wins
    // and grandchildren are not searched. The reference is added during the walk, and the caller
    // releases it.
    ForEachChild([&](ITavlet* c) {
        DWORD id = 0;
        c->GetCtrlId(&id);
        if (id != dwId) return false;
        c->AddRef();
        found = c;
        return true;
    });
    if (!found) return E_FAIL;
    *child = found;
    return S_OK;
}

// Finds the first child in the walk that covers the point, given in pixels relative to this widget
// as GetRect reports them. The caller releases the result; null means no child was hit.
ITavlet* CTavlet::ChildUnder(int x, int y) {
    ITavlet* under = nullptr;
    ForEachChild([&](ITavlet* child) {
        DWORD style = 0;
        child->GetStyle(&style);
        const DWORD shown = ETavletStyle_Visible | ETavletStyle_Child;
        // Both bits are needed: a hidden child, or a listed widget without the Child style, is
        // passed over.
        if ((style & shown) != shown) return false;
        // A child without a graphic face keeps this empty rectangle, which no point lies in.
        OBRect rc{0, 0, 0, 0};
        void* out = nullptr;
        if (SUCCEEDED(child->QueryInterface(IID_IOBGraphicObject, &out)) && out) {
            static_cast<IOBGraphicObject*>(out)->GetRect(&rc);
            static_cast<IOBGraphicObject*>(out)->Release();
        }
        // The right and bottom edges are outside: x 10 with width 20 covers 10 to 29, so
        // neighbours do not share a column. A disabled child is skipped rather than ending the
        // walk, so another child at the same place can still be found.
        if (x < rc.x || x >= rc.x + rc.w || y < rc.y || y >= rc.y + rc.h || (style & ETavletStyle_Disabled))
            return false;
        child->AddRef();
        under = child;
        return true;
    });
    return under;
}

// Climbs while the current widget has the Child style and a parent, and holds exactly one
// reference at each step. A widget without the style is its own top level. The last reference goes
// to the caller.
HRESULT CTavlet::GetTopLevelTavlet(ITavlet** top) {
    if (!top) return E_INVALIDARG;
    ITavlet* current = m_self;
    current->AddRef();
    for (;;) {
        DWORD style = 0;
        current->GetStyle(&style);
        if (!(style & ETavletStyle_Child)) break;
        ITavlet* parent = nullptr;
        current->GetParent(&parent);
        if (!parent) break;
        current->Release();
        current = parent;
    }
    *top = current;
    return S_OK;
}

// ---- accessors ---------------------------------------------------------------

HRESULT CTavlet::GetName(const char** ppsz) {
    if (!ppsz) return E_INVALIDARG;
    *ppsz = m_strName.c_str();
    return S_OK;
}

HRESULT CTavlet::GetClass(ETavletClass* tavletClass) {
    if (!tavletClass) return E_INVALIDARG;
    *tavletClass = m_class;
    return S_OK;
}

HRESULT CTavlet::GetStyle(DWORD* tavletStyle) {
    if (!tavletStyle) return E_INVALIDARG;
    *tavletStyle = m_style;
    return S_OK;
}

// Each output may be null when the caller does not want it. The position is in design units, not
// pixels; GetRect gives the scaled one.
HRESULT CTavlet::GetPosition(int* px, int* py, float* pscale, int* palpha) {
    if (px) *px = m_x;
    if (py) *py = m_y;
    if (pscale) *pscale = m_scale;
    if (palpha) *palpha = m_alpha;
    return S_OK;
}

HRESULT CTavlet::GetSize(int* pw, int* ph) {
    if (pw) *pw = m_w;
    if (ph) *ph = m_h;
    return S_OK;
}

HRESULT CTavlet::GetFont(OBFont** font) {
    if (!font) return E_INVALIDARG;
    // SetFont replaces the font under the same lock, so the font cannot be freed between reading
    // m_font and adding the caller's reference.
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    *font = theme_surface::Retain(m_font);
    return S_OK;
}

float CTavlet::GetDepth() { return m_depth; }

HRESULT CTavlet::GetCtrlId(DWORD* pdwId) {
    if (!pdwId) return E_INVALIDARG;
    *pdwId = m_id;
    return S_OK;
}

HRESULT CTavlet::SetCtrlId(DWORD dwId) {
    m_id = dwId;
    return S_OK;
}

// ---- geometry ----------------------------------------------------------------

HRESULT CTavlet::GetRect(OBRect* rect) {
    if (!rect) return E_INVALIDARG;
    // The scale shrinks or grows the size but leaves the corner where it is. On a screen 2048
    // pixels wide, m_x 10, m_w 100 and a scale of 0.5 give x 20 and w 100.
    const float scale = m_scale;
    rect->x = ScaleX(m_x);
    rect->y = ScaleY(m_y);
    rect->w = ScaleX(m_w * scale);
    rect->h = ScaleY(m_h * scale);
    return S_OK;
}

HRESULT CTavlet::GetClientRect(OBRect* pRect) {
    if (!pRect) return E_INVALIDARG;
    // The origin is either the inner corner of the border or 0,0, depending on the edition; the
    // size is the same for both. A width of 200 with side borders of 8 leaves 184 units, which are
    // then turned into pixels.
    const bool inside = kTavletEdition.clientOriginAtBorder;
    pRect->x = inside ? ScaleX(m_rgnBorder.left) : 0;
    pRect->y = inside ? ScaleY(m_rgnBorder.top) : 0;
    pRect->w = ScaleX(m_w - m_rgnBorder.left - m_rgnBorder.right);
    pRect->h = ScaleY(m_h - m_rgnBorder.top - m_rgnBorder.bottom);
    return S_OK;
}

// Turns a client point into one in the parent's client area and lets the parent carry on, up to
// the top level. With scale 1 and no frame, 5 in a child at pixel 20 becomes 25, and a parent at
// pixel 100 makes it 125.
HRESULT CTavlet::ClientToScreen(int x, int y, int* xScreen, int* yScreen) {
    const float scale = m_scale;
    int left = m_x, top = m_y;
    ScreenViewShift(&left, &top);
    int X = (int)(x * scale) + ScaleX(left);
    int Y = (int)(y * scale) + ScaleY(top);
    if (HasStyle(ETavletStyle_Frame)) {
        X = (int)(X + ScaleX(m_rgnBorder.left) * scale);
        Y = (int)(Y + ScaleY(m_rgnBorder.top) * scale);
    }
    if (IsChild()) {
        if (ITavlet* parent = ParentRef()) {
            HRESULT hr = parent->ClientToScreen(X, Y, xScreen, yScreen);
            parent->Release();
            return hr;
        }
    }
    if (xScreen) *xScreen = X;
    if (yScreen) *yScreen = Y;
    return S_OK;
}

HRESULT CTavlet::ScreenToClient(int x, int y, int* xClient, int* yClient) {
    if (IsChild()) {
        if (ITavlet* parent = ParentRef()) {
            // The parent's step comes first, since this widget's position is relative to the
            // parent's client area. The inputs are passed by value, so x and y can also receive
            // the results.
            parent->ScreenToClient(x, y, &x, &y);
            parent->Release();
        }
    }
    const float scale = m_scale;
    int X = x - ScaleX(m_x);
    // The border is still in scaled pixels here, so it is multiplied by the scale and taken off
    // before the division. With x 100, the widget at pixel 20, a border of 10 and scale 2, the
    // steps give 80, 60 and 30.
    X = (int)(X - ScaleX(m_rgnBorder.left) * scale);
    X = (int)(X / scale);
    int Y = y - ScaleY(m_y);
    Y = (int)(Y - ScaleY(m_rgnBorder.top) * scale);
    Y = (int)(Y / scale);
    ClientViewShift(&X, &Y);
    if (xClient) *xClient = X;
    if (yClient) *yClient = Y;
    return S_OK;
}

HRESULT CTavlet::SetSize(int w, int h) {
    if (IsDestroyed() || (w == m_w && h == m_h)) return S_FALSE;
    BusyEnter();
    // Tested again because a Destroy on another thread may have begun between the first test and
    // BusyEnter.
    if (IsDestroyed()) {
        BusyLeave();
        return S_FALSE;
    }
    {
        // Size and surface change under one lock, so drawing code that holds it does not meet a
        // new size with the old surface.
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        m_w = w;
        m_h = h;
        MakeSurface();
    }
    // Sent outside the draw lock and before the redraw, so what the owner adjusts in answer to the
    // new size is in place when the widget is painted.
    CallCallback(ETavletMessage_Size, (DWORD_PTR)w, (DWORD_PTR)h);
    Redraw(nullptr, TRUE);
    BusyLeave();
    return S_OK;
}

HRESULT CTavlet::SetClientBorders(int left, int top, int right, int bottom) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        m_rgnBorder = STavletBorders{left, top, right, bottom};
    }
    // The list box adapts to its new client area before the redraw shows it.
    if (m_class == ETavletClass_ListBox) ListBoxBordersChanged();
    Redraw(nullptr, TRUE);
    return S_OK;
}

HRESULT CTavlet::SetDepth(float depth, BOOL bImmediately) {
    if (!bImmediately || depth == m_depth) return S_OK;
    m_depth = depth;
    IOBGraphicUniverse* universe = UniverseRef();
    if (universe) {
        universe->DepthChanged(static_cast<IOBGraphicObject*>(this), depth);
        // A hidden or fully transparent widget shows nothing, so a new depth changes no pixel and
        // no repaint is asked for.
        if (IsVisible() && m_alpha != 0) {
            OBRect rc;
            GetRect(&rc);
            universe->InvalidateRect(&rc);
        }
        universe->Release();
    }
    return S_OK;
}

// Records the universe and asks it to paint the widget's area; it does not add the widget to the
// universe's objects, which is what AddObject is for. A null universe just clears the member.
HRESULT CTavlet::JoinUniverse(IOBGraphicUniverse* universe) {
    RefReplace(m_universe, universe);
    if (universe && IsVisible() && m_alpha != 0) {
        OBRect rc;
        GetRect(&rc);
        universe->InvalidateRect(&rc);
    }
    return S_OK;
}

HRESULT CTavlet::LeaveUniverse() {
    // The member is emptied first, while the local reference keeps the universe alive long enough
    // to repaint the area the widget leaves.
    IOBGraphicUniverse* old = RefTake(m_universe);
    if (old && IsVisible() && m_alpha != 0) {
        OBRect rc;
        GetRect(&rc);
        old->InvalidateRect(&rc);
    }
    TavletRelease(old);
    return S_OK;
}

// ---- text and font -----------------------------------------------------------

HRESULT CTavlet::SetName(const char* psz) {
    if (!psz) return E_INVALIDARG;
    BusyEnter();
    if (IsDestroyed()) {
        BusyLeave();
        return S_FALSE;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        m_strName = psz;
        // Keeps the position inside the new text: with nSel at 8 and a new name of 3 bytes it
        // moves to 3. It is done under the same lock as the text, so drawing does not see an old
        // position with a shorter text.
        if (m_class == ETavletClass_Edit && m_data.edit->nSel > (int)m_strName.size())
            m_data.edit->nSel = (int)m_strName.size();
    }
    if (m_class == ETavletClass_Edit) {
        if (ITavlet* parent = ParentRef()) {
            // The parent is told of every SetName on an edit, even when the text is the same as
            // before. The draw lock is already released, so the parent may call back into this
            // widget.
            parent->Notify(ETavletNotify_EditChange, m_id, (DWORD_PTR)m_self);
            parent->Release();
        }
        EditGetLineInfo();
    } else if (m_class == ETavletClass_Static || m_class == ETavletClass_Button) {
        StaticGetLineInfo();
    }
    Redraw(nullptr, TRUE);
    BusyLeave();
    return S_OK;
}

HRESULT CTavlet::SetFont(OBFont* font) {
    BusyEnter();
    if (IsDestroyed()) {
        BusyLeave();
        return S_FALSE;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        // The new font is retained before the old one is let go. If both are the same font, the
        // other order could free it while it is being set.
        theme_surface::Retain(font);
        theme_surface::Clear(m_font);
        m_font = font;
    }
    switch (m_class) {
    case ETavletClass_ListBox:
        ListBoxFontChanged();
        break;
    case ETavletClass_DropList:
        if (m_data.droplist->lb) m_data.droplist->lb->SetFont(font);
        break;
    case ETavletClass_Static:
    case ETavletClass_Button:
        StaticGetLineInfo();
        break;
    case ETavletClass_Edit: {
        // A new font height changes how many whole lines fit, and the count is renewed before the
        // text is laid out again.
        m_data.edit->nVisibleLines = ScaleY(m_h) / std::max(theme_surface::FontHeight(font), 1);
        EditGetLineInfo();
        break;
    }
    default:
        break;
    }
    Redraw(nullptr, TRUE);
    BusyLeave();
    return S_OK;
}

// ---- switches ----------------------------------------------------------------

HRESULT CTavlet::Enable(BOOL bEnable) {
    // Both directions do nothing when the state is already right, so repeated calls cause no
    // redraws.
    if (bEnable) {
        if (HasStyle(ETavletStyle_Disabled)) {
            m_style &= ~(DWORD)ETavletStyle_Disabled;
            Redraw(nullptr, TRUE);
        }
        return S_OK;
    }
    if (HasStyle(ETavletStyle_Disabled)) return S_OK;
    m_style |= ETavletStyle_Disabled;
    // The hover and any press are given up together with the enabled state, so a disabled widget
    // does not keep an interaction begun before.
    if (HasState(ETavletState_Hovered)) SetHover(FALSE, 0, 0);
    TavletReleasePress(this);
    Redraw(nullptr, TRUE);
    return S_OK;
}

HRESULT CTavlet::IgnoreChildren(BOOL bIgnore) {
    if (!bIgnore) {
        m_style &= ~(DWORD)ETavletStyle_IgnoreChildren;
        return S_OK;
    }
    if (HasStyle(ETavletStyle_IgnoreChildren)) return S_OK;
    m_style |= ETavletStyle_IgnoreChildren;
    // The child is taken out of m_hover before it is told, so a call that comes back during
    // SetHover no longer finds it as the hovered one.
    ITavlet* hover = RefTake(m_hover);
    if (hover) {
        hover->SetHover(FALSE, 0, 0);
        hover->Release();
    }
    BOOL hasFocus;
    {
        // The lock covers only the test. SetFocus runs after it is released, because this mutex is
        // not recursive and a second lock on the same thread would hang.
        std::lock_guard<std::mutex> lock(m_refMutex);
        hasFocus = m_focus != nullptr;
    }
    if (hasFocus) SetFocus(static_cast<ITavlet*>(nullptr));
    return S_OK;
}

HRESULT CTavlet::SetSelected(BOOL bSelected) {
    // The bit is changed and the earlier style read in one atomic step, so when two threads select
    // the widget at once, only one sees the bit still clear and redraws.
    DWORD before = bSelected ? m_style.fetch_or(ETavletStyle_Selected)
                             : m_style.fetch_and(~(DWORD)ETavletStyle_Selected);
    if (((before & ETavletStyle_Selected) != 0) != (bSelected != 0)) Redraw(nullptr, TRUE);
    return S_OK;
}

