/*
 * Walks a widget tree depth first and appends one entry per widget to a shared string, each parent
 * ahead of its children. DumpWidgetTree owns that string; Dump fills it and calls itself through
 * ForEachChild with a depth one higher, which sets the indent. The fields common to all kinds are
 * read straight from CTavlet, KindState adds what belongs to one kind, and OwnerKind names the
 * callback. With WELKARA defined, view state, identifiers and the "script" and "creation" owners
 * are left out, so dumps of the two builds differ.
 */
#include "layout_dump.h"

#include <cstdarg>
#include <cstdio>

#include "OBXmbGuiManager.h"
#include "Tavlet/tavlet.h"
#include "util.h"
#ifndef WELKARA
#include "tavlet_script_tcsx_callback.h"
#include "tavletcore_create_callback.h"
#endif

namespace {

const char* KindName(ETavletClass kind) {
    // Indexed by the enum's value, so the order must follow ETavletClass. The unsigned cast turns
    // a negative value into a huge one, and whatever lies past the eleven names gives "?".
    static const char* const names[] = {"PopUp", "Button", "Scroll", "Static", "Anime", "ListBox",
                                        "ListView", "DropList", "Edit", "Menu", "View"};
    return (unsigned)kind < sizeof names / sizeof names[0] ? names[kind] : "?";
}

// The attribute makes the compiler check arguments against the format. It stands on a declaration
// of its own because GCC does not take it there on a definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // One call yields at most 511 characters, as vsnprintf cuts the rest. Pieces joined to the
    // line with + are not bound by this.
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

std::string Colour(const BYTE c[4]) { return Format("#%02X%02X%02X%02X", c[0], c[1], c[2], c[3]); }

std::string Strings(const std::vector<std::string>& items) {
    std::string out;
    // After the first item `out` holds at least its two quotes, so an empty first item still gets
    // its comma: "" and "b" give "","b".
    for (const std::string& item : items) out += (out.empty() ? "" : ",") + ("\"" + item + "\"");
    return out;
}

std::string KindState(CTavlet* w) {
    switch (w->m_class) {
#ifndef WELKARA
    case ETavletClass_View: {
        CComPtr<ITavletView> view;
        // The zeros are what gets printed when the widget does not hand out ITavletView.
        int range[2] = {0, 0}, point[2] = {0, 0}, wheel[2] = {0, 0};
        if (SUCCEEDED(w->QueryInterface(IID_ITavletView, reinterpret_cast<void**>(&view))) && view) {
            view->GetViewRange(&range[0], &range[1]);
            view->GetViewPoint(&point[0], &point[1]);
            view->GetWheelDist(&wheel[0], &wheel[1]);
        }
        return Format(" viewRange=%d,%d viewPoint=%d,%d wheelDist=%d,%d", range[0], range[1], point[0], point[1],
                      wheel[0], wheel[1]);
    }
#endif
    case ETavletClass_ListBox:
        return Format(" items=[%s] sel=%d itemHeight=%d", Strings(*w->m_data.listbox->vxItems).c_str(),
                      w->m_data.listbox->nSel, w->m_data.listbox->nItemHeight);
    case ETavletClass_DropList: {
        // The entries are read from the drop list's inner list box, the selection from the drop
        // list itself. Without a list box the entries print as [].
        CTavlet* list = CTavlet::FromTavlet(w->m_data.droplist->lb);
        return Format(" items=[%s] sel=%d", list ? Strings(*list->m_data.listbox->vxItems).c_str() : "",
                      w->m_data.droplist->nSel);
    }
    case ETavletClass_Menu: {
        std::string out = " items=[";
        const auto& menu = *w->m_data.menu;
        // Flags, ids and strings are parallel lists and the flags' size drives the loop. Id 5,
        // flags 0x10 and text Cut print as 5:0x10:"Cut".
        for (size_t i = 0; i < menu.vxFlags->size(); ++i)
            out += Format("%s%u:0x%X:\"%s\"", i ? "," : "", (unsigned)(*menu.vxIds)[i], (unsigned)(*menu.vxFlags)[i],
                          (*menu.vxStrings)[i].c_str());
        return out + "]";
    }
    case ETavletClass_Anime:
        return Format(" frames=%u interval=%d", (unsigned)w->m_data.anime->frames->size(), w->m_data.anime->interval);
    case ETavletClass_Scroll:
        return Format(" range=%d,%d pos=%d", w->m_data.scroll->nMin, w->m_data.scroll->nMax, w->m_data.scroll->nPos);
    case ETavletClass_Edit:
        return Format(" limit=%u margins=%u,%u", w->m_data.edit->nMax, w->m_data.edit->nMargins[0],
                      w->m_data.edit->nMargins[1]);
    default:
        return "";
    }
}

// "script" for a ".tcsx" script, "creation" for the callback a layout widget
// is created with, "set" for any other owner.
const char* OwnerKind(ITavletCallback* owner) {
    if (!owner) return "none";
#ifndef WELKARA
    if (dynamic_cast<CTavletScriptTcsxCallback*>(owner)) return "script";
    if (dynamic_cast<CCreateTavletCallback*>(owner)) return "creation";
#endif
    return "set";
}

void Dump(ITavlet* tavlet, int depth, std::string* out) {
    CTavlet* w = CTavlet::FromTavlet(tavlet);
    // Without a CTavlet there is no entry, and the children are not visited either.
    if (!w) return;
    std::string line(depth * 2, ' ');
    // The strings made by Colour live until the whole statement ends, so their c_str() pointers
    // hold during the call.
    line += Format("%s style=0x%X pos=%d,%d,%d,%d depth=%g alpha=%d color=%s bg=%s id=%u text=\"%s\"",
                   KindName(w->m_class), (unsigned)w->m_style.load(), w->m_x.load(), w->m_y.load(), w->m_w.load(),
                   w->m_h.load(), (double)w->m_depth.load(), w->m_alpha.load(), Colour(w->m_color).c_str(),
                   Colour(w->m_colorBg).c_str(), (unsigned)w->m_id, w->m_strName.c_str());
    if (!w->m_strTips.empty()) line += " tip=\"" + w->m_strTips + "\"";
    line += Format(" borders=%d,%d,%d,%d images=%c%c%c owner=%s", w->m_rgnBorder.left, w->m_rgnBorder.top,
                   w->m_rgnBorder.right, w->m_rgnBorder.bottom, w->m_surfaceBgNormal ? 'N' : '-',
                   w->m_surfaceBgDown ? 'D' : '-', w->m_surfaceBgHover ? 'H' : '-', OwnerKind(w->m_cb));
    ETButtonState check = ETButtonState_Unchecked;
    CComPtr<ITavletButton> button;
    if (w->m_class == ETavletClass_Button && SUCCEEDED(tavlet->QueryInterface(IID_ITavletButton,
                                                                              reinterpret_cast<void**>(&button))))
    {
        // Stays null when no function is given; "%s" must not receive null, hence the empty string
        // below.
        const char* function = nullptr;
        button->GetCheck(&check);
        button->GetFunction(&function);
        line += Format(" check=%d function=\"%s\"", (int)check, function ? function : "");
    }
#ifndef WELKARA
    // The identifier and whether the GUI manager finds this widget under it.
    if (w->m_pUuid) {
        const char* text = nullptr;
        GUIDToString(*w->m_pUuid, &text);
        CComPtr<ITavlet> found;
        // Finding some widget is not enough: another one registered under the same identifier
        // makes this one "unregistered".
        const bool registered = w->m_mgr &&
                                SUCCEEDED(w->m_mgr->Lookup(*w->m_pUuid, IID_ITavlet, reinterpret_cast<void**>(&found))) &&
                                found.p == tavlet;
        line += Format(" uuid=%s %s", text, registered ? "registered" : "unregistered");
    }
#endif
    *out += line + KindState(w) + "\n";
    w->ForEachChild([&](ITavlet* child) {
        Dump(child, depth + 1, out);
        return false;
    });
}

}  // namespace

std::string DumpWidgetTree(ITavlet* root) {
    std::string out;
    Dump(root, 0, &out);
    return out;
}
