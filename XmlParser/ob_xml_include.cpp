/*
 * Joins an Include's href to the folder of the including file, and forwards stream and text reads
 * to CReadXmlFormat.
 */
#include "ob_xml_include.h"

#include <cstring>
#include <string>

#include "ob_xml_reader.h"

void OBResolveInclude(const char* path, const char* href, std::string& out) {
    // Each test stops at the terminating zero, so a short href is not read past its end.
    bool drive = href[0] && href[1] == ':' && href[2] == '\\';
    if (href[0] == '/' || std::strncmp(href, "http://", 7) == 0 || drive) {
        out = href;
        return;
    }
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* cut = slash > backslash ? slash : backslash;
    if (!cut) {
        out = href;
        return;
    }
    // The separator is kept: "data/main.xml" with "part.xml" gives "data/part.xml".
    out.assign(path, (size_t)(cut - path) + 1);
    out += href;
}

BOOL ReadXmlStream(FILE* stream, ITreeItem** root) { return CReadXmlFormat::Read(stream, root); }

BOOL ReadXmlString(const char* text, ITreeItem** root) { return CReadXmlFormat::StringRead(text, root); }
