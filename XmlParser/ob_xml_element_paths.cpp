#include "ob_xml_element_paths.h"

#include "ob_xml_element.h"

// The element's CXmlElement side when it is one of ours, else null.
static CXmlElement* OwnElement(ITreeItem* item) {
    return dynamic_cast<CXmlElement*>(item);
}

void CXmlElementPaths::PassBasePath(IXmlElement* child, ITreeItem* item) {
    if (CXmlElement* own = OwnElement(item))
        own->ShareBasePath(m_pszBasePath);
    else
        child->SetBasePath(m_pszBasePath.c_str(), TRUE);
}

HRESULT CXmlElementPaths::GetBasePath(const char** path) {
    if (!path) return E_INVALIDARG;
    *path = m_pszBasePath.c_str();
    return S_OK;
}

HRESULT CXmlElementPaths::SetBasePath(const char* path, BOOL) {
    // Text from outside is always copied: its owner may free it, and the
    // copy is then shared by the whole subtree.
    ShareBasePath(CSharedPath(path));
    return S_OK;
}

void CXmlElementPaths::ShareBasePath(const CSharedPath& path) {
    m_pszBasePath = path;
    for (ITreeItem* item : m_vxChildItems) {
        if (CXmlElement* own = OwnElement(item)) {
            own->ShareBasePath(path);
            continue;
        }
        CComPtr<IXmlElement> element;
        if (SUCCEEDED(item->QueryInterface(IID_IXmlElement, (void**)&element))) element->SetBasePath(path.c_str(), TRUE);
    }
}
