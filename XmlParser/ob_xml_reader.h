// Builds XML element trees with expat from a file, a stream, a text or the
// output of a command.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "OBTreeItem.h"

class CXmlElement;

class CReadXmlFormat {
public:
    // Each read returns TRUE when a document element was built and then hands
    // out the root with one reference; on FALSE *root is left alone. A
    // document nested deeper than kOBXmlMaxDepth is refused as malformed.
    static BOOL Read(const char* path, ITreeItem** root);
    // Parses the stream in chunks of kChunkSize bytes.
    static BOOL Read(FILE* stream, ITreeItem** root);
    static BOOL StringRead(const char* text, ITreeItem** root);
    // Runs the command through the system shell and parses its output.
    static BOOL PipeRead(const char* command, ITreeItem** root);

    // The root with one reference added (null when none); S_OK.
    HRESULT GetRoot(ITreeItem** root);

    static const size_t kChunkSize = 4096;

    CReadXmlFormat(const CReadXmlFormat&) = delete;
    CReadXmlFormat& operator=(const CReadXmlFormat&) = delete;
    ~CReadXmlFormat();

private:
    // An open element with the character data gathered for it so far; the
    // text is stored as its "Value" when the element ends, so appending
    // stays linear however the reader splits the data.
    struct OpenElement {
        CXmlElement* element = nullptr;
        std::string text;
        bool hasText = false;
    };

    CReadXmlFormat() = default;

    template <class Feed>
    static BOOL Parse(Feed feed, ITreeItem** root);
    BOOL Hand(ITreeItem** root);

    void OnStart(const char* name, const char** attrs);
    void OnText(const char* data, int len);
    void OnEnd();

    static void StartHandler(void* self, const char* name, const char** attrs);
    static void TextHandler(void* self, const char* data, int len);
    static void EndHandler(void* self, const char* name);
    // Stops the read at a document type declaration (old expat only).
    static void DoctypeHandler(void* self, const char* name, const char* sysid, const char* pubid, int internal);

    ITreeItem* m_pRoot = nullptr;
    // Entries beyond m_nDepth are kept for reuse of their text buffers.
    std::vector<OpenElement> m_stack;
    size_t m_nDepth = 0;
    void* m_parser = nullptr;
};
