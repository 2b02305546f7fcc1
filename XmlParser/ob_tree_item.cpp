/*
 * Implements a reference-counted tree and a store of named numbers and strings, laid out to cost
 * little per element. A tree item holds one reference for each entry in its child list and one on
 * its content. A store that Create can build in one piece keeps its sorted offsets and entries
 * right behind the object; the first change that needs more room replaces the offsets with a
 * separate list of pointers, while the entries stay where they are. Lookups and walks go through
 * EntryAt, which reads either form, and each store has a single cursor for strings and one for
 * numbers.
 */
#include "ob_tree_item.h"

#include <algorithm>
#include <cstring>
#include <new>

CChildList::Block* CChildList::NewBlock(size_t room) {
    // The block keeps its room in 32 bits, so a larger request fails here instead of being cut
    // down by the cast below.
    if (room > UINT32_MAX) throw std::bad_alloc();
    Block* block = static_cast<Block*>(OBTreeAllocate(sizeof(Block) + room * sizeof(ITreeItem*)));
    block->count = 0;
    block->room = (uint32_t)room;
    return block;
}

// Copies bare pointers and takes no references. The new block is filled before the old one is
// freed, so a failed allocation changes nothing; a count of 0 leaves no block at all.
void CChildList::assign(ITreeItem* const* items, size_t count) {
    Block* block = count ? NewBlock(count) : nullptr;
    if (block) {
        std::memcpy(reinterpret_cast<ITreeItem**>(block + 1), items, count * sizeof(ITreeItem*));
        block->count = (uint32_t)count;
    }
    OBTreeFree(m_block);
    m_block = block;
}

void CChildList::insert(size_t at, ITreeItem* item) {
    size_t count = size();
    if (!m_block || count == m_block->room) {
        // Room doubles from 4 to 8 to 16; a list that assign filled with exactly 3 items grows to
        // 6 on the next insertion.
        Block* grown = NewBlock(count ? 2 * (size_t)count : 4);
        if (count) std::memcpy(reinterpret_cast<ITreeItem**>(grown + 1), Items(), count * sizeof(ITreeItem*));
        grown->count = (uint32_t)count;
        OBTreeFree(m_block);
        m_block = grown;
    }
    ITreeItem** items = Items();
    // Needs at <= count. The ranges overlap, hence memmove; inserting at the end moves zero bytes.
    std::memmove(items + at + 1, items + at, (count - at) * sizeof(ITreeItem*));
    items[at] = item;
    ++m_block->count;
}

// Needs at below size(). The block keeps its room, so the next insertion allocates nothing.
void CChildList::erase(size_t at) {
    ITreeItem** items = Items();
    std::memmove(items + at, items + at + 1, (m_block->count - at - 1) * sizeof(ITreeItem*));
    --m_block->count;
}

void CChildList::clear() {
    OBTreeFree(m_block);
    m_block = nullptr;
}

void CItemName::Set(const char* name) {
    size_t length = std::strlen(name);
    if (length <= kInPlace) {
        // Built aside because name may point into m_bytes or into the heap text freed next. The
        // zero fill also clears the last byte, so OnHeap turns false; a name of 15 bytes still
        // leaves that byte zero, one of 16 goes to the heap.
        char bytes[kInPlace + 1] = {};
        std::memcpy(bytes, name, length);
        if (OnHeap()) delete[] Heap();
        std::memcpy(m_bytes, bytes, sizeof bytes);
        return;
    }
    char* text = new char[length + 1];
    std::memcpy(text, name, length + 1);
    if (OnHeap()) delete[] Heap();
    std::memcpy(m_bytes, &text, sizeof text);
    // The pointer fills the first bytes and this marker the last one, which is what OnHeap tests.
    m_bytes[kInPlace] = 1;
}

CTreeItem::CTreeItem() {}

CTreeItem::CTreeItem(const char* name) : m_strName(name ? name : "") {}

// Releasing a child may destroy it, and its destructor would release its own
// children: a deep tree would recurse once per level. The outermost
// destructor of a thread collects the children of every item destroyed below
// it and releases them in a loop, so the stack stays flat at any depth.
namespace {
thread_local CChildList* t_pendingChildren = nullptr;
}

CTreeItem::~CTreeItem() {
    // In a nested destructor the references pass to the outermost list, and the clear() below then
    // drops the pointers without releasing them again.
    if (t_pendingChildren) {
        for (size_t i = 0; i < m_vxChildItems.size(); ++i) {
            try {
                t_pendingChildren->push_back(m_vxChildItems[i]);
            } catch (const std::bad_alloc&) {
                m_vxChildItems[i]->Release();  // no room to defer: release it here
            }
        }
    } else {
        CTreeFreeBatch batch;
        CChildList pending;
        pending.swap(m_vxChildItems);
        t_pendingChildren = &pending;
        while (!pending.empty()) {
            // Taken off before the release, since releasing may append to this same list. With [B,
            // C] pending, C goes first; if that destroys it and it had D and E, the list becomes
            // [B, D, E].
            ITreeItem* child = pending.back();
            pending.pop_back();
            child->Release();
        }
        // Must be reset before pending goes out of scope, or the next item destroyed on this
        // thread would push into a dead list. The content released below may start a loop of its
        // own.
        t_pendingChildren = nullptr;
    }
    m_vxChildItems.clear();
    if (m_pContent) m_pContent->Release();
}

HRESULT STDMETHODCALLTYPE CTreeItem::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_ITreeItem || iid == IID_IUnknown) return OBAnswerInterface<ITreeItem>(this, out);
    return E_NOINTERFACE;
}

HRESULT CTreeItem::SetName(const char* name) {
    m_strName.Set(name ? name : "");
    return S_OK;
}

// Hands out the item's own text, which stays valid until the next SetName or the end of the item.
HRESULT CTreeItem::GetName(const char** name) {
    if (!name) return E_INVALIDARG;
    *name = m_strName.c_str();
    return S_OK;
}

HRESULT CTreeItem::SetContent(IUnknown* content) {
    // Take the new reference first so that setting the held object again
    // never destroys it.
    if (content) content->AddRef();
    if (m_pContent) m_pContent->Release();
    m_pContent = content;
    return S_OK;
}

HRESULT CTreeItem::QueryContentInterface(REFIID iid, void** out) {
    if (!m_pContent) return E_FAIL;
    return m_pContent->QueryInterface(iid, out);
}

// The caller receives a reference of its own and has to release it.
HRESULT CTreeItem::GetChildItem(UINT index, ITreeItem** child) {
    if (!child) return E_INVALIDARG;
    if (index >= m_vxChildItems.size()) return E_FAIL;
    *child = m_vxChildItems[index];
    (*child)->AddRef();
    return S_OK;
}

HRESULT CTreeItem::AddChildItem(ITreeItem* child) {
    if (!child) return E_INVALIDARG;
    // Listed before the reference is taken: if growing the list throws, the child's count is
    // untouched.
    m_vxChildItems.push_back(child);
    child->AddRef();
    return S_OK;
}

UINT CTreeItem::GetChildCount() { return (UINT)m_vxChildItems.size(); }

HRESULT CTreeItem::RemoveChildItem(UINT index) {
    if (index >= m_vxChildItems.size()) return E_FAIL;
    ITreeItem* child = m_vxChildItems[index];
    // Unlinked before the release, which may destroy the child, so the list does not hold a
    // dangling pointer meanwhile.
    m_vxChildItems.erase(index);
    child->Release();
    return S_OK;
}

// Removes the first occurrence; a child added twice stays listed once. S_FALSE for an item that is
// not a child still counts as success under SUCCEEDED.
HRESULT CTreeItem::RemoveChildItem(ITreeItem* child) {
    for (size_t i = 0; i < m_vxChildItems.size(); ++i) {
        if (m_vxChildItems[i] == child) return RemoveChildItem((UINT)i);
    }
    return S_FALSE;
}

HRESULT CTreeItem::InsertChildItem(UINT index, ITreeItem* child) {
    // An index at or past the end appends: with 3 children, both 3 and 10 do. AddChildItem makes
    // the null check on this path.
    if (index >= m_vxChildItems.size()) return AddChildItem(child);
    if (!child) return E_INVALIDARG;
    m_vxChildItems.insert(index, child);
    child->AddRef();
    return S_OK;
}

CNamedValues::CNamedValues() {}

CNamedValues::~CNamedValues() { Clear(); }

HRESULT STDMETHODCALLTYPE CNamedValues::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_INamedValues || iid == IID_IUnknown) return OBAnswerInterface<INamedValues>(this, out);
    return E_NOINTERFACE;
}

CNamedValues::Rare& CNamedValues::MakeRare() {
    // The rare parts hang on the head of a pointer list, so an offset list or a missing one is
    // converted first. For an empty store this allocates a head with room for no entries.
    if (!m_list || OffsetList()) MoveList(Capacity());
    ListHead* head = Head();
    if (!head->rare) head->rare = new Rare;
    return *head->rare;
}

HRESULT CNamedValues::SetDWORD(const char* name, DWORD value) {
    if (!name) return E_INVALIDARG;
    // Replaces the number of a name already present. Inserting into a std::map leaves its
    // iterators valid, so a walk in progress goes on.
    MakeRare().dwords[name] = value;
    return S_OK;
}

HRESULT CNamedValues::GetDWORD(const char* name, DWORD* value) {
    if (!name || !value) return E_INVALIDARG;
    const Rare* rare = RareParts();
    if (!rare) return E_FAIL;
    DWordMap::const_iterator it = rare->dwords.find(name);
    if (it == rare->dwords.end()) return E_FAIL;
    *value = it->second;
    return S_OK;
}

HRESULT CNamedValues::GetFirstDWORD(const char** name, DWORD* value) {
    if (Rare* rare = RareParts()) rare->cursor = rare->dwords.begin();
    return GetNextDWORD(name, value);
}

// The name handed out is the map's own key, valid until that number is removed or the store is
// cleared.
HRESULT CNamedValues::GetNextDWORD(const char** name, DWORD* value) {
    if (!name || !value) return E_INVALIDARG;
    Rare* rare = RareParts();
    if (!rare || rare->cursor == rare->dwords.end()) return E_FAIL;
    *name = rare->cursor->first.c_str();
    *value = rare->cursor->second;
    ++rare->cursor;
    return S_OK;
}

// Needs nameLength + valueLength + 2 bytes at the target: "id" and "7" take 5, as id, zero, 7,
// zero.
CNamedValues::StringEntry CNamedValues::PlaceEntry(char* at, const char* name, size_t nameLength,
                                                   const char* value, size_t valueLength) {
    std::memcpy(at, name, nameLength + 1);
    std::memcpy(at + nameLength + 1, value, valueLength + 1);
    return at;
}

CNamedValues::StringEntry CNamedValues::NewEntry(const char* name, const char* value) {
    size_t nameLength = std::strlen(name);
    size_t valueLength = std::strlen(value);
    char* block = static_cast<char*>(::operator new(nameLength + valueLength + 2));
    return PlaceEntry(block, name, nameLength, value, valueLength);
}

const char* CNamedValues::Value(StringEntry entry) const {
    const Rare* rare = RareParts();
    // A moved value, keyed by the entry's address, hides the outdated text still lying in the
    // entry's room.
    if (rare && !rare->moved.empty()) {
        MovedValues::const_iterator it = rare->moved.find(entry);
        if (it != rare->moved.end()) return it->second.get();
    }
    return Room(entry);
}

void CNamedValues::ChangeValue(StringEntry entry, const char* value) {
    if (value == Value(entry)) return;
    char* room = Room(entry);
    size_t length = std::strlen(value);
    // Room is measured by the text now in it, so it shrinks with shorter values: once "abcdef" has
    // become "ab", setting "abcd" takes a block of its own.
    if (length <= std::strlen(room)) {
        std::memmove(room, value, length + 1);  // the text may lie in the room itself
        if (Rare* rare = RareParts()) rare->moved.erase(entry);  // after the copy: it may be the moved text
        return;
    }
    std::unique_ptr<char[]> own(new char[length + 1]);
    std::memcpy(own.get(), value, length + 1);
    // The copy is complete before this assignment frees an earlier moved value, which the new text
    // may come from. MakeRare may convert the list, but the entry keeps its address and remains a
    // valid key.
    MakeRare().moved[entry] = std::move(own);
}

// While m_blockBytes is 0 nothing counts as in the block, which holds for a store made by plain
// new, one that was cleared, and one that Create has not finished.
bool CNamedValues::InBlock(const void* p) const {
    const char* start = reinterpret_cast<const char*>(this + 1);
    const char* at = static_cast<const char*>(p);
    return m_blockBytes && at >= start && at < start + m_blockBytes;
}

void CNamedValues::FreeEntry(StringEntry entry) {
    // Forgotten along with the entry: a later entry allocated at the same address would otherwise
    // pick up this value.
    if (Rare* rare = RareParts()) rare->moved.erase(entry);
    // An entry of the block goes with the block.
    if (!InBlock(entry)) ::operator delete(entry);
}

// Binary search under strcmp's order. On a miss, low is where the name belongs: for "d" among "a",
// "c", "e" it goes past "c", stops before "e" and returns 2.
size_t CNamedValues::FindString(const char* name, bool* found) const {
    size_t low = 0;
    size_t high = m_stringCount;
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        int order = std::strcmp(EntryAt(middle), name);
        if (order == 0) {
            *found = true;
            return middle;
        }
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    *found = false;
    return low;
}

void CNamedValues::MoveList(uint32_t capacity) {
    const bool pointers = m_list && !OffsetList();
    ListHead* head = static_cast<ListHead*>(::operator new(sizeof(ListHead) + capacity * sizeof(StringEntry)));
    head->rare = RareParts();
    head->capacity = capacity;
    StringEntry* list = reinterpret_cast<StringEntry*>(head + 1);
    // EntryAt still reads the old list here, offsets or pointers, because m_list changes after the
    // loop. The capacity must be at least m_stringCount.
    for (uint32_t i = 0; i < m_stringCount; ++i) list[i] = EntryAt(i);
    if (pointers) ::operator delete(Head());  // its rare parts go with the new head
    m_list = list;
}

// An offset list has no head and lies in the store's own block, so it is left alone. m_list is not
// reset here; the caller has to do that.
void CNamedValues::FreePointers() {
    if (!m_list || OffsetList()) return;
    delete Head()->rare;
    ::operator delete(Head());
}

void CNamedValues::InsertString(size_t at, StringEntry entry) {
    // The list of Create is full: the first insertion moves it out.
    const uint32_t capacity = Capacity();
    // An offset list reports its count as its capacity, so it is converted here before Pointers()
    // is used. Three entries from Create get room for 6.
    if (m_stringCount == capacity) MoveList(capacity ? 2 * capacity : 4);
    StringEntry* list = Pointers();
    std::memmove(list + at + 1, list + at, (m_stringCount - at) * sizeof(StringEntry));
    list[at] = entry;
    ++m_stringCount;
    // An entry inserted right at the cursor lands before it and is not visited by the current
    // walk; a walk that has ended stays ended.
    if (at <= m_stringCursor) ++m_stringCursor;  // the cursor stays on its entry
}

HRESULT CNamedValues::SetString(const char* name, const char* value) {
    if (!name || !value) return E_INVALIDARG;
    bool found = false;
    size_t at = FindString(name, &found);
    if (found) {
        ChangeValue(EntryAt(at), value);
        return S_OK;
    }
    StringEntry entry = NewEntry(name, value);
    try {
        InsertString(at, entry);
    } catch (...) {
        FreeEntry(entry);
        throw;
    }
    return S_OK;
}

namespace {

// strcmp's order; the first bytes tell most names apart without a call.
int CompareNames(const char* a, const char* b) {
    // Unsigned, as in strcmp, because FindString searches with strcmp: a signed comparison would
    // misplace names starting with bytes above 0x7F.
    if (*a != *b) return (unsigned char)*a - (unsigned char)*b;
    return std::strcmp(a, b);
}

// Sorts the entries at these offsets from `base` by name; false when a name
// is given twice.
template <class Offset>
bool SortDistinctNames(Offset* offsets, size_t count, const char* base) {
    if (count > 16) {
        std::sort(offsets, offsets + count,
                  [base](Offset a, Offset b) { return CompareNames(base + a, base + b) < 0; });
        // Sorting has made equal names neighbours, so comparing adjacent pairs finds every
        // duplicate.
        for (size_t i = 1; i < count; ++i)
            if (CompareNames(base + offsets[i - 1], base + offsets[i]) == 0) return false;
        return true;
    }
    // An element's few attributes: insertion sort, which compares every
    // entry with the neighbours it ends up between and so meets any name
    // given twice on the way.
    for (size_t i = 1; i < count; ++i) {
        Offset entry = offsets[i];
        size_t at = i;
        int order = 0;
        while (at > 0 && (order = CompareNames(base + offsets[at - 1], base + entry)) > 0) {
            offsets[at] = offsets[at - 1];
            --at;
        }
        offsets[at] = entry;
        // With at above 0 the loop stopped on a comparison, so order 0 means an equal left
        // neighbour. For b, a, b the first round gives a, b; the second b then meets its equal and
        // the result is false.
        if (at > 0 && order == 0) return false;
    }
    return true;
}

}  // namespace

// Lists the entries that lie at `base` behind their list of offsets; false
// when a name is given twice.
template <class Offset>
bool CNamedValues::ListBlock(char* base, size_t listBytes, const size_t* starts, size_t count) {
    Offset* offsets = reinterpret_cast<Offset*>(base);
    // Offsets count from the list itself: two entries starting at 0 and 5 behind a narrow list of
    // 4 bytes get 4 and 9.
    for (size_t i = 0; i < count; ++i) offsets[i] = (Offset)(listBytes + starts[i]);
    return SortDistinctNames(offsets, count, base);
}

CNamedValues* CNamedValues::Create(const char* entries, size_t bytes, const size_t* starts, size_t count) {
    // Offsets and m_blockBytes are 32 bits wide, so list and entries together must fit. The test
    // on count keeps the product in the next test from exceeding that range.
    const bool oneBlock = count > 0 && count <= UINT32_MAX / sizeof(uint32_t) &&
                          bytes <= UINT32_MAX - count * sizeof(uint32_t);
    // 16-bit offsets when the whole block stays within their reach.
    const bool narrow = oneBlock && count * sizeof(uint16_t) + bytes <= kMostNarrowBlock;
    // The width must match what NarrowOffsets later derives from m_blockBytes. It does: 10 entries
    // in 65520 bytes would need 65540 with narrow offsets, so they get wide ones, and the total of
    // 65560 is over the limit too.
    const size_t listBytes = count * (narrow ? sizeof(uint16_t) : sizeof(uint32_t));
    CNamedValues* values = oneBlock ? new (OBTreeAllocate(sizeof(CNamedValues) + listBytes + bytes)) CNamedValues
                                    : new CNamedValues;
    if (oneBlock) {
        char* base = values->BlockStart();
        std::memcpy(base + listBytes, entries, bytes);
        if (narrow ? ListBlock<uint16_t>(base, listBytes, starts, count)
                   : ListBlock<uint32_t>(base, listBytes, starts, count)) {
            // Set once the names have proved distinct. Until then the store counts as empty, so
            // the fallback below can fill it through SetString with entries of their own.
            values->m_blockBytes = (uint32_t)(listBytes + bytes);
            values->m_list = base;
            values->m_stringCount = (uint32_t)count;
            return values;
        }
    }
    // A name given twice: one call each, so the later value wins.
    try {
        for (size_t i = 0; i < count; ++i) {
            const char* name = entries + starts[i];
            values->SetString(name, name + std::strlen(name) + 1);
        }
    } catch (...) {
        delete values;
        throw;
    }
    return values;
}

HRESULT CNamedValues::GetString(const char* name, const char** value) {
    if (!name || !value) return E_INVALIDARG;
    bool found = false;
    size_t at = FindString(name, &found);
    if (!found) return E_FAIL;
    *value = Value(EntryAt(at));
    return S_OK;
}

HRESULT CNamedValues::GetFirstString(const char** name, const char** value) {
    m_stringCursor = 0;
    return GetNextString(name, value);
}

HRESULT CNamedValues::GetNextString(const char** name, const char** value) {
    if (!name || !value) return E_INVALIDARG;
    if (m_stringCursor >= m_stringCount) return E_FAIL;
    // Walks by position, so names come in byte order, not in the order they were set.
    StringEntry entry = EntryAt(m_stringCursor++);
    *name = entry;
    *value = Value(entry);
    return S_OK;
}

// Erasing the entry under a cursor would leave the cursor dangling; the walk
// ends instead and starts again from the first entry.
HRESULT CNamedValues::RemoveDWORD(const char* name) {
    Rare* rare = name ? RareParts() : nullptr;
    if (!rare) return E_FAIL;
    DWordMap::iterator it = rare->dwords.find(name);
    if (it == rare->dwords.end()) return E_FAIL;
    if (it == rare->cursor) rare->cursor = rare->dwords.end();
    rare->dwords.erase(it);
    return S_OK;
}

HRESULT CNamedValues::RemoveString(const char* name) {
    if (!name) return E_FAIL;
    bool found = false;
    size_t at = FindString(name, &found);
    if (!found) return E_FAIL;
    // The name may be this entry's own text, so it is not read after this.
    FreeEntry(EntryAt(at));
    if (OffsetList()) {
        const size_t width = NarrowOffsets() ? sizeof(uint16_t) : sizeof(uint32_t);
        char* offsets = static_cast<char*>(m_list);
        // The list stays in offset form and the entry's bytes stay in the block. Removing position
        // 1 of 5 narrow offsets moves 3 of them, 6 bytes.
        std::memmove(offsets + at * width, offsets + (at + 1) * width, (m_stringCount - at - 1) * width);
    } else {
        StringEntry* list = Pointers();
        std::memmove(list + at, list + at + 1, (m_stringCount - at - 1) * sizeof(StringEntry));
    }
    --m_stringCount;
    // Removing the entry a walk has just returned keeps the walk going: with the cursor at 2,
    // removing position 1 sets it to 1, where the next entry now lies. Removing the entry due next
    // ends the walk.
    if (at < m_stringCursor) {
        --m_stringCursor;
    } else if (at == m_stringCursor) {
        m_stringCursor = m_stringCount;
    }
    return S_OK;
}

HRESULT CNamedValues::Clear() {
    // A list still in the block has only entries of the block, and no rare
    // parts: nothing was moved out.
    if (!OffsetList())
        for (uint32_t i = 0; i < m_stringCount; ++i) FreeEntry(EntryAt(i));
    // Comes after the entries, since EntryAt reads this list and FreeEntry the moved values.
    // m_blockBytes is reset later still, because FreeEntry needs it to tell entries of the block
    // from separate ones.
    FreePointers();
    m_list = nullptr;
    m_blockBytes = 0;  // what was in the block is gone; the bytes go with the store
    m_stringCount = m_stringCursor = 0;
    return S_OK;
}
