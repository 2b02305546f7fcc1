// The later edition's factory: widgets from XML layouts (files, texts and
// "http://" documents) through the layout kinds, the creators and the
// creation callback, the function arguments and results of the script
// values, the layout sizes and positions, and the script console the
// framework starts. The earlier build (WELKARA) has no creators, no script
// values and no base paths, and reads a layout's script last.
#include <algorithm>
#include <cstring>

#include "OBGlobalService.h"
#include "OBGuids.h"
#include "OBResourceManager.h"
#include "TavletScriptConsole.h"
#include "TavletTheme.h"
#include "TavletCore/tavletcore_download.h"
#include "TavletCore/tavletcore_factory.h"
#include "tavlet_layout_format.h"
#include "tavlet_script_console.h"
#include "tavlet_script_values.h"
#include "tavletcore_create_callback.h"

namespace tavletcore {

// Percentages and origins refer to the parent's client area.
void ReferenceSize(ITavlet* parent, int* w, int* h) {
    ParentSize(parent, w, h);
    if (!parent) return;
    int left = 0, top = 0, right = 0, bottom = 0;
    parent->GetClientBorders(&left, &top, &right, &bottom);
    *w = ClampToInt((double)*w - left - right);
    *h = ClampToInt((double)*h - top - bottom);
}

#ifdef WELKARA
// The earlier build measures positions against the parent's whole size.
void PositionReferenceSize(ITavlet* parent, int* w, int* h) { ParentSize(parent, w, h); }
#else
void PositionReferenceSize(ITavlet* parent, int* w, int* h) { ReferenceSize(parent, w, h); }
#endif

void ReadSizeFields(const char* value, int refW, int refH, int* w, int* h) {
    int sizeW = 0, sizeH = 0;
    LayoutSize(value, refW, refH, &sizeW, &sizeH);
    if (w) *w = sizeW;
    if (h) *h = sizeH;
}

HRESULT ReadPositionFields(const char* pos, const char* origin, int refW, int refH, int* x, int* y, int* w, int* h) {
    return LayoutPosition(pos, origin, refW, refH, x, y, w, h);
}

void StartEditionConsoles(IOBXmbGuiManager* mgr) {
    CComPtr<ITavletScriptConsole> scripts(new CTavletScriptConsole());
    scripts->Initialize(mgr);
    mgr->Register(Domain_ScriptConsole, scripts);
}

void StopEditionConsoles(IOBXmbGuiManager* mgr) {
    CComPtr<ITavletScriptConsole> scripts;
    if (SUCCEEDED(mgr->Lookup(Domain_ScriptConsole, IID_ITavletScriptConsole, reinterpret_cast<void**>(&scripts))) &&
        scripts)
        scripts->Uninitialize();
    mgr->Unregister(Domain_ScriptConsole);
}

}  // namespace tavletcore

using namespace tavletcore;

namespace {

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

// Where the element's widget goes: its position and size (none for kinds
// without a position) and its depth.
struct SLayoutPlace {
    int x = 0, y = 0, w = 0, h = 0;
    float depth = 0.0f;
};

HRESULT PlaceOf(CTavletCore* core, IXmlElement* element, const SLayoutKind* known, ITavlet* parent,
                SLayoutPlace* place) {
    if ((!known || known->hasPosition) &&
        FAILED(core->OBGetPosition(element, &place->x, &place->y, &place->w, &place->h, parent)))
        return E_FAIL;
    if (!known || known->hasDepth) {
        if (const char* value = LayoutAttribute(element, "depth")) place->depth = LayoutFloat(value);
    } else {
        place->depth = known->fixedDepth;
    }
    return S_OK;
}

// The element's kind (its name where none is given), what the factory knows
// of it (kinds without a position only where `menus`) and its widget's place.
HRESULT ReadElement(CTavletCore* core, IOBXmbGuiManager* gui, IXmlElement* element, const char** kind,
                    ITavlet* parent, bool menus, const SLayoutKind** known, SLayoutPlace* place) {
    if (!gui || !element) return E_INVALIDARG;
    if (!*kind && (FAILED(element->GetName(kind)) || !*kind)) return E_FAIL;
    *known = FindLayoutKind(*kind);
    if (*known && !(*known)->hasPosition && !menus) *known = nullptr;
    return PlaceOf(core, element, *known, parent, place);
}

// The widgets of the image and busy-animation kinds, which the factory and
// the theme draw; S_FALSE for other kinds.
HRESULT MakeDrawnKind(CTavletCore* core, IOBXmbGuiManager* gui, IXmlElement* element, const SLayoutKind* known,
                      const SLayoutPlace& place, ITavlet* parent, CComPtr<ITavlet>& widget) {
    if (known && known->maker == ELayoutMaker::Image) {
        const char* src = LayoutAttribute(element, "src");
        if (!src) return E_FAIL;
        std::string resolved;
        if (FAILED(core->OBCreateImageTavlet(gui, LayoutPath(element, src, resolved), place.x, place.y, place.w,
                                             place.h, parent, &widget)))
            return E_FAIL;
        return S_OK;
    }
    if (known && known->maker == ELayoutMaker::BusyAnime) {
        const char* style = LayoutAttribute(element, "style");
        CComPtr<ITavletTheme> theme;
        CComPtr<ITavletAnime> anime;
        if (!style || FAILED(gui->Lookup(Domain_Theme, IID_ITavletTheme, reinterpret_cast<void**>(&theme))) ||
            !theme || FAILED(theme->CreateBusyAnimeTavlet(style, place.x, place.y, parent, &anime)) || !anime)
            return E_FAIL;
        widget = anime.p;
        return S_OK;
    }
    return S_FALSE;
}

// A widget of a known kind with its text and styles from the element.
HRESULT MakeKindWidget(CTavletCore* core, IOBXmbGuiManager* gui, IXmlElement* element, const SLayoutKind& known,
                       const SLayoutPlace& place, ITavlet* parent, ITavletCallback* creation,
                       CComPtr<ITavlet>& widget) {
    CComPtr<IOBXmbResourceManager> resources;
    gui->QueryInterface(IID_IOBXmbResourceManager, reinterpret_cast<void**>(&resources));
    std::string text;
    const bool hasText = LayoutKindText(known, element, resources, &text);
    return core->OBCreateTavlet(gui, known.tavletClass, LayoutStyle(known, element), hasText ? text.c_str() : nullptr,
                                place.x, place.y, place.w, place.h, place.depth, parent, 0, creation, &widget);
}

#ifdef WELKARA
// The earlier build's documents have no location.
void KeepDocumentAddress(IXmlElement*, const char*) {}
#else
// Relative paths of a downloaded document resolve against its address.
void KeepDocumentAddress(IXmlElement* root, const char* source) { root->SetBasePath(source, FALSE); }
#endif

}  // namespace

#ifndef WELKARA
HRESULT CTavletCore::CreateString(ITSString** out, const char* value) { return OBCreateScriptString(out, value); }

HRESULT CTavletCore::CreateInteger(ITSInteger** out, LONG value) { return OBCreateScriptInteger(out, value); }

HRESULT CTavletCore::CreateList(ITSList** out) { return OBCreateScriptList(out); }
#endif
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
        KeepDocumentAddress(root, source);
    } else if (FAILED(parser->Read(source, &root)) || !root) {
        root = nullptr;
        if (FAILED(parser->StringRead(source, &root)) || !root) return E_FAIL;
    }
    return OBCreateTavlet(gui, root, kind, parent, out);
}

#ifdef WELKARA
// The earlier build makes no menus from layouts and no widgets of creators;
// its children come before the script, which it reads last with the name as
// written.
HRESULT CTavletCore::OBCreateTavlet(IOBXmbGuiManager* gui, IXmlElement* element, const char* kind, ITavlet* parent,
                                    ITavlet** out) {
    if (out) *out = nullptr;
    const SLayoutKind* known = nullptr;
    SLayoutPlace place;
    const HRESULT read = ReadElement(this, gui, element, &kind, parent, false, &known, &place);
    if (FAILED(read)) return read;

    CComPtr<ITavlet> widget;
    const HRESULT made = MakeDrawnKind(this, gui, element, known, place, parent, widget);
    if (FAILED(made)) return E_FAIL;
    if (made == S_FALSE && known &&
        SUCCEEDED(MakeKindWidget(this, gui, element, *known, place, parent, nullptr, widget)) && widget) {
        ApplyLayoutKindAttributes(gui, element, kind, place.w, place.h, widget);
        ApplyLayoutCommonAttributes(gui, element, widget);
    }
    if (!widget) return E_FAIL;
    BuildLayoutChildren(gui, element, widget);
    if (const char* name = LayoutAttribute(element, "script")) {
        if (CComPtr<ITavletCallback> script = ScriptCallback(gui, name, element)) widget->SetCallback(script);
    }
    HandOut(widget, out);
    return S_OK;
}
#else
// The script is read first, its path resolved; the creation callback builds
// a known kind's subtree, the creators make the widgets of other elements,
// and the script takes over once the subtree exists.
HRESULT CTavletCore::OBCreateTavlet(IOBXmbGuiManager* gui, IXmlElement* element, const char* kind, ITavlet* parent,
                                    ITavlet** out) {
    if (out) *out = nullptr;
    const SLayoutKind* known = nullptr;
    SLayoutPlace place;
    const HRESULT read = ReadElement(this, gui, element, &kind, parent, true, &known, &place);
    if (FAILED(read)) return read;
    CComPtr<ITavletCallback> script;
    if (const char* name = LayoutAttribute(element, "script")) {
        std::string resolved;
        script = ScriptCallback(gui, LayoutPath(element, name, resolved), element);
    }

    CComPtr<ITavlet> widget;
    const HRESULT made = MakeDrawnKind(this, gui, element, known, place, parent, widget);
    if (FAILED(made)) return E_FAIL;
    if (made == S_FALSE && known) {
        CComPtr<CCreateTavletCallback> creation(new CCreateTavletCallback(gui, element, kind, place.w, place.h));
        MakeKindWidget(this, gui, element, *known, place, parent, creation, widget);
    } else if (made == S_FALSE) {
        for (OBTavletCreatorProc creator : m_creators) {
            if (SUCCEEDED(creator(gui, element, kind, parent, &widget)) && widget) break;
            widget = nullptr;
        }
        if (widget) ApplyLayoutCommonAttributes(gui, element, widget);
    }
    if (!widget) return E_FAIL;
    if (known && known->maker != ELayoutMaker::Widget) ApplyLayoutCommonAttributes(gui, element, widget);
    // A widget of a creator keeps its own owner without a script.
    if (known || script) widget->SetCallback(script);
    HandOut(widget, out);
    return S_OK;
}
#endif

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
// ---- Entry points of this edition ------------------------------------------------

HRESULT OBGetUserSize(IXmlElement* element, const char* name, int* w, int* h, ITavlet* parent) {
    CComPtr<ITavletCore> core = TavletCore();
    return core ? core->OBGetUserSize(element, name, w, h, parent) : E_FAIL;
}
