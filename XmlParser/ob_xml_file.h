// Opening an XML file by its UTF-8 name, one implementation file per
// platform: the C library's fopen (ob_xml_file_posix.cpp), the system's wide
// call on Windows (windows/XmlParser/ob_xml_file_win.cpp).
#pragma once

#include <cstdio>

// The file opened for reading as bytes; null when it does not open.
FILE* OBXmlOpenFile(const char* path);
