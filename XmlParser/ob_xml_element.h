// XML element: a tree item whose content holds the attributes.
#pragma once

#include <memory>
#include <string>

#include "OBXmlElement.h"
#include "ob_tree_item.h"

class CXmlElement : public CTreeItem, public IXmlElement {
public:
    CXmlElement();
    explicit CXmlElement(const char* name);
#ifndef WELKARA
    // An element that shares the base path of the document being read.
    CXmlElement(const char* name, std::shared_ptr<const std::string> basePath);
#endif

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
#ifndef WELKARA
    HRESULT GetBasePath(const char** path) override;
    HRESULT SetBasePath(const char* path, BOOL shared) override;
#endif

    // The attributes become the `count` given as name, value, name, value...,
    // in a new store made by CNamedValues::Create that is also the content.
    void ReplaceAttributes(const CNamedValues::SText* pairs, size_t count);

    // The child of one path step (no "/"): plain name, [n] or [@a="v"].
    // No reference added; null when none matches.
    ITreeItem* FindStep(const char* step, size_t length);

protected:
    virtual ~CXmlElement();

#ifndef WELKARA
    // Points this element and its subtree at the text, which they then share.
    void ShareBasePath(const std::shared_ptr<const std::string>& path);
    // Gives a child being added this element's base path.
    void PassBasePath(IXmlElement* child, ITreeItem* item);
#endif

    CNamedValues* m_props;
#ifndef WELKARA
    // The text is owned by every element that uses it, so a subtree taken
    // out of its document keeps a valid path.
    std::shared_ptr<const std::string> m_pszBasePath;
#endif
};
