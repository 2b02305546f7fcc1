// An XML element: a tree item whose content is a named-values object holding
// its attributes. The element's character data is the attribute "Value".
#pragma once

#include "OBTreeItem.h"

OB_DEFINE_GUID(IID_IXmlElement, 0x7E6267A0, 0xFB94, 0x4426, 0x84, 0x1D, 0x11, 0x1C, 0xE5, 0xBB, 0x15, 0x66);

struct IXmlElement : public IUnknown {
    virtual HRESULT SetName(const char* name) = 0;
    virtual HRESULT GetName(const char** name) = 0;
    // E_FAIL when the attribute is absent; the text stays owned by the element.
    virtual HRESULT GetAttribute(const char* name, const char** value) = 0;
    virtual HRESULT SetAttribute(const char* name, const char* value) = 0;
    // Walk of the attributes in byte-wise order of their names; E_FAIL at the end.
    virtual HRESULT GetFirstAttribute(const char** name, const char** value) = 0;
    virtual HRESULT GetNextAttribute(const char** name, const char** value) = 0;
    virtual UINT GetChildCount() = 0;
    // The child at the index, one reference; E_FAIL when out of range or no element.
    virtual HRESULT GetChildElement(UINT index, IXmlElement** child) = 0;
    // The first child that matches the name; E_FAIL when none or it is no
    // element. A name may be a path "a/b/c" walked level by level, and each
    // step may carry a position "Item[2]" (counted from 1 among the children
    // of that name) or an attribute test 'Item[@id="x"]' (either quote).
    virtual HRESULT GetChildElement(const char* name, IXmlElement** child) = 0;
    virtual HRESULT AddChildElement(IXmlElement* child) = 0;
    virtual HRESULT RemoveChildElement(UINT index) = 0;
    // S_FALSE when it is no child.
    virtual HRESULT RemoveChildElement(IXmlElement* child) = 0;
    virtual HRESULT InsertChildElement(UINT index, IXmlElement* child) = 0;
#ifndef WELKARA
    // The path or address the element's document was read from ("" when
    // none): the text stays valid while this element lives and keeps it.
    virtual HRESULT GetBasePath(const char** path) = 0;
    // Gives this element and every element below it the path. With shared
    // set the text is the parent's own (elements added below a parent share
    // it); callers outside pass FALSE.
    virtual HRESULT SetBasePath(const char* path, BOOL shared) = 0;
#endif
};
