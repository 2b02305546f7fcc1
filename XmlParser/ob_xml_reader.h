// Builds XML element trees with expat from a file, a stream, a text or the
// output of a command.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "OBTreeItem.h"
#include "ob_shared_path.h"
#include "ob_tree_item.h"

class CXmlElement;

class CReadXmlFormat {
public:
    // Each read returns TRUE when a document element was built and then hands
    // out the root with one reference; on FALSE *root is left alone. A
    // document nested deeper than kOBXmlMaxDepth is refused as malformed.
    static BOOL Read(const char* path, ITreeItem** root);
    // Parses a file's stream in one call, any other in chunks of kChunkSize
    // bytes.
    static BOOL Read(FILE* stream, ITreeItem** root);
    static BOOL StringRead(const char* text, ITreeItem** root);
    // Runs the command through the system shell and parses its output.
    static BOOL PipeRead(const char* command, ITreeItem** root);

#ifndef WELKARA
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
    // Read(stream, root), each element made with file.basePath and each
    // Include recorded in file.includes.
    static BOOL Read(FILE* stream, SFileRead& file, ITreeItem** root);
#endif

    // The root with one reference added (null when none); S_OK.
    HRESULT GetRoot(ITreeItem** root);

    // Large enough that a big file takes few reads (each a system call) and
    // expat few calls, small enough to stay in the cache.
    static const size_t kChunkSize = 64 << 10;

    CReadXmlFormat(const CReadXmlFormat&) = delete;
    CReadXmlFormat& operator=(const CReadXmlFormat&) = delete;
    ~CReadXmlFormat();

private:
    // An open element: its attributes, the character data and the children
    // gathered for it so far (its name comes again with its end). The element is made when it ends,
    // with its attributes and its text (as "Value") in one block and its
    // children in a list of their exact number; appending the text stays
    // linear however the reader splits the data.
    struct OpenElement {
        // Each attribute as its name and its value, both ending in a zero, at
        // the start of a buffer that only grows, and the length of each.
        std::vector<char> attributes;
        std::vector<size_t> lengths;
        // Which of them is the value of an attribute named "Value", or npos.
        size_t valueAt = std::string::npos;
        std::string text;
        bool hasText = false;
        // The elements made for its children, one reference each.
        std::vector<ITreeItem*> children;
#ifndef WELKARA
        // The nearest Include at or around this element in m_file, or -1.
        int include = -1;
        // Its own entry there, or -1, and the entries of its children.
        int site = -1;
        std::vector<size_t> childSites;
#endif
        // Where its start tag lies in m_input, and its length.
        size_t tagAt = 0;
        size_t tagBytes = 0;
    };

    CReadXmlFormat() = default;

    // Reads with this reader, which serves one parse.
    template <class Feed>
    BOOL Parse(Feed feed, ITreeItem** root);
    BOOL Hand(ITreeItem** root);
    bool FeedStream(FILE* stream, void* parser);
    // Hands back the pages of m_input behind `now` but those of open start
    // tags.
    void ReleaseInput(size_t now);

    void OnStart(const char* name, const char** attrs);
    static const char* AttributeValue(const OpenElement& open, size_t index);
    void OnText(const char* data, int len);
    void OnEnd(const char* name);

    static void expatStartElement(void* self, const char* name, const char** attrs);
    static void expatCharacterData(void* self, const char* data, int len);
    static void expatEndElement(void* self, const char* name);

    ITreeItem* m_pRoot = nullptr;
    // The names and values handed to an element that ends.
    std::vector<CNamedValues::SText> m_pairs;
    // Entries beyond m_nDepth are kept for reuse of their buffers.
    std::vector<OpenElement> m_stack;
    size_t m_nDepth = 0;
    void* m_parser = nullptr;
    // A whole file's bytes while expat parses them in one call, and how far
    // its pages were handed back.
    char* m_input = nullptr;
    char* m_releasedTo = nullptr;
    size_t m_nextRelease = 0;
#ifndef WELKARA
    SFileRead* m_file = nullptr;
#endif
};
