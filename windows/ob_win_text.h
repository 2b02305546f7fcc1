// UTF-8 (the programs' text) to and from UTF-16 (the system's wide calls).
#pragma once

#include <string>

// The UTF-16 form of zero-terminated UTF-8 text; empty for null.
std::wstring OBWiden(const char* utf8);
// The UTF-8 form of zero-terminated UTF-16 text; empty for null.
std::string OBNarrow(const wchar_t* utf16);
