// The modal message box: layout from the theme's "MessageBoxes" entry, focus
// moves between the buttons, and the modal loop that pumps the input provider
// on the caller's thread.
#include "TavletCore/tavletcore_messagebox.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include "OBInput.h"
#include "OBInputCodes.h"
#include "TavletTheme.h"
#include "Tavlet/tavlet.h"
#include "TavletCore/tavletcore_factory.h"

// What differs between the editions are steps of the edition files
// (tavletcore_first.cpp, windows/tavlet/tavletcore_messagebox_later.cpp); the
// installer's theme section and input loop are there too.

namespace {

const int kGap = 10;  // between buttons and to the client edges
const int kMaxThemeSize = 32767;  // design units
const DWORD kButtonStyle = 0x463;  // visible, frame, takes focus, child, hover focus
const int kExtraHeight = 46;  // beside the text, its margins and the buttons

// Layout sums from theme sizes are made in 64 bits and brought back into
// the int range the widgets take, so no size of the theme can overflow them.
int ToInt(long long v) { return (int)std::clamp<long long>(v, INT_MIN, INT_MAX); }

int DefaultButton(DWORD style) { return (int)((style & ETMBStyle_DefaultButtonMask) >> 8); }

// The client size in design units.
void ClientSize(ITavlet* dialog, int* cw, int* ch) {
    OBRect rc = {0, 0, 0, 0};
    dialog->GetClientRect(&rc);
    *cw = CTavlet::UnscaleX(rc.w);
    *ch = CTavlet::UnscaleY(rc.h);
}



}  // namespace

CMessageBoxTavlet::CMessageBoxTavlet(IOBXmbGuiManager* mgr, const char* text, ETavletMessageBoxStyle style)
    : m_guiMgr(mgr), m_strText(text ? text : ""), m_mbStyle(style) {
    if (m_guiMgr) m_guiMgr->AddRef();
}

CMessageBoxTavlet::~CMessageBoxTavlet() {
    OnDestroy();
    if (m_guiMgr) m_guiMgr->Release();
}


HRESULT STDMETHODCALLTYPE CMessageBoxTavlet::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_INVALIDARG;
    if (riid == IID_ITavletCallback) return OBAnswerInterface<ITavletCallback>(this, ppv);
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CMessageBoxTavlet::AddRef() { return InterlockedIncrement(&m_nRef); }

ULONG STDMETHODCALLTYPE CMessageBoxTavlet::Release() {
    LONG n = InterlockedDecrement(&m_nRef);
    if (n == 0) delete this;
    return n;
}

HRESULT CMessageBoxTavlet::OnTavletMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) {
    switch (msg) {
    case ETavletMessage_Create:
        return OnCreate(reinterpret_cast<ITavlet*>(param1));
    case ETavletMessage_Destroy:
        return OnDestroy();
    case ETavletMessage_Command:
        return OnCommand(param1, param2);
    case ETavletMessage_Input:
        return OnInput(reinterpret_cast<const char*>(param1));
    default:
        return S_FALSE;
    }
}

#ifndef OB_TAVLET_SETUVO
// The theme section as named values: sizes and the buttons' alignment.
HRESULT CMessageBoxTavlet::ReadTheme(SLayout* layout, CComPtr<IXmlElement>&) {
    CComPtr<ITavletTheme> theme;
    CComPtr<ITreeItem> entry;
    CComPtr<INamedValues> prop;
    if (!m_guiMgr || FAILED(m_guiMgr->Lookup(Domain_Theme, IID_ITavletTheme, reinterpret_cast<void**>(&theme))) ||
        !theme || FAILED(theme->GetCustomTheme("MessageBoxes", &entry)) || !entry ||
        FAILED(entry->QueryContentInterface(IID_INamedValues, reinterpret_cast<void**>(&prop))) || !prop)
        return S_OK;
    TavletReadUserSize(prop, "size", &layout->width, &layout->height, nullptr);
    TavletReadUserSize(prop, "buttonSize", &layout->buttonWidth, &layout->buttonHeight, nullptr);
    const char* value = nullptr;
    HRESULT hr = prop->GetString("buttonAlign", &value);
    if (SUCCEEDED(hr) && value) layout->align = value;
    return hr;
}

namespace {

// Only one modal loop pumps the provider at a time.
std::mutex g_pumpMutex;

}  // namespace

void CMessageBoxTavlet::PumpInput(IOBInputProvider* provider) {
    while (IsOpen()) {
        // Never read input beside another thread: while the input thread (or
        // another box) waits in the provider, it dispatches for us.
        std::unique_lock<std::mutex> pump(g_pumpMutex, std::try_to_lock);
        if (!pump.owns_lock() || provider->IsBusy()) {
            if (pump.owns_lock()) pump.unlock();
            std::this_thread::sleep_for(kBusyWait);
            continue;
        }
        // A thread that got in after the check is no race: the provider lets
        // one reader in and turns this call away at once.
        if (FAILED(provider->ProcessInput())) {
            pump.unlock();
            // Another thread reads, or the provider is closing: wait without
            // spinning, and leave once it has gone.
            if (!ProviderStays(provider)) break;
        }
    }
}
#endif

HRESULT CMessageBoxTavlet::OnCreate(ITavlet* dialog) {
    if (!dialog) return E_INVALIDARG;
    dialog->AddRef();
    if (ITavlet* old = m_pTavlet.exchange(dialog)) old->Release();

    SLayout layout;
    CComPtr<IXmlElement> section;
    const HRESULT themeResult = ReadTheme(&layout, section);
    // Sizes far past any screen are held where the widgets can still scale them.
    for (int* size : {&layout.width, &layout.height, &layout.buttonWidth, &layout.buttonHeight})
        *size = std::clamp(*size, 0, kMaxThemeSize);
    for (int& margin : layout.margins) margin = std::clamp(margin, -kMaxThemeSize, kMaxThemeSize);
    const int width = layout.width, bw = layout.buttonWidth, bh = layout.buttonHeight;
    const int left = layout.margins[0], top = layout.margins[1];
    const int right = layout.margins[2], bottom = layout.margins[3];

    int defaultButton = DefaultButton(m_mbStyle);
    m_mbStyle &= ETMBStyle_BasicStyleMask;
    const std::vector<SMessageBoxButton> sets = StyleButtons(m_mbStyle, &m_strText);

    // The text at the top of the client area, as high as its lines need.
    int cw, ch;
    dialog->SetSize(width, layout.height);
    ClientSize(dialog, &cw, &ch);
    CComPtr<ITavlet> text;
    const int textW = ToInt((long long)cw - left - right);
    OBCreateTavlet(m_guiMgr, ETavletClass_Static, 0x41, m_strText.c_str(), left, top, textW, 50, 10.0f, dialog, 0,
                   nullptr, &text);
    int fit = 0;
    CComPtr<ITavletStatic> label;
    if (!m_strText.empty() && text &&
        SUCCEEDED(text->QueryInterface(IID_ITavletStatic, reinterpret_cast<void**>(&label))) && label) {
        label->GetFitTextHeight(&fit);
        text->SetSize(textW, fit);
    }

    // The client area holds the text, the buttons and the gaps; the dialog
    // sits in the middle of the design screen.
    const int height = ToInt((long long)layout.height + fit - ch + top + bottom + bh + kExtraHeight);
    dialog->SetSize(width, height);
    dialog->Move(ToInt(512 - (long long)width / 2), ToInt(300 - (long long)height / 2), 1.0f, 255, TRUE);
    ClientSize(dialog, &cw, &ch);

    const int n = (int)sets.size();
    const long long step = (long long)bw + kGap;
    long long x0 = cw;
    if (layout.align == "left") x0 = n * step + kGap;
    else if (layout.align == "center") x0 = (step * n + cw + kGap) / 2;

    std::vector<ITavlet*> buttons;
    for (int i = 0; i < n; ++i) {
        ITavlet* button = nullptr;
        OBCreateTavlet(m_guiMgr, ETavletClass_Button, kButtonStyle, ButtonCaption(m_guiMgr, sets[i]).c_str(),
                       ToInt(x0 - (n - i) * step), ToInt((long long)ch - bh - kGap), bw, bh, 10.0f, dialog,
                       (DWORD)sets[i].result, nullptr, &button);
        if (button) buttons.push_back(button);
    }
    {
        std::lock_guard<std::mutex> lock(m_buttonsMutex);
        m_vxButtons = buttons;
    }
    return FinishLayout(dialog, section, buttons, defaultButton, themeResult);
}

HRESULT CMessageBoxTavlet::OnDestroy() {
    if (ITavlet* dialog = m_pTavlet.exchange(nullptr)) dialog->Release();
    std::vector<ITavlet*> buttons;
    {
        std::lock_guard<std::mutex> lock(m_buttonsMutex);
        buttons.swap(m_vxButtons);
    }
    for (ITavlet* button : buttons) button->Release();
    return S_OK;
}

HRESULT CMessageBoxTavlet::OnCommand(DWORD_PTR id, DWORD_PTR) {
    std::lock_guard<std::mutex> choosing(m_choiceMutex);
    m_result = (ETavletMessageBoxResult)id;
    CComPtr<ITavlet> dialog(m_pTavlet.load());
    CComPtr<ITavlet> backdrop;
    if (dialog && SUCCEEDED(dialog->GetParent(&backdrop)) && backdrop) backdrop->Destroy();
    return S_OK;
}

HRESULT CMessageBoxTavlet::OnInput(const char* record) {
    if (!record) return S_FALSE;
    int step;
    switch ((unsigned char)record[0]) {
    case EInputCode_Right:
    case EInputCode_Down:
        step = 1;
        break;
    case EInputCode_Left:
    case EInputCode_Up:
        step = -1;
        break;
    default:
        return S_FALSE;
    }

    std::vector<CComPtr<ITavlet>> buttons;
    {
        std::lock_guard<std::mutex> lock(m_buttonsMutex);
        for (ITavlet* button : m_vxButtons) buttons.push_back(button);
    }
    CComPtr<ITavlet> dialog(m_pTavlet.load());
    if (!dialog || buttons.empty()) return S_OK;

    CComPtr<ITavlet> focused;
    DWORD focusedId = 0;
    int index = -1;
    if (SUCCEEDED(dialog->GetFocusedCtrl(&focused)) && focused && SUCCEEDED(focused->GetCtrlId(&focusedId))) {
        for (size_t i = 0; i < buttons.size(); ++i) {
            DWORD id = 0;
            if (SUCCEEDED(buttons[i]->GetCtrlId(&id)) && id == focusedId) {
                index = (int)i;
                break;
            }
        }
    }
    // No wrap at either end.
    int next = index < 0 ? 0 : index + step;
    if (next >= 0 && next < (int)buttons.size() && next != index) buttons[next]->SetFocus();
    return S_OK;
}

void CMessageBoxTavlet::WaitForChoiceDone() { std::lock_guard<std::mutex> done(m_choiceMutex); }

bool CMessageBoxTavlet::ProviderStays(IOBInputProvider* provider) {
    std::this_thread::sleep_for(kBusyWait);
    CComPtr<IOBInputProvider> current;
    return SUCCEEDED(m_guiMgr->Lookup(Domain_InputProvider, IID_IOBInputProvider,
                                      reinterpret_cast<void**>(&current))) &&
           current.p == provider;
}

ETavletMessageBoxResult CMessageBoxTavlet::ModalLoop() {
    CComPtr<IOBInputProvider> provider;
    if (!m_guiMgr || FAILED(m_guiMgr->Lookup(Domain_InputProvider, IID_IOBInputProvider,
                                             reinterpret_cast<void**>(&provider))) ||
        !provider)
        return m_result;
    PumpInput(provider);
    return m_result;
}

// ---- The entry point -----------------------------------------------------------

HRESULT CTavletCore::OBMessageBoxTavlet(IOBXmbGuiManager* mgr, const char* pszTitle, const char* pszMsg,
                                        ETavletMessageBoxStyle mbStyle, ITavlet* parent,
                                        ETavletMessageBoxResult* pmbResult) {
    if (!mgr) return E_INVALIDARG;
    if (!CMessageBoxTavlet::AcceptsStyle(mbStyle)) return E_INVALIDARG;

    CComPtr<CMessageBoxTavlet> box(new CMessageBoxTavlet(mgr, pszMsg, mbStyle));
    CComPtr<ITavlet> backdrop;
    OBCreateTavlet(mgr, ETavletClass_PopUp, ETavletStyle_NeedFocus, "MessageBox", 0, 0, 1024, 600, 10.0f, parent, 0,
                   nullptr, &backdrop);
    if (!backdrop) return E_FAIL;
    backdrop->SetBgColor(0, 0, 0, 128);
    backdrop->Show(EShowTavlet_Show);

    CComPtr<ITavlet> dialog;
    OBCreateTavlet(mgr, ETavletClass_PopUp, 0x62, pszTitle, 0, 0, 0, 0, 10.0f, backdrop, 0, box, &dialog);
    if (!dialog) {
        backdrop->Destroy();
        return E_FAIL;
    }
    dialog->Show(EShowTavlet_Show);
    dialog->SetFocus();

    ETavletMessageBoxResult result = box->ModalLoop();
    // A choice has destroyed the box already, or is still doing so on the
    // input thread; a loop that ended without one leaves no box behind either.
    backdrop->Destroy();
    box->WaitForChoiceDone();
    if (pmbResult) *pmbResult = result;
    return S_OK;
}
