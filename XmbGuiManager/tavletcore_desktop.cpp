// The desktop: pointer capture, hover of top-level widgets, the mouse filter
// with drag detection, and the tool-tip window.
#include "tavletcore_desktop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OBGraphic.h"
#include "OBInputCodes.h"
#include "OBResourceManager.h"
#include "TavletCore.h"
#include "TavletTheme.h"
#include "ob_image_load.h"
#include "tavlet.h"
#include "tavletcore_factory.h"

namespace {

// Pixels the pointer may travel with the button held before a drag starts.
const int kDragDistance = 10;
// Calls of Clock a shown tip lasts.
const int kToolTipClocks = 150;
// Identifier of the tip window and its text.
const DWORD kTipCtrlId = 0xFFFFFFFF;

// The caller owns the returned reference, which is why the results are attached to a CComPtr;
// assigning would add a second one.
IOBInputConsumer* ConsumerOf(ITavlet* tavlet) {
    IOBInputConsumer* consumer = nullptr;
    if (!tavlet || FAILED(tavlet->QueryInterface(IID_IOBInputConsumer, reinterpret_cast<void**>(&consumer))))
        return nullptr;
    return consumer;
}

DWORD StyleOf(ITavlet* tavlet) {
    DWORD style = 0;
    tavlet->GetStyle(&style);
    return style;
}

void ReleaseDfb(OBSurface*& surface) {
    if (surface) surface->Release(surface);
    surface = nullptr;
}

}  // namespace

CTavletDesktop::CTavletDesktop(IOBXmbGuiManager* mgr) : m_guiMgr(mgr) {
    if (m_guiMgr) m_guiMgr->AddRef();
    ReadTheme();
}

// The tip is destroyed first, while the manager and the tip's font and picture are still held.
CTavletDesktop::~CTavletDesktop() {
    {
        std::lock_guard<std::recursive_mutex> lock(m_toolTipMutex);
        DestroyTip();
    }
    if (m_capture) m_capture->Release();
    if (m_hover) m_hover->Release();
    if (m_pFontToolTip) m_pFontToolTip->Release(m_pFontToolTip);
    ReleaseDfb(m_surfaceToolTip);
    if (m_guiMgr) m_guiMgr->Release();
}

// Without the theme, its "ToolTips" section or that section's values, nothing is loaded here, and
// SetToolTips then shows no tips for want of a font.
void CTavletDesktop::ReadTheme() {
    if (!m_guiMgr) return;
    CComPtr<ITavletTheme> theme;
    CComPtr<ITreeItem> section;
    CComPtr<INamedValues> prop;
    if (FAILED(m_guiMgr->Lookup(Domain_Theme, IID_ITavletTheme, reinterpret_cast<void**>(&theme))) || !theme ||
        FAILED(theme->GetCustomTheme("ToolTips", &section)) || !section ||
        FAILED(section->QueryContentInterface(IID_INamedValues, reinterpret_cast<void**>(&prop))) || !prop)
        return;

    const char* value = nullptr;
    int bgW = 0, bgH = 0;
    if (SUCCEEDED(prop->GetString("bgSize", &value)) && value) sscanf(value, "%d,%d", &bgW, &bgH);
    if (SUCCEEDED(prop->GetString("background", &value)) && value)
        m_surfaceToolTip = TavletLoadImage(m_guiMgr, value, bgW, bgH);
    const char* font = "MiddleType";
    if (SUCCEEDED(prop->GetString("font", &value)) && value) font = value;
    m_pFontToolTip = TavletLoadFont(m_guiMgr, font);
    if (SUCCEEDED(prop->GetString("fontColor", &value)) && value) {
        BYTE c[4];
        TavletParseColor(value, c);
        for (int i = 0; i < 4; ++i) m_nToolTipColor[i] = c[i];
    }
    // A short list changes just the values it has: "4,6" sets x1 and y1 and leaves the other two
    // as they were.
    if (SUCCEEDED(prop->GetString("margins", &value)) && value)
        sscanf(value, "%d,%d,%d,%d", &m_rgnToolTipMargins.x1, &m_rgnToolTipMargins.y1, &m_rgnToolTipMargins.x2,
               &m_rgnToolTipMargins.y2);
    if (SUCCEEDED(prop->GetString("hborders", &value)) && value)
        sscanf(value, "%d,%d,%d", &m_nToolTipHBorders[0], &m_nToolTipHBorders[1], &m_nToolTipHBorders[2]);
}

HRESULT CTavletDesktop::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_INVALIDARG;
    if (riid == IID_ITavletDesktop || riid == IID_IUnknown) return OBAnswerInterface<ITavletDesktop>(this, ppv);
    if (riid == IID_ITavletToolTips) return OBAnswerInterface<ITavletToolTips>(this, ppv);
    return E_NOINTERFACE;
}

ULONG CTavletDesktop::AddRef() { return InterlockedIncrement(&m_nRef); }

ULONG CTavletDesktop::Release() {
    // The count is kept in a local because the member is gone once the object has deleted itself.
    LONG n = InterlockedDecrement(&m_nRef);
    if (n == 0) delete this;
    return n;
}

// ---- Capture and hover ----------------------------------------------------------

HRESULT CTavletDesktop::SetCapture(ITavlet* tavlet) {
    // The new widget is referenced before the old one is released, so capturing the same widget
    // twice is harmless. The old one is released outside the lock: m_pointerMutex is not
    // recursive, and a last release could call back into the desktop. Null ends the capture.
    if (tavlet) tavlet->AddRef();
    ITavlet* old;
    {
        std::lock_guard<std::mutex> lock(m_pointerMutex);
        old = m_capture;
        m_capture = tavlet;
    }
    if (old) old->Release();
    return S_OK;
}

HRESULT CTavletDesktop::GetHover(ITavlet** hover) {
    if (!hover) return E_INVALIDARG;
    // The reference is added under the lock, so another thread cannot drop the widget between the
    // read and the AddRef.
    std::lock_guard<std::mutex> lock(m_pointerMutex);
    *hover = m_hover;
    if (m_hover) m_hover->AddRef();
    return S_OK;
}

void CTavletDesktop::ChangeHover(ITavlet* hover, int outX, int outY, int inX, int inY) {
    ITavlet* old;
    {
        std::lock_guard<std::mutex> lock(m_pointerMutex);
        // Moves within one widget end here, so SetHover is called on a change and not for each
        // mouse record.
        if (hover == m_hover) return;
        old = m_hover;
        // Stored before the widgets are told, so that their calls back into
        // the desktop see the new state.
        m_hover = hover;
        if (hover) hover->AddRef();
    }
    // The reference taken over from m_hover keeps the old widget alive through this call. It hears
    // that the pointer left before the new one hears that it came.
    if (old) {
        old->SetHover(FALSE, outX, outY);
        old->Release();
    }
    if (hover) hover->SetHover(TRUE, inX, inY);
}

HRESULT CTavletDesktop::SetHover(ITavlet* hover) {
    // A negative point hovers without a tool tip.
    ChangeHover(hover, 0, 0, -1, -1);
    return S_OK;
}

HRESULT CTavletDesktop::FindTavletByPoint(int x, int y, ITavlet** ppv) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    CComPtr<IOBGraphicUniverse> universe;
    if (!m_guiMgr || FAILED(m_guiMgr->GetUniverse(&universe)) || !universe) return E_FAIL;
    return universe->FindObjectByPoint(x, y, IID_ITavlet, reinterpret_cast<void**>(ppv));
}

// Returns a reference the caller must release, or null when no widget is under the point.
ITavlet* CTavletDesktop::HitTest(int x, int y) {
    ITavlet* hit = nullptr;
    if (FAILED(FindTavletByPoint(x, y, &hit)) || !hit) return nullptr;
    ITavlet* tip;
    {
        std::lock_guard<std::recursive_mutex> lock(m_toolTipMutex);
        // The pointer is used just for comparison after the lock is dropped, so it needs no
        // reference.
        tip = m_tipTavlet;
    }
    if (hit != tip) return hit;
    // The tip window never takes the pointer: the widget behind it does.
    CComPtr<IOBGraphicUniverse> universe;
    ITavlet* behind = nullptr;
    if (SUCCEEDED(m_guiMgr->GetUniverse(&universe)) && universe &&
        FAILED(universe->FindNextObjectByPoint(x, y, hit, IID_ITavlet, reinterpret_cast<void**>(&behind))))
        behind = nullptr;
    // Released after the search, because the search starts from this widget.
    hit->Release();
    return behind;
}

// ---- Mouse filter -------------------------------------------------------------------

void CTavletDesktop::TrackDrag(const SOBIPMouseEvent& ev) {
    // Only button 0 can drag. Its press stores the starting point, its release ends tracking, and
    // moves in between are measured against the start.
    switch (ev.type) {
    case EInputCode_MouseDown:
        if (ev.button != 0) return;
        m_nMouseDownX = ev.x;
        m_nMouseDownY = ev.y;
        m_bMouseDown = TRUE;
        m_bDragSent = FALSE;
        return;
    case EInputCode_MouseUp:
        if (ev.button == 0) m_bMouseDown = FALSE;
        return;
    case EInputCode_MouseMove:
        break;
    default:
        return;
    }
    if (!m_bMouseDown || m_bDragSent) return;
    // The axes are tested apart: after a press at (100, 100), a move to (110, 110) is not yet a
    // drag, while (111, 100) is.
    if (abs(ev.x - m_nMouseDownX) <= kDragDistance && abs(ev.y - m_nMouseDownY) <= kDragDistance) return;
    // Set before the widget is looked up, so one press asks at most once, even if no widget is
    // found.
    m_bDragSent = TRUE;
    CComPtr<ITavlet> source;
    if (FAILED(FindTavletByPoint(m_nMouseDownX, m_nMouseDownY, &source)) || !source) return;
    // Packs the press point with x in the upper 16 bits and y in the lower: (300, 200) becomes 300
    // * 65536 + 200 = 19661000.
    DWORD_PTR point = ((DWORD_PTR)(m_nMouseDownX & 0xFFFF) << 16) | (DWORD_PTR)(m_nMouseDownY & 0xFFFF);
    source->SendMessage(ETavletMessage_QueryDragSource, point, 0);
}

HRESULT CTavletDesktop::ProcessCaptured(ITavlet* capture, const char* record, const SOBIPMouseEvent& ev) {
    CComPtr<IOBInputConsumer> consumer;
    consumer.Attach(ConsumerOf(capture));
    if (consumer) {
        // A top-level widget gets the record as it came. A child gets a copy with the point moved
        // into its parent's client area, or left in screen coordinates if it has no parent.
        if (!(StyleOf(capture) & ETavletStyle_Child)) {
            consumer->Process(record);
        } else {
            SOBIPMouseEvent local = ev;
            CComPtr<ITavlet> parent;
            if (SUCCEEDED(capture->GetParent(&parent)) && parent)
                parent->ScreenToClient(ev.x, ev.y, &local.x, &local.y);
            consumer->Process(reinterpret_cast<const char*>(&local));
        }
    }
    // The capture is read again because the widget may have ended it while processing. S_OK means
    // some widget still holds it.
    std::lock_guard<std::mutex> lock(m_pointerMutex);
    return m_capture ? S_OK : S_NOT_CONSUMED;
}

HRESULT CTavletDesktop::MouseFilter(const char* szInput) {
    if (!szInput || !OBIsMouseRecord(szInput)) return S_FALSE;
    SOBIPMouseEvent ev;
    memcpy(&ev, szInput, sizeof ev);
    // Runs before the capture test, so drags are also noticed while a widget holds the pointer.
    TrackDrag(ev);

    CComPtr<ITavlet> capture;
    {
        std::lock_guard<std::mutex> lock(m_pointerMutex);
        // The CComPtr takes its own reference under the lock, which keeps the widget alive if the
        // capture changes during processing.
        capture = m_capture;
    }
    if (capture) return ProcessCaptured(capture, szInput, ev);

    // A press, a release or another record that is not a move takes down the tip, whoever set it,
    // since the identifier 0 matches any tip.
    if (ev.type != EInputCode_MouseMove) SetToolTips(0, nullptr, 0, 0, 0);
    CComPtr<ITavlet> hit;
    hit.Attach(HitTest(ev.x, ev.y));
    if (!hit) {
        ChangeHover(nullptr, ev.x, ev.y, ev.x, ev.y);
        return S_FALSE;
    }
    ChangeHover(hit, ev.x, ev.y, ev.x, ev.y);
    CComPtr<IOBInputConsumer> consumer;
    consumer.Attach(ConsumerOf(hit));
    if (consumer) consumer->Process(szInput);
    // Read after Process, because the widget may have hidden or destroyed itself in answer; the
    // record then counts as not consumed.
    DWORD style = StyleOf(hit);
    return (style & ETavletStyle_Visible) && !(style & ETavletStyle_Destroyed) ? S_OK : S_NOT_CONSUMED;
}

// ---- Tool tips ------------------------------------------------------------------------

HRESULT CTavletDesktop::Clock() {
    // SetToolTips locks this mutex again on the same thread, so it has to be recursive. A tip set
    // with a count of 150 goes on the 150th call; after that the count stays at 0 and nothing more
    // happens.
    std::lock_guard<std::recursive_mutex> lock(m_toolTipMutex);
    if (m_nToolTipCount >= 1 && --m_nToolTipCount == 0) SetToolTips(0, nullptr, 0, 0, 0);
    return S_OK;
}

// The caller holds m_toolTipMutex. The member is cleared before Destroy, so a call back into the
// desktop finds no tip and cannot destroy it twice.
void CTavletDesktop::DestroyTip() {
    if (!m_tipTavlet) return;
    ITavlet* tip = m_tipTavlet;
    m_tipTavlet = nullptr;
    tip->Destroy();
    tip->Release();
}

OBSurface* CTavletDesktop::ComposeTipBackground(int pw, int ph) {
    if (!m_surfaceToolTip) return nullptr;
    CComPtr<IOBGraphicUniverse> universe;
    IDirectFB* dfb = nullptr;
    if (FAILED(m_guiMgr->GetUniverse(&universe)) || !universe || FAILED(universe->GetDirectFB(&dfb)) || !dfb)
        return nullptr;

    // The text size is already in screen pixels, so just the margins are scaled: at a scale of
    // 1.5, a text 90 wide with margins of 10 gives 90 + 15 + 15 = 120.
    const int bw = pw + CTavlet::ScaleX(m_rgnToolTipMargins.x1) + CTavlet::ScaleX(m_rgnToolTipMargins.x2);
    const int bh = ph + CTavlet::ScaleY(m_rgnToolTipMargins.y1) + CTavlet::ScaleY(m_rgnToolTipMargins.y2);
    OBSurface* surface = OBCreateArgbSurface(dfb, bw, bh);
    dfb->Release(dfb);
    if (!surface) return nullptr;

    surface->SetBlittingFlags(surface, DSBLIT_BLEND_ALPHACHANNEL);
    surface->SetPorterDuff(surface, DSPD_SRC_OVER);
    OBSurface* image = m_surfaceToolTip;
    // A first border of 0 means the picture has no fixed ends and is stretched as a whole.
    if (m_nToolTipHBorders[0] != 0) {
        int iw = 0, ih = 0;
        image->GetSize(image, &iw, &ih);
        const int c0 = CTavlet::ScaleX(m_nToolTipHBorders[0]);
        const int c1 = CTavlet::ScaleX(m_nToolTipHBorders[1]);
        const int c2 = CTavlet::ScaleX(m_nToolTipHBorders[2]);
        // The right strip is placed from the scaled sum, so that it ends where the whole picture
        // does. If scaling by 1.5 cuts fractions, three borders of 5 give 7 each, 21 together, but
        // their sum gives 22, so the strip starts at 15 and not 14.
        const int right = CTavlet::ScaleX(m_nToolTipHBorders[0] + m_nToolTipHBorders[1] + m_nToolTipHBorders[2]) - c2;
        const OBRect src[3] = {{0, 0, c0, ih}, {c0, 0, c1, ih}, {right, 0, c2, ih}};
        const OBRect dst[3] = {{0, 0, c0, bh}, {c0, 0, bw - c0 - c2, bh}, {bw - c2, 0, c2, bh}};
        for (int i = 0; i < 3; ++i) surface->StretchBlit(surface, image, &src[i], &dst[i]);
    } else {
        surface->StretchBlit(surface, image, nullptr, nullptr);
    }
    return surface;
}

HRESULT CTavletDesktop::SetToolTips(DWORD_PTR dwId, const char* pszTips, int x, int y, DWORD dwAlign) {
    std::lock_guard<std::recursive_mutex> lock(m_toolTipMutex);
    if (!pszTips) {
        // A widget can take down just the tip it set; a request with another identifier succeeds
        // and changes nothing.
        if (dwId != 0 && dwId != m_dwTipId) return S_OK;
        DestroyTip();
        return S_OK;
    }

    DestroyTip();
    m_dwTipId = dwId;
    m_nToolTipCount = kToolTipClocks;
    // Without a tool-tip font there is nothing to measure: no tip is shown.
    if (!m_pFontToolTip || !m_guiMgr) return S_OK;

    OBRect logical = {0, 0, 0, 0};
    m_pFontToolTip->GetStringExtents(m_pFontToolTip, pszTips, -1, &logical, nullptr);
    const int pw = logical.w, ph = logical.h;
    // Two sizes are kept: pixels for the background surface, and layout units for placing and
    // creating the widgets.
    const int tw = CTavlet::UnscaleX(pw), th = CTavlet::UnscaleY(ph);
    const int ww = tw + m_rgnToolTipMargins.x1 + m_rgnToolTipMargins.x2;
    const int wh = th + m_rgnToolTipMargins.y1 + m_rgnToolTipMargins.y2;

    // Above makes y the bottom edge of the tip, Below its top edge, and with neither the tip is
    // centred: a height of 30 at y = 100 starts at 85. Right and Left do the same for x.
    if (dwAlign & ETavletTip_Above) y -= wh;
    else if (!(dwAlign & ETavletTip_Below)) y -= wh / 2;
    if (dwAlign & ETavletTip_Right) x -= ww;
    else if (!(dwAlign & ETavletTip_Left)) x -= ww / 2;

    OBSurface* background = ComposeTipBackground(pw, ph);
    // Keeps the right edge within the layout width of 1024: a tip 200 wide at 900 moves to 824.
    if (x + ww > 1024) x = 1024 - ww;

    ITavlet* tip = nullptr;
    OBCreateTavlet(m_guiMgr, ETavletClass_PopUp, ETavletStyle_Visible, "ToolTips", x, y, ww, wh, 9.9f, nullptr,
                   kTipCtrlId, nullptr, &tip);
    if (tip) {
        if (background) tip->SetStateImages(background, nullptr, nullptr);
        CComPtr<ITavlet> text;
        OBCreateTavlet(m_guiMgr, ETavletClass_Static, ETavletStyle_Visible | ETavletStyle_Child, pszTips,
                       m_rgnToolTipMargins.x1, m_rgnToolTipMargins.y1, ww, wh, 9.9f, tip, kTipCtrlId, nullptr, &text);
        if (text) {
            text->SetFont(m_pFontToolTip);
            text->SetTextColor((BYTE)m_nToolTipColor[0], (BYTE)m_nToolTipColor[1], (BYTE)m_nToolTipColor[2],
                               (BYTE)m_nToolTipColor[3]);
        }
    }
    // Drops this function's own reference to the background, also when no tip was created.
    ReleaseDfb(background);
    // The reference from creation passes to the member and is released by DestroyTip.
    m_tipTavlet = tip;
    return S_OK;
}
