/*
 * Provides an in-memory GUI manager and widget tree on which script callbacks can be tested. The
 * manager maps domain GUIDs to objects and starts with an XML parser registered. Widgets keep
 * plain state, such as text, check state and focus count, that a test can read back. A message
 * goes first to a widget's owner callback and may then climb to its parent, so a parent must exist
 * before its children and Own must come before messages meant for the callback.
 */
#include "script_test_support.h"

#include "OBGuids.h"
#include "ob_xml_parser_impl.h"

namespace script_test {

CFakeGuiManager::CFakeGuiManager() : m_parser(new CXmlParserImpl()) { Register(Domain_GlobalService, m_parser); }

HRESULT CFakeGuiManager::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IUnknown || iid == IID_IOBXmbGuiManager) return OBAnswerInterface<IOBXmbGuiManager>(this, out);
    return E_NOINTERFACE;
}

HRESULT CFakeGuiManager::Register(REFGUID domain, IUnknown* object) {
    for (const auto& entry : m_registry) {
        // A domain that is taken keeps its first object; replacing it needs Unregister first.
        if (entry.first == domain) return E_FAIL;
    }
    m_registry.emplace_back(domain, CComPtr<IUnknown>(object));
    return S_OK;
}

HRESULT CFakeGuiManager::Unregister(REFGUID domain) {
    for (auto it = m_registry.begin(); it != m_registry.end(); ++it) {
        if (it->first == domain) {
            m_registry.erase(it);
            // Returning at once matters, because the erase has invalidated the iterator.
            return S_OK;
        }
    }
    // An unknown domain gives S_FALSE, which still passes a SUCCEEDED check.
    return S_FALSE;
}

HRESULT CFakeGuiManager::Lookup(REFGUID domain, REFIID iid, void** out) {
    for (const auto& entry : m_registry) {
        if (entry.first == domain) return entry.second->QueryInterface(iid, out);
    }
    return E_FAIL;
}

CFakeWidget::CFakeWidget(const char* text, DWORD id, CFakeWidget* parent) : text(text), id(id), parent(parent) {
    if (parent) parent->children.emplace_back(this);
}

HRESULT CFakeWidget::Own(ITavletCallback* owner) {
    // Set before Create is sent, so messages the script sends to this widget while handling Create
    // already reach it.
    callback = owner;
    return owner->OnTavletMessage(ETavletMessage_Create, reinterpret_cast<DWORD_PTR>(static_cast<ITavlet*>(this)), 0);
}

HRESULT CFakeWidget::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IUnknown || iid == IID_ITavlet || iid == IID_ITavletButton)
        return OBAnswerInterface<ITavletButton>(this, out);
    return E_NOINTERFACE;
}

HRESULT CFakeWidget::SetName(const char* psz) {
    text = psz ? psz : "";
    return S_OK;
}

// The pointer refers to the widget's own string and is valid only until the text changes or the
// widget goes away.
HRESULT CFakeWidget::GetName(const char** ppsz) {
    *ppsz = text.c_str();
    return S_OK;
}

HRESULT CFakeWidget::GetStyle(DWORD* tavletStyle) {
    *tavletStyle = style;
    return S_OK;
}

HRESULT CFakeWidget::GetParent(ITavlet** out) {
    *out = parent;
    // The caller owns this reference. A top-level widget gives a null parent and still succeeds.
    if (parent) parent->AddRef();
    return S_OK;
}

HRESULT CFakeWidget::GetChildById(DWORD dwId, ITavlet** child) {
    *child = nullptr;
    // Looks at direct children only, and the first one with the id wins.
    for (const auto& c : children) {
        if (c->id == dwId) return c->QueryInterface(IID_ITavlet, reinterpret_cast<void**>(child));
    }
    return E_FAIL;
}

HRESULT CFakeWidget::Show(EShowTavlet sv) {
    if (sv != EShowTavlet_Show && sv != EShowTavlet_Hide) return E_NOTIMPL;
    visible = sv == EShowTavlet_Show;
    return S_OK;
}

HRESULT CFakeWidget::SetFocus() {
    focusCalls++;
    return S_OK;
}

HRESULT CFakeWidget::GetCtrlId(DWORD* pdwId) {
    *pdwId = id;
    return S_OK;
}

HRESULT CFakeWidget::SetCtrlId(DWORD dwId) {
    id = dwId;
    return S_OK;
}

HRESULT CFakeWidget::SendMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) {
    // Recorded before the callback runs, so a message comes ahead of those its handling causes.
    sent.emplace_back((int)msg, param1);
    HRESULT hr = S_FALSE;
    if (callback) hr = callback->OnTavletMessage(msg, param1, param2);
    // Only S_FALSE climbs; a failure such as E_FAIL stops here. Each level checks its own style:
    // if a button with PassToParent answers 1 and its panel 0, the sender gets 0, and both have
    // recorded the message.
    if (hr == S_FALSE && (style & ETavletStyle_PassToParent) && parent) hr = parent->SendMessage(msg, param1, param2);
    return hr;
}

HRESULT CFakeWidget::GetCheck(ETButtonState* state) {
    *state = check;
    return S_OK;
}

HRESULT CFakeWidget::SetCheck(ETButtonState state) {
    check = state;
    return S_OK;
}

}  // namespace script_test
