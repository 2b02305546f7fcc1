// Memory of tree items, child lists and attribute stores. While a reader of
// a large document has an arena open on its thread, blocks come from a few
// large chunks (those the document fills advised as huge pages where the system
// offers them): fresh memory costs a page fault a page, and a document of
// many megabytes would take thousands. The chunks go when the arena is
// closed and the last block taken from it is freed, on whatever thread that
// happens.
#pragma once

#include <cstddef>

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
