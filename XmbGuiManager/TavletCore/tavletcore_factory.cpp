// The widget factory: widgets from parameters and from XML descriptions, the
// position and size attribute readers, and the framework's start and stop
// with the plain entry points.
#include "TavletCore/tavletcore_factory.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "OBGraphic.h"
#include "OBResourceManager.h"
#include "TavletDesktop.h"
#include "Tavlet/tavlet.h"
#include "TavletTheme/tavlet_theme_surface.h"
#include "TavletCore/tavletcore_desktop.h"

namespace {

// Framework globals: the start count, the factory and the GUI manager it was
// started for. g_lock makes the entry points safe against a stop on another
// thread; the start and stop themselves are called from one thread.
std::mutex g_lock;
// Counts starts that have not been stopped. The two pointers below are set and hold a reference
// from the first start to the last stop, and are null otherwise.
DWORD g_nRef = 0;
ITavletCore* g_core = nullptr;
IOBXmbGuiManager* g_mgr = nullptr;

}  // namespace

namespace tavletcore {

// Layout numbers come from files: values past the int range are held at its
// ends instead of overflowing.
int ClampToInt(double v) {
    // NaN is the one value that differs from itself. It has to be caught first, as it would fail
    // both range tests and reach a cast with no defined result.
    if (v != v) return 0;
    // The range is tested on the double, before the cast, because converting an out-of-range
    // double to int is undefined.
    if (v >= (double)INT_MAX) return INT_MAX;
    if (v <= (double)INT_MIN) return INT_MIN;
    return (int)v;
}

// The leading decimal number of a text (sign allowed), as atoi reads it.
int ReadInt(const char* text) { return ClampToInt((double)strtoll(text, nullptr, 10)); }

// Null stands for both a missing attribute and a missing set of values. The text is not the
// caller's to free, and callers keep `prop` alive while they use it.
const char* Attribute(INamedValues* prop, const char* name) {
    const char* value = nullptr;
    if (!prop || FAILED(prop->GetString(name, &value))) return nullptr;
    return value;
}

// A number attribute; `absent` when the attribute is not there.
int IntAttribute(INamedValues* prop, const char* name, int absent) {
    // A present attribute without a leading number reads as 0, not as `absent`: "abc" gives 0.
    const char* value = Attribute(prop, name);
    return value ? ReadInt(value) : absent;
}

// The comparison is exact, including case, and a missing attribute matches nothing.
bool AttributeIs(INamedValues* prop, const char* name, const char* text) {
    const char* value = Attribute(prop, name);
    return value && strcmp(value, text) == 0;
}

// Without a parent the size is the 1024 x 600 design screen. The same values stay in place if a
// parent does not fill in its size.
void ParentSize(ITavlet* parent, int* w, int* h) {
    *w = 1024;
    *h = 600;
    if (parent) parent->GetSize(w, h);
}

// The field after the next comma, or null when there is none.
const char* NextField(const char* field) {
    // "a.png,b.png" leads to "b.png". A comma at the end leads to an empty field, not to null.
    const char* comma = strchr(field, ',');
    return comma ? comma + 1 : nullptr;
}

// Adds a reference for the caller, because the creating method's smart pointer drops its own on
// return. A caller that passes no out pointer gets nothing, and the widget then lives on only
// through references held elsewhere.
void HandOut(ITavlet* tavlet, ITavlet** ppTavlet) {
    if (!ppTavlet) return;
    *ppTavlet = tavlet;
    if (tavlet) tavlet->AddRef();
}

}  // namespace tavletcore

using namespace tavletcore;

namespace {

// An XML description: the element's attributes and its "pos".
struct SDescription {
    // Holding the attributes here keeps the texts returned by Attribute usable for as long as the
    // description exists.
    CComPtr<INamedValues> prop;
    int x = 0, y = 0, w = 0, h = 0;
};

// False means there is nothing to build: no element, no attributes, or no readable position. The
// creators turn that into E_FAIL before a widget exists.
bool ReadDescription(ITavletCore* core, ITreeItem* desc, ITavlet* parent, SDescription& d) {
    if (!desc || FAILED(desc->QueryContentInterface(IID_INamedValues, reinterpret_cast<void**>(&d.prop))) || !d.prop)
        return false;
    return SUCCEEDED(core->OBGetPosition(d.prop, &d.x, &d.y, &d.w, &d.h, parent));
}

// The widget of a description at its position, depth 0, without owner.
HRESULT CreateDescribed(ITavletCore* core, IOBXmbGuiManager* mgr, ETavletClass kind, DWORD style, const char* text,
                        const SDescription& d, ITavlet* parent, CComPtr<ITavlet>& tavlet) {
    // Goes through the interface, so described widgets are made by the same method as those built
    // from parameters.
    HRESULT hr = core->OBCreateTavlet(mgr, kind, style, text, d.x, d.y, d.w, d.h, 0.0f, parent, 0, nullptr, &tavlet);
    if (FAILED(hr)) return hr;
    // A success without a widget becomes a failure, so callers may use `tavlet` after checking the
    // result alone.
    return tavlet ? S_OK : E_FAIL;
}

// The style with the visible bit removed when "visible" reads as 0.
DWORD ApplyVisible(INamedValues* prop, DWORD style) {
    // A value that is not a number also reads as 0 and hides the widget. A missing attribute
    // leaves the style as it was passed in.
    if (Attribute(prop, "visible") && IntAttribute(prop, "visible", 1) == 0) style &= ~(DWORD)ETavletStyle_Visible;
    return style;
}

// Attributes shared by labels, buttons and animations.
void ApplyColor(INamedValues* prop, ITavlet* tavlet) {
    // Without the attribute the widget keeps the text colour it was created with.
    if (const char* color = Attribute(prop, "color")) {
        BYTE c[4];
        TavletParseColor(color, c);
        tavlet->SetTextColor(c[0], c[1], c[2], c[3]);
    }
}

void ApplyFont(IOBXmbGuiManager* mgr, INamedValues* prop, ITavlet* tavlet) {
    if (const char* id = Attribute(prop, "font")) {
        if (OBFont* font = TavletLoadFont(mgr, id)) {
            tavlet->SetFont(font);
            // Drops the reference that TavletLoadFont handed over, once the widget has been given
            // the font.
            theme_surface::Release(font);
        }
    }
}

void ApplyTip(IOBXmbGuiManager* mgr, INamedValues* prop, ITavlet* tavlet) {
    // The temporary string lives until the end of the whole statement, so its text is valid
    // throughout the SetToolTips call.
    if (const char* tip = Attribute(prop, "tip")) tavlet->SetToolTips(TavletLoadString(mgr, tip).c_str());
}

}  // namespace

// ---- Helpers ------------------------------------------------------------------

CComPtr<ITavletCore> TavletCore() {
    // The copy takes its reference under the lock, so the factory stays alive for the caller even
    // if another thread stops the framework right afterwards. Null means not started.
    std::lock_guard<std::mutex> lock(g_lock);
    return CComPtr<ITavletCore>(g_core);
}

// When the attribute is missing this fails and leaves w and h untouched, so a caller can preset
// them with defaults and ignore the result, as the button creator does.
HRESULT TavletReadUserSize(INamedValues* prop, const char* name, int* w, int* h, ITavlet* parent) {
    int refW, refH;
    ReferenceSize(parent, &refW, &refH);
    const char* value = Attribute(prop, name);
    if (!value) return E_FAIL;
    ReadSizeFields(value, refW, refH, w, h);
    return S_OK;
}

// Treats the text as a string id first and as literal text second: an id the resources do not know
// is returned unchanged. `found` lets a caller tell the two apart, and a null id gives an empty
// string.
std::string TavletLoadString(IOBXmbGuiManager* mgr, const char* id, bool* found) {
    if (found) *found = false;
    if (!id) return std::string();
    CComPtr<IOBXmbResourceManager> resources;
    const char* text = nullptr;
    if (mgr && SUCCEEDED(mgr->QueryInterface(IID_IOBXmbResourceManager, reinterpret_cast<void**>(&resources))) &&
        resources && SUCCEEDED(resources->LoadString(id, &text)) && text) {
        if (found) *found = true;
        // Builds the returned string while the resource manager is still held, so the result does
        // not depend on its buffer.
        return text;
    }
    return id;
}

// The caller owns the returned font and must release it. Null covers a missing manager, id or
// resource.
OBFont* TavletLoadFont(IOBXmbGuiManager* mgr, const char* id) {
    CComPtr<IOBXmbResourceManager> resources;
    OBFont* font = nullptr;
    if (!mgr || !id || FAILED(mgr->QueryInterface(IID_IOBXmbResourceManager, reinterpret_cast<void**>(&resources))) ||
        !resources || FAILED(resources->LoadFont(id, &font)))
        return nullptr;
    return font;
}

// Width and height are design units and are scaled to pixels here, so callers must not scale them
// first. A null path gives null, which lets callers pass a missing attribute straight in.
OBSurface* TavletLoadImage(IOBXmbGuiManager* mgr, const char* path, int w, int h) {
    CComPtr<IOBGraphicUniverse> universe;
    if (!mgr || !path || FAILED(mgr->GetUniverse(&universe)) || !universe) return nullptr;
    return theme_surface::LoadImage(universe, path, CTavlet::ScaleX(w), CTavlet::ScaleY(h));
}

void TavletParseColor(const char* text, BYTE rgba[4]) {
    // Starts as opaque white, and the scan overwrites just the parts it can read: "#FF8000" gives
    // 255, 128, 0 with alpha 255, and a text without the leading # stays white.
    unsigned int c[4] = {255, 255, 255, 255};
    if (text) sscanf(text, "#%02X%02X%02X%02X", &c[0], &c[1], &c[2], &c[3]);
    for (int i = 0; i < 4; ++i) rgba[i] = (BYTE)c[i];
}

// ---- CTavletCore --------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CTavletCore::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_INVALIDARG;
    if (riid == IID_ITavletCore || riid == IID_IUnknown) return OBAnswerInterface<ITavletCore>(this, ppv);
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CTavletCore::AddRef() { return InterlockedIncrement(&m_nRef); }

ULONG STDMETHODCALLTYPE CTavletCore::Release() {
    // The count is kept in a local because the object may be deleted before the return.
    LONG n = InterlockedDecrement(&m_nRef);
    if (n == 0) delete this;
    return n;
}

HRESULT CTavletCore::OBCreateTavlet(IOBXmbGuiManager* mgr, ETavletClass tavletClass, DWORD tavletStyle,
                                    const char* pszName, int x, int y, int w, int h, float depth, ITavlet* parent,
                                    DWORD dwId, ITavletCallback* cb, ITavlet** ppTavlet) {
    // Cleared before any check, so the caller never sees a stale pointer after a failure.
    if (ppTavlet) *ppTavlet = nullptr;
    if (!mgr) return E_INVALIDARG;
    HRESULT hr = CTavlet::CreateInstance(mgr, tavletClass, tavletStyle, pszName, x, y, w, h, depth, parent, dwId, cb,
                                         ppTavlet);
    // Other success codes are folded into S_OK, so callers can compare with S_OK directly.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CTavletCore::OBGetPosition(INamedValues* prop, int* x, int* y, int* w, int* h, ITavlet* parent) {
    return OBGetUserPosition(prop, "pos", x, y, w, h, parent);
}

HRESULT CTavletCore::OBGetSize(INamedValues* prop, int* w, int* h, ITavlet* parent) {
    return OBGetUserSize(prop, "size", w, h, parent);
}

// The attribute name is a parameter, so one reader serves "pos" and any other position attribute.
// The "origin" attribute is always read along with it, and both may be null when they are absent.
HRESULT CTavletCore::OBGetUserPosition(INamedValues* prop, const char* pszPropName, int* x, int* y, int* w, int* h,
                                       ITavlet* parent) {
    if (!x || !y) return E_INVALIDARG;
    int refW, refH;
    // Sizes given relative to a parent need its dimensions, so these are fetched before the fields
    // are read.
    PositionReferenceSize(parent, &refW, &refH);
    return ReadPositionFields(Attribute(prop, pszPropName), Attribute(prop, "origin"), refW, refH, x, y, w, h);
}

HRESULT CTavletCore::OBGetUserSize(INamedValues* prop, const char* pszPropName, int* w, int* h, ITavlet* parent) {
    return TavletReadUserSize(prop, pszPropName, w, h, parent);
}

HRESULT CTavletCore::OBCreateImageTavlet(IOBXmbGuiManager* mgr, const char* pszFileName, int x, int y, int w, int h,
                                         ITavlet* parent, ITavlet** ppTavlet) {
    if (ppTavlet) *ppTavlet = nullptr;
    CComPtr<ITavlet> tavlet;
    // The widget is made first and the picture added after, so an image that cannot be loaded
    // still yields a widget, just without a picture.
    HRESULT hr = OBCreateTavlet(mgr, ETavletClass_Static, 0x4041, "", x, y, w, h, 0.0f, parent, 0, nullptr, &tavlet);
    if (FAILED(hr) || !tavlet) return FAILED(hr) ? hr : E_FAIL;
    if (OBSurface* image = TavletLoadImage(mgr, pszFileName, w, h)) {
        tavlet->SetStateImages(image, nullptr, nullptr);
        // The local reference ends here, after the widget has been given the image.
        theme_surface::Release(image);
    }
    HandOut(tavlet, ppTavlet);
    return S_OK;
}

HRESULT CTavletCore::OBCreateLabelTavlet(IOBXmbGuiManager* mgr, const char* text, int x, int y, int w, int h,
                                         ITavlet* parent, ITavlet** ppTavlet) {
    // The text may be a string id or literal text. The temporary string outlives the call because
    // it lasts until the end of the statement.
    return OBCreateTavlet(mgr, ETavletClass_Static, 0x4041, TavletLoadString(mgr, text).c_str(), x, y, w, h, 0.0f,
                          parent, 0, nullptr, ppTavlet);
}

HRESULT CTavletCore::OBCreateImageTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent,
                                         ITavlet** ppTavlet) {
    if (ppTavlet) *ppTavlet = nullptr;
    SDescription d;
    if (!ReadDescription(this, pDesc, parent, d)) return E_FAIL;
    INamedValues* prop = d.prop;
    const char* src = Attribute(prop, "src");
    // "src" is required, and it is checked before creation so that a refused description leaves no
    // widget behind in the parent.
    if (!src) return E_FAIL;
    CComPtr<ITavlet> tavlet;
    HRESULT hr = OBCreateImageTavlet(mgr, src, d.x, d.y, d.w, d.h, parent, &tavlet);
    if (FAILED(hr)) return hr;
    if (Attribute(prop, "alpha")) {
        int px = 0, py = 0, alpha = 0;
        float scale = 1.0f;
        // Move sets position, scale and alpha together, so the current values are read first and
        // passed back; only the alpha changes.
        tavlet->GetPosition(&px, &py, &scale, &alpha);
        tavlet->Move(px, py, scale, IntAttribute(prop, "alpha", 255), TRUE);
    }
    HandOut(tavlet, ppTavlet);
    return S_OK;
}

HRESULT CTavletCore::OBCreateLabelTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent,
                                         ITavlet** ppTavlet) {
    if (ppTavlet) *ppTavlet = nullptr;
    SDescription d;
    if (!ReadDescription(this, pDesc, parent, d)) return E_FAIL;
    INamedValues* prop = d.prop;

    DWORD style = 0x4041;
    // Values other than those tested, or no attribute, add no bit and leave the base style's
    // alignment. The vertical test below works the same way.
    if (AttributeIs(prop, "align", "right")) style |= ETavletStaticStyle_Right;
    else if (AttributeIs(prop, "align", "center")) style |= ETavletStaticStyle_Center;
    if (AttributeIs(prop, "valign", "center"))
        style |= ETavletStaticStyle_VCenter;
    else if (AttributeIs(prop, "valign", "bottom"))
        style |= ETavletStaticStyle_Bottom;
    if (IntAttribute(prop, "underline", 0) != 0) style |= ETavletStaticStyle_Underline;
    const char* textId = Attribute(prop, "text");

    CComPtr<ITavlet> tavlet;
    HRESULT hr = CreateDescribed(this, mgr, ETavletClass_Static, style,
                                 TavletLoadString(mgr, textId ? textId : "").c_str(), d, parent, tavlet);
    // Colours and font are applied only to a widget that exists; nothing has been handed out yet,
    // so the caller's pointer is still null.
    if (FAILED(hr)) return hr;
    ApplyColor(prop, tavlet);
    if (const char* bg = Attribute(prop, "bgColor")) {
        BYTE c[4];
        TavletParseColor(bg, c);
        tavlet->SetBgColor(c[0], c[1], c[2], c[3]);
    }
    ApplyFont(mgr, prop, tavlet);
    // Handed out last, when the widget is fully set up.
    HandOut(tavlet, ppTavlet);
    return S_OK;
}

HRESULT CTavletCore::OBCreateButtonTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent,
                                          ITavlet** ppTavlet) {
    if (ppTavlet) *ppTavlet = nullptr;
    SDescription d;
    if (!ReadDescription(this, pDesc, parent, d)) return E_FAIL;
    INamedValues* prop = d.prop;

    // The base style passes through ApplyVisible first; the attributes below then switch single
    // bits on or, for "needFocus", off.
    DWORD style = ApplyVisible(prop, 0x61);
    if (IntAttribute(prop, "frame", 0) != 0) style |= ETavletStyle_Frame;
    if (IntAttribute(prop, "hoverFocus", 0) != 0) style |= ETavletStyle_HoverFocus;
    // Works the other way round from its neighbours: the bit is removed on 0, and a missing
    // attribute leaves the base style alone.
    if (Attribute(prop, "needFocus") && IntAttribute(prop, "needFocus", 1) == 0)
        style &= ~(DWORD)ETavletStyle_NeedFocus;
    if (IntAttribute(prop, "underline", 0) != 0) style |= ETavletButtonStyle_Underline;
    if (IntAttribute(prop, "hoverUnderline", 0) != 0) style |= ETavletButtonStyle_HoverUnderline;
    if (AttributeIs(prop, "align", "left"))
        style |= ETavletButtonStyle_Left;
    else if (AttributeIs(prop, "align", "right"))
        style |= ETavletButtonStyle_Right;
    if (AttributeIs(prop, "valign", "top"))
        style |= ETavletButtonStyle_Top;
    else if (AttributeIs(prop, "valign", "bottom"))
        style |= ETavletButtonStyle_Bottom;
    const char* textId = Attribute(prop, "text");

    CComPtr<ITavlet> tavlet;
    // The string made inside the conditional lives until the whole statement ends, so its text is
    // still valid during the creation.
    HRESULT hr = CreateDescribed(this, mgr, ETavletClass_Button, style,
                                 textId ? TavletLoadString(mgr, textId).c_str() : "", d, parent, tavlet);
    if (FAILED(hr)) return hr;

    // Icons default to the size of the button. The result of the read is ignored because a missing
    // "iconSize" leaves these values as they are. The button itself is passed as the parent, so
    // relative sizes refer to it.
    int iconW = d.w, iconH = d.h;
    TavletReadUserSize(prop, "iconSize", &iconW, &iconH, tavlet);
    OBSurface* images[3] = {nullptr, nullptr, nullptr};
    const char* names[3] = {"img", "hoverImg", "downImg"};
    // A state without an attribute passes a null path and gets a null image, so any of the three
    // may be left out.
    for (int i = 0; i < 3; ++i) images[i] = TavletLoadImage(mgr, Attribute(prop, names[i]), iconW, iconH);
    // The argument order differs from the list of names: the "downImg" picture goes second and the
    // "hoverImg" picture third. With no picture at all the call is skipped.
    if (images[0] || images[1] || images[2]) tavlet->SetStateImages(images[0], images[2], images[1]);
    for (OBSurface* image : images)
        if (image) theme_surface::Release(image);

    ApplyColor(prop, tavlet);
    ApplyFont(mgr, prop, tavlet);
    ApplyTip(mgr, prop, tavlet);
    HandOut(tavlet, ppTavlet);
    return S_OK;
}

HRESULT CTavletCore::OBCreateAnimeTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent,
                                         ITavlet** ppTavlet) {
    if (ppTavlet) *ppTavlet = nullptr;
    SDescription d;
    if (!ReadDescription(this, pDesc, parent, d)) return E_FAIL;
    INamedValues* prop = d.prop;

    DWORD style = ApplyVisible(prop, 0x41);
    CComPtr<ITavlet> tavlet;
    HRESULT hr = CreateDescribed(this, mgr, ETavletClass_Anime, style, "", d, parent, tavlet);
    if (FAILED(hr)) return hr;
    CComPtr<ITavletAnime> anime;
    // The result is not checked; `anime` stays null if the interface is missing, and the uses
    // below test for it.
    tavlet->QueryInterface(IID_ITavletAnime, reinterpret_cast<void**>(&anime));

    if (const char* frames = Attribute(prop, "frames")) {
        for (const char* field = frames; field; field = NextField(field)) {
            // Takes the text up to the next comma, or to the end for the last field: "a.png,b.png"
            // gives two paths. Blanks around a comma stay part of the path.
            std::string path(field, strcspn(field, ","));
            OBSurface* frame = TavletLoadImage(mgr, path.c_str(), d.w, d.h);
            // A frame that cannot be loaded is skipped and the rest are kept, so the animation may
            // have fewer frames than the list.
            if (!frame) continue;
            if (anime) anime->AddFrame(frame);
            theme_surface::Release(frame);
        }
    }
    // Set only when the attribute is present; otherwise the widget keeps its own interval.
    if (anime && Attribute(prop, "interval")) anime->SetInterval(IntAttribute(prop, "interval", 0));
    ApplyTip(mgr, prop, tavlet);
    HandOut(tavlet, ppTavlet);
    return S_OK;
}

// ---- Start and stop -------------------------------------------------------------

HRESULT OBTavletInitialize(IOBXmbGuiManager* mgr) {
    if (!mgr) return E_INVALIDARG;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // Starts are counted, and only the first does the work. A later start succeeds without
        // using its manager, so the framework stays bound to the first one.
        if (++g_nRef != 1) return S_OK;
        g_core = new CTavletCore();
        g_core->AddRef();
        g_mgr = mgr;
        g_mgr->AddRef();
    }
    // The lock is already released here. g_lock is not recursive, and code reached from the
    // registration or from the desktop's constructor may ask for TavletCore(), which takes it.
    mgr->Register(Domain_TavletCore, g_core);

    // The desktop reads the theme, which the caller registered before.
    CComPtr<CTavletDesktop> desktop(new CTavletDesktop(mgr));
    // One object serves both domains, so the tip window that SetToolTips creates is the one
    // HitTest looks past. The casts pick the matching interface base for each registration.
    mgr->Register(Domain_Desktop, static_cast<ITavletDesktop*>(desktop));
    mgr->Register(Domain_ToolTips, static_cast<ITavletToolTips*>(desktop));
    StartEditionConsoles(mgr);
    return S_OK;
}

// Undoes the last outstanding start. After two starts the first stop merely lowers the count to 1,
// and the second one tears down.
HRESULT OBTavletUninitialize() {
    IOBXmbGuiManager* mgr;
    ITavletCore* core;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // A stop without a start leaves the count at 0.
        if (g_nRef == 0 || --g_nRef != 0) return S_OK;
        // The globals move into locals and are cleared under the lock, and the teardown runs
        // outside it. From here on TavletCore() returns null, so widget creation through the plain
        // entry point fails instead of using a factory that is going away.
        mgr = g_mgr;
        core = g_core;
        g_mgr = nullptr;
        g_core = nullptr;
    }

    // The input method console is closed while it is still registered, since the lookup is how it
    // is found. Having none is no error.
    CComPtr<ITavletInputMethodConsole> console;
    if (SUCCEEDED(mgr->Lookup(Domain_InputMethodConsole, IID_ITavletInputMethodConsole,
                              reinterpret_cast<void**>(&console))) &&
        console)
        console->Close();
    StopEditionConsoles(mgr);
    mgr->Unregister(Domain_InputMethodConsole);
    mgr->Unregister(Domain_Desktop);
    mgr->Unregister(Domain_ToolTips);
    // Drops the reference taken at the start. Callers that got the factory from TavletCore()
    // earlier still hold their own.
    core->Release();
    mgr->Unregister(Domain_TavletCore);
    // Last, because each unregistration above still needs the manager.
    mgr->Release();
    return S_OK;
}

// ---- Entry points ------------------------------------------------------------------

HRESULT OBCreateTavlet(IOBXmbGuiManager* mgr, ETavletClass tavletClass, DWORD tavletStyle, const char* pszName,
                       int x, int y, int w, int h, float depth, ITavlet* parent, DWORD dwId, ITavletCallback* cb,
                       ITavlet** ppTavlet) {
    // Holds a reference for the length of the call, so a stop on another thread cannot delete the
    // factory while a widget is being created.
    CComPtr<ITavletCore> core = TavletCore();
    if (!core) {
        // The factory normally clears the out pointer; without one it has to be done here, so that
        // callers such as SetToolTips can rely on null after a failure.
        if (ppTavlet) *ppTavlet = nullptr;
        return E_FAIL;
    }
    return core->OBCreateTavlet(mgr, tavletClass, tavletStyle, pszName, x, y, w, h, depth, parent, dwId, cb,
                                ppTavlet);
}

