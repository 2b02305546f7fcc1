/*
 * Extends the base reader's expat handlers so that finished elements get the file's base path and
 * Include elements are listed with their places. The start handler appends a list entry with null
 * pointers, and the end handler fills them in once the elements exist. The stacks m_open and
 * m_orphans link the two by depth.
 */
#include "ob_xml_reader_includes.h"

#include <cstring>

#include "ob_xml_element.h"

CReadXmlIncludes::CReadXmlIncludes(SFileRead& file) : m_file(file) {
    m_startHandler = expatStartElement;
    m_endHandler = expatEndElement;
}

// The reader a parse hands to the handlers: the base's pointer.
CReadXmlIncludes* CReadXmlIncludes::Of(void* self) {
    // The cast passes through CReadXmlFormat because a void pointer may be turned back only into
    // the type it came from.
    return static_cast<CReadXmlIncludes*>(static_cast<CReadXmlFormat*>(self));
}

void CReadXmlIncludes::expatStartElement(void* self, const char* name, const char** attrs) {
    CReadXmlIncludes* reader = Of(self);
    reader->Guard([=] {
        const size_t depth = reader->m_nDepth;
        reader->OnStart(attrs);
        // Too deep: the parse stops.
        if (reader->m_nDepth == depth) return;
        if (name[0] != 'I' || std::strcmp(name, "Include") != 0) return;
        // The element and its parent are filled in when they are made.
        std::vector<SIncludeSite>& includes = reader->m_file.includes;
        const UINT index = depth > 0 ? (UINT)reader->m_stack[depth - 1].children.size() : 0;
        // Taken before this element is pushed, or it would enclose itself.
        const int enclosing = reader->m_open.empty() ? -1 : (int)reader->m_open.back().site;
        includes.push_back(SIncludeSite{nullptr, nullptr, index, enclosing});
        // The entry is kept by number because a growing vector moves its entries.
        const SDeepSite site{includes.size() - 1, depth};
        reader->m_open.push_back(site);
        if (depth > 0) reader->m_orphans.push_back(site);
    });
}

void CReadXmlIncludes::expatEndElement(void* self, const char* name) {
    CReadXmlIncludes* reader = Of(self);
    reader->Guard([=] {
        CXmlElement* element = reader->OnEnd(name);
        if (!element) return;
        element->m_pszBasePath = reader->m_file.basePath;
        std::vector<SIncludeSite>& includes = reader->m_file.includes;
        // The element's own depth again, as its start handler saw it: 0 for the root, 1 for the
        // root's children.
        const size_t depth = reader->m_nDepth;
        std::vector<SDeepSite>& open = reader->m_open;
        if (!open.empty() && open.back().depth == depth) {
            includes[open.back().site].element = element;
            open.pop_back();
        }
        std::vector<SDeepSite>& orphans = reader->m_orphans;
        // Deeper orphans were popped when their own parents ended, so the tail holds this
        // element's Include children.
        while (!orphans.empty() && orphans.back().depth == depth + 1) {
            includes[orphans.back().site].parent = element;
            orphans.pop_back();
        }
    });
}

BOOL CReadXmlIncludes::Read(FILE* stream, SFileRead& file, ITreeItem** root) {
    if (!stream) return FALSE;
    CReadXmlIncludes reader(file);
    BOOL built = reader.ParseStream(stream, root);
    // A refused document's elements are gone with the reader.
    if (!built) file.includes.clear();
    return built;
}
