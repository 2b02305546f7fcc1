// The creation callback of layout widgets and the attribute steps it shares
// with the factory.
#include "tavletcore_create_callback.h"

#include <cstring>
#include <string>

#include "OBResourceManager.h"
#include "tavlet_layout_format.h"
#include "TavletTheme/tavlet_theme_surface.h"
#include "TavletCore/tavletcore_factory.h"

namespace {

// The image of a path attribute at design size w x h, one reference, or
// null when the attribute is absent or the image does not load.
OBSurface* LoadImageAttribute(IOBXmbGuiManager* gui, IXmlElement* element, const char* name, int w, int h) {
    const char* value = LayoutAttribute(element, name);
    if (!value) return nullptr;
    // LayoutPath may answer this string's own text, so it has to live until the image is loaded.
    std::string resolved;
    return TavletLoadImage(gui, LayoutPath(element, value, resolved), w, h);
}

void ReleaseImages(OBSurface* const* images, int count) {
    for (int i = 0; i < count; ++i)
        if (images[i]) theme_surface::Release(images[i]);
}

// The images of three path attributes at design size w x h; false when none
// of them loads.
bool LoadThreeImages(IOBXmbGuiManager* gui, IXmlElement* element, const char* const (&names)[3], int w, int h,
                     OBSurface* (&images)[3]) {
    // All three entries are set, to null where nothing loads, before any is tested. The caller can
    // therefore release the whole array even when the answer is false.
    for (int i = 0; i < 3; ++i) images[i] = LoadImageAttribute(gui, element, names[i], w, h);
    return images[0] || images[1] || images[2];
}

// "img", "hoverImg" and "downImg" as the widget's state images when one of
// them loads.
void ApplyStateImages(IOBXmbGuiManager* gui, IXmlElement* element, int w, int h, ITavlet* widget) {
    OBSurface* images[3];
    if (LoadThreeImages(gui, element, {"img", "hoverImg", "downImg"}, w, h, images))
        widget->SetStateImages(images[0], images[2], images[1]);
    ReleaseImages(images, 3);
}

// The "String" children of a list: each "Value" added, a non-zero "default"
// makes it the selection (the last one wins).
template <class List>
void AddListEntries(IXmlElement* element, List* list) {
    const UINT count = element->GetChildCount();
    for (UINT i = 0; i < count; ++i) {
        CComPtr<IXmlElement> child;
        const char* name = nullptr;
        // Children of another name are passed over without ending the list.
        if (FAILED(element->GetChildElement(i, &child)) || !child || FAILED(child->GetName(&name)) || !name ||
            std::strcmp(name, "String") != 0)
            continue;
        const char* value = LayoutAttribute(child, "Value");
        int index = -1;
        // The index the list reports is used for the selection, not i, which also counts the
        // children that were skipped.
        if (!value || FAILED(list->AddString(value, &index))) continue;
        const char* selected = LayoutAttribute(child, "default");
        if (selected && LayoutFlag(selected)) list->SetCurSel(index);
    }
}

// Appends the items in document order. Elements other than "String" and "Separator" are skipped; a
// separator goes in with a null text but still reads "checked", "disabled" and "id".
void AppendMenuItems(IXmlElement* element, ITavletMenu* menu) {
    const UINT count = element->GetChildCount();
    for (UINT i = 0; i < count; ++i) {
        CComPtr<IXmlElement> child;
        const char* name = nullptr;
        if (FAILED(element->GetChildElement(i, &child)) || !child || FAILED(child->GetName(&name)) || !name) continue;
        DWORD flags;
        const char* text = nullptr;
        if (std::strcmp(name, "String") == 0) {
            flags = 0;
            text = LayoutAttribute(child, "text");
        } else if (std::strcmp(name, "Separator") == 0) {
            flags = ETavletMenu_Separator;
        } else {
            continue;
        }
        if (LayoutFlag(LayoutAttribute(child, "checked"))) flags |= ETavletMenu_Checked;
        if (LayoutFlag(LayoutAttribute(child, "disabled"))) flags |= ETavletMenu_Disabled;
        menu->AppendMenu(flags, (DWORD)LayoutInteger(LayoutAttribute(child, "id")), text);
    }
}


// The widget's interface for its kind, with a reference the CComPtr gives back. The HRESULT is not
// passed on: callers test the pointer for null instead.
template <class Kind>
CComPtr<Kind> As(ITavlet* widget, REFIID iid) {
    CComPtr<Kind> kind;
    widget->QueryInterface(iid, reinterpret_cast<void**>(&kind));
    return kind;
}

#ifndef WELKARA
// A pair attribute "%d,%d"; false when the element does not carry it.
bool PairAttribute(IXmlElement* element, const char* name, int pair[2]) {
    const char* value = LayoutAttribute(element, name);
    if (!value) return false;
    LayoutNumbers(value, pair, 2);
    return true;
}

void ApplyCheckedImages(IOBXmbGuiManager* gui, IXmlElement* element, int w, int h, ITavletButton* button) {
    OBSurface* checked[3];
    // These names are already in the order the setter takes them (normal, down, hover), so nothing
    // is swapped as it is for the state images.
    if (LoadThreeImages(gui, element, {"checkedImg", "checkedDownImg", "checkedHoverImg"}, w, h, checked))
        button->SetCheckedStateImages(checked[0], checked[1], checked[2]);
    ReleaseImages(checked, 3);
}

void ApplyViewAttributes(IXmlElement* element, ITavlet* widget) {
    auto view = As<ITavletView>(widget, IID_ITavletView);
    if (!view) return;
    int pair[2];
    // The range has to come before the point: the bars hold the point inside their scroll range,
    // which is 0 to 0 until SetViewRange has run. Set the other way round, the point would be held
    // at 0,0.
    if (PairAttribute(element, "viewRange", pair)) view->SetViewRange(pair[0], pair[1]);
    if (PairAttribute(element, "viewPoint", pair)) view->SetViewPoint(pair[0], pair[1]);
    if (PairAttribute(element, "wheelDist", pair)) view->SetWheelDist(pair[0], pair[1]);
}

void ApplyClientBorders(IXmlElement* element, ITavlet* widget) {
    if (const char* value = LayoutAttribute(element, "clientBorders")) {
        int borders[4];
        // Missing numbers read as 0 and are applied too: "4,4" sets the borders 4, 4, 0, 0.
        LayoutNumbers(value, borders, 4);
        widget->SetClientBorders(borders[0], borders[1], borders[2], borders[3]);
    }
}

void ApplyUuid(IXmlElement* element, ITavlet* widget) {
    GUID uuid;
    // The identifier is set only when the whole attribute parses as a GUID.
    if (LayoutGuid(LayoutAttribute(element, "uuid"), &uuid)) widget->SetUuid(&uuid);
}
#else
// The earlier build has no checked pictures and no view interface, keeps the
// theme's borders and registers no identifiers.
void ApplyCheckedImages(IOBXmbGuiManager*, IXmlElement*, int, int, ITavletButton*) {}
void ApplyViewAttributes(IXmlElement*, ITavlet*) {}
void ApplyClientBorders(IXmlElement*, ITavlet*) {}
void ApplyUuid(IXmlElement*, ITavlet*) {}
#endif

}  // namespace

// Applies what only this kind understands. An absent attribute mostly leaves the widget's own
// setting alone, and a widget that does not answer the kind's interface is passed over silently. w
// and h are the design size at which pictures load; some branches have a size attribute written
// into them, so the order of steps inside a branch matters.
void ApplyLayoutKindAttributes(IOBXmbGuiManager* gui, IXmlElement* element, const char* kind, int w, int h,
                               ITavlet* widget) {
    const char* value;
    if (std::strcmp(kind, "Edit") == 0) {
        auto edit = As<ITavletEdit>(widget, IID_ITavletEdit);
        if (!edit) return;
        if ((value = LayoutAttribute(element, "textLimit")) != nullptr) edit->SetLimitText(LayoutInteger(value));
        if ((value = LayoutAttribute(element, "margins")) != nullptr) {
            int margins[2];
            // One number is enough: "5" gives the margins 5 and 0.
            LayoutNumbers(value, margins, 2);
            edit->SetMargins((UINT)margins[0], (UINT)margins[1]);
        }
    } else if (std::strcmp(kind, "Button") == 0) {
        // Read before any picture, because the state images and the checked images both load at
        // the icon size.
        OBGetUserSize(element, "iconSize", &w, &h, widget);
        ApplyStateImages(gui, element, w, h, widget);
        auto button = As<ITavletButton>(widget, IID_ITavletButton);
        if (!button) return;
        ApplyCheckedImages(gui, element, w, h, button);
        if ((value = LayoutAttribute(element, "function")) != nullptr) button->SetFunction(value);
        if ((value = LayoutAttribute(element, "checked")) != nullptr)
            button->SetCheck(LayoutFlag(value) ? ETButtonState_Checked : ETButtonState_Unchecked);
    } else if (std::strcmp(kind, "DropList") == 0) {
        auto list = As<ITavletDropList>(widget, IID_ITavletDropList);
        if (!list) return;
        // The state images load at the size passed in; after the next line w and h may hold the
        // drop picture's size instead.
        ApplyStateImages(gui, element, w, h, widget);
        OBGetUserSize(element, "dropSize", &w, &h, widget);
        // Presence is tested apart from loading: an attribute whose picture does not load still
        // calls the setter, with null, while an absent one leaves the current picture alone.
        if (LayoutAttribute(element, "dropImg")) {
            OBSurface* image = LoadImageAttribute(gui, element, "dropImg", w, h);
            list->SetDropListStateImages(image, nullptr, nullptr);
            ReleaseImages(&image, 1);
        }
        AddListEntries(element, list.p);
    } else if (std::strcmp(kind, "ListBox") == 0) {
        auto list = As<ITavletListBox>(widget, IID_ITavletListBox);
        if (!list) return;
        if ((value = LayoutAttribute(element, "itemHeight")) != nullptr) list->SetItemHeight(LayoutInteger(value));
        AddListEntries(element, list.p);
    } else if (std::strcmp(kind, "Anime") == 0) {
        auto anime = As<ITavletAnime>(widget, IID_ITavletAnime);
        if (!anime) return;
        if (const char* frames = LayoutAttribute(element, "frames")) {
            std::string resolved;
            // Walks the comma list in place. "a.png,,b.png" has fields of length 5, 0 and 5 and
            // gives two frames; after a trailing comma the last field is empty and ends the loop
            // at the terminator. The temporary string made for each field lasts until
            // TavletLoadImage returns, which matters because LayoutPath may answer its argument
            // itself.
            for (const char* field = frames;;) {
                const size_t length = std::strcspn(field, ",");
                // An empty item names no picture (resolved, it would be the folder).
                OBSurface* frame =
                    length == 0 ? nullptr
                                : TavletLoadImage(gui, LayoutPath(element, std::string(field, length).c_str(), resolved),
                                                  w, h);
                // A picture that does not load is left out, so the animation has fewer frames than
                // the list has items.
                if (frame) {
                    anime->AddFrame(frame);
                    theme_surface::Release(frame);
                }
                if (field[length] != ',') break;
                field += length + 1;
            }
        }
        if ((value = LayoutAttribute(element, "interval")) != nullptr) anime->SetInterval(LayoutInteger(value));
    } else if (std::strcmp(kind, "Scroll") == 0) {
        auto scroll = As<ITavletScroll>(widget, IID_ITavletScroll);
        if (!scroll) return;
        int pair[2];
        // The range is set before "scrollPos", since a bar keeps its position inside the range it
        // has at that moment.
        if ((value = LayoutAttribute(element, "range")) != nullptr) {
            LayoutNumbers(value, pair, 2);
            scroll->SetScrollRange(pair[0], pair[1]);
        }
        if ((value = LayoutAttribute(element, "fullness")) != nullptr) scroll->SetFullness(LayoutFloat(value));
        if ((value = LayoutAttribute(element, "scrollPos")) != nullptr) scroll->SetScrollPos(LayoutInteger(value), TRUE);
        if (LayoutAttribute(element, "progressImg")) {
            OBSurface* image = LoadImageAttribute(gui, element, "progressImg", w, h);
            scroll->SetProgressImage(image, LayoutInteger(LayoutAttribute(element, "progressInvert")),
                                     LayoutInteger(LayoutAttribute(element, "progressStretch")));
            ReleaseImages(&image, 1);
        }
        // The thumb pictures depend on "buttonSize": without a usable one they are not read at
        // all. With one, the setter is called even if none of the three loads, unlike in
        // ApplyStateImages.
        if (SUCCEEDED(OBGetUserSize(element, "buttonSize", &w, &h, widget))) {
            OBSurface* images[3];
            LoadThreeImages(gui, element, {"buttonImg", "buttonHoverImg", "buttonDownImg"}, w, h, images);
            widget->SetStateImages(images[0], images[2], images[1]);
            ReleaseImages(images, 3);
        }
    } else if (std::strcmp(kind, "View") == 0) {
        ApplyViewAttributes(element, widget);
    } else if (std::strcmp(kind, "Menu") == 0) {
        // A menu's children become items here, which is why OnTavletMessage builds no widgets from
        // them.
        if (auto menu = As<ITavletMenu>(widget, IID_ITavletMenu)) AppendMenuItems(element, menu);
    }
}

void ApplyLayoutCommonAttributes(IOBXmbGuiManager* gui, IXmlElement* element, ITavlet* widget) {
    CComPtr<IOBXmbResourceManager> resources;
    // The result is not checked: without a resource manager LayoutText answers the id itself.
    gui->QueryInterface(IID_IOBXmbResourceManager, reinterpret_cast<void**>(&resources));
    const char* value;
    BYTE rgba[4];
    if ((value = LayoutAttribute(element, "color")) != nullptr) {
        // Pairs not given read as 255, so "#FF0000" is an opaque red: 255, 0, 0, 255.
        LayoutColour(value, rgba);
        widget->SetTextColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    if ((value = LayoutAttribute(element, "bgColor")) != nullptr) {
        LayoutColour(value, rgba);
        widget->SetBgColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    if (OBFont* font = LayoutFont(resources, LayoutAttribute(element, "font"))) {
        widget->SetFont(font);
        // LayoutFont hands over one reference, given back once the widget has been told.
        theme_surface::Release(font);
    }
    if ((value = LayoutAttribute(element, "tip")) != nullptr) widget->SetToolTips(LayoutText(resources, value).c_str());
    ApplyClientBorders(element, widget);
    if ((value = LayoutAttribute(element, "alpha")) != nullptr) {
        int x = 0, y = 0, alpha = 0;
        float scale = 1.0f;
        // Alpha is set through Move, so the present position and scale are read first and passed
        // back unchanged.
        widget->GetPosition(&x, &y, &scale, &alpha);
        widget->Move(x, y, scale, LayoutInteger(value), TRUE);
    }
    // Both number forms are accepted: "0x10" and "16" name the same id.
    if ((value = LayoutAttribute(element, "id")) != nullptr) widget->SetCtrlId(LayoutIdentifier(value));
    ApplyUuid(element, widget);
}

// Creates one widget per child element in document order, with this widget as parent. The
// factory's result is not looked at, so a child that fails does not keep its later siblings from
// being created.
void BuildLayoutChildren(IOBXmbGuiManager* gui, IXmlElement* element, ITavlet* widget) {
    CComPtr<ITavletCore> core = TavletCore();
    if (!core) return;
    const UINT count = element->GetChildCount();
    for (UINT i = 0; i < count; ++i) {
        CComPtr<IXmlElement> child;
        if (SUCCEEDED(element->GetChildElement(i, &child)) && child)
            core->OBCreateTavlet(gui, child, nullptr, widget, nullptr);
    }
}

// ---- CCreateTavletCallback -----------------------------------------------------

CCreateTavletCallback::CCreateTavletCallback(IOBXmbGuiManager* gui, IXmlElement* element, const char* kind, int w,
                                             int h)
    : m_guiManager(gui), m_element(element), m_kind(kind), m_width(w), m_height(h) {
    // Both objects are used when the creation message arrives, so the callback holds a reference
    // on each for its whole life.
    m_guiManager->AddRef();
    m_element->AddRef();
}

CCreateTavletCallback::~CCreateTavletCallback() {
    m_element->Release();
    m_guiManager->Release();
}

HRESULT STDMETHODCALLTYPE CCreateTavletCallback::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_INVALIDARG;
    if (riid == IID_ITavletCallback || riid == IID_IUnknown) return OBAnswerInterface<ITavletCallback>(this, ppv);
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CCreateTavletCallback::AddRef() { return InterlockedIncrement(&m_nRef); }

ULONG STDMETHODCALLTYPE CCreateTavletCallback::Release() {
    // The new count is kept in a local because m_nRef is gone once the object has deleted itself.
    LONG n = InterlockedDecrement(&m_nRef);
    if (n == 0) delete this;
    return n;
}

// Acts on the creation message alone and answers 0 for it; other messages, or a creation without a
// widget, get 1. Kind attributes come first, then the common ones, and the children last, so that
// they are created in a parent that already has its attributes.
HRESULT CCreateTavletCallback::OnTavletMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR) {
    if (msg != ETavletMessage_Create || !param1) return 1;
    auto* widget = reinterpret_cast<ITavlet*>(param1);
    ApplyLayoutKindAttributes(m_guiManager, m_element, m_kind, m_width, m_height, widget);
    ApplyLayoutCommonAttributes(m_guiManager, m_element, widget);
    if (std::strcmp(m_kind, "Menu") != 0) BuildLayoutChildren(m_guiManager, m_element, widget);
    return 0;
}
