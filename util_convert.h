// The system calls of the text helpers, one implementation file per
// platform: character-set conversion (the C library's iconv, the system's
// code pages on Windows) and a file's existence.
#pragma once

#include <cstddef>
#include <vector>

// Converts UTF-8 `src` to the character set `tocode` into a zeroed buffer of
// twice its length plus 2; true only when all of it converted and nothing
// was approximated. `produced` is the number of bytes written.
bool OBConvertFromUtf8Exactly(const char* tocode, const char* src, std::vector<char>* out, size_t* produced);

// Whether a file or folder of that name (UTF-8) exists.
bool OBPathExists(const char* path);
