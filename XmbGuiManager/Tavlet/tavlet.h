// CTavlet: the one widget class of every kind. Each widget is a graphic
// object of the universe and an input consumer of the input manager.
//
// The bodies live in several files of library obtavlet:
//   tavlet.cpp             life cycle, tree, geometry, names, fonts, switches
//   tavlet_focus.cpp       focus, hover, messages, notifications, Show, Close
//   tavlet_draw.cpp        Move, Clock, Draw, Redraw, text layout, tool tips
//   tavlet_kinds.cpp       scroll, button, static, edit and anime operations
//   tavlet_process.cpp     Process (input records)
//   tavlet_listbox.cpp     list box and drop list operations
//   tavlet_menu.cpp        menu operations and the menu item builder
//   tavlet_edit_input.cpp  edit box mouse and key input
// and, in the Windows programs, windows/tavlet/tavlet_view.cpp (the view).
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "OBGraphic.h"
#include "OBInput.h"
#include "OBInputCodes.h"
#include "OBXmbGuiManager.h"
#include "Tavlet.h"
#include "TavletTheme.h"

struct ITavletTheme;

// Widths of a widget's frame around its client area.
struct STavletBorders {
    int left, top, right, bottom;
};

// (first byte, length in bytes) of each displayed line of a text.
typedef std::vector<std::pair<int, int>> TavletLineInfo;

struct _tagSScrollData {
    BOOL bVirtical;
    int nMax;
    int nMin;
    int nPos;
    int nOffsetPixel;  // added to the thumb position while dragging
    OBSurface* faceProgFull;
    BOOL bProgInvert;
    BOOL bProgStretch;
#ifdef OB_TAVLET_LATER_EDITION
    float fFullness;  // the last SetFullness
#endif
};

struct _tagSListBoxData {
    std::vector<std::string>* vxItems;
    std::vector<DWORD>* vxItemData;
    int nFirst;
    ITavletScroll* scroll;
    int nSel;
    int nHot;
    int nVisibleCount;
    int nFontHeight;     // pixels
    int nItemHeight;     // pixels
    int nItemMargins[4];  // left, top, right, bottom; design units
};

struct _tagSDropListData {
    ITavletListBox* lb;
    int nSel;
};

struct _tagSEditData {
    int nSel;          // caret, byte offset
    int nState;        // caret blink counter
    BOOL bShowSel;     // caret shown
    int nOffsetX;      // horizontal scroll, pixels, 0 or negative
    int nFirst;        // first visible line
    int nVisibleLines;
    UINT nMargins[2];  // left, right; design units
    UINT nMax;         // text limit in bytes
    TavletLineInfo* lineInfo;
    ITavletScroll* scroll;
};

struct _tagSStaticData {
    TavletLineInfo* lineInfo;
};

#ifdef OB_TAVLET_LATER_EDITION
// A button's text lines are laid out as a static's; its record goes on with
// the function its release runs and the images shown while it is checked.
struct _tagSButtonData : _tagSStaticData {
    std::string function;
#ifndef WELKARA
    OBSurface* checkedDown;
    OBSurface* checkedNormal;
    OBSurface* checkedHover;
#endif
};

// The view's record (tavlet_view.h).
struct _tagSViewData;
#endif

struct _tagSAnimeData {
    std::vector<OBSurface*>* frames;
    DWORD state;   // 1 playing, 0 stopped
    int progress;  // clocks since the first frame
    int interval;  // clocks per frame
};

struct _tagSMenuData {
    std::vector<std::string>* vxStrings;
    std::vector<DWORD>* vxIds;
    std::vector<DWORD_PTR>* vxData;  // owner-drawn items: the value given as text
    std::vector<DWORD>* vxFlags;
    std::vector<ITavlet*>* vxItems;
    int nItemHeight;
    int nIconWidth;
    OBSurface* surfaceCheck;
#ifdef OB_TAVLET_SETUVO
    int nSeparatorHeight;
    int clrSeparator[4];         // red, green, blue, alpha
    int rgnSeparatorMargins[4];  // left, top, right, bottom
#endif
    BOOL bValid;
};

struct _tagSListViewData {};

class CTavlet : public ITavletScroll,
                public ITavletButton,
                public ITavletListBox,
                public ITavletDropList,
                public ITavletEdit,
                public ITavletStatic,
                public ITavletAnime,
                public ITavletMenu,
#ifdef OB_TAVLET_SETUVO
                public ITavletView,
#endif
                public IOBGraphicObject,
                public IOBInputConsumer {
public:
    CTavlet();

    // What the widget factory does: constructs, calls Create and hands out
    // the IID_ITavlet interface (one reference) when out is not null.
    static HRESULT CreateInstance(IOBXmbGuiManager* mgr, ETavletClass tavletClass, DWORD tavletStyle,
                                  const char* pszName, int x, int y, int w, int h, float depth, ITavlet* parent,
                                  DWORD dwId, ITavletCallback* cb, ITavlet** out);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // ITavlet
    HRESULT SetName(const char* psz) override;
    HRESULT GetName(const char** ppsz) override;
    HRESULT GetClass(ETavletClass* tavletClass) override;
    HRESULT GetStyle(DWORD* tavletStyle) override;
    HRESULT Enable(BOOL bEnable) override;
    HRESULT IgnoreChildren(BOOL bIgnore) override;
    HRESULT SetSelected(BOOL bSelected) override;
    HRESULT Move(int x, int y, float scale, int alpha, BOOL bImmediately) override;
    HRESULT SetDepth(float depth, BOOL bImmediately) override;
#ifdef OB_TAVLET_LATER_EDITION
    float GetTopLevelDepth() override;
#endif
    HRESULT GetPosition(int* px, int* py, float* pscale, int* palpha) override;
    HRESULT SetSize(int w, int h) override;
    HRESULT GetSize(int* pw, int* ph) override;
    HRESULT GetClientRect(OBRect* pRect) override;
    HRESULT ScreenToClient(int x, int y, int* xClient, int* yClient) override;
    HRESULT ClientToScreen(int x, int y, int* xScreen, int* yScreen) override;
    HRESULT SetParent(ITavlet* parent) override;
    HRESULT GetParent(ITavlet** parent) override;
    HRESULT AddChild(ITavlet* child) override;
    HRESULT RemoveChild(ITavlet* child) override;
    HRESULT GetChildById(DWORD dwId, ITavlet** child) override;
    HRESULT Destroy() override;
    HRESULT Close() override;
    HRESULT GetTopLevelTavlet(ITavlet** top) override;
    HRESULT Show(EShowTavlet sv) override;
    HRESULT Redraw(const OBRect* pRect, BOOL bClientOnly) override;
    HRESULT SetStateImages(OBSurface* base, OBSurface* down, OBSurface* hover) override;
    HRESULT SetFont(OBFont* font) override;
    HRESULT GetFont(OBFont** font) override;
    HRESULT SetTextColor(BYTE r, BYTE g, BYTE b, BYTE a) override;
    HRESULT GetTextColor(BYTE* r, BYTE* g, BYTE* b, BYTE* a) override;
    HRESULT SetBgColor(BYTE r, BYTE g, BYTE b, BYTE a) override;
    HRESULT GetBgColor(BYTE* r, BYTE* g, BYTE* b, BYTE* a) override;
    HRESULT Notify(ETavletNotify notify, DWORD_PTR param1, DWORD_PTR param2) override;
    HRESULT SetFocus() override;
    HRESULT SetFocus(ITavlet* focus) override;
    HRESULT GetFocusedCtrl(ITavlet** focus) override;
    HRESULT GetCtrlId(DWORD* pdwId) override;
    HRESULT SetCtrlId(DWORD dwId) override;
    HRESULT SendMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) override;
    HRESULT SetHover(BOOL bHover, int x, int y) override;
    HRESULT GetHover(ITavlet** hover) override;
    HRESULT SetHover(ITavlet* hover) override;
    HRESULT SetToolTips(const char* pszTips) override;
    HRESULT SetClientBorders(int left, int top, int right, int bottom) override;
    HRESULT GetMoving(BOOL* bMoving) override;
#ifndef OB_TAVLET_SETUVO
    HRESULT SetMenuPopup(ITavlet* menu) override;  // tavlet_menu.cpp
#endif
#ifdef OB_TAVLET_LATER_EDITION
    HRESULT GetClientBorders(int* left, int* top, int* right, int* bottom) override;
    HRESULT SetCallback(ITavletCallback* cb) override;
    HRESULT GetCallback(ITavletCallback** cb) override;
#ifndef WELKARA
    HRESULT GetToolTips(const char** text) override;
    HRESULT SetUuid(const GUID* id) override;
    HRESULT Function(const char* name, IUnknown* argument, IUnknown** result) override;
#endif
#endif

    // ITavletScroll
    HRESULT SetScrollDirection(BOOL bVertical) override;
    HRESULT SetScrollRange(int minValue, int maxValue) override;
    HRESULT SetScrollPos(int value, BOOL bSilent) override;
    HRESULT GetScrollPos(int* pvalue) override;
    HRESULT SetFullness(float fullness) override;
    HRESULT SetProgressImage(OBSurface* faceFull, BOOL bInvert, BOOL bStretch) override;
#ifdef OB_TAVLET_LATER_EDITION
    HRESULT GetScrollDirection(BOOL* pbVertical) override;
    HRESULT GetScrollRange(int* pminValue, int* pmaxValue) override;
    HRESULT GetFullness(float* pfullness) override;
#endif

    virtual HRESULT Create(IOBXmbGuiManager* mgr, ETavletClass tavletClass, DWORD tavletStyle, const char* pszName,
                           int x, int y, int w, int h, float depth, ITavlet* parent, DWORD dwId,
                           ITavletCallback* cb);

    // ITavletButton
    HRESULT GetCheck(ETButtonState* pnChecked) override;
    HRESULT SetCheck(ETButtonState nChecked) override;
#ifdef OB_TAVLET_LATER_EDITION
    HRESULT SetFunction(const char* pszName) override;
    HRESULT GetFunction(const char** ppszName) override;
#ifndef WELKARA
    HRESULT SetCheckedStateImages(OBSurface* down, OBSurface* base, OBSurface* hover) override;
#endif
#endif

    // ITavletListBox and ITavletDropList (tavlet_listbox.cpp)
    HRESULT AddString(const char* text, int* index) override;
    HRESULT InsertString(int i, const char* text, int* index) override;
    HRESULT SetString(int i, const char* text) override;
    HRESULT GetString(int i, const char** text) override;
    HRESULT SetItemData(int i, DWORD data) override;
    HRESULT GetItemData(int i, DWORD* data) override;
    HRESULT DeleteString(int i) override;
    HRESULT ResetContent() override;
    HRESULT SetCurSel(int i) override;
    HRESULT GetCurSel(int* pi) override;
    HRESULT SetHotItem(int i) override;
    HRESULT GetHotItem(int* pi) override;
    HRESULT SetTopIndex(int i) override;
    HRESULT GetTopIndex(int* pi) override;
    HRESULT GetCount(int* pn) override;
    HRESULT GetVisibleCount(int* pn) override;
    HRESULT SetItemHeight(int h) override;
    HRESULT SetDropListStateImages(OBSurface* base, OBSurface* down,
                                   OBSurface* hover) override;

    // ITavletEdit
    HRESULT SetLimitText(int nMax) override;
    HRESULT SetMargins(UINT nLeft, UINT nRight) override;
    HRESULT SetSel(int nSel, BOOL bNoScroll) override;
    HRESULT GetSel(int* pnSel) override;
    HRESULT GetFirstVisibleLine(int* pnLineIdx) override;
#ifdef OB_TAVLET_LATER_EDITION
    HRESULT GetLimitText(UINT* pnMax) override;
    HRESULT GetMargins(UINT* pnLeft, UINT* pnRight) override;
#endif

    // ITavletStatic
    HRESULT GetFitTextHeight(int* pnHeight) override;

    // ITavletAnime
    HRESULT Play() override;
    HRESULT Stop() override;
    HRESULT Reset() override;
    HRESULT AddFrame(OBSurface* frame) override;
    HRESULT SetInterval(int miniSec) override;
#ifdef OB_TAVLET_LATER_EDITION
    HRESULT GetInterval(int* pnMiniSec) override;
#endif

    // ITavletMenu (tavlet_menu.cpp)
    HRESULT AppendMenu(DWORD dwFlags, DWORD dwId, const char* pszString) override;
#ifdef OB_TAVLET_SETUVO
    HRESULT ModifyMenu(DWORD dwFlags, DWORD dwIdOrPos, const char* pszString) override;
#endif
    HRESULT CheckMenuItem(DWORD dwId, DWORD dwCheckFlags) override;
    HRESULT PopupMenu(DWORD dwFlags, int x, int y) override;
    HRESULT PopupMenu(DWORD dwFlags, const OBRect* dest) override;
    HRESULT CloseMenu() override;

#ifdef OB_TAVLET_LATER_EDITION
    // The view (windows/tavlet/tavlet_view.cpp); the earlier build has the
    // same operations without the interface.
#ifdef WELKARA
#define OB_VIEW_OVERRIDE
#else
#define OB_VIEW_OVERRIDE override
#endif
    HRESULT SetViewPoint(int x, int y) OB_VIEW_OVERRIDE;
    HRESULT GetViewPoint(int* px, int* py) OB_VIEW_OVERRIDE;
    HRESULT SetViewRange(int w, int h) OB_VIEW_OVERRIDE;
    HRESULT GetViewRange(int* pw, int* ph) OB_VIEW_OVERRIDE;
    HRESULT SetWheelDist(int horizontal, int vertical) OB_VIEW_OVERRIDE;
    HRESULT GetWheelDist(int* phorizontal, int* pvertical) OB_VIEW_OVERRIDE;
#undef OB_VIEW_OVERRIDE
#endif

    // IOBGraphicObject
    HRESULT JoinUniverse(IOBGraphicUniverse* universe) override;
    HRESULT LeaveUniverse() override;
    float GetDepth() override;
    HRESULT Clock() override;
    HRESULT Draw(OBSurface* surface, const OBRect* rect) override;
    HRESULT GetRect(OBRect* rect) override;

    // IOBInputConsumer
    HRESULT AttachInputManager(IOBInputManager* pMgr) override;
    HRESULT ReleaseInputManager() override;
    HRESULT Process(const char* record) override;  // tavlet_process.cpp
    HRESULT OnFocus() override;
    HRESULT OnLostFocus() override;
    HRESULT LeaveInputManager() override;

    // Text layout and tool tips (tavlet_draw.cpp).
    HRESULT ShowTips();
    HRESULT GetLineInfo(int width, TavletLineInfo* lines);
    HRESULT StaticGetLineInfo();
    HRESULT EditGetLineInfo();
    HRESULT EditDrawText();
    // Scrolls the caret into view: S_FALSE when it was visible, S_OK when it scrolled.
    HRESULT EditEnsureSelVisible();

    // ---- Kind code of the list box, drop list, menu and edit input --------
    // List box set-up at the end of Create: scroll bar, font, row metrics
    // (tavlet_listbox.cpp).
    void ListBoxCreate(ITavletTheme* theme);
    // Drop list set-up at the end of Create: its popup list box and font.
    void DropListCreate();
    // A list box's font changed (called by SetFont after storing it).
    void ListBoxFontChanged();
    // A list box's client borders changed (called by SetClientBorders after
    // storing them, before the redraw).
    void ListBoxBordersChanged();
    // Opens a drop list's popup list below it.
    HRESULT DropListOpen();
#ifdef OB_TAVLET_LATER_EDITION
    // The button's record, or NULL for other kinds (tavlet_kinds.cpp).
    _tagSButtonData* ButtonData() const;
    // The view's record and its two bars, made in Create's kind steps and
    // freed by the destructor (tavlet_view.cpp).
    void ViewCreateRecord();
    void ViewCreateBars();
    void ViewFreeRecord();
    // Notify's view step: a bar that scrolled to a new position moves the
    // view point and the bars with it.
    void ViewBarScrolled(DWORD_PTR barId, int pos);
    // The view point, design units (tavlet_view_follow.cpp).
    void ViewPoint(int* x, int* y);
    // Scrolls the view the least that shows the child whole.
    void ViewShowChild(ITavlet* child);
    // A wheel record over the view: its vertical bar moves by the wheel
    // distance, up for a negative value, down for a positive one, whatever
    // the value's size (tavlet_view.cpp).
    void ViewWheel(int wheel);
    // The view's plane: its children moved by the view point, with the bars
    // that are shown drawn over them (tavlet_view.cpp, under m_drawMutex).
    void ViewDrawContent(OBSurface* s);
#endif
    // Destroys and releases a menu's item widgets (called by Destroy).
    void MenuDestroyItems();
    // Builds a menu's item widgets (tavlet_menu.cpp).
    HRESULT MenuRecreateTavlet();
    // Where the parent keeps a menu pop-up: the opened menu becomes it (or
    // takes the focus), and a closed one leaves it (tavlet_menu.cpp).
    void MenuPopupAtParent();
    void MenuLeaveParent();
    // Menu steps that each edition file defines: a separator item (false:
    // the flags name none; else its height moves *y on, and with `item` its
    // widget of width w is made), the focus of an opened menu, and what a
    // closed menu tells its parent.
    bool MenuSeparatorItem(DWORD flags, DWORD id, int w, int* y, ITavlet** item);
    void MenuTakeFocus(bool upwards);
    void MenuClosed();
    // Edit box input (tavlet_edit_input.cpp): a mouse record inside the
    // widget, in client coordinates, and a key record after the owner.
    HRESULT EditProcessMouse(const SOBIPMouseEvent* ev);
    HRESULT EditProcessKey(const char* record, HRESULT current);

    // ---- Helpers shared by the files of the class --------------------------
    static int ScaleX(double v);  // design units to pixels
    static int ScaleY(double v);
    static int UnscaleX(double p);  // pixels to design units
    static int UnscaleY(double p);
    HRESULT CallCallback(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2);
    BOOL HasCallback();
    // Pointer members guarded by m_refMutex: a copy with one reference, a
    // swap that keeps one reference to the new value and releases the old,
    // and taking the member out (the caller releases it).
    template <class T>
    T* RefCopy(T* const& member) {
        std::lock_guard<std::mutex> lock(m_refMutex);
        if (member) member->AddRef();
        return member;
    }
    template <class T>
    void RefReplace(T*& member, T* value) {
        if (value) value->AddRef();
        T* old;
        {
            std::lock_guard<std::mutex> lock(m_refMutex);
            old = member;
            member = value;
        }
        if (old) old->Release();
    }
    template <class T>
    T* RefTake(T*& member) {
        std::lock_guard<std::mutex> lock(m_refMutex);
        T* old = member;
        member = nullptr;
        return old;
    }
    // Calls f with each child until it returns true. The list is copied
    // with references under the children mutex, so that no child is called
    // while it is held.
    template <class F>
    void ForEachChild(F f) {
        std::vector<ITavlet*> children;
        {
            std::lock_guard<std::recursive_mutex> lock(m_childrenMutex);
            children = m_vxChildren;
            for (ITavlet* child : children) child->AddRef();
        }
        bool stop = false;
        for (ITavlet* child : children) {
            if (!stop) stop = f(child);
            child->Release();
        }
    }
    // Calls f with the graphic object of each child that has the child style.
    template <class F>
    void ForEachChildObject(F f) {
        ForEachChild([&f](ITavlet* child) {
            DWORD style = 0;
            child->GetStyle(&style);
            void* out = nullptr;
            if ((style & ETavletStyle_Child) && SUCCEEDED(child->QueryInterface(IID_IOBGraphicObject, &out)) && out) {
                IOBGraphicObject* obj = static_cast<IOBGraphicObject*>(out);
                f(obj);
                obj->Release();
            }
            return false;
        });
    }
    // The first visible, enabled child whose rectangle holds (x, y), in
    // client coordinates: one reference or NULL.
    ITavlet* ChildUnder(int x, int y);
    ITavlet* ParentRef();            // one reference or NULL
    IOBGraphicUniverse* UniverseRef();  // one reference or NULL
    ITavletTheme* ThemeRef();        // one reference or NULL
    IUnknown* LookupRef(REFGUID domain, REFIID iid);  // one reference or NULL
    BOOL IsDestroyed() const { return (m_style.load() & ETavletStyle_Destroyed) != 0; }
    BOOL IsVisible() const { return (m_style.load() & ETavletStyle_Visible) != 0; }
    BOOL IsChild() const { return (m_style.load() & ETavletStyle_Child) != 0; }
    BOOL HasStyle(DWORD bits) const { return (m_style.load() & bits) != 0; }
    BOOL HasState(DWORD bits) const { return (m_state.load() & bits) != 0; }
    // Invalidates a rectangle of this widget's placement (universe or parent).
    void InvalidatePlacement(const OBRect& rc);
    // Busy counter around Create, SetSize, SetName and SetFont, which
    // Destroy waits for; each edition file defines them (the later edition
    // keeps no count).
    void BusyEnter();
    void BusyLeave();
    void BusyWaitBeforeDestroy();
    void BusyDestroyDone();
    // Destroy's and the destructor's steps that each edition file defines:
    // the registered identifier, the menu pop-up kept for the parent, and
    // the records of buttons and of kinds the shared steps do not know.
    void ForgetUuid();
    void ReleaseMenuPopup();
    void FreeButtonData();
    void FreeOtherKindData();
    void FreeStaticData();
    // The interface of a kind the shared steps do not know, answered for
    // this widget's kind (NULL: none); each edition file defines it.
    const IID* OtherKindFace() const;
    // The view point a view's client origin moves by, on the way to the
    // screen (ClientToScreen's origin, design units) and to the client
    // (ScreenToClient's point, pixels); each edition file defines them.
    void ScreenViewShift(int* left, int* top);
    void ClientViewShift(int* x, int* y);
    // Focus steps (tavlet_focus.cpp): the first child that takes the focus
    // gets it, and a hidden child gives up its parent's.
    void FocusFirstChild();
    void LeaveParentFocus();
    // Focus and message steps that each edition file defines: a kind the
    // shared steps do not know showing its newly focused child and following
    // its bar, and the messages of a menu's items that go on to its parent.
    void OtherKindFocused(ITavlet* focus);
    void OtherKindScrolled(DWORD_PTR barId, int pos);
    static bool MenuPassesOn(ETavletMessage msg);
    // Kind steps that each edition file defines: a scroll bar keeping its
    // last fullness, and a drop list's popup raised over its window.
    void KeepFullness(float fullness);
    void RaiseDropList(ITavletListBox* list);
    void BlockDraw(int delta);  // the drawing block count, under m_drawMutex
    // Edit boxes that tell an input-method console about their focus.
    BOOL IsPlainEdit() const;
    void TellConsoleFocus(BOOL focused);
    HRESULT MakeSurface();  // under m_drawMutex
    // Create's steps: the kind's record, the parent, the borders, the kind's
    // own parts and the universe (tavlet.cpp).
    void CreateKindData(ITavletTheme* theme);
    void JoinParent(ITavlet* parent);
    void CreateBorders(ITavletTheme* theme);
    void TakeDefaultFont(ITavletTheme* theme, ETavletFontType type);
    void CreateKindParts(ITavletTheme* theme);
    void JoinUniverse();
    // Create's steps that each edition file defines: a button's record, the
    // menu metrics the theme gives, and the record and parts of kinds the
    // shared steps do not know (false: no such kind).
    void CreateButtonData();
    void ReadMenuItemConfig(ITavletTheme* theme);
    bool CreateOtherKindData();
    void CreateOtherKindParts();
    // Redraw's steps under m_drawMutex (tavlet_draw.cpp).
    void RedrawBackground(const OBRect* pRect, BOOL bClientOnly, int cx, int cy);
    void RedrawStateImage(DWORD state);
    void RedrawTexts(ITavletTheme* theme, DWORD style, DWORD state);
    void RedrawClient(const OBRect* pRect);
    void InvalidateRedrawn(const OBRect* pRect, BOOL bClientOnly, int cx, int cy);
    // Draws into `sub` every child with the child style but the two left
    // out, skipping those wholly outside `clip` (they would draw nothing).
    void DrawChildObjects(OBSurface* sub, const OBRect& clip, IOBGraphicObject* except1 = nullptr,
                          IOBGraphicObject* except2 = nullptr);
    // Redraw's steps that each edition file defines: the picture of a checked
    // widget (false: the edition shows none for it), the name as the theme
    // draws it, a kind's own client area (false: none), and the view point a
    // client origin moves by, in pixels.
    bool CheckedImage(bool hovered, OBSurface** image) const;
    void DrawName(ITavletTheme* theme, DWORD style, DWORD state);
    bool DrawOtherKindClient();
    void SubtractViewPoint(int* x, int* y) const;
    // EditProcessKey's steps (tavlet_edit_input.cpp).
    bool EditKeyToConsole(const char* record, HRESULT* result);
    bool EditMoveCaret(BYTE code, HRESULT* result);
    HRESULT EditChangeText(const char* record);
    // The pieces a paste inserts one after the other; each edition file
    // defines it.
    static std::vector<std::string> PastePieces(const std::string& pasted);
    // Redraw steps of the kinds (under m_drawMutex).
    void ScrollDrawPictures(int* ix, int* iy);
    void StaticDrawLines();
    void ListBoxDrawRows(ITavletTheme* theme);
    void DropListDrawText();
    ITavlet* Self() const { return m_self; }
    static CTavlet* FromTavlet(ITavlet* t);  // NULL when t is not a CTavlet

protected:
    virtual ~CTavlet();

public:
    LONG m_nRef;
    IOBXmbGuiManager* m_mgr;
    IOBGraphicUniverse* m_universe;
    IOBInputManager* m_inputMgr;
    OBSurface* m_surface;
    OBSurface* m_surfaceBgNormal;
    OBSurface* m_surfaceBgDown;
    OBSurface* m_surfaceBgHover;
    OBFont* m_font;
    STavletBorders m_rgnBorder;  // design units
    // Both recursive: a widget's own calls re-enter them on one thread.
    std::recursive_mutex m_drawMutex;
    std::recursive_mutex m_childrenMutex;
#ifndef OB_TAVLET_LATER_EDITION
    std::condition_variable m_dataCondition;
    std::mutex m_dataConditionMutex;
    LONG m_dataSemVal;
#endif
#ifdef OB_TAVLET_SETUVO
    GUID* m_pUuid;  // registered with the GUI manager under it
#endif
    ITavlet* m_self;
    ITavlet* m_parent;
    ITavlet* m_hover;
    ITavlet* m_focus;
#ifndef OB_TAVLET_SETUVO
    ITavlet* m_menuPopup;
#endif
    std::vector<ITavlet*> m_vxChildren;
    int m_mousePressX, m_mousePressY;
    ITavletCallback* m_cb;
    ETavletClass m_class;
    std::atomic<DWORD> m_style;
    DWORD m_id;
    std::string m_strName;
    std::string m_strTips;
    std::atomic<DWORD> m_state;
    std::atomic<float> m_scale;
    std::atomic<int> m_x, m_y;
    std::atomic<int> m_w, m_h;
    std::atomic<int> m_alpha;
    std::atomic<float> m_depth;
    BYTE m_color[4];
    BYTE m_colorBg[4];
    std::atomic<int> m_destX, m_destY;
    std::atomic<float> m_destScale;
    std::atomic<int> m_destAlpha;
    std::atomic<BOOL> m_bMoving;
    LONG m_nBlockDraw;
#ifdef OB_TAVLET_SETUVO
    BYTE lastKey;  // the last key the input handler took
#endif
    union {
        void* p;
        _tagSScrollData* scroll;
        _tagSListBoxData* listbox;
        _tagSDropListData* droplist;
        _tagSEditData* edit;
        _tagSStaticData* stat;
        _tagSAnimeData* anime;
        _tagSMenuData* menu;
#ifdef OB_TAVLET_LATER_EDITION
        _tagSViewData* view;
#endif
    } m_data;

    // Guards the pointers that other threads copy out with a reference
    // (m_cb, m_parent, m_universe, m_hover, m_focus).
    std::mutex m_refMutex;
#ifndef OB_TAVLET_LATER_EDITION
    // Destroy in progress and the threads inside busy operations, so that a
    // Destroy raised from a callback of the same thread does not wait for
    // itself.
    BOOL m_bDestroying;
    std::thread::id m_destroyThread;
    std::vector<std::thread::id> m_busyThreads;
#endif
};
