#include "ob_xml_element.h"

#include <cstring>

CXmlElement::CXmlElement() : m_props(new CNamedValues) {
    m_props->AddRef();
    SetContent(m_props);
}

CXmlElement::CXmlElement(const char* name) : CTreeItem(name), m_props(new CNamedValues) {
    m_props->AddRef();
    SetContent(m_props);
}

CXmlElement::~CXmlElement() { m_props->Release(); }

HRESULT CXmlElement::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IXmlElement) return OBAnswerInterface<IXmlElement>(this, out);
    return CTreeItem::QueryInterface(iid, out);
}

ULONG CXmlElement::AddRef() { return CTreeItem::AddRef(); }
ULONG CXmlElement::Release() { return CTreeItem::Release(); }
HRESULT CXmlElement::SetName(const char* name) { return CTreeItem::SetName(name); }
HRESULT CXmlElement::GetName(const char** name) { return CTreeItem::GetName(name); }
UINT CXmlElement::GetChildCount() { return CTreeItem::GetChildCount(); }

HRESULT CXmlElement::GetAttribute(const char* name, const char** value) { return m_props->GetString(name, value); }

HRESULT CXmlElement::SetAttribute(const char* name, const char* value) { return m_props->SetString(name, value); }

HRESULT CXmlElement::GetFirstAttribute(const char** name, const char** value) {
    return m_props->GetFirstString(name, value);
}

HRESULT CXmlElement::GetNextAttribute(const char** name, const char** value) {
    return m_props->GetNextString(name, value);
}

HRESULT CXmlElement::GetChildElement(UINT index, IXmlElement** child) {
    if (!child) return E_INVALIDARG;
    if (index >= m_vxChildItems.size()) return E_FAIL;
    IXmlElement* element = nullptr;
    if (FAILED(m_vxChildItems[index]->QueryInterface(IID_IXmlElement, (void**)&element))) return E_FAIL;
    *child = element;
    return S_OK;
}

HRESULT CXmlElement::GetChildElement(const char* name, IXmlElement** child) {
    if (!name || !child) return E_INVALIDARG;
    for (ITreeItem* item : m_vxChildItems) {
        const char* itemName = nullptr;
        if (FAILED(item->GetName(&itemName)) || std::strcmp(itemName, name) != 0) continue;
        // Only the first child of that name counts.
        IXmlElement* element = nullptr;
        if (FAILED(item->QueryInterface(IID_IXmlElement, (void**)&element))) return E_FAIL;
        *child = element;
        return S_OK;
    }
    return E_FAIL;
}

// The child's ITreeItem face, with one reference, or null.
static ITreeItem* TreeItemOf(IXmlElement* element) {
    ITreeItem* item = nullptr;
    if (!element || FAILED(element->QueryInterface(IID_ITreeItem, (void**)&item))) return nullptr;
    return item;
}

HRESULT CXmlElement::AddChildElement(IXmlElement* child) {
    CComPtr<ITreeItem> item;
    item.Attach(TreeItemOf(child));
    if (!item) return E_FAIL;
    return AddChildItem(item);
}

HRESULT CXmlElement::RemoveChildElement(UINT index) { return RemoveChildItem(index); }

HRESULT CXmlElement::RemoveChildElement(IXmlElement* child) {
    CComPtr<ITreeItem> item;
    item.Attach(TreeItemOf(child));
    if (!item) return E_FAIL;
    return RemoveChildItem(static_cast<ITreeItem*>(item));
}

HRESULT CXmlElement::InsertChildElement(UINT index, IXmlElement* child) {
    CComPtr<ITreeItem> item;
    item.Attach(TreeItemOf(child));
    if (!item) return E_FAIL;
    return InsertChildItem(index, item);
}
