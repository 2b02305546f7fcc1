#include "ob_tree_memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

class CArena;

namespace {

// A huge page on x86-64; chunks are aligned to it.
const size_t kChunkShift = 21;
const size_t kChunkBytes = kOBTreeChunkBytes;
static_assert(kChunkBytes == (size_t)1 << kChunkShift, "chunks are aligned to their size");
// Blocks larger than this go to the heap, so a chunk wastes little at its end.
const size_t kLargestInChunk = kChunkBytes / 16;
// Chunks of freed trees kept for the next large read, whose memory is then
// not fresh (32 MiB at most).
const size_t kKeptChunks = 16;

// A huge page counts whole in the resident memory once touched: only chunks
// a document of this size fills are advised as huge pages, taking its tree
// as twice its bytes (an element of attributes and short text takes about
// two and a half times its markup). The rest take small pages, which count
// as touched.
const size_t kTreeBytesPerDocumentByte = 2;

struct Chunk {
    Chunk* next;
    // The arena whose blocks it holds: a block finds it at the start of its
    // chunk, so blocks carry no header (8 bytes of every element and store).
    CArena* arena;
    // A stretch of a reader's input (OBTreeTakeInput), not a chunk of its own.
    bool input;
};

// One bit for each chunk-aligned stretch of the address space below
// 2^kAddressBits, set while a chunk lies there: a free tells a chunk's block
// from a heap block by its address alone. 8 MiB of zeros on 64-bit systems,
// of which only the pages of the few addresses used become resident.
const unsigned kAddressBits = sizeof(void*) == 8 ? 47 : 32;
const size_t kBitsPerWord = 8 * sizeof(uintptr_t);
const size_t kChunkWords = ((size_t)1 << (kAddressBits - kChunkShift)) / kBitsPerWord;
std::atomic<uintptr_t> g_chunkBits[kChunkWords];

// The word that counts the chunk at this address and its bit there; null
// beyond the addresses counted.
std::atomic<uintptr_t>* ChunkWord(const void* p, uintptr_t* bit) {
    const uint64_t at = (uintptr_t)p >> kChunkShift;
    if (at >= (uint64_t)kChunkWords * kBitsPerWord) return nullptr;
    *bit = (uintptr_t)1 << (at % kBitsPerWord);
    return &g_chunkBits[at / kBitsPerWord];
}

bool InChunk(const void* p) {
    uintptr_t bit = 0;
    std::atomic<uintptr_t>* word = ChunkWord(p, &bit);
    return word && (word->load(std::memory_order_acquire) & bit);
}

std::mutex g_keptLock;
// Linked through their first word; a plain pointer, so the chunks stay
// reachable to the end of the process.
Chunk* g_kept = nullptr;
size_t g_keptCount = 0;

// Null when the system gave memory beyond the addresses chunks are kept
// track of.
Chunk* NewChunk(bool huge) {
    {
        std::lock_guard<std::mutex> lock(g_keptLock);
        if (Chunk* chunk = g_kept) {
            g_kept = chunk->next;
            --g_keptCount;
            return chunk;
        }
    }
    Chunk* chunk = static_cast<Chunk*>(::operator new(kChunkBytes, std::align_val_t(kChunkBytes)));
    uintptr_t bit = 0;
    std::atomic<uintptr_t>* word = ChunkWord(chunk, &bit);
    if (!word) {
        ::operator delete(chunk, std::align_val_t(kChunkBytes));
        return nullptr;
    }
    word->fetch_or(bit, std::memory_order_release);
#ifdef __linux__
    if (huge) madvise(chunk, kChunkBytes, MADV_HUGEPAGE);  // advice only: small pages still work
#else
    (void)huge;
#endif
    return chunk;
}

void FreeChunk(Chunk* chunk) {
    {
        std::lock_guard<std::mutex> lock(g_keptLock);
        if (g_keptCount < kKeptChunks) {
            chunk->next = g_kept;
            g_kept = chunk;
            ++g_keptCount;
            return;
        }
    }
    uintptr_t bit = 0;
    ChunkWord(chunk, &bit)->fetch_and(~bit, std::memory_order_release);  // counted when it was made
    ::operator delete(chunk, std::align_val_t(kChunkBytes));
}

}  // namespace

class CArena {
public:
    explicit CArena(size_t expectedBytes)
        : m_hugeChunks(expectedBytes / (kChunkBytes / kTreeBytesPerDocumentByte)) {}
    CArena(const CArena&) = delete;
    CArena& operator=(const CArena&) = delete;

    // `bytes` is a multiple of 8, at most kLargestInChunk; only the thread
    // that has the arena open takes blocks. Null when no chunk could be had.
    char* Take(size_t bytes) {
        // A chunk of small pages counts only what is touched: input waiting
        // to be used goes first.
        while (m_left < bytes || (m_smallChunk && m_nextPiece < m_pieces.size()))
            if (!NewChunk()) return nullptr;
        char* block = m_next;
        m_next += bytes;
        m_left -= bytes;
        ++m_taken;
        return block;
    }
    // One block freed; the last of them, once the arena is closed, frees
    // the chunks.
    void Drop(size_t blocks = 1) {
        if (m_live.fetch_sub(blocks, std::memory_order_acq_rel) == blocks) delete this;
    }
    // The blocks taken count from now on instead of the open scope.
    void Close() {
        const size_t delta = m_taken - kOpen;  // wraps, as the count does
        if (m_live.fetch_add(delta, std::memory_order_acq_rel) + delta == 0) delete this;
    }

    // The bytes [from, to) of one stretch of the input in `block` hold the
    // next blocks; the first piece of a stretch names the arena at its start,
    // and the arena frees `block` with its chunks.
    bool TakeInput(void* block, char* from, char* to) {
        char* const stretch = reinterpret_cast<char*>((uintptr_t)from & ~(uintptr_t)(kChunkBytes - 1));
        const bool first = from == stretch;
        if (!first && stretch != m_inputStretch) return false;
        // A tree that takes little (a long text) leaves the rest to its reader.
        if (m_unusedBytes >= kChunkBytes) return false;
        char* const start = reinterpret_cast<char*>(((uintptr_t)from + (first ? sizeof(Chunk) : 0) + 7) & ~(uintptr_t)7);
        // A first piece too small to use still names the arena.
        const bool usable = to >= start + kLeastPiece;
        if (!first && !usable) return false;
        if (usable) m_pieces.reserve(m_pieces.size() + 1);  // throws before anything is changed
        if (first) {
            uintptr_t bit = 0;
            std::atomic<uintptr_t>* word = ChunkWord(stretch, &bit);
            if (!word) return false;
            if (!HoldsInput(block)) m_inputs.push_back(block);
            word->fetch_or(bit, std::memory_order_release);
            Chunk* chunk = reinterpret_cast<Chunk*>(stretch);
            chunk->arena = this;
            chunk->input = true;
            chunk->next = m_chunks;
            m_chunks = chunk;
            ++m_chunkCount;
            m_inputStretch = stretch;
        }
        if (usable) {
            m_pieces.push_back(SPiece{start, (size_t)(to - start)});
            m_unusedBytes += (size_t)(to - start);
        }
        return true;
    }
    // The pieces of input taken and not used hand their pages back.
    void DiscardUnusedInput() {
        for (; m_nextPiece < m_pieces.size(); ++m_nextPiece)
            OBDiscardPages(m_pieces[m_nextPiece].start, m_pieces[m_nextPiece].start + m_pieces[m_nextPiece].bytes);
        m_unusedBytes = 0;
    }
    bool HoldsInput(const void* block) const {
        for (const void* input : m_inputs)
            if (input == block) return true;
        return false;
    }

private:
    ~CArena() {
        while (m_chunks) {
            Chunk* next = m_chunks->next;
            if (m_chunks->input) {
                uintptr_t bit = 0;
                ChunkWord(m_chunks, &bit)->fetch_and(~bit, std::memory_order_release);
            } else {
                FreeChunk(m_chunks);
            }
            m_chunks = next;
        }
        for (void* block : m_inputs) std::free(block);
    }
    bool NewChunk() {
        if (m_nextPiece < m_pieces.size()) {
            if (m_smallChunk) {
                m_restNext = m_next;
                m_restLeft = m_left;
                m_smallChunk = false;
            }
            const SPiece& piece = m_pieces[m_nextPiece++];
            m_next = piece.start;
            m_left = piece.bytes;
            m_unusedBytes -= piece.bytes;
            return true;
        }
        if (m_restLeft) {
            m_next = m_restNext;
            m_left = m_restLeft;
            m_restLeft = 0;
            m_smallChunk = true;
            return true;
        }
        const bool huge = m_chunkCount < m_hugeChunks;
        Chunk* chunk = ::NewChunk(huge);
        if (!chunk) return false;
        m_smallChunk = !huge;
        ++m_chunkCount;
        chunk->next = m_chunks;
        chunk->arena = this;
        chunk->input = false;
        m_chunks = chunk;
        m_next = reinterpret_cast<char*>(chunk + 1);
        m_left = kChunkBytes - sizeof(Chunk);
        return true;
    }
    // Pieces of input smaller than this are left to their reader.
    static const size_t kLeastPiece = 4096;
    struct SPiece {
        char* start;
        size_t bytes;
    };
    // While the arena is open, kOpen less the blocks freed (so no free can
    // bring it to zero) and the blocks taken apart, counted without an
    // atomic operation each; then the blocks taken and not freed.
    static constexpr size_t kOpen = (size_t)1 << (8 * sizeof(size_t) - 2);
    std::atomic<size_t> m_live{kOpen};
    size_t m_taken = 0;
    Chunk* m_chunks = nullptr;
    // The pieces of input taken, those from m_nextPiece on (m_unusedBytes)
    // not used yet, the stretch of the last first piece and the blocks they
    // lie in.
    std::vector<SPiece> m_pieces;
    size_t m_nextPiece = 0;
    size_t m_unusedBytes = 0;
    char* m_inputStretch = nullptr;
    std::vector<void*> m_inputs;
    size_t m_chunkCount = 0;
    const size_t m_hugeChunks;
    char* m_next = nullptr;
    size_t m_left = 0;
    // Whether the blocks are taken from a fresh chunk of small pages, and the
    // rest of one set aside while pieces of input are used.
    bool m_smallChunk = false;
    char* m_restNext = nullptr;
    size_t m_restLeft = 0;
};

namespace {
thread_local CArena* t_openArena = nullptr;

// The frees of an open CTreeFreeBatch not yet counted: those of one arena
// in a row.
struct SFreeBatch {
    bool open = false;
    CArena* arena = nullptr;
    size_t blocks = 0;
    void Flush() {
        if (arena) arena->Drop(blocks);
        arena = nullptr;
        blocks = 0;
    }
};
thread_local SFreeBatch t_freeBatch;
}  // namespace

void* OBTreeAllocate(size_t bytes) {
    if (CArena* arena = t_openArena; arena && bytes <= kLargestInChunk)
        if (void* block = arena->Take((bytes + 7) & ~(size_t)7)) return block;
    return ::operator new(bytes);
}

void OBTreeFree(void* p) {
    if (!p) return;
    if (!InChunk(p)) {
        ::operator delete(p);
        return;
    }
    CArena* arena = reinterpret_cast<Chunk*>((uintptr_t)p & ~(uintptr_t)(kChunkBytes - 1))->arena;
    SFreeBatch& batch = t_freeBatch;
    if (!batch.open) {
        arena->Drop();
        return;
    }
    if (arena != batch.arena) batch.Flush();
    batch.arena = arena;
    ++batch.blocks;
}

CTreeFreeBatch::CTreeFreeBatch() {
    if (t_freeBatch.open) return;
    t_freeBatch.open = m_open = true;
}

CTreeFreeBatch::~CTreeFreeBatch() {
    if (!m_open) return;
    t_freeBatch.Flush();
    t_freeBatch.open = false;
}

void OBDiscardPages(void* from, void* to) {
#ifdef __linux__
    static const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    const uintptr_t start = ((uintptr_t)from + page - 1) & ~(page - 1);
    const uintptr_t end = (uintptr_t)to & ~(page - 1);
    if (start < end) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
#else
    (void)from;
    (void)to;
#endif
}

void OBAdviseHugePages(void* from, void* to) {
#ifdef __linux__
    const uintptr_t start = ((uintptr_t)from + kChunkBytes - 1) & ~(uintptr_t)(kChunkBytes - 1);
    const uintptr_t end = (uintptr_t)to & ~(uintptr_t)(kChunkBytes - 1);
    if (start < end) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)from;
    (void)to;
#endif
}

bool OBTreeTakesInput() { return t_openArena != nullptr; }

bool OBTreeTakeInput(void* block, void* from, void* to) {
    return t_openArena && t_openArena->TakeInput(block, static_cast<char*>(from), static_cast<char*>(to));
}

void OBTreeDiscardUnusedInput() {
    if (t_openArena) t_openArena->DiscardUnusedInput();
}

bool OBTreeHoldsInput(const void* block) { return t_openArena && t_openArena->HoldsInput(block); }

CTreeArenaScope::CTreeArenaScope(size_t expectedBytes) {
    if (t_openArena || expectedBytes < kLeastDocument) return;
    m_arena = new CArena(expectedBytes);
    t_openArena = m_arena;
}

CTreeArenaScope::~CTreeArenaScope() {
    if (!m_arena) return;
    t_openArena = nullptr;
    m_arena->Close();
}
