// Builds XML element trees with expat from a file, a stream, a text or the
// output of a command.
#pragma once

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "OBTreeItem.h"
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

    // The root with one reference added (null when none); S_OK.
    HRESULT GetRoot(ITreeItem** root);

    // Large enough that a big file takes few reads (each a system call) and
    // expat few calls, small enough to stay in the cache.
    static const size_t kChunkSize = 64 << 10;

    CReadXmlFormat(const CReadXmlFormat&) = delete;
    CReadXmlFormat& operator=(const CReadXmlFormat&) = delete;
    ~CReadXmlFormat();

protected:
    // An open element: its attributes, the character data and the children
    // gathered for it so far (its name comes again with its end). The element is made when it ends,
    // with its attributes and its text (as "Value") in one block and its
    // children in a list of their exact number; appending the text stays
    // linear however the reader splits the data.
    struct OpenElement {
        // Each attribute as its name and its value, both ending in a zero,
        // then its text as "Value", a zero and the character data, laid out
        // as the store keeps them, in the first `bytes` of a buffer of `room`
        // that only grows (with the bytes past them left as they are: a long
        // text's pages are touched as it comes); where each attribute begins.
        std::unique_ptr<char[]> entries;
        size_t room = 0;
        size_t bytes = 0;
        std::vector<size_t> starts;
        // Which attribute is named "Value", or npos.
        size_t valueAt = std::string::npos;
        // Where the text begins, once there is text.
        size_t textAt = 0;
        bool hasText = false;
        // The elements made for its children, one reference each.
        std::vector<ITreeItem*> children;
        // Where its start tag lies in m_input, and its length.
        size_t tagAt = 0;
        size_t tagBytes = 0;
    };

    CReadXmlFormat() = default;

    // Reads the stream with this reader, which serves one parse.
    BOOL ParseStream(FILE* stream, ITreeItem** root);

    // Opens an element with its attributes; at kOBXmlMaxDepth the parse
    // stops instead.
    void OnStart(const char** attrs);
    // Makes the element that ends and hands it to its parent or keeps it as
    // the root; null when none was open. No reference added.
    CXmlElement* OnEnd(const char* name);

    // Runs a handler's work. expat calls the handlers from C: nothing may be
    // thrown through it, so a failed allocation stops the parse, which then
    // reports an error.
    template <class Call>
    void Guard(Call call) {
        try {
            call();
        } catch (const std::bad_alloc&) {
            Stop();
        }
    }
    void Stop();

    // The handlers of element starts and ends that a parse installs: this
    // reader's, or those of a reader built on it.
    void (*m_startHandler)(void* self, const char* name, const char** attrs) = expatStartElement;
    void (*m_endHandler)(void* self, const char* name) = expatEndElement;

    // Entries beyond m_nDepth are kept for reuse of their buffers.
    std::vector<OpenElement> m_stack;
    size_t m_nDepth = 0;

private:
    template <class Feed>
    BOOL Parse(Feed feed, ITreeItem** root);
    BOOL Hand(ITreeItem** root);
    bool FeedStream(FILE* stream, void* parser);
    // Hands back the pages of m_input behind `now` but those of open start
    // tags, or lends them to the tree's arena.
    void ReleaseInput(size_t now);
    bool OpenTagWithin(const char* from, const char* to) const;
    // Hands back the pages between the two but those of open start tags.
    void DiscardInput(char* from, char* to);
    // Hands back every page of m_input that was not lent.
    void DiscardUnlent();

    void OnText(const char* data, int len);
    // Where `length` bytes go at the end of the element's buffer, with room
    // for one more behind them.
    static char* Room(OpenElement& open, size_t length) {
        if (open.room - open.bytes <= length) Grow(open, length);
        return open.entries.get() + open.bytes;
    }
    static void Grow(OpenElement& open, size_t length);

    static void expatStartElement(void* self, const char* name, const char** attrs);
    static void expatCharacterData(void* self, const char* data, int len);
    static void expatEndElement(void* self, const char* name);

    ITreeItem* m_pRoot = nullptr;
    void* m_parser = nullptr;
    // A whole file's bytes while expat parses them in one call, and how far
    // its pages were handed back.
    char* m_input = nullptr;
    char* m_inputEnd = nullptr;
    char* m_releasedTo = nullptr;
    size_t m_nextRelease = 0;
    // The block m_input lies in when the thread's arena can take pieces of
    // it, and the stretches of pieces it took, in order.
    void* m_inputBlock = nullptr;
    std::vector<std::pair<char*, char*>> m_lent;
    // The start of the stretch that holds m_input's start, when it names the
    // arena.
    char* m_headStretch = nullptr;
};
