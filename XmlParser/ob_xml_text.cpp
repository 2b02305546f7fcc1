/*
 * Tests whether names and text can stand in an XML document. OBXmlIsName settles pure ASCII names
 * with a byte scan and hands the rest to a throwaway expat parser; OBXmlIsText steps through the
 * text by the lengths OBXmlCharLength returns. No state outlives a call.
 */
#include "ob_xml_text.h"

#include <expat.h>

#include <cstring>
#include <string>

namespace {

bool IsAsciiNameStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool IsAsciiNameChar(unsigned char c) {
    return IsAsciiNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

struct NameProbe {
    const char* expected;
    bool matched = false;
};

void XMLCALL ProbeStart(void* data, const XML_Char* name, const XML_Char** attrs) {
    NameProbe* probe = static_cast<NameProbe*>(data);
    probe->matched = std::strcmp(name, probe->expected) == 0 && attrs[0] == nullptr;
}

// Names with characters beyond ASCII follow the reader's own character
// tables, so ask the reader: "<name/>" must parse as one element of exactly
// that name.
bool ReaderAcceptsName(const char* name) {
    std::string doc = std::string("<") + name + "/>";
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) return false;
    NameProbe probe;
    probe.expected = name;
    XML_SetUserData(parser, &probe);
    XML_SetStartElementHandler(parser, ProbeStart);
    // The last argument marks the end of input, so an unfinished document fails instead of waiting
    // for more.
    bool ok = XML_Parse(parser, doc.data(), (int)doc.size(), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok && probe.matched;
}

}  // namespace

bool OBXmlIsName(const char* name) {
    if (!name || !*name) return false;
    unsigned char first = (unsigned char)name[0];
    if (first < 0x80 && !IsAsciiNameStart(first)) return false;
    bool ascii = true;
    // ASCII bytes are checked in mixed names too, so a blank or '>' cannot reach the document
    // built for expat.
    for (const unsigned char* p = (const unsigned char*)name; *p; ++p) {
        if (*p >= 0x80) {
            ascii = false;
        } else if (!IsAsciiNameChar(*p)) {
            return false;
        }
    }
    return ascii || ReaderAcceptsName(name);
}

int OBXmlCharLength(const char* text) {
    const unsigned char* p = (const unsigned char*)text;
    unsigned char c = *p;
    if (c < 0x80) return (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') ? 1 : 0;
    int extra;
    unsigned long cp;
    // C0 and C1 could start only overlong forms, and 80 to BF only continue a character.
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return 0;
    }
    for (int i = 1; i <= extra; ++i) {
        // The terminating zero is no continuation byte, so a cut-off character stops here before
        // the text is overrun.
        if ((p[i] & 0xC0) != 0x80) return 0;
        // E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // The least code point by count of continuation bytes: E0 9F BF decodes to 0x7FF, below 0x800,
    // and is refused.
    static const unsigned long kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF) return 0;  // overlong or past Unicode
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) return 0;
    return extra + 1;
}

bool OBXmlIsText(const char* text) {
    if (!text) return false;
    while (*text) {
        int n = OBXmlCharLength(text);
        if (n == 0) return false;
        text += n;
    }
    return true;
}
