// What an XML file can carry: element and attribute names, text and depth.
#pragma once

#include <cstddef>

// The deepest element nesting the reader accepts and the writer writes (the
// root is level 1). No file of the system comes near it; the bound keeps
// hostile files from exhausting the stack or the memory.
constexpr size_t kOBXmlMaxDepth = 256;

// True when the text is an XML name that the reader accepts as an element or
// attribute name (the writer refuses every other name).
bool OBXmlIsName(const char* name);

// True when the text is UTF-8 made only of characters an XML document may
// contain (tab, line feed and carriage return are the only control
// characters allowed).
bool OBXmlIsText(const char* text);

// The length in bytes (1 to 4) of the character that starts at p when it is
// well-formed UTF-8 and allowed in an XML document, else 0 (also at the end).
int OBXmlCharLength(const char* p);
