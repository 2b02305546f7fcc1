// Reference-counted tree node and named-values store.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "OBTreeItem.h"

class CTreeItem : public ITreeItem {
public:
    CTreeItem();
    explicit CTreeItem(const char* name);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()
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
    std::string m_strName;
    IUnknown* m_pContent = nullptr;
    std::vector<ITreeItem*> m_vxChildItems;
};

class CNamedValues : public INamedValues {
public:
    CNamedValues();

    HRESULT QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()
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

    // Room for `count` string entries, so that adding them moves nothing.
    void ReserveStrings(size_t count) { m_mapStringValues.reserve(count); }

protected:
    virtual ~CNamedValues();

    // Names order byte by byte (strcmp compares unsigned bytes): "Value"
    // before "align", "Z" before "a".
    typedef std::map<std::string, DWORD> DWordMap;

    // A string entry lives in one block with its name behind it; the block
    // never moves, so the name and the value stay where they are until the
    // entry is removed (or, for the value, changed).
    struct StringEntry {
        std::string value;
        const char* Name() const { return reinterpret_cast<const char*>(this + 1); }
    };
    static StringEntry* NewEntry(const char* name, const char* value);
    static void FreeEntry(StringEntry* entry);
    // The position of the name, or where it would be inserted.
    size_t FindString(const char* name, bool* found) const;

    LONG m_nRef = 0;
    DWordMap m_mapDWordValues;
    DWordMap::iterator m_itDWord;
    // Entries sorted by name: a flat list costs an element's attributes far
    // less memory than a tree of nodes. The cursor is a position that follows
    // its entry when others are inserted or removed before it.
    std::vector<StringEntry*> m_mapStringValues;
    size_t m_itString = 0;
};
