#include "ob_xml_file.h"

#include "ob_win_text.h"

// The narrow call would read the name in the system's code page.
FILE* OBXmlOpenFile(const char* path) { return _wfopen(OBWiden(path).c_str(), L"rb"); }
