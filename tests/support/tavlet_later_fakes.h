// A GUI manager and a small widget of the installer's widget edition for
// the tests of the code that drives widgets (layout attributes, scripts):
// the manager's registry holds the real XML parser as the global service;
// the widget keeps what it is told (text, colours, borders, position, id,
// identifier, check state, visibility, focus calls), its children and its
// owner callback.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "OBGlobalService.h"
#include "OBXmbGuiManager.h"
#include "Tavlet.h"

namespace test_support {

// The count starts at zero and the destructor is private, so an instance is made with new and
// should be put in a counted pointer at once.
class CFakeGuiManager final : public IOBXmbGuiManager {
public:
    // With the XML parser registered under Domain_GlobalService.
    CFakeGuiManager();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()
    HRESULT Open(IOBGraphicUniverse*, IOBInputManager*) override { return E_NOTIMPL; }
    // The calls answered with E_NOTIMPL leave their out parameters untouched, so the caller has to
    // test the result before using them.
    HRESULT GetInputManager(IOBInputManager**) override { return E_NOTIMPL; }
    HRESULT GetUniverse(IOBGraphicUniverse**) override { return E_NOTIMPL; }
    HRESULT AddItem(IOBXmbTopLevelItem*) override { return E_NOTIMPL; }
    HRESULT Fade(BOOL, BOOL) override { return E_NOTIMPL; }
    HRESULT Activate(BOOL) override { return E_NOTIMPL; }
    HRESULT Close() override { return E_NOTIMPL; }
    HRESULT SetWallpaper(OBSurface*, EWPStyle) override { return E_NOTIMPL; }
    HRESULT PushWallpaper(OBSurface*) override { return E_NOTIMPL; }
    HRESULT PopWallpaper() override { return E_NOTIMPL; }
    HRESULT Advise(IOBXmbGuiManagerCallback*) override { return E_NOTIMPL; }
    HRESULT Unadvise(IOBXmbGuiManagerCallback*) override { return E_NOTIMPL; }
    HRESULT AddInputFilter(IOBGuiInputFilter*) override { return E_NOTIMPL; }
    HRESULT RemoveInputFilter(IOBGuiInputFilter*) override { return E_NOTIMPL; }
    HRESULT EnumPlugins(REFGUID, IEnumOBPlugin**) override { return E_NOTIMPL; }
    HRESULT CreateComponent(REFGUID, DWORD, IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
    // Keeps a reference to the object until Unregister or the manager's end.
    HRESULT Register(REFGUID domain, IUnknown* object) override;
    HRESULT Unregister(REFGUID domain) override;
    // The reference handed out comes from the object's QueryInterface and belongs to the caller.
    // An object that lacks the interface gives its own error, while a domain without an entry
    // gives E_FAIL.
    HRESULT Lookup(REFGUID domain, REFIID iid, void** out) override;

    // Borrowed pointer: no reference is added for the caller, so it must not be released and is
    // good while the manager lives.
    IXmlParser* Parser() { return m_parser; }

private:
    ~CFakeGuiManager() = default;
    LONG m_nRef = 0;
    // A second reference beside the registry's, so Parser() still works after Domain_GlobalService
    // has been unregistered.
    CComPtr<IXmlParser> m_parser;
    // Searched from the front by GUID equality; Register keeps the domains unique.
    std::vector<std::pair<GUID, CComPtr<IUnknown>>> m_registry;
};

// A widget of the button kind. A child keeps a plain pointer to its parent
// and the parent one reference to each child.
class CFakeWidget final : public ITavletButton {
public:
    // The text must not be null, as it goes straight into a std::string; SetName, by contrast,
    // turns null into an empty name. The parent may be null for a root, which then has no
    // reference until the test takes one.
    CFakeWidget(const char* text, DWORD id, CFakeWidget* parent);

    // Makes the callback the owner and sends it ETavletMessage_Create.
    HRESULT Own(ITavletCallback* callback);

    // GetName hands out a pointer into this string, so that pointer is good until the next SetName
    // or the widget's end.
    std::string text;
    DWORD id;
    std::string tips;
    // Red, green, blue, alpha, in the order of the setter: SetTextColor(10, 20, 30, 255) leaves 10
    // in element 0 and 255 in element 3.
    BYTE textColor[4] = {255, 255, 255, 255};
    BYTE bgColor[4] = {0, 0, 0, 0};
    // Left, top, right, bottom.
    int borders[4] = {0, 0, 0, 0};
    // SetSize is not implemented, so a test writes w and h directly for GetSize to report. The
    // other three change through Move.
    int x = 0, y = 0, w = 0, h = 0, alpha = 255;
    float scale = 1.0f;
    // Tells a cleared identifier from one that is all zeros: SetUuid(null) zeroes uuid and makes
    // this false, whereas a pointer to a zero GUID makes it true.
    bool hasUuid = false;
    GUID uuid = {};
    bool visible = true;
    ETButtonState check = ETButtonState_Unchecked;
    // Counts SetFocus() without an argument; the overload that takes a widget does not add to it.
    int focusCalls = 0;
    // No method sets it, so a test assigns the bits itself, for instance ETavletStyle_PassToParent
    // to let messages climb.
    DWORD style = 0;
    // Not counted, because a reference here and the parent's reference to the child would keep
    // both alive for ever. A child held beyond its parent's life must not use it.
    CFakeWidget* parent;
    std::vector<CComPtr<CFakeWidget>> children;
    // Set by Own and held with a reference; null until then, when SendMessage goes by the style
    // and the parent alone.
    CComPtr<ITavletCallback> callback;
    // Messages the widget was sent, as (message, first parameter).
    std::vector<std::pair<int, DWORD_PTR>> sent;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()
    HRESULT SetName(const char* psz) override;
    HRESULT GetName(const char** ppsz) override;
    HRESULT GetClass(ETavletClass*) override { return E_NOTIMPL; }
    HRESULT GetStyle(DWORD* tavletStyle) override;
    HRESULT Enable(BOOL) override { return E_NOTIMPL; }
    HRESULT IgnoreChildren(BOOL) override { return E_NOTIMPL; }
    HRESULT SetSelected(BOOL) override { return E_NOTIMPL; }
    // The new place is stored at once whatever the last argument says, so GetPosition reports the
    // target straight after the call.
    HRESULT Move(int x, int y, float scale, int alpha, BOOL immediately) override;
    HRESULT SetDepth(float, BOOL) override { return E_NOTIMPL; }
#ifdef OB_TAVLET_SETUVO
    // Returns a plain float and so cannot report E_NOTIMPL; zero stands for every widget.
    float GetDepth() override { return 0.0f; }
    float GetTopLevelDepth() override { return 0.0f; }
#endif
    // All four pointers are written without a test and must be valid.
    HRESULT GetPosition(int* px, int* py, float* pscale, int* palpha) override;
    HRESULT SetSize(int, int) override { return E_NOTIMPL; }
    HRESULT GetSize(int* pw, int* ph) override;
    HRESULT GetClientRect(OBRect*) override { return E_NOTIMPL; }
    HRESULT ScreenToClient(int, int, int*, int*) override { return E_NOTIMPL; }
    HRESULT ClientToScreen(int, int, int*, int*) override { return E_NOTIMPL; }
    // The tree is fixed at construction: neither this nor AddChild and RemoveChild changes it.
    HRESULT SetParent(ITavlet*) override { return E_NOTIMPL; }
    HRESULT GetParent(ITavlet** out) override;
    HRESULT AddChild(ITavlet*) override { return E_NOTIMPL; }
    HRESULT RemoveChild(ITavlet*) override { return E_NOTIMPL; }
    HRESULT GetChildById(DWORD dwId, ITavlet** child) override;
    HRESULT Destroy() override { return E_NOTIMPL; }
    HRESULT Close() override { return E_NOTIMPL; }
    HRESULT GetTopLevelTavlet(ITavlet**) override { return E_NOTIMPL; }
    HRESULT Show(EShowTavlet sv) override;
    HRESULT Redraw(const OBRect*, BOOL) override { return E_NOTIMPL; }
    HRESULT SetStateImages(OBSurface*, OBSurface*, OBSurface*) override { return E_NOTIMPL; }
    HRESULT SetFont(OBFont*) override { return E_NOTIMPL; }
    HRESULT GetFont(OBFont**) override { return E_NOTIMPL; }
    HRESULT SetTextColor(BYTE r, BYTE g, BYTE b, BYTE a) override;
    HRESULT GetTextColor(BYTE*, BYTE*, BYTE*, BYTE*) override { return E_NOTIMPL; }
    HRESULT SetBgColor(BYTE r, BYTE g, BYTE b, BYTE a) override;
    HRESULT GetBgColor(BYTE*, BYTE*, BYTE*, BYTE*) override { return E_NOTIMPL; }
    HRESULT Notify(ETavletNotify, DWORD_PTR, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT SetFocus() override;
    HRESULT SetFocus(ITavlet*) override { return E_NOTIMPL; }
    HRESULT GetFocusedCtrl(ITavlet**) override { return E_NOTIMPL; }
    HRESULT GetCtrlId(DWORD* pdwId) override;
    HRESULT SetCtrlId(DWORD dwId) override;
    // The owner callback first; unhandled with style 0x10, the parent.
    HRESULT SendMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) override;
    HRESULT SetHover(BOOL, int, int) override { return E_NOTIMPL; }
    HRESULT GetHover(ITavlet**) override { return E_NOTIMPL; }
    HRESULT SetHover(ITavlet*) override { return E_NOTIMPL; }
    HRESULT SetToolTips(const char* pszTips) override;
#ifdef OB_TAVLET_SETUVO
    HRESULT GetToolTips(const char**) override { return E_NOTIMPL; }
#endif
    HRESULT SetClientBorders(int left, int top, int right, int bottom) override;
#ifdef OB_TAVLET_SETUVO
    // Null pointers are skipped, so a caller can ask for one side: with borders 1, 2, 3, 4 and
    // only top given, top becomes 2.
    HRESULT GetClientBorders(int* left, int* top, int* right, int* bottom) override;
#endif
    HRESULT GetMoving(BOOL*) override { return E_NOTIMPL; }
#ifdef OB_TAVLET_SETUVO
    // Refused, so a test attaches the owner with Own, which also sends the creation message.
    HRESULT SetCallback(ITavletCallback*) override { return E_NOTIMPL; }
    HRESULT GetCallback(ITavletCallback**) override { return E_NOTIMPL; }
    HRESULT SetUuid(const GUID* id) override;
    HRESULT Function(const char*, IUnknown*, IUnknown**) override { return E_NOTIMPL; }
#else
    HRESULT SetMenuPopup(ITavlet*) override { return E_NOTIMPL; }
#endif
    HRESULT GetCheck(ETButtonState* state) override;
    // Just stores the state; no message goes to the callback.
    HRESULT SetCheck(ETButtonState state) override;
#ifdef OB_TAVLET_LATER_EDITION
    HRESULT SetFunction(const char*) override { return E_NOTIMPL; }
    HRESULT GetFunction(const char**) override { return E_NOTIMPL; }
#ifndef WELKARA
    HRESULT SetCheckedStateImages(OBSurface*, OBSurface*, OBSurface*) override { return E_NOTIMPL; }
#endif
#endif

private:
    // Destruction drops the references to the children, so a subtree that nobody else holds goes
    // with its root.
    ~CFakeWidget() = default;
    LONG m_nRef = 0;
};

}  // namespace test_support
