// The XML widget layout format: the value forms of its attributes and the
// table of its element names (kinds) with their classes, default styles,
// texts and style keys. A value that does not parse reads as far as its
// form reads; the format reports no errors of its own.
#pragma once

#include <string>

#include "OBResourceManager.h"
#include "OBXmlElement.h"
#include "Tavlet.h"

// The attribute's text, or null when the element does not carry it.
const char* LayoutAttribute(IXmlElement* element, const char* name);

// ---- Value forms of one attribute text ----------------------------------------

// Blanks, an optional sign and decimal digits up to the first other byte; no
// digits give 0, numbers past the int range are held at its ends.
int LayoutInteger(const char* text);
// An integer that is on when it is not 0.
bool LayoutFlag(const char* text);
// A decimal number as "%f" reads it; 0 when the text begins with none.
float LayoutFloat(const char* text);
// "%d,%d,..." into count numbers; each number the text does not give is 0.
void LayoutNumbers(const char* text, int* numbers, int count);
// "#RRGGBBAA" into red, green, blue and alpha; each pair not given is 255.
void LayoutColour(const char* text, BYTE rgba[4]);
// "0x" and hexadecimal digits, or else an integer.
DWORD LayoutIdentifier(const char* text);
// The registry form of a GUID, braces optional; false when it does not parse.
// Groups the text does not give are 0.
bool LayoutGuid(const char* text, GUID* id);

// x,y[,w[%],h[%]] against a reference area of refW x refH design units: x and
// y are integers, w and h shares of the reference where their field ends in
// "%". Reading stops at the first field without a comma before the next one;
// what is not read is 0. "origin" (null when absent), two numbers "%f,%f",
// then moves the point by those fractions of the reference area. w and h may
// be null. E_FAIL for a null text, with every output 0.
HRESULT LayoutPosition(const char* text, const char* origin, int refW, int refH, int* x, int* y, int* w, int* h);
// w[%][,h[%]] against a reference area; one field gives both.
void LayoutSize(const char* text, int refW, int refH, int* w, int* h);

// A path attribute resolved against the location the element's document was
// read from; a document without location (read from text) keeps the path as
// written. The answer is path itself or the text of out.
const char* LayoutPath(IXmlElement* element, const char* path, std::string& out);
// A string id: the current language's text, or the id itself when no table
// holds it (or there is no resource manager).
std::string LayoutText(IOBXmbResourceManager* resources, const char* id);
// A font id: the font with one reference, or null when it is not found.
OBFont* LayoutFont(IOBXmbResourceManager* resources, const char* id);

// ---- Kinds -----------------------------------------------------------------------

// How the widget of a kind comes to be.
enum class ELayoutMaker {
    Widget,     // a widget of the kind's class, created with a creation callback
    Image,      // a picture widget from the required "src"
    BusyAnime,  // the theme's busy animation named by the required "style"
};

enum class ELayoutText {
    StringId,  // "text" through the language tables; empty when absent
    Empty,     // ""
    None,      // no text at all
    Menu,      // the word "Menu"
};

// What the kind's child elements become.
enum class ELayoutChildren {
    Widgets,             // child widgets, in document order
    EntriesThenWidgets,  // "String" list entries, then every child as a widget
    MenuItems,           // "String" and "Separator" menu items; no widgets
    None,
};

struct SLayoutKind {
    const char* name;
    ELayoutMaker maker;
    ETavletClass tavletClass;
    DWORD style;  // the default style
    ELayoutText text;
    ELayoutChildren children;
    bool hasPosition;  // "pos" is required and read ("Menu" has none)
    bool hasDepth;     // "depth" is read; otherwise fixedDepth
    float fixedDepth;
};

// The kind of an element name (byte for byte), or null for a name that only
// the factory's creator functions may know.
const SLayoutKind* FindLayoutKind(const char* name);

// `style` with the element's style attributes, those every widget kind
// reads: each flag present sets its bit when non-zero and clears it when 0.
DWORD ReadStyleAttributes(IXmlElement* element, DWORD style);

// The style a widget of the kind is created with: the default, then
// ReadStyleAttributes, then the kind's own style keys. Image and BusyAnime
// read no style attribute.
DWORD LayoutStyle(const SLayoutKind& kind, IXmlElement* element);

// The text a widget of the kind is created with; false for a kind without
// text.
bool LayoutKindText(const SLayoutKind& kind, IXmlElement* element, IOBXmbResourceManager* resources,
                    std::string* text);
