#include "ob_xml_reader.h"

#include <expat.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ob_tree_memory.h"
#include "ob_xml_element.h"
#include "ob_xml_text.h"

#ifdef _WIN32
#define OB_POPEN(cmd) _popen(cmd, "rb")
#define OB_PCLOSE _pclose
#else
#define OB_POPEN(cmd) popen(cmd, "r")
#define OB_PCLOSE pclose
#endif

CReadXmlFormat::~CReadXmlFormat() {
    for (size_t i = 0; i < m_nDepth; ++i)
        for (ITreeItem* child : m_stack[i].children) child->Release();
    if (m_pRoot) m_pRoot->Release();
}

HRESULT CReadXmlFormat::GetRoot(ITreeItem** root) {
    if (!root) return E_INVALIDARG;
    *root = m_pRoot;
    if (m_pRoot) m_pRoot->AddRef();
    return S_OK;
}

void CReadXmlFormat::OnStart(const char** attrs) {
    if (m_nDepth >= kOBXmlMaxDepth) {
        Stop();
        return;
    }
    if (m_nDepth == m_stack.size()) m_stack.emplace_back();
    OpenElement& open = m_stack[m_nDepth];
    open.starts.clear();
    open.valueAt = std::string::npos;
    open.hasText = false;
    if (m_input) {
        XML_Parser parser = static_cast<XML_Parser>(m_parser);
        open.tagAt = (size_t)XML_GetCurrentByteIndex(parser);
        open.tagBytes = (size_t)XML_GetCurrentByteCount(parser);
    }
    // Each string with its zero, one after another, copied byte by byte as
    // its end is found: the strings are short, and a length and a copy call
    // for each took longer than the copy itself.
    char* at = open.entries.get();
    char* limit = at + open.room;
    auto copy = [&](const char* from) {
        for (;;) {
            if (at == limit) {
                open.bytes = (size_t)(at - open.entries.get());
                Grow(open, 0);
                at = open.entries.get() + open.bytes;
                limit = open.entries.get() + open.room;
            }
            const char c = *from++;
            *at++ = c;
            if (c == 0) return;
        }
    };
    for (const char** a = attrs; *a; a += 2) {
        // The first byte rules out nearly every other name without a call.
        if (a[0][0] == 'V' && std::strcmp(a[0], "Value") == 0) open.valueAt = open.starts.size();
        open.starts.push_back((size_t)(at - open.entries.get()));
        copy(a[0]);
        copy(a[1]);
    }
    open.bytes = (size_t)(at - open.entries.get());
    ++m_nDepth;
}

void CReadXmlFormat::Grow(OpenElement& open, size_t length) {
    const size_t room = 2 * (open.bytes + length) + 256;
    std::unique_ptr<char[]> grown(new char[room]);
    if (open.bytes) std::memcpy(grown.get(), open.entries.get(), open.bytes);
    open.entries = std::move(grown);
    open.room = room;
}

void CReadXmlFormat::OnText(const char* data, int len) {
    if (m_nDepth == 0) return;
    OpenElement& open = m_stack[m_nDepth - 1];
    if (!open.hasText) {
        open.textAt = open.bytes;
        std::memcpy(Room(open, sizeof "Value"), "Value", sizeof "Value");
        open.bytes += sizeof "Value";
        // Character data joins a real attribute named "Value".
        if (open.valueAt != std::string::npos) {
            const size_t value = open.starts[open.valueAt] + sizeof "Value";
            const size_t length = std::strlen(open.entries.get() + value);
            char* to = Room(open, length);  // the buffer may move
            std::memcpy(to, open.entries.get() + value, length);
            open.bytes += length;
        }
        open.hasText = true;
    }
    std::memcpy(Room(open, (size_t)len), data, (size_t)len);
    open.bytes += (size_t)len;
}

CXmlElement* CReadXmlFormat::OnEnd(const char* name) {
    if (m_nDepth == 0) return nullptr;
    OpenElement& open = m_stack[m_nDepth - 1];
    if (open.hasText) {
        open.entries[open.bytes++] = 0;  // Room kept a byte for it
        // The attribute "Value" gives way to the text that joined it.
        if (open.valueAt != std::string::npos) open.starts.erase(open.starts.begin() + (ptrdiff_t)open.valueAt);
        open.starts.push_back(open.textAt);
    }
    CNamedValues* values =
        CNamedValues::Create(open.entries.get(), open.bytes, open.starts.data(), open.starts.size());
    CXmlElement* element = nullptr;
    try {
        element = new CXmlElement(name, values, open.children.data(), open.children.size());
    } catch (...) {
        // Nobody took the store: its first reference frees it.
        values->AddRef();
        values->Release();
        throw;
    }
    open.children.clear();  // the element holds them now, and we its first reference
    --m_nDepth;
    if (m_input) {
        const XML_Index now = XML_GetCurrentByteIndex(static_cast<XML_Parser>(m_parser));
        if (now >= 0 && (size_t)now >= m_nextRelease) ReleaseInput((size_t)now);
    }
    if (m_nDepth == 0) {
        m_pRoot = element;
        return element;
    }
    std::vector<ITreeItem*>& siblings = m_stack[m_nDepth - 1].children;
    try {
        siblings.push_back(element);
    } catch (...) {
        element->Release();
        throw;
    }
    return element;
}

void CReadXmlFormat::Stop() { XML_StopParser(static_cast<XML_Parser>(m_parser), XML_FALSE); }

void CReadXmlFormat::expatStartElement(void* self, const char*, const char** attrs) {
    CReadXmlFormat* reader = static_cast<CReadXmlFormat*>(self);
    reader->Guard([=] { reader->OnStart(attrs); });
}

void CReadXmlFormat::expatCharacterData(void* self, const char* data, int len) {
    CReadXmlFormat* reader = static_cast<CReadXmlFormat*>(self);
    reader->Guard([=] { reader->OnText(data, len); });
}

void CReadXmlFormat::expatEndElement(void* self, const char* name) {
    CReadXmlFormat* reader = static_cast<CReadXmlFormat*>(self);
    reader->Guard([=] { reader->OnEnd(name); });
}

BOOL CReadXmlFormat::Hand(ITreeItem** root) {
    if (!m_pRoot) return FALSE;
    GetRoot(root);
    return TRUE;
}

namespace {

// expat's blocks of a chunk's size or more (the buffer a whole file is read
// into) begin just past a chunk boundary, with room for the arena's header
// before them: the tree's arena can then take the pieces of the input's
// first stretch too. Each is known by where expat sees it.
const size_t kHeaderRoom = 64;
struct SLargeBlock {
    char* block;  // what expat sees
    void* start;  // what std::malloc gave
    size_t bytes;
};
thread_local std::vector<SLargeBlock> t_largeBlocks;

SLargeBlock* FindLarge(const void* block) {
    for (SLargeBlock& large : t_largeBlocks)
        if (large.block == block) return &large;
    return nullptr;
}

void* ExpatMalloc(size_t bytes) {
    if (bytes < kOBTreeChunkBytes) return std::malloc(bytes);
    try {
        t_largeBlocks.reserve(t_largeBlocks.size() + 1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    void* start = std::malloc(bytes + kOBTreeChunkBytes + kHeaderRoom);
    if (!start) return nullptr;
    const uintptr_t boundary = ((uintptr_t)start + kOBTreeChunkBytes - 1) & ~(uintptr_t)(kOBTreeChunkBytes - 1);
    char* const block = reinterpret_cast<char*>(boundary + kHeaderRoom);
    t_largeBlocks.push_back(SLargeBlock{block, start, bytes});
    return block;
}

// A buffer whose pieces the tree's arena took goes with the arena.
void ExpatFree(void* block) {
    SLargeBlock* large = block ? FindLarge(block) : nullptr;
    if (!large) {
        std::free(block);
        return;
    }
    void* const start = large->start;
    *large = t_largeBlocks.back();
    t_largeBlocks.pop_back();
    if (!OBTreeHoldsInput(start)) std::free(start);
}

void* ExpatRealloc(void* block, size_t bytes) {
    const SLargeBlock* large = block ? FindLarge(block) : nullptr;
    if (!large) return std::realloc(block, bytes);
    const size_t kept = std::min(large->bytes, bytes);
    void* moved = ExpatMalloc(bytes);
    if (!moved) return nullptr;
    std::memcpy(moved, block, kept);
    ExpatFree(block);
    return moved;
}

const XML_Memory_Handling_Suite kExpatMemory = {ExpatMalloc, ExpatRealloc, ExpatFree};

}  // namespace

// feed(parser) pushes the whole input into the parser and answers whether
// expat accepted it.
template <class Feed>
BOOL CReadXmlFormat::Parse(Feed feed, ITreeItem** root) {
    if (!root) return FALSE;
    XML_Parser parser = XML_ParserCreate_MM(nullptr, &kExpatMemory, nullptr);
    if (!parser) return FALSE;
    BOOL built = FALSE;
    try {
        m_parser = parser;
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, m_startHandler, m_endHandler);
        XML_SetCharacterDataHandler(parser, expatCharacterData);
        if (feed(parser)) built = Hand(root);
    } catch (const std::bad_alloc&) {
        built = FALSE;
    }
    XML_ParserFree(parser);
    m_parser = nullptr;
    return built;
}

namespace {

// The size of a stream that is a file, else 0.
size_t FileSize(FILE* stream) {
    struct stat st;
    if (fstat(fileno(stream), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return 0;
    return (size_t)st.st_size;
}

// The input is handed back in steps of this many bytes, and what lies this
// close behind the parse stays.
const size_t kReleaseStep = 256 << 10;
const size_t kReleaseMargin = 64 << 10;
// expat's buffer of a file read in one call doubles to the next power of
// two past it, and must stay within an int.
const size_t kMostInOneCall = (size_t)1 << 30;

}  // namespace

// expat counts lines and columns over every byte of each call but the final
// one, which took a sixth of a large file's read in chunks: a file whose size
// is known goes to it in one final call.
bool CReadXmlFormat::FeedStream(FILE* stream, void* handle) {
    XML_Parser parser = static_cast<XML_Parser>(handle);
    const size_t size = FileSize(stream);
    if (size > 0 && size < kMostInOneCall) {
        // One byte more than the file had tells a file that grew since.
        char* buffer = static_cast<char*>(XML_GetBuffer(parser, (int)size + 1));
        if (!buffer) return false;
        const SLargeBlock* large = nullptr;
        for (const SLargeBlock& block : t_largeBlocks)
            if (buffer >= block.block && buffer + size < block.block + block.bytes) large = &block;
        // The stretch before the room for the arena's header.
        char* const head = large ? large->block - kHeaderRoom : nullptr;
        // A large file's pages are written once by the read and handed back
        // behind the parse: huge pages take a fault each instead of 512.
        OBAdviseHugePages(head && head + kOBTreeChunkBytes > buffer ? head : buffer, buffer + size);
        const size_t got = std::fread(buffer, 1, size + 1, stream);
        if (got <= size) {
            m_input = m_releasedTo = buffer;
            m_inputEnd = buffer + got;
            m_nextRelease = kReleaseStep;
            m_inputBlock = large && OBTreeTakesInput() ? large->start : nullptr;
            // The first stretch, which begins before the input, is named for
            // the arena at once when the input fills it: a smaller document's
            // tree does best in one chunk of huge pages.
            m_headStretch = m_inputBlock && head + kOBTreeChunkBytes > buffer && head + kOBTreeChunkBytes <= m_inputEnd &&
                                    OBTreeTakeInput(m_inputBlock, head, head)
                                ? head
                                : nullptr;
            const bool parsed = XML_ParseBuffer(parser, (int)got, XML_TRUE) == XML_STATUS_OK;
            // A buffer the arena holds stays as long as the tree.
            if (m_inputBlock && OBTreeHoldsInput(m_inputBlock)) DiscardUnlent();
            m_input = m_releasedTo = m_inputEnd = m_headStretch = nullptr;
            m_inputBlock = nullptr;
            m_lent.clear();
            return parsed;
        }
        if (XML_ParseBuffer(parser, (int)got, XML_FALSE) != XML_STATUS_OK) return false;
    }
    for (;;) {
        void* buffer = XML_GetBuffer(parser, (int)kChunkSize);
        if (!buffer) return false;
        size_t got = std::fread(buffer, 1, kChunkSize, stream);
        // A short chunk is the last one; a stream whose length is a
        // multiple of the chunk size ends with an empty final chunk.
        bool last = got < kChunkSize;
        if (XML_ParseBuffer(parser, (int)got, last) != XML_STATUS_OK) return false;
        if (last) return true;
    }
}

// Behind the event expat reads nothing of its input again but the names of
// the open start tags, which it compares with their end tags; without the
// rest of the pages a large file adds little to the tree's peak. What the
// tree's arena can take holds its next blocks instead: pages already
// resident, which the system need not zero again.
void CReadXmlFormat::ReleaseInput(size_t now) {
    m_nextRelease = now + kReleaseStep;
    if (now < kReleaseMargin) return;
    char* const to = m_input + (now - kReleaseMargin);
    // A stretch at a time: the arena takes none that begins before the input
    // but the first, whose start is the room left for it.
    while (m_releasedTo < to) {
        char* const from = m_releasedTo;
        char* const stretch = reinterpret_cast<char*>((uintptr_t)from & ~(uintptr_t)(kOBTreeChunkBytes - 1));
        char* const end = std::min(to, stretch + kOBTreeChunkBytes);
        // Room first: a piece taken must be known as lent.
        if (m_inputBlock) m_lent.reserve(m_lent.size() + 1);
        if (m_inputBlock && (stretch >= m_input || stretch == m_headStretch) && !OpenTagWithin(from, end) &&
            OBTreeTakeInput(m_inputBlock, from, end)) {
            if (!m_lent.empty() && m_lent.back().second == from)
                m_lent.back().second = end;
            else
                m_lent.emplace_back(from, end);
        } else {
            DiscardInput(from, end);
        }
        m_releasedTo = end;
    }
}

bool CReadXmlFormat::OpenTagWithin(const char* from, const char* to) const {
    for (size_t i = 0; i < m_nDepth; ++i) {
        const char* const tag = m_input + m_stack[i].tagAt;
        if (tag < to && tag + m_stack[i].tagBytes > from) return true;
    }
    return false;
}

void CReadXmlFormat::DiscardInput(char* from, char* to) {
    for (size_t i = 0; i < m_nDepth && from < to; ++i) {
        char* const tag = m_input + m_stack[i].tagAt;
        char* const tagEnd = tag + m_stack[i].tagBytes;
        if (tagEnd <= from) continue;
        if (tag >= to) break;
        if (tag > from) OBDiscardPages(from, tag);
        from = tagEnd;
    }
    if (from < to) OBDiscardPages(from, to);
    if (to > m_releasedTo) m_releasedTo = to;
}

void CReadXmlFormat::DiscardUnlent() {
    OBTreeDiscardUnusedInput();
    char* from = m_input;
    for (const std::pair<char*, char*>& lent : m_lent) {
        OBDiscardPages(from, lent.first);
        from = lent.second;
    }
    OBDiscardPages(from, m_inputEnd);
}

BOOL CReadXmlFormat::Read(const char* path, ITreeItem** root) {
    if (!path) return FALSE;
    FILE* file = std::fopen(path, "rb");
    if (!file) return FALSE;
    BOOL built = Read(file, root);
    std::fclose(file);
    return built;
}

BOOL CReadXmlFormat::ParseStream(FILE* stream, ITreeItem** root) {
    CTreeArenaScope arena(FileSize(stream));
    return Parse([this, stream](XML_Parser parser) { return FeedStream(stream, parser); }, root);
}

BOOL CReadXmlFormat::Read(FILE* stream, ITreeItem** root) {
    if (!stream) return FALSE;
    CReadXmlFormat reader;
    return reader.ParseStream(stream, root);
}

BOOL CReadXmlFormat::StringRead(const char* text, ITreeItem** root) {
    if (!text) return FALSE;
    CReadXmlFormat reader;
    return reader.Parse(
        [text](XML_Parser parser) {
            // One final call, split only where the text exceeds what one
            // call can take.
            const char* p = text;
            size_t left = std::strlen(text);
            const size_t most = INT_MAX / 2;
            while (left > most) {
                if (XML_Parse(parser, p, (int)most, XML_FALSE) != XML_STATUS_OK) return false;
                p += most;
                left -= most;
            }
            return XML_Parse(parser, p, (int)left, XML_TRUE) == XML_STATUS_OK;
        },
        root);
}

BOOL CReadXmlFormat::PipeRead(const char* command, ITreeItem** root) {
    if (!command) return FALSE;
    FILE* pipe = OB_POPEN(command);
    if (!pipe) return FALSE;
    BOOL built = Read(pipe, root);
    OB_PCLOSE(pipe);
    return built;
}
