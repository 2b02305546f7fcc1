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
#ifdef OB_TAVLET_LATER_EDITION
#include "OBGlobalService.h"
#include "OBGuids.h"
#include "TavletScriptConsole.h"
#include "TavletTheme.h"
#include "tavlet_layout_format.h"
#include "tavlet_script_console.h"
#include "tavlet_script_values.h"
#include "tavletcore_create_callback.h"
#include "TavletCore/tavletcore_download.h"
#endif

namespace {

// Framework globals: the start count, the factory and the GUI manager it was
// started for. g_lock makes the entry points safe against a stop on another
// thread; the start and stop themselves are called from one thread.
std::mutex g_lock;
DWORD g_nRef = 0;
ITavletCore* g_core = nullptr;
IOBXmbGuiManager* g_mgr = nullptr;

// Layout numbers come from files: values past the int range are held at its
// ends instead of overflowing.
int ClampToInt(double v) {
    if (v != v) return 0;
    if (v >= (double)INT_MAX) return INT_MAX;
    if (v <= (double)INT_MIN) return INT_MIN;
    return (int)v;
}

// The leading decimal number of a text (sign allowed), as atoi reads it.
int ReadInt(const char* text) { return ClampToInt((double)strtoll(text, nullptr, 10)); }

const char* Attribute(INamedValues* prop, const char* name) {
    const char* value = nullptr;
    if (!prop || FAILED(prop->GetString(name, &value))) return nullptr;
    return value;
}

// A number attribute; `absent` when the attribute is not there.
int IntAttribute(INamedValues* prop, const char* name, int absent) {
    const char* value = Attribute(prop, name);
    return value ? ReadInt(value) : absent;
}

bool AttributeIs(INamedValues* prop, const char* name, const char* text) {
    const char* value = Attribute(prop, name);
    return value && strcmp(value, text) == 0;
}

// The area percentages and "origin" refer to: the parent's size (the later
// edition: its client area), 1024 x 600 without parent.
void ReferenceSize(ITavlet* parent, int* w, int* h) {
    *w = 1024;
    *h = 600;
    if (!parent) return;
    parent->GetSize(w, h);
#ifdef OB_TAVLET_LATER_EDITION
    int left = 0, top = 0, right = 0, bottom = 0;
    parent->GetClientBorders(&left, &top, &right, &bottom);
    *w = ClampToInt((double)*w - left - right);
    *h = ClampToInt((double)*h - top - bottom);
#endif
}

// The area positions refer to: the earlier Windows build measures them
// against the parent's whole size, its sizes against the client area.
void PositionReferenceSize(ITavlet* parent, int* w, int* h) {
#ifdef WELKARA
    *w = 1024;
    *h = 600;
    if (parent) parent->GetSize(w, h);
#else
    ReferenceSize(parent, w, h);
#endif
}

#ifdef OB_TAVLET_LATER_EDITION
// The owner callback the script console makes of a script for the widget of
// element; null without a console or when the script fails.
CComPtr<ITavletCallback> ScriptCallback(IOBXmbGuiManager* gui, const char* script, IXmlElement* element) {
    CComPtr<ITavletScriptConsole> console;
    CComPtr<ITavletCallback> callback;
    if (FAILED(gui->Lookup(Domain_ScriptConsole, IID_ITavletScriptConsole, reinterpret_cast<void**>(&console))) ||
        !console || FAILED(console->CreateCallback(script, element, &callback)))
        return nullptr;
    return callback;
}
#endif

#ifndef OB_TAVLET_LATER_EDITION
// One field of a comma list as a number; "%" at its end (before the next
// comma) makes it a share of `reference`.
int ReadField(const char* field, int reference) {
    int value = ReadInt(field);
    size_t len = strcspn(field, ",");
    if (len > 0 && field[len - 1] == '%') value = ClampToInt((double)((long long)value * reference / 100));
    return value;
}
#endif

// The field after the next comma, or null when there is none.
const char* NextField(const char* field) {
    const char* comma = strchr(field, ',');
    return comma ? comma + 1 : nullptr;
}

// An XML description: the element's attributes and its "pos".
struct SDescription {
    CComPtr<INamedValues> prop;
    int x = 0, y = 0, w = 0, h = 0;
};

bool ReadDescription(ITavletCore* core, ITreeItem* desc, ITavlet* parent, SDescription& d) {
    if (!desc || FAILED(desc->QueryContentInterface(IID_INamedValues, reinterpret_cast<void**>(&d.prop))) || !d.prop)
        return false;
    return SUCCEEDED(core->OBGetPosition(d.prop, &d.x, &d.y, &d.w, &d.h, parent));
}

// The widget of a description at its position, depth 0, without owner.
HRESULT CreateDescribed(ITavletCore* core, IOBXmbGuiManager* mgr, ETavletClass kind, DWORD style, const char* text,
                        const SDescription& d, ITavlet* parent, CComPtr<ITavlet>& tavlet) {
    HRESULT hr = core->OBCreateTavlet(mgr, kind, style, text, d.x, d.y, d.w, d.h, 0.0f, parent, 0, nullptr, &tavlet);
    if (FAILED(hr)) return hr;
    return tavlet ? S_OK : E_FAIL;
}

// The style with the visible bit removed when "visible" reads as 0.
DWORD ApplyVisible(INamedValues* prop, DWORD style) {
    if (Attribute(prop, "visible") && IntAttribute(prop, "visible", 1) == 0) style &= ~(DWORD)ETavletStyle_Visible;
    return style;
}

void HandOut(ITavlet* tavlet, ITavlet** ppTavlet) {
    if (!ppTavlet) return;
    *ppTavlet = tavlet;
    if (tavlet) tavlet->AddRef();
}

// Attributes shared by labels, buttons and animations.
void ApplyColor(INamedValues* prop, ITavlet* tavlet) {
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
            theme_surface::Release(font);
        }
    }
}

void ApplyTip(IOBXmbGuiManager* mgr, INamedValues* prop, ITavlet* tavlet) {
    if (const char* tip = Attribute(prop, "tip")) tavlet->SetToolTips(TavletLoadString(mgr, tip).c_str());
}

}  // namespace

// ---- Helpers ------------------------------------------------------------------

CComPtr<ITavletCore> TavletCore() {
    std::lock_guard<std::mutex> lock(g_lock);
    return CComPtr<ITavletCore>(g_core);
}

HRESULT TavletReadUserSize(INamedValues* prop, const char* name, int* w, int* h, ITavlet* parent) {
    int refW, refH;
    ReferenceSize(parent, &refW, &refH);
    const char* value = Attribute(prop, name);
    if (!value) return E_FAIL;
#ifdef OB_TAVLET_LATER_EDITION
    int sizeW = 0, sizeH = 0;
    LayoutSize(value, refW, refH, &sizeW, &sizeH);
    if (w) *w = sizeW;
    if (h) *h = sizeH;
#else
    const char* second = NextField(value);
    if (w) *w = ReadField(value, refW);
    if (h) *h = ReadField(second ? second : value, refH);
#endif
    return S_OK;
}

std::string TavletLoadString(IOBXmbGuiManager* mgr, const char* id, bool* found) {
    if (found) *found = false;
    if (!id) return std::string();
    CComPtr<IOBXmbResourceManager> resources;
    const char* text = nullptr;
    if (mgr && SUCCEEDED(mgr->QueryInterface(IID_IOBXmbResourceManager, reinterpret_cast<void**>(&resources))) &&
        resources && SUCCEEDED(resources->LoadString(id, &text)) && text) {
        if (found) *found = true;
        return text;
    }
    return id;
}

OBFont* TavletLoadFont(IOBXmbGuiManager* mgr, const char* id) {
    CComPtr<IOBXmbResourceManager> resources;
    OBFont* font = nullptr;
    if (!mgr || !id || FAILED(mgr->QueryInterface(IID_IOBXmbResourceManager, reinterpret_cast<void**>(&resources))) ||
        !resources || FAILED(resources->LoadFont(id, &font)))
        return nullptr;
    return font;
}

OBSurface* TavletLoadImage(IOBXmbGuiManager* mgr, const char* path, int w, int h) {
    CComPtr<IOBGraphicUniverse> universe;
    if (!mgr || !path || FAILED(mgr->GetUniverse(&universe)) || !universe) return nullptr;
    return theme_surface::LoadImage(universe, path, CTavlet::ScaleX(w), CTavlet::ScaleY(h));
}

void TavletParseColor(const char* text, BYTE rgba[4]) {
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
    LONG n = InterlockedDecrement(&m_nRef);
    if (n == 0) delete this;
    return n;
}

HRESULT CTavletCore::OBCreateTavlet(IOBXmbGuiManager* mgr, ETavletClass tavletClass, DWORD tavletStyle,
                                    const char* pszName, int x, int y, int w, int h, float depth, ITavlet* parent,
                                    DWORD dwId, ITavletCallback* cb, ITavlet** ppTavlet) {
    if (ppTavlet) *ppTavlet = nullptr;
    if (!mgr) return E_INVALIDARG;
    HRESULT hr = CTavlet::CreateInstance(mgr, tavletClass, tavletStyle, pszName, x, y, w, h, depth, parent, dwId, cb,
                                         ppTavlet);
    return FAILED(hr) ? hr : S_OK;
}

#ifdef OB_TAVLET_LATER_EDITION
#ifndef WELKARA
HRESULT CTavletCore::CreateString(ITSString** out, const char* value) { return OBCreateScriptString(out, value); }

HRESULT CTavletCore::CreateInteger(ITSInteger** out, LONG value) { return OBCreateScriptInteger(out, value); }

HRESULT CTavletCore::CreateList(ITSList** out) { return OBCreateScriptList(out); }
#endif
#endif

HRESULT CTavletCore::OBGetPosition(INamedValues* prop, int* x, int* y, int* w, int* h, ITavlet* parent) {
    return OBGetUserPosition(prop, "pos", x, y, w, h, parent);
}

HRESULT CTavletCore::OBGetSize(INamedValues* prop, int* w, int* h, ITavlet* parent) {
    return OBGetUserSize(prop, "size", w, h, parent);
}

HRESULT CTavletCore::OBGetUserPosition(INamedValues* prop, const char* pszPropName, int* x, int* y, int* w, int* h,
                                       ITavlet* parent) {
    if (!x || !y) return E_INVALIDARG;
    int refW, refH;
    PositionReferenceSize(parent, &refW, &refH);
#ifdef OB_TAVLET_LATER_EDITION
    return LayoutPosition(Attribute(prop, pszPropName), Attribute(prop, "origin"), refW, refH, x, y, w, h);
#else
    *x = *y = 0;
    if (w) *w = 0;
    if (h) *h = 0;
    const char* field = Attribute(prop, pszPropName);
    if (!field) return E_FAIL;

    // x and y are plain numbers; w and h may be shares of the reference.
    *x = ReadInt(field);
    if ((field = NextField(field)) != nullptr) {
        *y = ReadInt(field);
        if ((field = NextField(field)) != nullptr) {
            if (w) *w = ReadField(field, refW);
            if ((field = NextField(field)) != nullptr && h) *h = ReadField(field, refH);
        }
    }

    if (const char* origin = Attribute(prop, "origin")) {
        float fx = 0.0f, fy = 0.0f;
        sscanf(origin, "%f,%f", &fx, &fy);
        *x = ClampToInt(*x + refW * (double)fx);
        *y = ClampToInt(*y + refH * (double)fy);
    }
    return S_OK;
#endif
}

HRESULT CTavletCore::OBGetUserSize(INamedValues* prop, const char* pszPropName, int* w, int* h, ITavlet* parent) {
    return TavletReadUserSize(prop, pszPropName, w, h, parent);
}

HRESULT CTavletCore::OBCreateImageTavlet(IOBXmbGuiManager* mgr, const char* pszFileName, int x, int y, int w, int h,
                                         ITavlet* parent, ITavlet** ppTavlet) {
    if (ppTavlet) *ppTavlet = nullptr;
    CComPtr<ITavlet> tavlet;
    HRESULT hr = OBCreateTavlet(mgr, ETavletClass_Static, 0x4041, "", x, y, w, h, 0.0f, parent, 0, nullptr, &tavlet);
    if (FAILED(hr) || !tavlet) return FAILED(hr) ? hr : E_FAIL;
    if (OBSurface* image = TavletLoadImage(mgr, pszFileName, w, h)) {
        tavlet->SetStateImages(image, nullptr, nullptr);
        theme_surface::Release(image);
    }
    HandOut(tavlet, ppTavlet);
    return S_OK;
}

HRESULT CTavletCore::OBCreateLabelTavlet(IOBXmbGuiManager* mgr, const char* text, int x, int y, int w, int h,
                                         ITavlet* parent, ITavlet** ppTavlet) {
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
    if (!src) return E_FAIL;
    CComPtr<ITavlet> tavlet;
    HRESULT hr = OBCreateImageTavlet(mgr, src, d.x, d.y, d.w, d.h, parent, &tavlet);
    if (FAILED(hr)) return hr;
    if (Attribute(prop, "alpha")) {
        int px = 0, py = 0, alpha = 0;
        float scale = 1.0f;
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
    if (FAILED(hr)) return hr;
    ApplyColor(prop, tavlet);
    if (const char* bg = Attribute(prop, "bgColor")) {
        BYTE c[4];
        TavletParseColor(bg, c);
        tavlet->SetBgColor(c[0], c[1], c[2], c[3]);
    }
    ApplyFont(mgr, prop, tavlet);
    HandOut(tavlet, ppTavlet);
    return S_OK;
}

HRESULT CTavletCore::OBCreateButtonTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent,
                                          ITavlet** ppTavlet) {
    if (ppTavlet) *ppTavlet = nullptr;
    SDescription d;
    if (!ReadDescription(this, pDesc, parent, d)) return E_FAIL;
    INamedValues* prop = d.prop;

    DWORD style = ApplyVisible(prop, 0x61);
    if (IntAttribute(prop, "frame", 0) != 0) style |= ETavletStyle_Frame;
    if (IntAttribute(prop, "hoverFocus", 0) != 0) style |= ETavletStyle_HoverFocus;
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
    HRESULT hr = CreateDescribed(this, mgr, ETavletClass_Button, style,
                                 textId ? TavletLoadString(mgr, textId).c_str() : "", d, parent, tavlet);
    if (FAILED(hr)) return hr;

    int iconW = d.w, iconH = d.h;
    TavletReadUserSize(prop, "iconSize", &iconW, &iconH, tavlet);
    OBSurface* images[3] = {nullptr, nullptr, nullptr};
    const char* names[3] = {"img", "hoverImg", "downImg"};
    for (int i = 0; i < 3; ++i) images[i] = TavletLoadImage(mgr, Attribute(prop, names[i]), iconW, iconH);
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
    tavlet->QueryInterface(IID_ITavletAnime, reinterpret_cast<void**>(&anime));

    if (const char* frames = Attribute(prop, "frames")) {
        for (const char* field = frames; field; field = NextField(field)) {
            std::string path(field, strcspn(field, ","));
            OBSurface* frame = TavletLoadImage(mgr, path.c_str(), d.w, d.h);
            if (!frame) continue;
            if (anime) anime->AddFrame(frame);
            theme_surface::Release(frame);
        }
    }
    if (anime && Attribute(prop, "interval")) anime->SetInterval(IntAttribute(prop, "interval", 0));
    ApplyTip(mgr, prop, tavlet);
    HandOut(tavlet, ppTavlet);
    return S_OK;
}

#ifdef OB_TAVLET_LATER_EDITION
HRESULT CTavletCore::OBCreateTavlet(IOBXmbGuiManager* gui, const char* source, const char* kind, ITavlet* parent,
                                    ITavlet** out) {
    if (out) *out = nullptr;
    if (!gui || !source) return E_INVALIDARG;
    CComPtr<IXmlParser> parser;
    if (FAILED(gui->Lookup(Domain_GlobalService, IID_IXmlParser, reinterpret_cast<void**>(&parser))) || !parser)
        return E_FAIL;
    CComPtr<IXmlElement> root;
    if (std::strncmp(source, "http://", 7) == 0) {
        std::string document;
        if (!TavletDownload(source, &document) || FAILED(parser->StringRead(document.c_str(), &root)) || !root)
            return E_FAIL;
#ifndef WELKARA
        // Relative paths of the document resolve against its address.
        root->SetBasePath(source, FALSE);
#endif
    } else if (FAILED(parser->Read(source, &root)) || !root) {
        root = nullptr;
        if (FAILED(parser->StringRead(source, &root)) || !root) return E_FAIL;
    }
    return OBCreateTavlet(gui, root, kind, parent, out);
}

HRESULT CTavletCore::OBCreateTavlet(IOBXmbGuiManager* gui, IXmlElement* element, const char* kind, ITavlet* parent,
                                    ITavlet** out) {
    if (out) *out = nullptr;
    if (!gui || !element) return E_INVALIDARG;
    if (!kind && (FAILED(element->GetName(&kind)) || !kind)) return E_FAIL;
    const SLayoutKind* known = FindLayoutKind(kind);
#ifdef WELKARA
    if (known && !known->hasPosition) known = nullptr;  // no menus from layouts
#endif

    int x = 0, y = 0, w = 0, h = 0;
    if ((!known || known->hasPosition) && FAILED(OBGetPosition(element, &x, &y, &w, &h, parent))) return E_FAIL;
    float depth = 0.0f;
    if (!known || known->hasDepth) {
        if (const char* value = LayoutAttribute(element, "depth")) depth = LayoutFloat(value);
    } else {
        depth = known->fixedDepth;
    }
    CComPtr<ITavletCallback> script;
#ifndef WELKARA
    if (const char* name = LayoutAttribute(element, "script")) {
        std::string resolved;
        script = ScriptCallback(gui, LayoutPath(element, name, resolved), element);
    }
#endif

    CComPtr<ITavlet> widget;
    if (known && known->maker == ELayoutMaker::Image) {
        const char* src = LayoutAttribute(element, "src");
        if (!src) return E_FAIL;
        std::string resolved;
        if (FAILED(OBCreateImageTavlet(gui, LayoutPath(element, src, resolved), x, y, w, h, parent, &widget)))
            return E_FAIL;
    } else if (known && known->maker == ELayoutMaker::BusyAnime) {
        const char* style = LayoutAttribute(element, "style");
        CComPtr<ITavletTheme> theme;
        CComPtr<ITavletAnime> anime;
        if (!style || FAILED(gui->Lookup(Domain_Theme, IID_ITavletTheme, reinterpret_cast<void**>(&theme))) ||
            !theme || FAILED(theme->CreateBusyAnimeTavlet(style, x, y, parent, &anime)) || !anime)
            return E_FAIL;
        widget = anime.p;
    } else if (known) {
        CComPtr<IOBXmbResourceManager> resources;
        gui->QueryInterface(IID_IOBXmbResourceManager, reinterpret_cast<void**>(&resources));
        std::string text;
        const bool hasText = LayoutKindText(*known, element, resources, &text);
#ifdef WELKARA
        HRESULT hr = OBCreateTavlet(gui, known->tavletClass, LayoutStyle(*known, element),
                                    hasText ? text.c_str() : nullptr, x, y, w, h, depth, parent, 0, nullptr, &widget);
        if (SUCCEEDED(hr) && widget) {
            ApplyLayoutKindAttributes(gui, element, kind, w, h, widget);
            ApplyLayoutCommonAttributes(gui, element, widget);
        }
#else
        CComPtr<CCreateTavletCallback> creation(new CCreateTavletCallback(gui, element, kind, w, h));
        OBCreateTavlet(gui, known->tavletClass, LayoutStyle(*known, element), hasText ? text.c_str() : nullptr, x, y,
                       w, h, depth, parent, 0, creation, &widget);
#endif
    } else {
#ifndef WELKARA
        for (OBTavletCreatorProc creator : m_creators) {
            if (SUCCEEDED(creator(gui, element, kind, parent, &widget)) && widget) break;
            widget = nullptr;
        }
#endif
        if (widget) ApplyLayoutCommonAttributes(gui, element, widget);
    }
    if (!widget) return E_FAIL;
#ifdef WELKARA
    BuildLayoutChildren(gui, element, widget);
    // The earlier build reads the script last, its name as written.
    if (const char* name = LayoutAttribute(element, "script")) {
        if ((script = ScriptCallback(gui, name, element)) != nullptr) widget->SetCallback(script);
    }
#else
    if (known && known->maker != ELayoutMaker::Widget) ApplyLayoutCommonAttributes(gui, element, widget);
    // The script takes over from the creation callback once the subtree
    // exists; a widget of a creator keeps its own owner without a script.
    if (known || script) widget->SetCallback(script);
#endif
    HandOut(widget, out);
    return S_OK;
}

HRESULT CTavletCore::OBCreateTavlet(IOBXmbGuiManager* gui, ITreeItem* item, ITavlet* parent, ITavlet** out) {
    if (out) *out = nullptr;
    const char* name = nullptr;
    if (!item || FAILED(item->GetName(&name)) || !name) return E_FAIL;
    CComPtr<ITavlet> widget;
    HRESULT hr = E_FAIL;
    if (std::strcmp(name, "Label") == 0 || std::strcmp(name, "Static") == 0)
        hr = OBCreateLabelTavlet(gui, item, parent, &widget);
    else if (std::strcmp(name, "Image") == 0)
        hr = OBCreateImageTavlet(gui, item, parent, &widget);
    else if (std::strcmp(name, "Button") == 0)
        hr = OBCreateButtonTavlet(gui, item, parent, &widget);
    else if (std::strcmp(name, "Anime") == 0)
        hr = OBCreateAnimeTavlet(gui, item, parent, &widget);
    if (FAILED(hr) || !widget) return E_FAIL;
    const UINT count = item->GetChildCount();
    for (UINT i = 0; i < count; ++i) {
        CComPtr<ITreeItem> child;
        if (SUCCEEDED(item->GetChildItem(i, &child)) && child) OBCreateTavlet(gui, child, widget, nullptr);
    }
    HandOut(widget, out);
    return S_OK;
}

HRESULT CTavletCore::OBGetPosition(IXmlElement* element, int* x, int* y, int* w, int* h, ITavlet* parent) {
    return OBGetUserPosition(element, "pos", x, y, w, h, parent);
}

HRESULT CTavletCore::OBGetSize(IXmlElement* element, int* w, int* h, ITavlet* parent) {
    return OBGetUserSize(element, "size", w, h, parent);
}

HRESULT CTavletCore::OBGetUserPosition(IXmlElement* element, const char* name, int* x, int* y, int* w, int* h,
                                       ITavlet* parent) {
    if (!x || !y) return E_INVALIDARG;
    int refW, refH;
    PositionReferenceSize(parent, &refW, &refH);
    return LayoutPosition(LayoutAttribute(element, name), LayoutAttribute(element, "origin"), refW, refH, x, y, w, h);
}

HRESULT CTavletCore::OBGetUserSize(IXmlElement* element, const char* name, int* w, int* h, ITavlet* parent) {
    const char* value = LayoutAttribute(element, name);
    if (!value) return E_FAIL;
    int refW, refH;
    ReferenceSize(parent, &refW, &refH);
    int sizeW = 0, sizeH = 0;
    LayoutSize(value, refW, refH, &sizeW, &sizeH);
    if (w) *w = sizeW;
    if (h) *h = sizeH;
    return S_OK;
}

#ifndef WELKARA
HRESULT CTavletCore::AddCreator(OBTavletCreatorProc creator) {
    m_creators.push_back(creator);
    return S_OK;
}

HRESULT CTavletCore::RemoveCreator(OBTavletCreatorProc creator) {
    auto found = std::find(m_creators.begin(), m_creators.end(), creator);
    if (found == m_creators.end()) return S_FALSE;
    m_creators.erase(found);
    return S_OK;
}

HRESULT CTavletCore::GetFunctionArgs(const char* signature, ITSList* call, const char** name, IUnknown** argument) {
    if (!signature || !call || !name || !argument || std::strcmp(signature, "C") != 0) return E_FAIL;
    ULONG count = 0;
    if (FAILED(call->GetCount(&count)) || count < 1) return E_FAIL;
    CComPtr<ITSString> function;
    if (FAILED(call->GetItem(0, IID_ITSString, reinterpret_cast<void**>(&function))) || !function ||
        FAILED(function->GetValue(name)))
        return E_FAIL;
    if (count < 2) {
        ITSInteger* zero = nullptr;
        CreateInteger(&zero, 0);
        *argument = zero;
        return S_OK;
    }
    return SUCCEEDED(call->GetItem(1, IID_IUnknown, reinterpret_cast<void**>(argument))) ? S_OK : E_FAIL;
}

HRESULT CTavletCore::SetFunctionResult(const char* signature, ITSList* call, IUnknown* result) {
    if (!signature || !call || std::strcmp(signature, "C") != 0) return E_FAIL;
    if (result) {
        call->AddItem(result);
        return S_OK;
    }
    CComPtr<ITSInteger> zero;
    CreateInteger(&zero, 0);
    if (zero) call->AddItem(zero);
    return S_OK;
}
#endif
#endif

// ---- Start and stop -------------------------------------------------------------

HRESULT OBTavletInitialize(IOBXmbGuiManager* mgr) {
    if (!mgr) return E_INVALIDARG;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (++g_nRef != 1) return S_OK;
        g_core = new CTavletCore();
        g_core->AddRef();
        g_mgr = mgr;
        g_mgr->AddRef();
    }
    mgr->Register(Domain_TavletCore, g_core);

    // The desktop reads the theme, which the caller registered before.
    CComPtr<CTavletDesktop> desktop(new CTavletDesktop(mgr));
    mgr->Register(Domain_Desktop, static_cast<ITavletDesktop*>(desktop));
    mgr->Register(Domain_ToolTips, static_cast<ITavletToolTips*>(desktop));
#ifdef OB_TAVLET_LATER_EDITION
    CComPtr<ITavletScriptConsole> scripts(new CTavletScriptConsole());
    scripts->Initialize(mgr);
    mgr->Register(Domain_ScriptConsole, scripts);
#endif
    return S_OK;
}

HRESULT OBTavletUninitialize() {
    IOBXmbGuiManager* mgr;
    ITavletCore* core;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // A stop without a start leaves the count at 0.
        if (g_nRef == 0 || --g_nRef != 0) return S_OK;
        mgr = g_mgr;
        core = g_core;
        g_mgr = nullptr;
        g_core = nullptr;
    }

    CComPtr<ITavletInputMethodConsole> console;
    if (SUCCEEDED(mgr->Lookup(Domain_InputMethodConsole, IID_ITavletInputMethodConsole,
                              reinterpret_cast<void**>(&console))) &&
        console)
        console->Close();
#ifdef OB_TAVLET_LATER_EDITION
    CComPtr<ITavletScriptConsole> scripts;
    if (SUCCEEDED(mgr->Lookup(Domain_ScriptConsole, IID_ITavletScriptConsole, reinterpret_cast<void**>(&scripts))) &&
        scripts)
        scripts->Uninitialize();
    mgr->Unregister(Domain_ScriptConsole);
#endif
    mgr->Unregister(Domain_InputMethodConsole);
    mgr->Unregister(Domain_Desktop);
    mgr->Unregister(Domain_ToolTips);
    core->Release();
    mgr->Unregister(Domain_TavletCore);
    mgr->Release();
    return S_OK;
}

// ---- Entry points ------------------------------------------------------------------

HRESULT OBCreateTavlet(IOBXmbGuiManager* mgr, ETavletClass tavletClass, DWORD tavletStyle, const char* pszName,
                       int x, int y, int w, int h, float depth, ITavlet* parent, DWORD dwId, ITavletCallback* cb,
                       ITavlet** ppTavlet) {
    CComPtr<ITavletCore> core = TavletCore();
    if (!core) {
        if (ppTavlet) *ppTavlet = nullptr;
        return E_FAIL;
    }
    return core->OBCreateTavlet(mgr, tavletClass, tavletStyle, pszName, x, y, w, h, depth, parent, dwId, cb,
                                ppTavlet);
}

#ifdef OB_TAVLET_LATER_EDITION
HRESULT OBGetUserSize(IXmlElement* element, const char* name, int* w, int* h, ITavlet* parent) {
    CComPtr<ITavletCore> core = TavletCore();
    return core ? core->OBGetUserSize(element, name, w, h, parent) : E_FAIL;
}
#else
HRESULT OBGetPosition(INamedValues* prop, int* x, int* y, int* w, int* h, ITavlet* parent) {
    return OBGetUserPosition(prop, "pos", x, y, w, h, parent);
}

HRESULT OBGetSize(INamedValues* prop, int* w, int* h, ITavlet* parent) {
    return OBGetUserSize(prop, "size", w, h, parent);
}

HRESULT OBGetUserPosition(INamedValues* prop, const char* pszPropName, int* x, int* y, int* w, int* h,
                          ITavlet* parent) {
    CComPtr<ITavletCore> core = TavletCore();
    return core ? core->OBGetUserPosition(prop, pszPropName, x, y, w, h, parent) : E_FAIL;
}

HRESULT OBGetUserSize(INamedValues* prop, const char* pszPropName, int* w, int* h, ITavlet* parent) {
    CComPtr<ITavletCore> core = TavletCore();
    return core ? core->OBGetUserSize(prop, pszPropName, w, h, parent) : E_FAIL;
}

#define TAVLET_FORWARD(call)                       \
    CComPtr<ITavletCore> core = TavletCore();         \
    if (!core) {                                   \
        if (ppTavlet) *ppTavlet = nullptr;         \
        return E_FAIL;                             \
    }                                              \
    return core->call

HRESULT OBCreateImageTavlet(IOBXmbGuiManager* mgr, const char* pszFileName, int x, int y, int w, int h,
                            ITavlet* parent, ITavlet** ppTavlet) {
    TAVLET_FORWARD(OBCreateImageTavlet(mgr, pszFileName, x, y, w, h, parent, ppTavlet));
}

HRESULT OBCreateImageTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent, ITavlet** ppTavlet) {
    TAVLET_FORWARD(OBCreateImageTavlet(mgr, pDesc, parent, ppTavlet));
}

HRESULT OBCreateLabelTavlet(IOBXmbGuiManager* mgr, const char* text, int x, int y, int w, int h, ITavlet* parent,
                            ITavlet** ppTavlet) {
    TAVLET_FORWARD(OBCreateLabelTavlet(mgr, text, x, y, w, h, parent, ppTavlet));
}

HRESULT OBCreateLabelTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent, ITavlet** ppTavlet) {
    TAVLET_FORWARD(OBCreateLabelTavlet(mgr, pDesc, parent, ppTavlet));
}

HRESULT OBCreateButtonTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent, ITavlet** ppTavlet) {
    TAVLET_FORWARD(OBCreateButtonTavlet(mgr, pDesc, parent, ppTavlet));
}

HRESULT OBCreateAnimeTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent, ITavlet** ppTavlet) {
    TAVLET_FORWARD(OBCreateAnimeTavlet(mgr, pDesc, parent, ppTavlet));
}

#undef TAVLET_FORWARD

HRESULT OBMessageBoxTavlet(IOBXmbGuiManager* mgr, const char* pszTitle, const char* pszMsg,
                           ETavletMessageBoxStyle mbStyle, ITavlet* parent, ETavletMessageBoxResult* pmbResult) {
    CComPtr<ITavletCore> core = TavletCore();
    return core ? core->OBMessageBoxTavlet(mgr, pszTitle, pszMsg, mbStyle, parent, pmbResult) : E_FAIL;
}
#endif
