// The reader of a named file in the editions whose file reads follow Include
// elements: every element gets the file's path as its base path, and the
// Include elements are recorded with their places as they are read.
#pragma once

#include <cstdio>
#include <vector>

#include "ob_shared_path.h"
#include "ob_xml_reader.h"

class CReadXmlIncludes : private CReadXmlFormat {
public:
    // An "Include" element as read, with its place in the tree.
    struct SIncludeSite {
        CXmlElement* element;
        CXmlElement* parent;  // null for the root
        UINT index;           // among the parent's children
        int enclosing;        // the nearest Include around it in the list, or -1
    };
    // What the read of a named file gathers beside the tree, so that giving
    // every element its base path and finding the Include elements need no
    // walks of their own.
    struct SFileRead {
        CSharedPath basePath;
        // In document order; the pointers hold no references and stay valid
        // while the element is in the tree.
        std::vector<SIncludeSite> includes;
    };
    // CReadXmlFormat::Read(stream, root), each element given file.basePath
    // and each Include recorded in file.includes.
    static BOOL Read(FILE* stream, SFileRead& file, ITreeItem** root);

private:
    // An entry of file.includes with the depth of its element.
    struct SDeepSite {
        size_t site;
        size_t depth;
    };

    explicit CReadXmlIncludes(SFileRead& file);

    static CReadXmlIncludes* Of(void* self);
    static void expatStartElement(void* self, const char* name, const char** attrs);
    static void expatEndElement(void* self, const char* name);

    SFileRead& m_file;
    // The open Include elements, outermost first, and the Include elements
    // whose parent is still open, in document order. An element that ends
    // is the element of the last open one and the parent of the last
    // orphans when their depths say so; no other element needs any work.
    std::vector<SDeepSite> m_open;
    std::vector<SDeepSite> m_orphans;
};
