#include "ob_tree_item.h"

#include <cstring>
#include <new>

CTreeItem::CTreeItem() {}

CTreeItem::CTreeItem(const char* name) : m_strName(name ? name : "") {}

// Releasing a child may destroy it, and its destructor would release its own
// children: a deep tree would recurse once per level. The outermost
// destructor of a thread collects the children of every item destroyed below
// it and releases them in a loop, so the stack stays flat at any depth.
namespace {
thread_local std::vector<ITreeItem*>* t_pendingChildren = nullptr;
}

CTreeItem::~CTreeItem() {
    if (t_pendingChildren) {
        for (size_t i = 0; i < m_vxChildItems.size(); ++i) {
            try {
                t_pendingChildren->push_back(m_vxChildItems[i]);
            } catch (const std::bad_alloc&) {
                m_vxChildItems[i]->Release();  // no room to defer: release it here
            }
        }
    } else {
        std::vector<ITreeItem*> pending;
        pending.swap(m_vxChildItems);
        t_pendingChildren = &pending;
        while (!pending.empty()) {
            ITreeItem* child = pending.back();
            pending.pop_back();
            child->Release();
        }
        t_pendingChildren = nullptr;
    }
    m_vxChildItems.clear();
    if (m_pContent) m_pContent->Release();
}

HRESULT CTreeItem::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_ITreeItem || iid == IID_IUnknown) return OBAnswerInterface<ITreeItem>(this, out);
    return E_NOINTERFACE;
}

HRESULT CTreeItem::SetName(const char* name) {
    m_strName = name ? name : "";
    return S_OK;
}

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

HRESULT CTreeItem::GetChildItem(UINT index, ITreeItem** child) {
    if (!child) return E_INVALIDARG;
    if (index >= m_vxChildItems.size()) return E_FAIL;
    *child = m_vxChildItems[index];
    (*child)->AddRef();
    return S_OK;
}

HRESULT CTreeItem::AddChildItem(ITreeItem* child) {
    if (!child) return E_INVALIDARG;
    m_vxChildItems.push_back(child);
    child->AddRef();
    return S_OK;
}

UINT CTreeItem::GetChildCount() { return (UINT)m_vxChildItems.size(); }

HRESULT CTreeItem::RemoveChildItem(UINT index) {
    if (index >= m_vxChildItems.size()) return E_FAIL;
    ITreeItem* child = m_vxChildItems[index];
    m_vxChildItems.erase(m_vxChildItems.begin() + index);
    child->Release();
    return S_OK;
}

HRESULT CTreeItem::RemoveChildItem(ITreeItem* child) {
    for (size_t i = 0; i < m_vxChildItems.size(); ++i) {
        if (m_vxChildItems[i] == child) return RemoveChildItem((UINT)i);
    }
    return S_FALSE;
}

HRESULT CTreeItem::InsertChildItem(UINT index, ITreeItem* child) {
    if (index >= m_vxChildItems.size()) return AddChildItem(child);
    if (!child) return E_INVALIDARG;
    m_vxChildItems.insert(m_vxChildItems.begin() + index, child);
    child->AddRef();
    return S_OK;
}

CNamedValues::CNamedValues() : m_itDWord(m_mapDWordValues.end()) {}

CNamedValues::~CNamedValues() { Clear(); }

HRESULT CNamedValues::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_INamedValues || iid == IID_IUnknown) return OBAnswerInterface<INamedValues>(this, out);
    return E_NOINTERFACE;
}

HRESULT CNamedValues::SetDWORD(const char* name, DWORD value) {
    if (!name) return E_INVALIDARG;
    m_mapDWordValues[name] = value;
    return S_OK;
}

HRESULT CNamedValues::GetDWORD(const char* name, DWORD* value) {
    if (!name || !value) return E_INVALIDARG;
    DWordMap::const_iterator it = m_mapDWordValues.find(name);
    if (it == m_mapDWordValues.end()) return E_FAIL;
    *value = it->second;
    return S_OK;
}

HRESULT CNamedValues::GetFirstDWORD(const char** name, DWORD* value) {
    m_itDWord = m_mapDWordValues.begin();
    return GetNextDWORD(name, value);
}

HRESULT CNamedValues::GetNextDWORD(const char** name, DWORD* value) {
    if (!name || !value) return E_INVALIDARG;
    if (m_itDWord == m_mapDWordValues.end()) return E_FAIL;
    *name = m_itDWord->first.c_str();
    *value = m_itDWord->second;
    ++m_itDWord;
    return S_OK;
}

CNamedValues::StringEntry* CNamedValues::NewEntry(const char* name, const char* value) {
    size_t length = std::strlen(name);
    void* block = ::operator new(sizeof(StringEntry) + length + 1);
    StringEntry* entry;
    try {
        entry = new (block) StringEntry{std::string(value)};
    } catch (...) {
        ::operator delete(block);
        throw;
    }
    std::memcpy(const_cast<char*>(entry->Name()), name, length + 1);
    return entry;
}

void CNamedValues::FreeEntry(StringEntry* entry) {
    entry->~StringEntry();
    ::operator delete(entry);
}

size_t CNamedValues::FindString(const char* name, bool* found) const {
    size_t low = 0;
    size_t high = m_mapStringValues.size();
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        int order = std::strcmp(m_mapStringValues[middle]->Name(), name);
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

HRESULT CNamedValues::SetString(const char* name, const char* value) {
    if (!name || !value) return E_INVALIDARG;
    bool found = false;
    size_t at = FindString(name, &found);
    if (found) {
        m_mapStringValues[at]->value = value;
        return S_OK;
    }
    if (m_mapStringValues.empty()) m_mapStringValues.reserve(4);
    StringEntry* entry = NewEntry(name, value);
    try {
        m_mapStringValues.insert(m_mapStringValues.begin() + at, entry);
    } catch (...) {
        FreeEntry(entry);
        throw;
    }
    if (at <= m_itString) ++m_itString;  // the cursor stays on its entry
    return S_OK;
}

HRESULT CNamedValues::GetString(const char* name, const char** value) {
    if (!name || !value) return E_INVALIDARG;
    bool found = false;
    size_t at = FindString(name, &found);
    if (!found) return E_FAIL;
    *value = m_mapStringValues[at]->value.c_str();
    return S_OK;
}

HRESULT CNamedValues::GetFirstString(const char** name, const char** value) {
    m_itString = 0;
    return GetNextString(name, value);
}

HRESULT CNamedValues::GetNextString(const char** name, const char** value) {
    if (!name || !value) return E_INVALIDARG;
    if (m_itString >= m_mapStringValues.size()) return E_FAIL;
    const StringEntry* entry = m_mapStringValues[m_itString++];
    *name = entry->Name();
    *value = entry->value.c_str();
    return S_OK;
}

// Erasing the entry under a cursor would leave the cursor dangling; the walk
// ends instead and starts again from the first entry.
HRESULT CNamedValues::RemoveDWORD(const char* name) {
    if (!name) return E_FAIL;
    DWordMap::iterator it = m_mapDWordValues.find(name);
    if (it == m_mapDWordValues.end()) return E_FAIL;
    if (it == m_itDWord) m_itDWord = m_mapDWordValues.end();
    m_mapDWordValues.erase(it);
    return S_OK;
}

HRESULT CNamedValues::RemoveString(const char* name) {
    if (!name) return E_FAIL;
    bool found = false;
    size_t at = FindString(name, &found);
    if (!found) return E_FAIL;
    FreeEntry(m_mapStringValues[at]);
    m_mapStringValues.erase(m_mapStringValues.begin() + at);
    if (at < m_itString) {
        --m_itString;
    } else if (at == m_itString) {
        m_itString = m_mapStringValues.size();
    }
    return S_OK;
}

HRESULT CNamedValues::Clear() {
    m_mapDWordValues.clear();
    for (StringEntry* entry : m_mapStringValues) FreeEntry(entry);
    m_mapStringValues.clear();
    m_itDWord = m_mapDWordValues.end();
    m_itString = 0;
    return S_OK;
}
