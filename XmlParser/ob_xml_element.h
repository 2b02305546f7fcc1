// XML element: a tree item whose content holds the attributes.
#pragma once

#include "OBXmlElement.h"
#include "ob_tree_item.h"

class CXmlElement : public CTreeItem, public IXmlElement {
public:
    CXmlElement();
    explicit CXmlElement(const char* name);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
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

protected:
    virtual ~CXmlElement();

    INamedValues* m_props;
};
