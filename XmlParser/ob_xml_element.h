// XML element: a tree item whose content holds the attributes.
#pragma once

#include "OBXmlElement.h"
#include "ob_tree_item.h"
// The build's half: its tree item and interface side, with or without base
// paths.
#include "ob_xml_element_edition.h"

class CXmlElement : public CXmlElementEdition {
public:
    CXmlElement();
    explicit CXmlElement(const char* name);
    // An element as the reader makes it, with one reference for the caller:
    // its attributes (a store of CNamedValues::Create that nobody holds yet,
    // which it takes) and its children, whose references it takes over.
    // Nothing is taken when it throws.
    CXmlElement(const char* name, CNamedValues* attributes, ITreeItem* const* children, size_t childCount);

    static void* operator new(size_t bytes) { return OBTreeAllocate(bytes); }
    static void operator delete(void* p) { OBTreeFree(p); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT SetName(const char* name) override;
    HRESULT GetName(const char** name) override;
    UINT GetChildCount() override;

    HRESULT GetAttribute(const char* name, const char** value) override;
    HRESULT SetAttribute(const char* name, const char* value) override;
    HRESULT GetFirstAttribute(const char** name, const char** value) override;
    HRESULT GetNextAttribute(const char** name, const char** value) override;
    HRESULT GetChildElement(UINT index, IXmlElement** child) override;
    HRESULT GetChildElement(const char* name, IXmlElement** child) override;
    HRESULT AddChildElement(IXmlElement* child) override;
    HRESULT RemoveChildElement(UINT index) override;
    HRESULT RemoveChildElement(IXmlElement* child) override;
    HRESULT InsertChildElement(UINT index, IXmlElement* child) override;

    // The child of one path step (no "/"): plain name, [n] or [@a="v"].
    // No reference added; null when none matches.
    ITreeItem* FindStep(const char* step, size_t length);

protected:
    virtual ~CXmlElement();

    CNamedValues* m_props;
};
