// The earlier build's file read by name: a plain stream, without Include
// elements or base paths.
#include <cstdio>

#include "ob_xml_file.h"
#include "ob_xml_include.h"
#include "ob_xml_reader.h"

BOOL ReadXmlFile(const char* path, ITreeItem** root) {
    if (!path || !root) return FALSE;
    FILE* file = OBXmlOpenFile(path);
    if (!file) return FALSE;
    BOOL built = CReadXmlFormat::Read(file, root);
    std::fclose(file);
    return built;
}
