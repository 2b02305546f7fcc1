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
    ~CTreeItem() override;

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

protected:
    ~CNamedValues() override;

    // std::string compares through char_traits<char>, which orders bytes as
    // unsigned values: "Value" < "align", "Z" < "a".
    typedef std::map<std::string, DWORD> DWordMap;
    typedef std::map<std::string, std::string> StringMap;

    LONG m_nRef = 0;
    DWordMap m_mapDWordValues;
    DWordMap::iterator m_itDWord;
    StringMap m_mapStringValues;
    StringMap::iterator m_itString;
};
