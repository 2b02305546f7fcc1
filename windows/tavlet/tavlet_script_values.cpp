/*
 * Implements reference-counted list, integer and string values behind COM-style interfaces, and
 * the functions that create them. A new object counts no references, so creation goes through one
 * helper that takes the first before the pointer leaves. The list keeps its items as IUnknown and
 * gives them back through whichever interface the caller asks for.
 */
#include "tavlet_script_values.h"

namespace {

// Answers the object's own interface and IUnknown with the same pointer;
// anything else leaves the out pointer untouched.
template <class I>
HRESULT AnswerValueInterface(I* self, REFIID own, REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == own || iid == IID_IUnknown) return OBAnswerInterface(self, out);
    return E_NOINTERFACE;
}

template <class I>
HRESULT HandOut(I* made, I** out) {
    // The count is 0 here; this reference is the one the caller owns.
    made->AddRef();
    *out = made;
    return S_OK;
}

}  // namespace

CTSList::~CTSList() {
    for (IUnknown* item : m_items) item->Release();
}

HRESULT STDMETHODCALLTYPE CTSList::QueryInterface(REFIID iid, void** out) {
    return AnswerValueInterface<ITSList>(this, IID_ITSList, iid, out);
}

HRESULT CTSList::GetCount(ULONG* count) {
    if (!count) return E_INVALIDARG;
    *count = (ULONG)m_items.size();
    return S_OK;
}

HRESULT CTSList::GetItem(ULONG index, REFIID iid, void** out) {
    // The index is unsigned, so this one test also covers the empty list.
    if (index >= m_items.size()) return E_FAIL;
    return m_items[index]->QueryInterface(iid, out);
}

HRESULT CTSList::AddItem(IUnknown* item) {
    if (!item) return E_INVALIDARG;
    // The list's own reference, given back in the destructor; an item added twice is held twice.
    item->AddRef();
    m_items.push_back(item);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CTSInteger::QueryInterface(REFIID iid, void** out) {
    return AnswerValueInterface<ITSInteger>(this, IID_ITSInteger, iid, out);
}

HRESULT CTSInteger::GetValue(LONG* value) {
    if (!value) return E_INVALIDARG;
    *value = m_value;
    return S_OK;
}

HRESULT CTSInteger::SetValue(LONG value) {
    m_value = value;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CTSString::QueryInterface(REFIID iid, void** out) {
    return AnswerValueInterface<ITSString>(this, IID_ITSString, iid, out);
}

// The pointer leads into the object's own buffer: it holds only until the next SetValue or the
// object's end.
HRESULT CTSString::GetValue(const char** text) {
    if (!text) return E_INVALIDARG;
    *text = m_text.c_str();
    return S_OK;
}

HRESULT CTSString::GetLength(ULONG* length) {
    if (!length) return E_INVALIDARG;
    *length = (ULONG)m_text.size();
    return S_OK;
}

HRESULT CTSString::SetValue(const char* text) {
    m_text = text ? text : "";
    return S_OK;
}

HRESULT OBCreateScriptString(ITSString** out, const char* value) {
    if (!out) return E_INVALIDARG;
    return HandOut<ITSString>(new CTSString(value), out);
}

HRESULT OBCreateScriptInteger(ITSInteger** out, LONG value) {
    if (!out) return E_INVALIDARG;
    return HandOut<ITSInteger>(new CTSInteger(value), out);
}

HRESULT OBCreateScriptList(ITSList** out) {
    if (!out) return E_INVALIDARG;
    return HandOut<ITSList>(new CTSList, out);
}
