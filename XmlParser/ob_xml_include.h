// The reading entry points of the Windows programs: the expat reader of
// CReadXmlFormat, plus, for a file read by name, the file's path as the
// root's base path and "Include" elements replaced by the trees of the
// files their "href" names (relative to the including file).
#pragma once

#include <cstdio>
#include <string>

#include "OBTreeItem.h"

// Includes nest at most this deep; a deeper one stays in place.
const int kOBMaxIncludeDepth = 16;

// TRUE with one reference in *root when a root element was built; the
// caller opens and closes the stream. No Include, no base path.
BOOL ReadXmlStream(FILE* stream, ITreeItem** root);
// Reads the file (UTF-8 path) and resolves its Include elements; FALSE when
// it cannot be opened, is malformed or holds no element. An Include that
// cannot be read, or that would read a file already being read, stays in the
// tree as an element named "Include".
BOOL ReadXmlFile(const char* path, ITreeItem** root);
// The whole NUL-terminated text as the document. No Include, no base path.
BOOL ReadXmlString(const char* text, ITreeItem** root);

// The file name an Include's "href" stands for in a file opened as `path`.
void OBResolveInclude(const char* path, const char* href, std::string& out);
