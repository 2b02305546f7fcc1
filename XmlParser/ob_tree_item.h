// Reference-counted tree node and named-values store.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "OBTreeItem.h"
#include "ob_tree_memory.h"

// The count left by one release of `count`. The sole reference ends without
// an atomic operation: nobody else holds one to take another with, and the
// release of a large document ends hundreds of thousands of them.
inline LONG OBReleaseTreeCount(LONG* count) {
    return __atomic_load_n(count, __ATOMIC_ACQUIRE) == 1 ? 0 : InterlockedDecrement(count);
}

// The children of a tree item: one pointer to a block that holds their
// number, its room and the items, so a leaf (most items of a large
// document) costs 8 bytes instead of a vector's 24. Growing throws
// std::bad_alloc and leaves the list as it was.
class CChildList {
public:
    CChildList() = default;
    CChildList(const CChildList&) = delete;
    CChildList& operator=(const CChildList&) = delete;
    ~CChildList() { OBTreeFree(m_block); }

    size_t size() const { return m_block ? m_block->count : 0; }
    bool empty() const { return size() == 0; }
    ITreeItem* operator[](size_t at) const { return Items()[at]; }
    ITreeItem* back() const { return Items()[size() - 1]; }
    ITreeItem* const* begin() const { return m_block ? Items() : nullptr; }
    ITreeItem* const* end() const { return m_block ? Items() + m_block->count : nullptr; }

    // Exactly these items, with room for no more.
    void assign(ITreeItem* const* items, size_t count);
    void insert(size_t at, ITreeItem* item);
    void push_back(ITreeItem* item) { insert(size(), item); }
    void erase(size_t at);
    void pop_back() { --m_block->count; }
    void swap(CChildList& other) { std::swap(m_block, other.m_block); }
    void clear();

private:
    struct Block {
        uint32_t count;
        uint32_t room;
        // The items follow.
    };
    ITreeItem** Items() const { return reinterpret_cast<ITreeItem**>(m_block + 1); }
    static Block* NewBlock(size_t room);

    Block* m_block = nullptr;
};

// An item's name in 16 bytes: up to 15 bytes in place (element names
// nearly always are), a longer one in a block of its own.
class CItemName {
public:
    explicit CItemName(const char* name) { Set(name); }
    CItemName(const CItemName&) = delete;
    CItemName& operator=(const CItemName&) = delete;
    ~CItemName() {
        if (OnHeap()) delete[] Heap();
    }

    // Throws std::bad_alloc and keeps the old name; the name may be this one.
    void Set(const char* name);
    const char* c_str() const { return OnHeap() ? Heap() : m_bytes; }

private:
    // The last byte is a name's zero or nothing; on the heap it is not zero
    // and the first bytes hold the pointer.
    bool OnHeap() const { return m_bytes[kInPlace] != 0; }
    char* Heap() const {
        char* text;
        std::memcpy(&text, m_bytes, sizeof text);
        return text;
    }

    static const size_t kInPlace = 15;
    // Aligned for the pointer it may hold: leak checkers look for pointers
    // in aligned words only.
    alignas(char*) char m_bytes[kInPlace + 1] = {};
};

class CTreeItem : public ITreeItem {
public:
    CTreeItem();
    explicit CTreeItem(const char* name);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT_BY(OBReleaseTreeCount)
    HRESULT SetName(const char* name) override;
    HRESULT GetName(const char** name) override;
    HRESULT SetContent(IUnknown* content) override;
    HRESULT QueryContentInterface(REFIID iid, void** out) override;
    HRESULT GetChildItem(UINT index, ITreeItem** child) override;
    HRESULT AddChildItem(ITreeItem* child) override;
    UINT GetChildCount() override;
    HRESULT RemoveChildItem(UINT index) override;
    HRESULT RemoveChildItem(ITreeItem* child) override;
    HRESULT InsertChildItem(UINT index, ITreeItem* child) override;

protected:
    virtual ~CTreeItem();

    LONG m_nRef = 0;
    CItemName m_strName{""};
    IUnknown* m_pContent = nullptr;
    CChildList m_vxChildItems;
};

class CNamedValues : public INamedValues {
public:
    CNamedValues();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT_BY(OBReleaseTreeCount)
    HRESULT SetDWORD(const char* name, DWORD value) override;
    HRESULT GetDWORD(const char* name, DWORD* value) override;
    HRESULT GetFirstDWORD(const char** name, DWORD* value) override;
    HRESULT GetNextDWORD(const char** name, DWORD* value) override;
    HRESULT SetString(const char* name, const char* value) override;
    HRESULT GetString(const char* name, const char** value) override;
    HRESULT GetFirstString(const char** name, const char** value) override;
    HRESULT GetNextString(const char** name, const char** value) override;
    HRESULT RemoveDWORD(const char* name) override;
    HRESULT RemoveString(const char* name) override;
    HRESULT Clear() override;

    // A store of `count` strings laid out in `entries` (`bytes` long) as
    // name, zero, value, zero, entry i beginning at starts[i] (bytes between
    // entries are left unused), made like `new CNamedValues` (no reference
    // held yet). When the names differ, the list and the entries share one
    // block with the store, copied in one run: a reader of a large document
    // saves several allocations and copies per element.
    static CNamedValues* Create(const char* entries, size_t bytes, const size_t* starts, size_t count);
    static void* operator new(size_t bytes) { return OBTreeAllocate(bytes); }
    static void* operator new(size_t, void* at) { return at; }
    // Frees a store of any size that Create made.
    static void operator delete(void* p) { OBTreeFree(p); }

protected:
    // The reader's elements take their new stores' first references.
    friend class CXmlElement;
    virtual ~CNamedValues();

    // Names order byte by byte (strcmp compares unsigned bytes): "Value"
    // before "align", "Z" before "a".
    typedef std::map<std::string, DWORD> DWordMap;
    // A string entry is one block of the name and the value, each ending in
    // a zero; the pointer to it is the name. A value that outgrows the room
    // it had when the entry was made moves to a block of its own, kept in
    // the moved values. An entry never moves, so the name stays where it is
    // until the entry is removed, and the value until it changes.
    typedef char* StringEntry;
    typedef std::map<const char*, std::unique_ptr<char[]>> MovedValues;
    // Most stores hold no numbers and no moved values: both are made with
    // the first one, in the head of a list of pointers.
    struct Rare {
        DWordMap dwords;
        DWordMap::iterator cursor;
        MovedValues moved;
        Rare() : cursor(dwords.end()) {}
    };
    Rare& MakeRare();
    Rare* RareParts() const { return OffsetList() || !m_list ? nullptr : Head()->rare; }
    template <class Offset>
    static bool ListBlock(char* base, size_t listBytes, const size_t* starts, size_t count);
    static char* Room(StringEntry entry) { return entry + std::strlen(entry) + 1; }
    static StringEntry PlaceEntry(char* at, const char* name, size_t nameLength, const char* value,
                                  size_t valueLength);
    static StringEntry NewEntry(const char* name, const char* value);
    const char* Value(StringEntry entry) const;
    void ChangeValue(StringEntry entry, const char* value);
    void FreeEntry(StringEntry entry);
    bool InBlock(const void* p) const;
    char* BlockStart() const { return reinterpret_cast<char*>(const_cast<CNamedValues*>(this) + 1); }
    // The list of Create lies in the block as offsets from its start, any
    // other as pointers. The offsets in a block that 16 bits can span (an
    // element's attributes nearly always) take 2 bytes each, else 4.
    bool OffsetList() const { return InBlock(m_list); }
    static const uint32_t kMostNarrowBlock = 0xFFFF;
    bool NarrowOffsets() const { return m_blockBytes <= kMostNarrowBlock; }
    StringEntry EntryAt(size_t at) const {
        if (!OffsetList()) return Pointers()[at];
        return BlockStart() + (NarrowOffsets() ? static_cast<const uint16_t*>(m_list)[at]
                                               : static_cast<const uint32_t*>(m_list)[at]);
    }
    StringEntry* Pointers() const { return static_cast<StringEntry*>(m_list); }
    // A list of pointers keeps its room and the rare parts in a head before
    // its first entry (the store itself stays small); the list of Create has
    // no room to spare and no rare parts.
    struct ListHead {
        Rare* rare;
        size_t capacity;
    };
    ListHead* Head() const { return reinterpret_cast<ListHead*>(Pointers()) - 1; }
    uint32_t Capacity() const { return !m_list || OffsetList() ? m_stringCount : (uint32_t)Head()->capacity; }
    // Frees the list of pointers and the rare parts.
    void FreePointers();
    // Makes the list one of pointers with room for `capacity` entries.
    void MoveList(uint32_t capacity);
    // The position of the name, or where it would be inserted.
    size_t FindString(const char* name, bool* found) const;
    void InsertString(size_t at, StringEntry entry);

    LONG m_nRef = 0;
    // The string cursor: a position that follows its entry when others are
    // inserted or removed before it.
    uint32_t m_stringCursor = 0;
    // Entries sorted by name: a flat list costs an element's attributes far
    // less memory than a tree of nodes. In the block, offsets take a quarter
    // or half the room of pointers; the first insertion moves the list out.
    void* m_list = nullptr;
    uint32_t m_stringCount = 0;
    // The bytes behind the store that Create filled with the list and the
    // entries.
    uint32_t m_blockBytes = 0;
};
