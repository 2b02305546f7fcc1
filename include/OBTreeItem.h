// Tree items and named values: the two containers that carry every
// configuration tree of the shell (theme, layout, language tables, settings).
#pragma once

#include "OBUnknown.h"

OB_DEFINE_GUID(IID_ITreeItem, 0x498C01B0, 0x7B5F, 0x42EE, 0xBC, 0x12, 0xD5, 0xA1, 0xDE, 0x49, 0x4C, 0x98);
OB_DEFINE_GUID(IID_INamedValues, 0x0C8FEB97, 0xF991, 0x4BF1, 0x93, 0x57, 0xF3, 0x9D, 0x1D, 0x42, 0x2D, 0xC5);

// A named node with one content object and an ordered list of children.
// The node holds one reference on its content and on each child.
// Not locked: one thread at a time (or under the owner's lock).
struct ITreeItem : public IUnknown {
    virtual HRESULT SetName(const char* name) = 0;
    // The stored name; valid until the name changes.
    virtual HRESULT GetName(const char** name) = 0;
    // Holds a reference on the new content (null allowed), drops the old one.
    virtual HRESULT SetContent(IUnknown* content) = 0;
    // E_FAIL without content, else the content's QueryInterface result.
    virtual HRESULT QueryContentInterface(REFIID iid, void** out) = 0;
    // The child with one reference added; E_FAIL for an index past the end.
    virtual HRESULT GetChildItem(UINT index, ITreeItem** child) = 0;
    virtual HRESULT AddChildItem(ITreeItem* child) = 0;
    // The number of children (a count, not a result code).
    virtual UINT GetChildCount() = 0;
    // Releases and removes the child; E_FAIL for an index past the end.
    virtual HRESULT RemoveChildItem(UINT index) = 0;
    // Removes the first child with that pointer; S_FALSE when it is no child.
    virtual HRESULT RemoveChildItem(ITreeItem* child) = 0;
    // Inserts before the index; an index at or past the end appends.
    virtual HRESULT InsertChildItem(UINT index, ITreeItem* child) = 0;
};

// Two independent maps, name -> 32-bit number and name -> string, each kept
// in byte-wise order of the names, each with a cursor for walking it.
// Removing the entry under a cursor ends that walk (the next step gives
// E_FAIL); start again with GetFirstDWORD or GetFirstString.
struct INamedValues : public IUnknown {
    virtual HRESULT SetDWORD(const char* name, DWORD value) = 0;
    // E_FAIL when absent; *value is then left alone.
    virtual HRESULT GetDWORD(const char* name, DWORD* value) = 0;
    virtual HRESULT GetFirstDWORD(const char** name, DWORD* value) = 0;
    // E_FAIL at the end of the map.
    virtual HRESULT GetNextDWORD(const char** name, DWORD* value) = 0;
    virtual HRESULT SetString(const char* name, const char* value) = 0;
    // The stored text, valid until this entry changes or is removed.
    virtual HRESULT GetString(const char* name, const char** value) = 0;
    virtual HRESULT GetFirstString(const char** name, const char** value) = 0;
    virtual HRESULT GetNextString(const char** name, const char** value) = 0;
    virtual HRESULT RemoveDWORD(const char* name) = 0;
    virtual HRESULT RemoveString(const char* name) = 0;
    virtual HRESULT Clear() = 0;
};
