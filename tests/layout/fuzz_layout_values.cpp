// The layout value readers on arbitrary attribute texts: every form reads
// without running past the text, positions and sizes stay consistent, and a
// style never gains bits its kind cannot have.
#include <cstdlib>
#include <cstring>
#include <string>

#include "ob_xml_parser_impl.h"
#include "tavlet_layout_format.h"

namespace {

const char* const kKindNames[] = {"PopUp", "Label", "Static", "Edit",  "Button", "DropList", "ListBox",
                                  "Anime", "Scroll", "View",  "Menu", "Image",  "BusyAnime"};
const char* const kStyleNames[] = {"visible",  "frame",     "hoverFocus",     "needFocus", "transparent",
                                   "disabled", "child",     "align",          "valign",    "underline",
                                   "ellipsis", "number",    "password",       "readOnly",  "multiLine",
                                   "hoverUnderline", "singleClick", "hoverSelect", "noVScroll", "vertical",
                                   "silentDrag"};

// Every bit a style attribute or a kind's key may touch.
const DWORD kKnownBits = 0x1 | 0x2 | 0x10 | 0x20 | 0x40 | 0x400 | 0x4000 | 0x10000 | 0x20000 | 0x40000 | 0x80000 |
                         0x100000 | 0x200000 | 0x400000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    // The first zero byte splits the input into a value and an origin.
    std::string input(reinterpret_cast<const char*>(data), size);
    const size_t zero = input.find('\0');
    const std::string text = input.substr(0, zero);
    const std::string origin = zero == std::string::npos ? std::string() : input.substr(zero + 1).c_str();

    if (LayoutFlag(text.c_str()) != (LayoutInteger(text.c_str()) != 0)) std::abort();
    LayoutFloat(text.c_str());
    LayoutIdentifier(text.c_str());
    int four[4];
    LayoutNumbers(text.c_str(), four, 4);
    int pair[2];
    LayoutNumbers(text.c_str(), pair, 2);
    if (pair[0] != four[0] || pair[1] != four[1]) std::abort();
    BYTE rgba[4];
    LayoutColour(text.c_str(), rgba);
    GUID id;
    LayoutGuid(text.c_str(), &id);

    int x, y, w, h;
    if (LayoutPosition(text.c_str(), zero == std::string::npos ? nullptr : origin.c_str(), 1024, 600, &x, &y, &w, &h) !=
        S_OK)
        std::abort();
    // Without an origin, x and y read as plain integers.
    int px, py;
    LayoutPosition(text.c_str(), nullptr, 1024, 600, &px, &py, nullptr, nullptr);
    if (px != LayoutInteger(text.c_str())) std::abort();
    // One field without a share gives both sizes alike.
    int sw = 0, sh = 0;
    LayoutSize(text.c_str(), 1024, 600, &sw, &sh);
    if (text.find_first_of(",%") == std::string::npos && sw != sh) std::abort();

    // Every style attribute of every kind set to the text.
    CComPtr<IXmlParser> parser(new CXmlParserImpl());
    for (const char* name : kKindNames) {
        CComPtr<IXmlElement> element;
        if (FAILED(parser->CreateElement(name, &element))) std::abort();
        for (const char* attribute : kStyleNames) element->SetAttribute(attribute, text.c_str());
        const SLayoutKind* kind = FindLayoutKind(name);
        if (!kind) std::abort();
        const DWORD style = LayoutStyle(*kind, element);
        if ((style & ~(kind->style | kKnownBits)) != 0) std::abort();
    }
    return 0;
}
