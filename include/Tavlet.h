// The widget interfaces: one widget object of every kind (window, button,
// scroll or progress bar, static text, frame animation, list box, drop list,
// edit box, menu), its owner callback, messages, notifications and styles.
// Positions and sizes are design units of the 1024 x 600 screen; rectangles
// and surfaces are screen pixels.
#pragma once

#include "OBGraphicTypes.h"

#include "OBGuids.h"
#include "OBUnknown.h"

#include "tavlet_edition.h"

struct ITavlet;

OB_DEFINE_GUID(IID_ITavlet, 0x2A6E1C40, 0xB1F2, 0x11DD, 0x9A, 0x10, 0x00, 0x12, 0xF0, 0xA1, 0x21, 0x37);
OB_DEFINE_GUID(IID_ITavletScroll, 0x2A6E1C41, 0xB1F2, 0x11DD, 0x9A, 0x10, 0x00, 0x12, 0xF0, 0xA1, 0x21, 0x37);
OB_DEFINE_GUID(IID_ITavletButton, 0x2A6E1C42, 0xB1F2, 0x11DD, 0x9A, 0x10, 0x00, 0x12, 0xF0, 0xA1, 0x21, 0x37);
OB_DEFINE_GUID(IID_ITavletListBox, 0x2A6E1C43, 0xB1F2, 0x11DD, 0x9A, 0x10, 0x00, 0x12, 0xF0, 0xA1, 0x21, 0x37);
OB_DEFINE_GUID(IID_ITavletDropList, 0x2A6E1C44, 0xB1F2, 0x11DD, 0x9A, 0x10, 0x00, 0x12, 0xF0, 0xA1, 0x21, 0x37);
OB_DEFINE_GUID(IID_ITavletEdit, 0x2A6E1C45, 0xB1F2, 0x11DD, 0x9A, 0x10, 0x00, 0x12, 0xF0, 0xA1, 0x21, 0x37);
OB_DEFINE_GUID(IID_ITavletStatic, 0x2A6E1C46, 0xB1F2, 0x11DD, 0x9A, 0x10, 0x00, 0x12, 0xF0, 0xA1, 0x21, 0x37);
OB_DEFINE_GUID(IID_ITavletAnime, 0x2A6E1C47, 0xB1F2, 0x11DD, 0x9A, 0x10, 0x00, 0x12, 0xF0, 0xA1, 0x21, 0x37);
OB_DEFINE_GUID(IID_ITavletMenu, 0x2A6E1C48, 0xB1F2, 0x11DD, 0x9A, 0x10, 0x00, 0x12, 0xF0, 0xA1, 0x21, 0x37);
OB_DEFINE_GUID(IID_ITavletCallback, 0x2A6E1C49, 0xB1F2, 0x11DD, 0x9A, 0x10, 0x00, 0x12, 0xF0, 0xA1, 0x21, 0x37);
#ifdef OB_TAVLET_SETUVO
OB_DEFINE_GUID(IID_ITavletView, 0xFBC52E80, 0xB0E9, 0x11DF, 0x92, 0x54, 0x00, 0x25, 0xD3, 0x6E, 0xD9, 0x47);
#endif

// Widget kinds.
enum _tagETavletClass {
    ETavletClass_PopUp = 0,
    ETavletClass_Button = 1,
    ETavletClass_Scroll = 2,
    ETavletClass_Static = 3,
    ETavletClass_Anime = 4,
    ETavletClass_ListBox = 5,
    ETavletClass_ListView = 6,
    ETavletClass_DropList = 7,
    ETavletClass_Edit = 8,
    ETavletClass_Menu = 9,
#ifdef OB_TAVLET_LATER_EDITION
    // A container whose children lie on a larger plane shown through two
    // scroll bars of its own.
    ETavletClass_View = 10,
#endif
};
typedef _tagETavletClass ETavletClass;

// Style bits common to every kind.
enum _tagETavletStyle : DWORD {
    ETavletStyle_Visible = 0x1,
    ETavletStyle_Frame = 0x2,
    ETavletStyle_Focused = 0x4,
    ETavletStyle_PassToParent = 0x10,   // unhandled messages go on to the parent
    ETavletStyle_NeedFocus = 0x20,      // a pointer press gives the focus
    ETavletStyle_Child = 0x40,
    ETavletStyle_IgnoreChildren = 0x80,
    ETavletStyle_Selected = 0x100,
    ETavletStyle_NoActiveFrame = 0x200,
    ETavletStyle_HoverFocus = 0x400,
    ETavletStyle_NotifyLostFocus = 0x2000,
    ETavletStyle_Disabled = 0x4000,
    ETavletStyle_Destroyed = 0x8000,
};

// Kind-specific style bits; the same bit means different things per kind.
enum _tagETavletKindStyle : DWORD {
    // Scroll
    ETavletScrollStyle_Horizontal = 0x10000,
    ETavletScrollStyle_CommitOnRelease = 0x20000,
    // Button
    ETavletButtonStyle_Left = 0x10000,
    ETavletButtonStyle_Right = 0x20000,
    ETavletButtonStyle_Top = 0x40000,
    ETavletButtonStyle_Bottom = 0x80000,
    ETavletButtonStyle_Underline = 0x100000,
    ETavletButtonStyle_HoverUnderline = 0x200000,
    // Static
    ETavletStaticStyle_NotifyClick = 0x10000,
    ETavletStaticStyle_Right = 0x20000,
    ETavletStaticStyle_Center = 0x40000,
    ETavletStaticStyle_Underline = 0x80000,
    ETavletStaticStyle_Bottom = 0x100000,
    ETavletStaticStyle_VCenter = 0x200000,
    ETavletStaticStyle_Ellipsis = 0x400000,  // the last line that fits ends in "..."
    // Edit
    ETavletEditStyle_Digits = 0x10000,
    ETavletEditStyle_Password = 0x20000,
    ETavletEditStyle_ReadOnly = 0x40000,
    ETavletEditStyle_MultiLine = 0x80000,
    // ListBox
    ETavletListBoxStyle_NotifyClick = 0x10000,
    ETavletListBoxStyle_TrackPointer = 0x20000,
    ETavletListBoxStyle_OwnerDraw = 0x40000,
    ETavletListBoxStyle_NoScroll = 0x80000,
    // Menu
    ETavletMenuStyle_TakeFocus = 0x10000,
};

// State bits.
enum _tagETavletState : DWORD {
    ETavletState_CheckMask = 0x3,
    ETavletState_Hovered = 0x4,
    ETavletState_Pressed = 0x8,
};

// Button check state, kept in the two low state bits.
enum _tagETButtonState {
    ETButtonState_Unchecked = 0,
    ETButtonState_Checked = 1,
};
typedef _tagETButtonState ETButtonState;

// Messages to the owner callback. Parameters that may carry a pointer are
// pointer-sized.
enum _tagETavletMessage {
    ETavletMessage_Create = 0,            // param1: the widget (ITavlet*)
    ETavletMessage_Destroy = 1,
    ETavletMessage_Draw = 2,              // param1: client sub-surface (OBSurface*)
    ETavletMessage_Size = 3,              // param1, param2: new width, height (design units)
    ETavletMessage_Activate = 4,          // param1: 1 gained, 0 lost the focus
    ETavletMessage_Command = 5,           // param1: control id, param2: value
    ETavletMessage_Input = 6,             // param1: the input record; S_OK consumes it
    ETavletMessage_Clock = 7,
    ETavletMessage_FocusedCtrlChanged = 8,
    ETavletMessage_Close = 9,             // S_FALSE lets Close go on
    ETavletMessage_Notify = 10,           // param1: control id, param2: STavletNotify*
    ETavletMessage_DrawItem = 11,         // param1: surface, param2: draw-item record
    ETavletMessage_MeasureItem = 12,      // param1: STavletMenuDrawItem*
    ETavletMessage_QueryDragSource = 13,  // param1: point, x high 16 bits, y low 16 bits
    ETavletMessage_DorpDragSource = 14,
#ifdef OB_TAVLET_LATER_EDITION
    ETavletMessage_RunFunction = 15,      // param1: the function's name
    ETavletMessage_CallbackSet = 16,      // param1: the widget (ITavlet*)
    ETavletMessage_SystemEvent = 0x11,    // param1: a text the command server broadcasts
    ETavletMessage_Function = 0xF000,     // param1: "C", param2: ITSList* [name, argument]
#endif
    ETavletMessage_Custom = 0x10000,
#ifdef OB_TAVLET_LATER_EDITION
    ETavletMessage_QueryWeight = 0x10008,  // param1: float* for the layout's "weight"
    ETavletMessage_QueryGroup = 0x1000D,   // param1: buffer for the layout's "group" text
#endif
};
typedef _tagETavletMessage ETavletMessage;

// Notifications from a child to its parent's Notify.
enum _tagETavletNotify {
    ETavletNotify_ButtonClick = 0,
    ETavletNotify_Scroll = 1,
    ETavletNotify_MouseClick = 2,
    ETavletNotify_SelChanging = 3,
    ETavletNotify_SelChange = 4,
    ETavletNotify_HotChanging = 5,
    ETavletNotify_HotChange = 6,
    ETavletNotify_LostFocus = 7,
    ETavletNotify_EditChange = 8,
};
typedef _tagETavletNotify ETavletNotify;

// param2 of ETavletMessage_Notify; lives only during the call.
typedef struct _tagSTavletNotify {
    UINT type;
    ITavlet* from;
} STavletNotify;

enum _tagEShowTavlet {
    EShowTavlet_Show = 0,
    EShowTavlet_Hide = 1,
    EShowTavlet_Minimized = 2,
    EShowTavlet_Restore = 3,
};
typedef _tagEShowTavlet EShowTavlet;

// Owner-draw state bits.
enum _tagEOwnerDrawState {
    EODState_Checked = 0x1,
    EODState_Selected = 0x2,
    EODState_Hot = 0x4,
    EODState_Hovered = 0x8,
    EODState_Focused = 0x10,
};
typedef _tagEOwnerDrawState EOwnerDrawState;

// param2 of ETavletMessage_DrawItem from an owner-drawn list box.
typedef struct _tagSTavletListBoxDrawItem {
    int nIdx;
    OBRect rcItem;
    DWORD state;  // EOwnerDrawState bits
    DWORD dwData;
} STavletListBoxDrawItem;

// Measure and draw record of an owner-drawn menu item. The item data is the
// value given in place of the text, so it is pointer-sized.
typedef struct tagSTavletMenuDrawItem {
    int nIdx;
    OBRect rcItem;
    DWORD state;  // EOwnerDrawState bits
    DWORD_PTR dwData;
    DWORD dwId;
} STavletMenuDrawItem;

// Menu item flags (AppendMenu, CheckMenuItem).
enum _tagETavletMenuFlags : DWORD {
#ifdef OB_TAVLET_LATER_EDITION
    // A line between items; the earlier build makes it a plain item.
    ETavletMenu_Separator = 0x1,
#endif
    ETavletMenu_OwnerDraw = 0x2,
    ETavletMenu_Checked = 0x8,
#ifdef OB_TAVLET_LATER_EDITION
    // Built and clickable like the others, but never focused when the menu
    // opens.
    ETavletMenu_Disabled = 0x10,
#endif
    // The item argument is a position, not an id; never stored.
    ETavletMenu_ByPosition = 0x80000000u,
};

// Tool-tip alignment flags.
enum _tagETavletTipAlign : DWORD {
    ETavletTip_Left = 0x1,
    ETavletTip_Right = 0x2,
    ETavletTip_Below = 0x4,
    ETavletTip_Above = 0x8,
};

// The owner's message handler. S_FALSE means "not handled".
struct ITavletCallback : IUnknown {
    virtual HRESULT OnTavletMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) = 0;
};

struct ITavlet : IUnknown {
    virtual HRESULT SetName(const char* psz) = 0;
    // The widget's own text, valid until it changes.
    virtual HRESULT GetName(const char** ppsz) = 0;
    virtual HRESULT GetClass(ETavletClass* tavletClass) = 0;
    virtual HRESULT GetStyle(DWORD* tavletStyle) = 0;
    virtual HRESULT Enable(BOOL bEnable) = 0;
    virtual HRESULT IgnoreChildren(BOOL bIgnore) = 0;
    virtual HRESULT SetSelected(BOOL bSelected) = 0;
    virtual HRESULT Move(int x, int y, float scale, int alpha, BOOL bImmediately) = 0;
    virtual HRESULT SetDepth(float depth, BOOL bImmediately) = 0;
#ifdef OB_TAVLET_LATER_EDITION
    virtual float GetDepth() = 0;
    // The depth of the nearest ancestor without the child style, or the
    // widget's own.
    virtual float GetTopLevelDepth() = 0;
#endif
    virtual HRESULT GetPosition(int* px, int* py, float* pscale, int* palpha) = 0;
    virtual HRESULT SetSize(int w, int h) = 0;
    virtual HRESULT GetSize(int* pw, int* ph) = 0;
    virtual HRESULT GetClientRect(OBRect* pRect) = 0;
    virtual HRESULT ScreenToClient(int x, int y, int* xClient, int* yClient) = 0;
    virtual HRESULT ClientToScreen(int x, int y, int* xScreen, int* yScreen) = 0;
#ifndef OB_TAVLET_LATER_EDITION
    // Not implemented: E_NOTIMPL.
#endif
    virtual HRESULT SetParent(ITavlet* parent) = 0;
    virtual HRESULT GetParent(ITavlet** parent) = 0;
    virtual HRESULT AddChild(ITavlet* child) = 0;
    virtual HRESULT RemoveChild(ITavlet* child) = 0;
    virtual HRESULT GetChildById(DWORD dwId, ITavlet** child) = 0;
    virtual HRESULT Destroy() = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT GetTopLevelTavlet(ITavlet** top) = 0;
    virtual HRESULT Show(EShowTavlet sv) = 0;
    virtual HRESULT Redraw(const OBRect* pRect, BOOL bClientOnly) = 0;
    virtual HRESULT SetStateImages(OBSurface* base, OBSurface* down, OBSurface* hover) = 0;
    virtual HRESULT SetFont(OBFont* font) = 0;
    virtual HRESULT GetFont(OBFont** font) = 0;
    virtual HRESULT SetTextColor(BYTE r, BYTE g, BYTE b, BYTE a) = 0;
    virtual HRESULT GetTextColor(BYTE* r, BYTE* g, BYTE* b, BYTE* a) = 0;
    virtual HRESULT SetBgColor(BYTE r, BYTE g, BYTE b, BYTE a) = 0;
    virtual HRESULT GetBgColor(BYTE* r, BYTE* g, BYTE* b, BYTE* a) = 0;
    virtual HRESULT Notify(ETavletNotify notify, DWORD_PTR param1, DWORD_PTR param2) = 0;
    virtual HRESULT SetFocus() = 0;
    virtual HRESULT SetFocus(ITavlet* focus) = 0;
    virtual HRESULT GetFocusedCtrl(ITavlet** focus) = 0;
    virtual HRESULT GetCtrlId(DWORD* pdwId) = 0;
    virtual HRESULT SetCtrlId(DWORD dwId) = 0;
    virtual HRESULT SendMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) = 0;
    virtual HRESULT SetHover(BOOL bHover, int x, int y) = 0;
    virtual HRESULT GetHover(ITavlet** hover) = 0;
    virtual HRESULT SetHover(ITavlet* hover) = 0;
    virtual HRESULT SetToolTips(const char* pszTips) = 0;
#ifdef OB_TAVLET_SETUVO
    // Valid until the next SetToolTips or the widget's end.
    virtual HRESULT GetToolTips(const char** text) = 0;
#endif
    virtual HRESULT SetClientBorders(int left, int top, int right, int bottom) = 0;
#ifdef OB_TAVLET_LATER_EDITION
    // Design units; a null pointer is skipped.
    virtual HRESULT GetClientBorders(int* left, int* top, int* right, int* bottom) = 0;
#endif
    virtual HRESULT GetMoving(BOOL* bMoving) = 0;
#ifndef OB_TAVLET_SETUVO
    virtual HRESULT SetMenuPopup(ITavlet* menu) = 0;
#endif
#ifdef OB_TAVLET_LATER_EDITION
    // The new owner, when there is one, gets ETavletMessage_CallbackSet.
    virtual HRESULT SetCallback(ITavletCallback* cb) = 0;
    virtual HRESULT GetCallback(ITavletCallback** cb) = 0;
#ifndef WELKARA
    // Registers the widget with the GUI manager under a copy of id; NULL
    // only drops the registration it had.
    virtual HRESULT SetUuid(const GUID* id) = 0;
    // Asks the owner to run a script function: name and argument (an
    // integer 0 when NULL) go out as ETavletMessage_Function; the answer's
    // third list item comes back in *result when result is given.
    virtual HRESULT Function(const char* name, IUnknown* argument, IUnknown** result) = 0;
#endif
#endif
};

// Scroll and progress bars.
#ifndef OB_TAVLET_LATER_EDITION
struct ITavletScroll : ITavlet {
    virtual HRESULT SetScrollDirection(BOOL bVertical) = 0;
    virtual HRESULT SetScrollRange(int minValue, int maxValue) = 0;
    // E_INVALIDARG outside the range; notifies the parent unless bSilent.
    virtual HRESULT SetScrollPos(int value, BOOL bSilent) = 0;
    virtual HRESULT GetScrollPos(int* pvalue) = 0;
    virtual HRESULT SetFullness(float fullness) = 0;
    virtual HRESULT SetProgressImage(OBSurface* faceFull, BOOL bInvert, BOOL bStretch) = 0;
};

struct ITavletButton : ITavlet {
    virtual HRESULT GetCheck(ETButtonState* pnChecked) = 0;
    virtual HRESULT SetCheck(ETButtonState nChecked) = 0;
};
#else
// A position moved into the range by either setter is told to the parent
// (ETavletNotify_Scroll with the bar's id); SetScrollPos only unless bSilent.
struct ITavletScroll : ITavlet {
    virtual HRESULT SetScrollDirection(BOOL bVertical) = 0;
    virtual HRESULT GetScrollDirection(BOOL* pbVertical) = 0;
    virtual HRESULT SetScrollRange(int minValue, int maxValue) = 0;
    virtual HRESULT GetScrollRange(int* pminValue, int* pmaxValue) = 0;
    // A value outside the range becomes its nearer end.
    virtual HRESULT SetScrollPos(int value, BOOL bSilent) = 0;
    virtual HRESULT GetScrollPos(int* pvalue) = 0;
    virtual HRESULT SetFullness(float fullness) = 0;
    virtual HRESULT GetFullness(float* pfullness) = 0;
    virtual HRESULT SetProgressImage(OBSurface* faceFull, BOOL bInvert, BOOL bStretch) = 0;
};

struct ITavletButton : ITavlet {
    virtual HRESULT GetCheck(ETButtonState* pnChecked) = 0;
    virtual HRESULT SetCheck(ETButtonState nChecked) = 0;
    // The function a release of the pressed button asks its parent to run
    // (ETavletMessage_RunFunction); NULL or empty runs none.
    virtual HRESULT SetFunction(const char* pszName) = 0;
    // Valid until the next SetFunction.
    virtual HRESULT GetFunction(const char** ppszName) = 0;
#ifndef WELKARA
    // Shown while checked in place of the pressed, normal and hover images;
    // NULL keeps the regular image of that state.
    virtual HRESULT SetCheckedStateImages(OBSurface* down, OBSurface* base, OBSurface* hover) = 0;
#endif
};
#endif

// List operations answer E_FAIL for an index outside the rows.
struct ITavletListBox : ITavlet {
    virtual HRESULT AddString(const char* text, int* index) = 0;
    virtual HRESULT InsertString(int i, const char* text, int* index) = 0;
    virtual HRESULT SetString(int i, const char* text) = 0;
    virtual HRESULT GetString(int i, const char** text) = 0;
    virtual HRESULT SetItemData(int i, DWORD data) = 0;
    virtual HRESULT GetItemData(int i, DWORD* data) = 0;
    virtual HRESULT DeleteString(int i) = 0;
    virtual HRESULT ResetContent() = 0;
    virtual HRESULT SetCurSel(int i) = 0;
    virtual HRESULT GetCurSel(int* pi) = 0;
    virtual HRESULT SetHotItem(int i) = 0;
    virtual HRESULT GetHotItem(int* pi) = 0;
    virtual HRESULT SetTopIndex(int i) = 0;
    virtual HRESULT GetTopIndex(int* pi) = 0;
    virtual HRESULT GetCount(int* pn) = 0;
    virtual HRESULT GetVisibleCount(int* pn) = 0;
    virtual HRESULT SetItemHeight(int h) = 0;
};

struct ITavletDropList : ITavlet {
    virtual HRESULT AddString(const char* text, int* index) = 0;
    virtual HRESULT InsertString(int i, const char* text, int* index) = 0;
    virtual HRESULT SetString(int i, const char* text) = 0;
    virtual HRESULT GetString(int i, const char** text) = 0;
    virtual HRESULT SetItemData(int i, DWORD data) = 0;
    virtual HRESULT GetItemData(int i, DWORD* data) = 0;
    virtual HRESULT DeleteString(int i) = 0;
    virtual HRESULT ResetContent() = 0;
    virtual HRESULT SetCurSel(int i) = 0;
    virtual HRESULT GetCurSel(int* pi) = 0;
    virtual HRESULT GetCount(int* pn) = 0;
    virtual HRESULT SetDropListStateImages(OBSurface* base, OBSurface* down,
                                           OBSurface* hover) = 0;
};

// Edit boxes; positions are byte offsets into the text.
struct ITavletEdit : ITavlet {
    virtual HRESULT SetLimitText(int nMax) = 0;
#ifdef OB_TAVLET_LATER_EDITION
    virtual HRESULT GetLimitText(UINT* pnMax) = 0;
#endif
    virtual HRESULT SetMargins(UINT nLeft, UINT nRight) = 0;
#ifdef OB_TAVLET_LATER_EDITION
    virtual HRESULT GetMargins(UINT* pnLeft, UINT* pnRight) = 0;
#endif
    virtual HRESULT SetSel(int nSel, BOOL bNoScroll) = 0;
    virtual HRESULT GetSel(int* pnSel) = 0;
    virtual HRESULT GetFirstVisibleLine(int* pnLineIdx) = 0;
};

struct ITavletStatic : ITavlet {
    // Design-unit height that shows every line of the text.
    virtual HRESULT GetFitTextHeight(int* pnHeight) = 0;
};

// Frame animations, 15 clocks a second.
struct ITavletAnime : ITavlet {
    virtual HRESULT Play() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT AddFrame(OBSurface* frame) = 0;
    virtual HRESULT SetInterval(int miniSec) = 0;
#ifdef OB_TAVLET_LATER_EDITION
    // The interval in whole clocks, as milliseconds (100 set gives 66).
    virtual HRESULT GetInterval(int* pnMiniSec) = 0;
#endif
};

struct ITavletMenu : ITavlet {
    virtual HRESULT AppendMenu(DWORD dwFlags, DWORD dwId, const char* pszString) = 0;
#ifdef OB_TAVLET_SETUVO
    // Replaces the text (or owner data) and the flags of the first item
    // with that id, or of the one at that position with
    // ETavletMenu_ByPosition; E_INVALIDARG when there is none.
    virtual HRESULT ModifyMenu(DWORD dwFlags, DWORD dwIdOrPos, const char* pszString) = 0;
#endif
    virtual HRESULT CheckMenuItem(DWORD dwId, DWORD dwCheckFlags) = 0;
    virtual HRESULT PopupMenu(DWORD dwFlags, int x, int y) = 0;
    virtual HRESULT PopupMenu(DWORD dwFlags, const OBRect* dest) = 0;
    virtual HRESULT CloseMenu() = 0;
};

#ifdef OB_TAVLET_SETUVO
// The view: its children lie on a plane of the view range, of which the part
// at the view point shows; a vertical (id 0x10000) and a horizontal (id
// 0x10001) scroll bar of its own, shown only when needed, move that point.
// Values are design units; every operation answers S_OK.
struct ITavletView : ITavlet {
    // Moves the bars to (x, y); the view follows their notifications.
    virtual HRESULT SetViewPoint(int x, int y) = 0;
    virtual HRESULT GetViewPoint(int* px, int* py) = 0;
    // The plane's size; lays out the bars.
    virtual HRESULT SetViewRange(int w, int h) = 0;
    virtual HRESULT GetViewRange(int* pw, int* ph) = 0;
    // Plane units per wheel record; only the vertical one is used.
    virtual HRESULT SetWheelDist(int horizontal, int vertical) = 0;
    virtual HRESULT GetWheelDist(int* phorizontal, int* pvertical) = 0;
};
#endif

// An input-method console that another component may register under
// Domain_InputMethodConsole; nothing in the shell provides one.
struct ITavletInputMethodConsole : IUnknown {
    virtual HRESULT Open() = 0;
    // Called once when the widget framework stops.
    virtual HRESULT Close() = 0;
    // 0 when the console took the record, 1 when not, negative on failure.
    virtual HRESULT ProcessKey(const char* record) = 0;
    // Without a buffer: the size of the composed text in *length; with one,
    // the text ended by a zero byte within that size.
    virtual HRESULT GetResultString(char* buffer, int* length) = 0;
    // A plain edit box gained or lost the focus.
    virtual HRESULT SetEditFocus(ITavlet* edit, BOOL focused) = 0;
};
