// Memory of tree items, child lists and attribute stores. While a reader of
// a large document has an arena open on its thread, blocks come from a few
// large chunks (those the document fills advised as huge pages where the system
// offers them): fresh memory costs a page fault a page, and a document of
// many megabytes would take thousands. The chunks go when the arena is
// closed and the last block taken from it is freed, on whatever thread that
// happens.
#pragma once

#include <cstddef>

// The size and alignment of an arena's chunks.
const size_t kOBTreeChunkBytes = (size_t)1 << 21;

// A block from the thread's open arena, else from the heap; throws
// std::bad_alloc.
void* OBTreeAllocate(size_t bytes);
// Frees a block of OBTreeAllocate; null does nothing.
void OBTreeFree(void* block);

// While one is open on a thread, blocks it frees count against their arena
// together when it closes, not with an atomic operation each: the release of
// a large tree frees three blocks an element. Inside another it does nothing.
class CTreeFreeBatch {
public:
    CTreeFreeBatch();
    ~CTreeFreeBatch();
    CTreeFreeBatch(const CTreeFreeBatch&) = delete;
    CTreeFreeBatch& operator=(const CTreeFreeBatch&) = delete;

private:
    bool m_open = false;
};

// Hands the whole pages between the two addresses back to the system; they
// read as zeros when next touched. Where the system has no such call their
// bytes stay.
void OBDiscardPages(void* from, void* to);
// Advises the whole huge pages between the two addresses as such: fewer
// faults and TLB misses for memory written from end to end. Advice only.
void OBAdviseHugePages(void* from, void* to);

// A reader's input the parse is done with can hold the blocks that follow
// instead of fresh memory: pages already resident, which the system need not
// zero again. Whether an arena is open on this thread to take it.
bool OBTreeTakesInput();
// Gives the thread's open arena the bytes [from, to) of `block` (from
// std::malloc), which lie in one chunk-aligned stretch of kOBTreeChunkBytes:
// the first piece of a stretch begins at its start, the others follow it.
// False, and nothing taken, when it cannot (nor then the rest of that
// stretch). The arena frees `block` with std::free when it goes, so the one
// who allocated it must not.
bool OBTreeTakeInput(void* block, void* from, void* to);
// Hands back the pages of the pieces the open arena took and has not used
// yet: the reader's last ones may never be needed.
void OBTreeDiscardUnusedInput();
// Whether the thread's open arena took stretches of `block`.
bool OBTreeHoldsInput(const void* block);

// Opens an arena for this thread's allocations until it goes out of scope,
// when `expectedBytes` (the document's size) is large enough for one to
// pay; inside another open arena it does nothing.
class CTreeArenaScope {
public:
    explicit CTreeArenaScope(size_t expectedBytes);
    ~CTreeArenaScope();
    CTreeArenaScope(const CTreeArenaScope&) = delete;
    CTreeArenaScope& operator=(const CTreeArenaScope&) = delete;

    // Documents smaller than this are read into the heap: an arena's first
    // chunk alone is larger than their tree. From a megabyte on, the heap's
    // fresh pages (one fault each) took longer than the chunks' few.
    static const size_t kLeastDocument = 1 << 20;

private:
    class CArena* m_arena = nullptr;
};
