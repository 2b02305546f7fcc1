/*
 * Turns the text attributes of a layout document's elements into the values a widget is made from:
 * numbers, colours, identifiers, positions, sizes, paths, fonts and style bits. Two kinds of table
 * drive it: one row per element name gives the kind's defaults, and the style tables say which
 * attributes change which bits. A caller finds the row with FindLayoutKind and hands it to
 * LayoutStyle and LayoutKindText, which read the element through LayoutAttribute. The parsers hold
 * no state between calls, and for missing or unreadable text most fall back to a fixed value or
 * leave the output alone.
 */
#include "tavlet_layout_format.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "TavletTheme/tavlet_theme_values.h"
#include "util.h"

namespace {

// Converting a double outside int's range, or a NaN, is undefined in C++, so such values are
// caught before the cast: NaN becomes 0 and the rest stop at the nearest limit.
int HoldToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= (double)INT_MAX) return INT_MAX;
    if (v <= (double)INT_MIN) return INT_MIN;
    return (int)v;
}

// One comma-separated field read as an integer; a field ending in "%" is
// that share of the reference, truncated toward zero.
int FieldValue(const char* field, int reference) {
    int value = LayoutInteger(field);
    // The text runs on past this field, so the length stops at the comma; otherwise a "%" in a
    // later field would count here. The sign must be the field's last character.
    size_t length = std::strcspn(field, ",");
    // With a reference of 640, "50%" gives 50 * 640 / 100 = 320. The product is formed in 64 bits
    // because two ints can overflow 32, and the quotient may still exceed an int, hence HoldToInt.
    if (length > 0 && field[length - 1] == '%') return HoldToInt((double)((long long)value * reference / 100));
    return value;
}

// The field behind the next comma, or null.
const char* NextField(const char* field) {
    // The result points into the same text and still includes the later fields. A trailing comma
    // gives an empty string, not null.
    const char* comma = std::strchr(field, ',');
    return comma ? comma + 1 : nullptr;
}

// One "%f" at *p; false when no number starts there.
bool ScanFloat(const char*& p, float* value) {
    char* end = nullptr;
    float v = std::strtof(p, &end);
    // strtof leaves end at the start when it converts nothing; p and *value then keep what they
    // had. It also accepts "nan" and "inf", which HoldToInt later absorbs for positions.
    if (end == p) return false;
    *value = v;
    p = end;
    return true;
}

// ---- Kinds -----------------------------------------------------------------------


const SLayoutKind kKinds[] = {
    {"PopUp", ELayoutMaker::Widget, ETavletClass_PopUp, 0x22, ELayoutText::StringId, ELayoutChildren::Widgets,
     true, true, 0.0f},
    {"Label", ELayoutMaker::Widget, ETavletClass_Static, 0x4041, ELayoutText::StringId, ELayoutChildren::Widgets,
     true, true, 0.0f},
    {"Static", ELayoutMaker::Widget, ETavletClass_Static, 0x4041, ELayoutText::StringId, ELayoutChildren::Widgets,
     true, true, 0.0f},
    {"Edit", ELayoutMaker::Widget, ETavletClass_Edit, 0x61, ELayoutText::StringId, ELayoutChildren::Widgets, true,
     true, 0.0f},
    {"Button", ELayoutMaker::Widget, ETavletClass_Button, 0x61, ELayoutText::StringId, ELayoutChildren::Widgets,
     true, true, 0.0f},
    {"DropList", ELayoutMaker::Widget, ETavletClass_DropList, 0x61, ELayoutText::Empty,
     ELayoutChildren::EntriesThenWidgets, true, true, 0.0f},
    {"ListBox", ELayoutMaker::Widget, ETavletClass_ListBox, 0x61, ELayoutText::Empty,
     ELayoutChildren::EntriesThenWidgets, true, true, 0.0f},
    {"Anime", ELayoutMaker::Widget, ETavletClass_Anime, 0x41, ELayoutText::Empty, ELayoutChildren::Widgets, true,
     true, 0.0f},
    {"Scroll", ELayoutMaker::Widget, ETavletClass_Scroll, 0x41, ELayoutText::None, ELayoutChildren::Widgets, true,
     true, 0.0f},
    {"View", ELayoutMaker::Widget, ETavletClass_View, 0x41, ELayoutText::StringId, ELayoutChildren::Widgets, true, true,
     0.0f},
    {"Menu", ELayoutMaker::Widget, ETavletClass_Menu, 0x10202, ELayoutText::Menu, ELayoutChildren::MenuItems, false,
     false, 9.0f},
    {"Image", ELayoutMaker::Image, ETavletClass_Static, 0x4041, ELayoutText::Empty, ELayoutChildren::None, true,
     false, 0.0f},
    {"BusyAnime", ELayoutMaker::BusyAnime, ETavletClass_Anime, 0, ELayoutText::None, ELayoutChildren::None, true,
     false, 0.0f},
};

// The style attributes of every widget kind.
const struct {
    const char* name;
    DWORD bit;
} kStyleFlags[] = {
    {"visible", ETavletStyle_Visible},       {"frame", ETavletStyle_Frame},
    {"hoverFocus", ETavletStyle_HoverFocus}, {"needFocus", ETavletStyle_NeedFocus},
    {"transparent", ETavletStyle_PassToParent}, {"disabled", ETavletStyle_Disabled},
    {"child", ETavletStyle_Child},
};

// How a kind's own style key changes its bit.
enum class EKeyRule {
    SetWhenNonZero,  // a non-zero flag sets the bit; 0 leaves it
    SetOrClear,      // a non-zero flag sets the bit, 0 clears it
    SetWhenZero,     // a flag of 0 sets the bit
    SetWhenText,     // the text equal to `text` sets the bit
};

// LayoutStyle applies these rows from top to bottom. An attribute name may recur: "align" sets
// different bits for a label and a button, and takes one row for each text it knows. Each kinds
// list must end with "|", because KindListed uses the position of the bar without testing for
// null.
const struct {
    const char* kinds;  // the kinds it belongs to, each followed by "|"
    const char* name;
    EKeyRule rule;
    const char* text;
    DWORD bit;
} kStyleKeys[] = {
    {"Label|Static|", "align", EKeyRule::SetWhenText, "right", ETavletStaticStyle_Right},
    {"Label|Static|", "align", EKeyRule::SetWhenText, "center", ETavletStaticStyle_Center},
    {"Label|Static|", "valign", EKeyRule::SetWhenText, "center", ETavletStaticStyle_VCenter},
    {"Label|Static|", "valign", EKeyRule::SetWhenText, "bottom", ETavletStaticStyle_Bottom},
    {"Label|Static|", "underline", EKeyRule::SetWhenNonZero, nullptr, ETavletStaticStyle_Underline},
#ifndef WELKARA
    // Keys the earlier build does not read.
    {"Label|Static|", "ellipsis", EKeyRule::SetWhenNonZero, nullptr, ETavletStaticStyle_Ellipsis},
#endif
    {"Edit|", "number", EKeyRule::SetWhenNonZero, nullptr, ETavletEditStyle_Digits},
    {"Edit|", "password", EKeyRule::SetWhenNonZero, nullptr, ETavletEditStyle_Password},
    {"Edit|", "readOnly", EKeyRule::SetWhenNonZero, nullptr, ETavletEditStyle_ReadOnly},
    {"Edit|", "multiLine", EKeyRule::SetWhenNonZero, nullptr, ETavletEditStyle_MultiLine},
    {"Button|", "underline", EKeyRule::SetWhenNonZero, nullptr, ETavletButtonStyle_Underline},
    {"Button|", "hoverUnderline", EKeyRule::SetWhenNonZero, nullptr, ETavletButtonStyle_HoverUnderline},
    {"Button|", "align", EKeyRule::SetWhenText, "left", ETavletButtonStyle_Left},
    {"Button|", "align", EKeyRule::SetWhenText, "right", ETavletButtonStyle_Right},
    {"Button|", "valign", EKeyRule::SetWhenText, "top", ETavletButtonStyle_Top},
    {"Button|", "valign", EKeyRule::SetWhenText, "bottom", ETavletButtonStyle_Bottom},
    {"ListBox|", "singleClick", EKeyRule::SetOrClear, nullptr, ETavletListBoxStyle_NotifyClick},
    {"ListBox|", "hoverSelect", EKeyRule::SetOrClear, nullptr, ETavletListBoxStyle_TrackPointer},
    {"ListBox|", "noVScroll", EKeyRule::SetOrClear, nullptr, ETavletListBoxStyle_NoScroll},
    {"Scroll|", "vertical", EKeyRule::SetWhenZero, nullptr, ETavletScrollStyle_Horizontal},
#ifndef WELKARA
    {"Scroll|", "silentDrag", EKeyRule::SetOrClear, nullptr, ETavletScrollStyle_CommitOnRelease},
#endif
};

bool KindListed(const char* kinds, const char* name) {
    size_t length = std::strlen(name);
    for (const char* p = kinds; *p;) {
        const char* bar = std::strchr(p, '|');
        // Length and characters must both match, so a name that is only the start of a listed one
        // fails. For "Static" in "Label|Static|", the first bar is at 5 against a length of 6, so
        // the search moves behind it and matches there.
        if ((size_t)(bar - p) == length && std::strncmp(p, name, length) == 0) return true;
        p = bar + 1;
    }
    return false;
}

}  // namespace

// A null element and a failed read both give null, which the callers take as the attribute being
// absent.
const char* LayoutAttribute(IXmlElement* element, const char* name) {
    const char* value = nullptr;
    if (!element || FAILED(element->GetAttribute(name, &value))) return nullptr;
    return value;
}

int LayoutInteger(const char* text) { return ThemeLeadingInt(text); }

bool LayoutFlag(const char* text) { return LayoutInteger(text) != 0; }

float LayoutFloat(const char* text) {
    float value = 0.0f;
    // Text after the number is ignored, and null or text without a leading number leaves 0.
    if (text) ScanFloat(text, &value);
    return value;
}

void LayoutNumbers(const char* text, int* numbers, int count) {
    // Cleared first, so that entries the scan does not fill read as 0.
    for (int i = 0; i < count; ++i) numbers[i] = 0;
    ThemeScanInts(text, numbers, count);
}

void LayoutColour(const char* text, BYTE rgba[4]) {
    // Channels the scan does not fill stay at 255.
    int pairs[4] = {255, 255, 255, 255};
    ThemeScanColour(text, pairs);
    for (int i = 0; i < 4; ++i) rgba[i] = (BYTE)pairs[i];
}

DWORD LayoutIdentifier(const char* text) {
    if (!text) return 0;
    // Only a lower-case "0x" selects hexadecimal: "0x1F" gives 31. Other text goes through the
    // plain integer reader.
    if (std::strncmp(text, "0x", 2) != 0) return (DWORD)LayoutInteger(text);
    char* end = nullptr;
    unsigned long long value = std::strtoull(text + 2, &end, 16);
    if (end == text + 2) return 0;
    // unsigned long long is wider than a DWORD, so a larger value is held at the maximum instead
    // of losing its high bits.
    return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : (DWORD)value;
}

bool LayoutGuid(const char* text, GUID* id) {
    // Read into a local first, so *id is unchanged when the text is null or malformed.
    GUID read = {};
    if (!text || FAILED(StringToGUID(text, &read))) return false;
    *id = read;
    return true;
}

// Reads "x,y,w,h", where trailing fields may be missing and stay 0; only w and h accept a
// percentage. The origin "fx,fy" adds fractions of the reference size to x and y. With 640 by 480,
// text "-50,10,100,50%" and origin "0.5,0" give x = 320 - 50 = 270, y = 10, w = 100 and h = 240.
HRESULT LayoutPosition(const char* text, const char* origin, int refW, int refH, int* x, int* y, int* w, int* h) {
    *x = *y = 0;
    if (w) *w = 0;
    if (h) *h = 0;
    // The outputs are already zero here, so a failed call leaves no stale values; the origin is
    // not applied either.
    if (!text) return E_FAIL;
    *x = LayoutInteger(text);
    const char* field = NextField(text);
    if (field) {
        *y = LayoutInteger(field);
        field = NextField(field);
    }
    if (field) {
        if (w) *w = FieldValue(field, refW);
        // Moves on even when the caller passed no w, so that h still comes from the fourth field.
        field = NextField(field);
    }
    if (field && h) *h = FieldValue(field, refH);
    if (origin) {
        float fx = 0.0f, fy = 0.0f;
        const char* p = origin;
        // The first ScanFloat has moved p behind the number, so *p is the character after it. An
        // origin without a comma shifts x only, as fy stays 0.
        if (ScanFloat(p, &fx) && *p == ',') {
            ++p;
            ScanFloat(p, &fy);
        }
        *x = HoldToInt((double)refW * fx + *x);
        *y = HoldToInt((double)refH * fy + *y);
    }
    return S_OK;
}

void LayoutSize(const char* text, int refW, int refH, int* w, int* h) {
    // Without text, *w and *h keep the caller's values, which can therefore serve as defaults.
    if (!text) return;
    // A single field serves both directions, each against its own reference: "50%" of 640 by 480
    // gives 320 by 240, while "64" gives 64 by 64.
    const char* second = NextField(text);
    *w = FieldValue(text, refW);
    *h = FieldValue(second ? second : text, refH);
}

#ifdef WELKARA
// The earlier build's documents have no location: paths stay as written.
const char* LayoutPath(IXmlElement*, const char* path, std::string&) { return path; }
#else
const char* LayoutPath(IXmlElement* element, const char* path, std::string& out) {
    const char* base = nullptr;
    // The base is reset to null in case a failed call wrote to it; MakeFullPath then gets no base.
    if (!element || FAILED(element->GetBasePath(&base))) base = nullptr;
    return MakeFullPath(base, path, out);
}
#endif

std::string LayoutText(IOBXmbResourceManager* resources, const char* id) {
    if (!id) return std::string();
    const char* text = nullptr;
    // An identifier without a string resource is returned as the text itself, so a document may
    // hold literal wording. A resource that exists but is empty gives empty text, not the
    // identifier.
    if (resources && SUCCEEDED(resources->LoadString(id, &text)) && text) return text;
    return id;
}

OBFont* LayoutFont(IOBXmbResourceManager* resources, const char* id) {
    OBFont* font = nullptr;
    if (!resources || !id || FAILED(resources->LoadFont(id, &font))) return nullptr;
    // No reference is added or released here; the caller gets the font just as LoadFont handed it
    // out.
    return font;
}

const SLayoutKind* FindLayoutKind(const char* name) {
    if (!name) return nullptr;
    for (const SLayoutKind& kind : kKinds) {
        // The comparison is case-sensitive. The result points into the static table, so it stays
        // valid and must not be freed.
        if (std::strcmp(kind.name, name) == 0) return &kind;
    }
    return nullptr;
}

DWORD ReadStyleAttributes(IXmlElement* element, DWORD style) {
    for (const auto& flag : kStyleFlags) {
        if (const char* value = LayoutAttribute(element, flag.name)) {
            // An attribute has three outcomes: absent keeps the incoming bit, non-zero sets it and
            // 0 clears it. This lets a document switch off a bit that the kind has by default.
            style = LayoutFlag(value) ? style | flag.bit : style & ~flag.bit;
        }
    }
    return style;
}

DWORD LayoutStyle(const SLayoutKind& kind, IXmlElement* element) {
    DWORD style = kind.style;
    // Image and BusyAnime elements stop here with the table's style, whatever style attributes
    // they carry.
    if (kind.maker != ELayoutMaker::Widget) return style;
    style = ReadStyleAttributes(element, style);
    // The kind's own keys come after the common flags, so they have the last word on any bit both
    // touch.
    for (const auto& key : kStyleKeys) {
        const char* value = LayoutAttribute(element, key.name);
        if (!value || !KindListed(key.kinds, kind.name)) continue;
        switch (key.rule) {
        case EKeyRule::SetWhenNonZero:
            if (LayoutFlag(value)) style |= key.bit;
            break;
        case EKeyRule::SetOrClear:
            style = LayoutFlag(value) ? style | key.bit : style & ~key.bit;
            break;
        case EKeyRule::SetWhenZero:
            // A scroll bar turns horizontal only when "vertical" is present and 0; without the
            // attribute the table's style stands.
            if (!LayoutFlag(value)) style |= key.bit;
            break;
        case EKeyRule::SetWhenText:
            // An unknown word matches no row and leaves the bits as they were.
            if (std::strcmp(value, key.text) == 0) style |= key.bit;
            break;
        }
    }
    return style;
}

// The return value says whether the kind takes a text at all. On false, *text is left untouched;
// true can still come with an empty text, as when a StringId kind has no "text" attribute.
bool LayoutKindText(const SLayoutKind& kind, IXmlElement* element, IOBXmbResourceManager* resources,
                    std::string* text) {
    switch (kind.text) {
    case ELayoutText::StringId:
        *text = LayoutText(resources, LayoutAttribute(element, "text"));
        return true;
    case ELayoutText::Empty:
        text->clear();
        return true;
    case ELayoutText::Menu:
        *text = "Menu";
        return true;
    case ELayoutText::None:
        break;
    }
    return false;
}
