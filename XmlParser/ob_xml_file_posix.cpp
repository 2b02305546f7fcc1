/*
 * Passes the path's bytes to fopen unchanged, in binary mode.
 */
#include "ob_xml_file.h"

FILE* OBXmlOpenFile(const char* path) { return std::fopen(path, "rb"); }
