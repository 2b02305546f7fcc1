/*
 * Answers service lookups from a small list and stores what widget calls pass in, so that a test
 * can read it back from the fields. A lookup ends in the registered object's own QueryInterface,
 * which decides the result. Building a widget with a parent links it into the tree, Own attaches a
 * callback, and SendMessage tries that callback before climbing to the parent, with S_FALSE
 * meaning that nobody has handled the message yet.
 */
#include "tavlet_later_fakes.h"

#include <algorithm>

#include "OBGuids.h"
#include "ob_xml_parser_impl.h"

namespace test_support {

CFakeGuiManager::CFakeGuiManager() : m_parser(new CXmlParserImpl()) { Register(Domain_GlobalService, m_parser); }

HRESULT STDMETHODCALLTYPE CFakeGuiManager::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IUnknown || iid == IID_IOBXmbGuiManager) return OBAnswerInterface<IOBXmbGuiManager>(this, out);
    return E_NOINTERFACE;
}

// One object per domain: a second registration fails and the first stays, so a replacement needs
// Unregister first.
HRESULT CFakeGuiManager::Register(REFGUID domain, IUnknown* object) {
    for (const auto& entry : m_registry) {
        if (entry.first == domain) return E_FAIL;
    }
    m_registry.emplace_back(domain, CComPtr<IUnknown>(object));
    return S_OK;
}

HRESULT CFakeGuiManager::Unregister(REFGUID domain) {
    for (auto it = m_registry.begin(); it != m_registry.end(); ++it) {
        if (it->first == domain) {
            // Erasing the entry drops the registry's reference, which may be the object's last.
            m_registry.erase(it);
            return S_OK;
        }
    }
    // An unknown domain gives S_FALSE, which still passes SUCCEEDED.
    return S_FALSE;
}

HRESULT CFakeGuiManager::Lookup(REFGUID domain, REFIID iid, void** out) {
    for (const auto& entry : m_registry) {
        if (entry.first == domain) return entry.second->QueryInterface(iid, out);
    }
    return E_FAIL;
}

CFakeWidget::CFakeWidget(const char* text, DWORD id, CFakeWidget* parent) : text(text), id(id), parent(parent) {
    // The parent's list takes a reference here, so a child lives without the test holding it.
    if (parent) parent->children.emplace_back(this);
}

HRESULT CFakeWidget::Own(ITavletCallback* owner) {
    // Stored before the message goes out, so a handler that sends to this widget during creation
    // already reaches its owner.
    callback = owner;
    // The cast to ITavlet comes first because the receiver gets a bare number and can turn it back
    // only into that same pointer type. The call bypasses SendMessage, so creation leaves no entry
    // in the sent list.
    return owner->OnTavletMessage(ETavletMessage_Create, reinterpret_cast<DWORD_PTR>(static_cast<ITavlet*>(this)), 0);
}

HRESULT STDMETHODCALLTYPE CFakeWidget::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IUnknown || iid == IID_ITavlet || iid == IID_ITavletButton)
        return OBAnswerInterface<ITavletButton>(this, out);
    return E_NOINTERFACE;
}

HRESULT CFakeWidget::SetName(const char* psz) {
    text = psz ? psz : "";
    return S_OK;
}

HRESULT CFakeWidget::GetName(const char** ppsz) {
    *ppsz = text.c_str();
    return S_OK;
}

HRESULT CFakeWidget::GetStyle(DWORD* tavletStyle) {
    *tavletStyle = style;
    return S_OK;
}

HRESULT CFakeWidget::Move(int nx, int ny, float nscale, int nalpha, BOOL) {
    x = nx;
    y = ny;
    scale = nscale;
    alpha = nalpha;
    return S_OK;
}

HRESULT CFakeWidget::GetPosition(int* px, int* py, float* pscale, int* palpha) {
    *px = x;
    *py = y;
    *pscale = scale;
    *palpha = alpha;
    return S_OK;
}

HRESULT CFakeWidget::GetSize(int* pw, int* ph) {
    *pw = w;
    *ph = h;
    return S_OK;
}

HRESULT CFakeWidget::SetTextColor(BYTE r, BYTE g, BYTE b, BYTE a) {
    const BYTE c[4] = {r, g, b, a};
    std::copy(c, c + 4, textColor);
    return S_OK;
}

HRESULT CFakeWidget::SetBgColor(BYTE r, BYTE g, BYTE b, BYTE a) {
    const BYTE c[4] = {r, g, b, a};
    std::copy(c, c + 4, bgColor);
    return S_OK;
}

HRESULT CFakeWidget::SetToolTips(const char* pszTips) {
    tips = pszTips ? pszTips : "";
    return S_OK;
}

HRESULT CFakeWidget::SetClientBorders(int left, int top, int right, int bottom) {
    const int b[4] = {left, top, right, bottom};
    std::copy(b, b + 4, borders);
    return S_OK;
}

#ifdef OB_TAVLET_SETUVO
HRESULT CFakeWidget::GetClientBorders(int* left, int* top, int* right, int* bottom) {
    int* out[4] = {left, top, right, bottom};
    for (int i = 0; i < 4; ++i) {
        if (out[i]) *out[i] = borders[i];
    }
    return S_OK;
}

HRESULT CFakeWidget::SetUuid(const GUID* id) {
    hasUuid = id != nullptr;
    uuid = id ? *id : GUID{};
    return S_OK;
}
#endif

HRESULT CFakeWidget::GetParent(ITavlet** out) {
    *out = parent;
    // The caller receives a reference of its own; a root widget answers null with S_OK.
    if (parent) parent->AddRef();
    return S_OK;
}

HRESULT CFakeWidget::GetChildById(DWORD dwId, ITavlet** child) {
    *child = nullptr;
    for (const auto& c : children) {
        // Direct children are searched in the order they were built, so with a duplicate id the
        // oldest wins.
        if (c->id == dwId) return c->QueryInterface(IID_ITavlet, reinterpret_cast<void**>(child));
    }
    return E_FAIL;
}

HRESULT CFakeWidget::Show(EShowTavlet sv) {
    // Other show modes are refused before visible is touched.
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
    // Recorded before dispatch, so unhandled messages are listed too.
    sent.emplace_back((int)msg, param1);
    HRESULT hr = S_FALSE;
    if (callback) hr = callback->OnTavletMessage(msg, param1, param2);
    // Any result but S_FALSE, a failure included, stops the climb. If a child with the pass style
    // gets S_FALSE from its callback and the parent's callback answers S_OK, the child returns
    // S_OK and both widgets have one entry in sent.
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

}  // namespace test_support
