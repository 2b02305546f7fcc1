/*
 * Gives a tree item the face of an XML element. Attributes live in a named-value store that the
 * element holds both as m_props and as its content, while children sit in the inherited
 * m_vxChildItems. Attribute calls go straight to m_props. A lookup by path takes one step at a
 * time through FindStep and recurses into the child found. Calls that are handed a child element
 * first turn it into its ITreeItem face, which is what the child list works with.
 */
#include "ob_xml_element.h"

#include <cstdlib>
#include <cstring>
#include <string>

// The AddRef is for m_props itself, apart from the store's role as content; the destructor gives
// it back.
CXmlElement::CXmlElement() : m_props(new CNamedValues) {
    m_props->AddRef();
    SetContent(m_props);
}

CXmlElement::CXmlElement(const char* name) : CXmlElementEdition(name), m_props(new CNamedValues) {
    m_props->AddRef();
    SetContent(m_props);
}

// If assign throws, ~CXmlElement does not run, so m_props is not released and the attributes still
// belong to the caller.
CXmlElement::CXmlElement(const char* name, CNamedValues* attributes, ITreeItem* const* children, size_t childCount)
    : CXmlElementEdition(name), m_props(attributes) {
    m_vxChildItems.assign(children, childCount);  // the last step that can throw
    // Neither is seen by anyone else yet: their first references need no
    // atomic operations, which a large document pays for per element.
    m_nRef = 1;
    m_props->m_nRef = 2;  // as the attributes and as the content
    m_pContent = m_props;
}

// The shortcut holds only while m_props is still the content: once that was replaced, a count of
// two includes a holder elsewhere, and Release must do the counting.
CXmlElement::~CXmlElement() {
    // A store with two references, both ours as attributes and content, ends
    // with the content's release without an atomic operation for this one.
    if (m_pContent == m_props && __atomic_load_n(&m_props->m_nRef, __ATOMIC_ACQUIRE) == 2)
        m_props->m_nRef = 1;
    else
        m_props->Release();
}

HRESULT STDMETHODCALLTYPE CXmlElement::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IXmlElement) return OBAnswerInterface<IXmlElement>(this, out);
    return CTreeItem::QueryInterface(iid, out);
}

ULONG STDMETHODCALLTYPE CXmlElement::AddRef() { return CTreeItem::AddRef(); }
ULONG STDMETHODCALLTYPE CXmlElement::Release() { return CTreeItem::Release(); }
HRESULT CXmlElement::SetName(const char* name) { return CTreeItem::SetName(name); }
HRESULT CXmlElement::GetName(const char** name) { return CTreeItem::GetName(name); }
UINT CXmlElement::GetChildCount() { return CTreeItem::GetChildCount(); }

HRESULT CXmlElement::GetAttribute(const char* name, const char** value) { return m_props->GetString(name, value); }

HRESULT CXmlElement::SetAttribute(const char* name, const char* value) { return m_props->SetString(name, value); }

// The element keeps no position for the walk and passes none, so GetNextAttribute relies on state
// behind m_props that this call sets up.
HRESULT CXmlElement::GetFirstAttribute(const char** name, const char** value) {
    return m_props->GetFirstString(name, value);
}

HRESULT CXmlElement::GetNextAttribute(const char** name, const char** value) {
    return m_props->GetNextString(name, value);
}

// The index counts all child items, so a position held by one without IXmlElement gives E_FAIL. On
// success the caller owns the reference.
HRESULT CXmlElement::GetChildElement(UINT index, IXmlElement** child) {
    if (!child) return E_INVALIDARG;
    if (index >= m_vxChildItems.size()) return E_FAIL;
    IXmlElement* element = nullptr;
    if (FAILED(m_vxChildItems[index]->QueryInterface(IID_IXmlElement, (void**)&element))) return E_FAIL;
    *child = element;
    return S_OK;
}

namespace {

// The length is compared first because a step may be followed by "/" or "[" instead of a
// terminator; it also keeps "ab" from matching "abc".
bool NameIs(ITreeItem* item, const char* name, size_t length) {
    const char* itemName = nullptr;
    return SUCCEEDED(item->GetName(&itemName)) && itemName && std::strlen(itemName) == length &&
           std::memcmp(itemName, name, length) == 0;
}

}  // namespace

ITreeItem* CXmlElement::FindStep(const char* step, size_t length) {
    std::string text(step, length);
    size_t open = text.find('[');
    if (open == std::string::npos) {
        for (ITreeItem* item : m_vxChildItems)
            if (NameIs(item, step, length)) return item;
        return nullptr;
    }
    size_t at = text.find('@');
    size_t equals = text.find('=');
    size_t close = text.find(']');
    const char* name = step;
    size_t nameLength = open;
    if (at == std::string::npos) {
        // Position among the children of that name, counted from 1.
        std::string number = text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        // Text that is no number gives 0 and finds nothing. For "a[2]" n falls only on a name
        // match: the first "a" leaves 1, the second 0 and is returned.
        long n = std::atol(number.c_str());
        if (n <= 0) return nullptr;
        for (ITreeItem* item : m_vxChildItems)
            if (NameIs(item, name, nameLength) && --n == 0) return item;
        return nullptr;
    }
    // Attribute test: the value sits between one quote after "=" and one
    // before "]"; the quotes themselves are not checked.
    if (equals == std::string::npos || close == std::string::npos || equals < at || close < equals + 3) return nullptr;
    // For item[@id="x7"] at is 5, equals 8 and close 13: the name is 2 characters from 6, "id",
    // and the value 2 characters from 10, "x7". An empty value has close at equals + 3, the least
    // allowed above.
    std::string attribute = text.substr(at + 1, equals - at - 1);
    std::string value = text.substr(equals + 2, close - equals - 3);
    for (ITreeItem* item : m_vxChildItems) {
        if (!NameIs(item, name, nameLength)) continue;
        CComPtr<INamedValues> values;
        const char* have = nullptr;
        if (SUCCEEDED(item->QueryContentInterface(IID_INamedValues, (void**)&values)) && values &&
            SUCCEEDED(values->GetString(attribute.c_str(), &have)) && have && value == have)
            return item;
    }
    return nullptr;
}

// Only the first match of each step is followed: "a/b" fails when the first "a" has no "b", even
// if a later "a" has one.
HRESULT CXmlElement::GetChildElement(const char* name, IXmlElement** child) {
    if (!name || !child) return E_INVALIDARG;
    // The path splits at the first "/" before any predicate is read.
    const char* slash = std::strchr(name, '/');
    ITreeItem* item = FindStep(name, slash ? (size_t)(slash - name) : std::strlen(name));
    if (!item) return E_FAIL;
    CComPtr<IXmlElement> element;
    if (FAILED(item->QueryInterface(IID_IXmlElement, (void**)&element))) return E_FAIL;
    if (!slash) {
        *child = element.Detach();
        return S_OK;
    }
    return element->GetChildElement(slash + 1, child);
}

// The child's ITreeItem face, with one reference, or null.
static ITreeItem* TreeItemOf(IXmlElement* element) {
    ITreeItem* item = nullptr;
    if (!element || FAILED(element->QueryInterface(IID_ITreeItem, (void**)&item))) return nullptr;
    return item;
}

HRESULT CXmlElement::AddChildElement(IXmlElement* child) {
    CComPtr<ITreeItem> item;
    // Attach takes over the reference TreeItemOf obtained, so it is released on each way out.
    item.Attach(TreeItemOf(child));
    if (!item) return E_FAIL;
    PassBasePath(child, item);
    return AddChildItem(item);
}

HRESULT CXmlElement::RemoveChildElement(UINT index) { return RemoveChildItem(index); }

HRESULT CXmlElement::RemoveChildElement(IXmlElement* child) {
    CComPtr<ITreeItem> item;
    item.Attach(TreeItemOf(child));
    if (!item) return E_FAIL;
    // Removal goes by the ITreeItem pointer, as the IXmlElement face of the same object may have
    // another address.
    return RemoveChildItem(static_cast<ITreeItem*>(item));
}

HRESULT CXmlElement::InsertChildElement(UINT index, IXmlElement* child) {
    CComPtr<ITreeItem> item;
    item.Attach(TreeItemOf(child));
    if (!item) return E_FAIL;
    PassBasePath(child, item);
    return InsertChildItem(index, item);
}
