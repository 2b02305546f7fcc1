// The tree item and interface side of an XML element in the editions whose
// IXmlElement has base-path slots: the path the element's document was read
// from, shared by the elements of one document.
#pragma once

#include "OBXmlElement.h"
#include "ob_shared_path.h"
#include "ob_tree_item.h"

class CXmlElementPaths : public CTreeItem, public IXmlElement {
public:
    HRESULT GetBasePath(const char** path) override;
    HRESULT SetBasePath(const char* path, BOOL shared) override;

protected:
    CXmlElementPaths() = default;
    explicit CXmlElementPaths(const char* name) : CTreeItem(name) {}

    // Points this element and its subtree at the text, which they then share.
    void ShareBasePath(const CSharedPath& path);
    // Gives a child being added this element's base path.
    void PassBasePath(IXmlElement* child, ITreeItem* item);

    CSharedPath m_pszBasePath;

    // The file reader gives each element it makes the file's path.
    friend class CReadXmlIncludes;
};
