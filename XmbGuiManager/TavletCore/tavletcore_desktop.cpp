// The desktop: pointer capture, hover of top-level widgets, the mouse filter
// with drag detection, and the tool-tip window.
#include "TavletCore/tavletcore_desktop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OBGraphic.h"
#include "OBInputCodes.h"
#include "OBResourceManager.h"
#include "TavletCore.h"
#include "TavletTheme.h"
#include "Tavlet/tavlet.h"
#include "Tavlet/tavlet_edition_record.h"
#include "TavletTheme/tavlet_theme_surface.h"
#include "TavletCore/tavletcore_factory.h"

namespace {

// Pixels the pointer may travel with the button held before a drag starts.
const int kDragDistance = 10;
// Calls of Clock a shown tip lasts.
const int kToolTipClocks = 150;
// Identifier of the tip window and its text.
const DWORD kTipCtrlId = 0xFFFFFFFF;

// Asks a widget for its input interface. The returned reference belongs to the caller, which is
// why the callers Attach it to a smart pointer instead of assigning it. Null means the widget is
// null or takes no input.
IOBInputConsumer* ConsumerOf(ITavlet* tavlet) {
    IOBInputConsumer* consumer = nullptr;
    if (!tavlet || FAILED(tavlet->QueryInterface(IID_IOBInputConsumer, reinterpret_cast<void**>(&consumer))))
        return nullptr;
    return consumer;
}

// The preset 0 means a widget that does not fill in its style reads as having no bits set, so
// MouseFilter treats it as not visible.
DWORD StyleOf(ITavlet* tavlet) {
    DWORD style = 0;
    tavlet->GetStyle(&style);
    return style;
}

// Pixel width and height of a tip text.
void MeasureText(OBFont* font, const char* text, int* w, int* h) {
#ifdef _WIN32
    *w = theme_surface::StringWidth(font, text, (int)strlen(text));
    *h = theme_surface::FontHeight(font);
#else
    OBRect logical = {0, 0, 0, 0};
    font->GetStringExtents(font, text, -1, &logical, nullptr);
    *w = logical.w;
    *h = logical.h;
#endif
}

}  // namespace

// The object starts with a reference count of 0, so the creator must hold it in a counting pointer
// before anything else takes and drops a reference. The theme is read here once; later theme
// changes are not picked up.
CTavletDesktop::CTavletDesktop(IOBXmbGuiManager* mgr) : m_guiMgr(mgr) {
    if (m_guiMgr) m_guiMgr->AddRef();
    ReadTheme();
}

// Reached through Release when the count hits 0. The tip goes first, under its lock as DestroyTip
// requires, and the GUI manager is let go last, after the objects that were obtained through it.
CTavletDesktop::~CTavletDesktop() {
    {
        std::lock_guard<std::recursive_mutex> lock(m_toolTipMutex);
        DestroyTip();
    }
    if (m_capture) m_capture->Release();
    if (m_hover) m_hover->Release();
    theme_surface::Clear(m_pFontToolTip);
    theme_surface::Clear(m_surfaceToolTip);
    if (m_guiMgr) m_guiMgr->Release();
}

// Every step may fail without an error: whatever the section does not supply keeps the default
// from the class declaration. SetToolTips and ComposeTipBackground test for the missing font or
// image later.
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
    // Width and height start at 0, so a missing "bgSize", or one with a single number, leaves
    // zeros for the rest. The numbers are design units; TavletLoadImage scales them to pixels.
    if (SUCCEEDED(prop->GetString("bgSize", &value)) && value) sscanf(value, "%d,%d", &bgW, &bgH);
    if (SUCCEEDED(prop->GetString("background", &value)) && value)
        m_surfaceToolTip = TavletLoadImage(m_guiMgr, value, bgW, bgH);
    const char* font = "MiddleType";
    // The name falls back to "MiddleType" when the section has no "font" entry, so a font is
    // requested in either case.
    if (SUCCEEDED(prop->GetString("font", &value)) && value) font = value;
    m_pFontToolTip = TavletLoadFont(m_guiMgr, font);
    if (SUCCEEDED(prop->GetString("fontColor", &value)) && value) {
        BYTE c[4];
        TavletParseColor(value, c);
        for (int i = 0; i < 4; ++i) m_nToolTipColor[i] = c[i];
    }
    // The text lists left, top, right, bottom in that order. Numbers missing at the end keep their
    // 0, so "8,4" sets only the left and top margins.
    if (SUCCEEDED(prop->GetString("margins", &value)) && value)
        sscanf(value, "%d,%d,%d,%d", &m_toolTipMargins.left, &m_toolTipMargins.top, &m_toolTipMargins.right,
               &m_toolTipMargins.bottom);
    if (SUCCEEDED(prop->GetString("hborders", &value)) && value)
        sscanf(value, "%d,%d,%d", &m_nToolTipHBorders[0], &m_nToolTipHBorders[1], &m_nToolTipHBorders[2]);
}

// IUnknown is answered through the ITavletDesktop base alone. The class has two interface bases,
// and COM compares objects by their IUnknown pointer, so both routes must lead to the same one.
HRESULT STDMETHODCALLTYPE CTavletDesktop::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_INVALIDARG;
    if (riid == IID_ITavletDesktop || riid == IID_IUnknown) return OBAnswerInterface<ITavletDesktop>(this, ppv);
    if (riid == IID_ITavletToolTips) return OBAnswerInterface<ITavletToolTips>(this, ppv);
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CTavletDesktop::AddRef() { return InterlockedIncrement(&m_nRef); }

ULONG STDMETHODCALLTYPE CTavletDesktop::Release() {
    // The new count is kept in a local because the member no longer exists after the delete.
    LONG n = InterlockedDecrement(&m_nRef);
    if (n == 0) delete this;
    return n;
}

// ---- Capture and hover ----------------------------------------------------------

HRESULT CTavletDesktop::SetCapture(ITavlet* tavlet) {
    // The new reference is taken before the old one is dropped, so setting the widget that already
    // has the capture cannot destroy it in between. Passing null ends the capture.
    if (tavlet) tavlet->AddRef();
    ITavlet* old;
    {
        std::lock_guard<std::mutex> lock(m_pointerMutex);
        old = m_capture;
        m_capture = tavlet;
    }
    // Released outside the lock: a last release may run widget code that calls back into the
    // desktop, and m_pointerMutex is not recursive.
    if (old) old->Release();
    return S_OK;
}

HRESULT CTavletDesktop::GetHover(ITavlet** hover) {
    if (!hover) return E_INVALIDARG;
    // Reading the pointer and adding the reference form one step under the lock; otherwise
    // ChangeHover could release the widget between the two. With nothing hovered the call still
    // succeeds and hands back null.
    std::lock_guard<std::mutex> lock(m_pointerMutex);
    *hover = m_hover;
    if (m_hover) m_hover->AddRef();
    return S_OK;
}

// Does the swap under the lock and the notifications outside it, old widget first. The caller must
// hold its own reference to the new widget, since a nested hover change during the calls may drop
// the one kept in m_hover.
void CTavletDesktop::ChangeHover(ITavlet* hover, int outX, int outY, int inX, int inY) {
    ITavlet* old;
    {
        std::lock_guard<std::mutex> lock(m_pointerMutex);
        // Repeated moves over the same widget end here, so SetHover is sent when the hover changes
        // and not for each mouse record.
        if (hover == m_hover) return;
        old = m_hover;
        // Stored before the widgets are told, so that their calls back into
        // the desktop see the new state.
        m_hover = hover;
        if (hover) hover->AddRef();
    }
    if (old) {
        // The reference that m_hover held has passed to this local, which keeps the old widget
        // alive until it has been told.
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

#ifdef OB_TAVLET_SETUVO
// Starts at the consumer that has the input focus and follows GetFocusedCtrl inwards until a
// widget reports no focused control of its own. That innermost widget is returned with a reference
// for the caller.
HRESULT CTavletDesktop::GetFocusedTavlet(ITavlet** focused) {
    if (!focused) return E_INVALIDARG;
    *focused = nullptr;
    CComPtr<IOBInputManager> input;
    CComPtr<IOBInputConsumer> consumer;
    ITavlet* tavlet = nullptr;
    if (!m_guiMgr || FAILED(m_guiMgr->GetInputManager(&input)) || !input ||
        FAILED(input->GetFocusedConsumer(&consumer)) || !consumer ||
        FAILED(consumer->QueryInterface(IID_ITavlet, reinterpret_cast<void**>(&tavlet))) || !tavlet)
        return E_FAIL;
    for (;;) {
        ITavlet* inner = nullptr;
        if (FAILED(tavlet->GetFocusedCtrl(&inner)) || !inner) break;
        // The outer widget is let go only after the inner one has been obtained, so exactly one
        // reference is held from one round to the next.
        tavlet->Release();
        tavlet = inner;
    }
    *focused = tavlet;
    return S_OK;
}
#endif

HRESULT CTavletDesktop::FindTavletByPoint(int x, int y, ITavlet** ppv) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    CComPtr<IOBGraphicUniverse> universe;
    if (!m_guiMgr || FAILED(m_guiMgr->GetUniverse(&universe)) || !universe) return E_FAIL;
    return universe->FindObjectByPoint(x, y, IID_ITavlet, reinterpret_cast<void**>(ppv));
}

// Returns a reference the caller owns, or null when nothing but the tip lies under the point.
ITavlet* CTavletDesktop::HitTest(int x, int y) {
    ITavlet* hit = nullptr;
    if (FAILED(FindTavletByPoint(x, y, &hit)) || !hit) return nullptr;
    ITavlet* tip;
    {
        std::lock_guard<std::recursive_mutex> lock(m_toolTipMutex);
        // The pointer is copied without a reference because it is merely compared with the hit,
        // never called through.
        tip = m_tipTavlet;
    }
    if (hit != tip) return hit;
    // The tip window never takes the pointer: the widget behind it does.
    CComPtr<IOBGraphicUniverse> universe;
    ITavlet* behind = nullptr;
    // The search continues from the hit, so the tip's reference must last until this call is over.
    // A failed search is turned into null.
    if (SUCCEEDED(m_guiMgr->GetUniverse(&universe)) && universe &&
        FAILED(universe->FindNextObjectByPoint(x, y, hit, IID_ITavlet, reinterpret_cast<void**>(&behind))))
        behind = nullptr;
    hit->Release();
    return behind;
}

// ---- Mouse filter -------------------------------------------------------------------

void CTavletDesktop::TrackDrag(const SOBIPMouseEvent& ev) {
    // Only button 0 takes part. A press stores its point and re-arms the query, a release disarms
    // it, and moves go on to the distance test below.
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
    // Each axis is tested by itself and the limit is inclusive: after a press at (100, 100), a
    // move to (110, 110) is still no drag, while (111, 100) starts one.
    if (abs(ev.x - m_nMouseDownX) <= kDragDistance && abs(ev.y - m_nMouseDownY) <= kDragDistance) return;
    // Set before the lookup, so one press leads to at most one query, even when no widget is found
    // at the press point.
    m_bDragSent = TRUE;
    CComPtr<ITavlet> source;
    if (FAILED(FindTavletByPoint(m_nMouseDownX, m_nMouseDownY, &source)) || !source) return;
    // Packs x into the high and y into the low 16 bits: (300, 200) becomes 0x012C00C8. The masks
    // keep a negative y from spilling its sign bits into x.
    DWORD_PTR point = ((DWORD_PTR)(m_nMouseDownX & 0xFFFF) << 16) | (DWORD_PTR)(m_nMouseDownY & 0xFFFF);
    source->SendMessage(ETavletMessage_QueryDragSource, point, 0);
}

// The result reflects the capture after the widget has run. A widget that gives up the capture
// while handling the record, as on a button release, makes this return S_NOT_CONSUMED.
HRESULT CTavletDesktop::ProcessCaptured(ITavlet* capture, const char* record, const SOBIPMouseEvent& ev) {
    CComPtr<IOBInputConsumer> consumer;
    consumer.Attach(ConsumerOf(capture));
    if (consumer) {
        if (!(StyleOf(capture) & ETavletStyle_Child)) {
            consumer->Process(record);
        } else {
            // The copy leaves the caller's record untouched. If the child has no parent, the copy
            // keeps its screen coordinates.
            SOBIPMouseEvent local = ev;
            CComPtr<ITavlet> parent;
            if (SUCCEEDED(capture->GetParent(&parent)) && parent)
                parent->ScreenToClient(ev.x, ev.y, &local.x, &local.y);
            consumer->Process(reinterpret_cast<const char*>(&local));
        }
    }
    // The lock is taken only now because the widget may call SetCapture from within Process, which
    // needs the same lock.
    std::lock_guard<std::mutex> lock(m_pointerMutex);
    return m_capture ? S_OK : S_NOT_CONSUMED;
}

// Order matters: drag tracking sees the record first, so drags are noticed during a capture too. A
// captured widget then gets the record without any hit test or hover change. Otherwise the widget
// under the point is hovered and given the record. S_FALSE means that it was no mouse record or
// that no widget was hit.
HRESULT CTavletDesktop::MouseFilter(const char* szInput) {
    if (!szInput || !OBIsMouseRecord(szInput)) return S_FALSE;
    SOBIPMouseEvent ev;
    // Copied instead of cast, so the text buffer need not be aligned for the structure.
    memcpy(&ev, szInput, sizeof ev);
    TrackDrag(ev);

    CComPtr<ITavlet> capture;
    {
        std::lock_guard<std::mutex> lock(m_pointerMutex);
        // The assignment takes an extra reference under the lock, which keeps the widget alive if
        // it gives up the capture during ProcessCaptured.
        capture = m_capture;
    }
    if (capture) return ProcessCaptured(capture, szInput, ev);

    // Any record other than a move, such as a press, takes the tip away; id 0 matches whichever
    // tip is up.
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
    // Read after Process, because handling the record may have hidden or destroyed the widget;
    // such a record is reported as not consumed.
    DWORD style = StyleOf(hit);
    return (style & ETavletStyle_Visible) && !(style & ETavletStyle_Destroyed) ? S_OK : S_NOT_CONSUMED;
}

// ---- Tool tips ------------------------------------------------------------------------

HRESULT CTavletDesktop::Clock() {
    std::lock_guard<std::recursive_mutex> lock(m_toolTipMutex);
    // With the count set to 150, the 150th call removes the tip. SetToolTips locks the same mutex
    // again, which works because it is recursive. A tip hidden earlier leaves the count running,
    // and the call at 0 then finds nothing to destroy.
    if (m_nToolTipCount >= 1 && --m_nToolTipCount == 0) SetToolTips(0, nullptr, 0, 0, 0);
    return S_OK;
}

void CTavletDesktop::DestroyTip() {
    if (!m_tipTavlet) return;
    ITavlet* tip = m_tipTavlet;
    // Cleared before Destroy, so a call back into the tool-tip code on this thread finds no tip
    // and cannot destroy it twice.
    m_tipTavlet = nullptr;
    tip->Destroy();
    tip->Release();
}

// Takes the text size in pixels and adds the scaled margins, so the surface is in pixels while the
// window is laid out in design units. The caller owns the result.
OBSurface* CTavletDesktop::ComposeTipBackground(int pw, int ph) {
    if (!m_surfaceToolTip) return nullptr;
    CComPtr<IOBGraphicUniverse> universe;
    if (FAILED(m_guiMgr->GetUniverse(&universe)) || !universe) return nullptr;

    const int bw = pw + CTavlet::ScaleX(m_toolTipMargins.left) + CTavlet::ScaleX(m_toolTipMargins.right);
    const int bh = ph + CTavlet::ScaleY(m_toolTipMargins.top) + CTavlet::ScaleY(m_toolTipMargins.bottom);
    OBSurface* surface = theme_surface::NewSurface(universe, bw, bh);
    if (!surface) return nullptr;

    theme_surface::SetBlittingFlags(surface, theme_surface::kBlitBlendAlpha);
    theme_surface::BlendSourceOver(surface);
    OBSurface* image = m_surfaceToolTip;
    // A left cap of 0 means the theme gave no borders, and the whole image is stretched. Otherwise
    // the image is cut into three columns, so that the end caps keep their width and only the
    // middle stretches with the text.
    if (m_nToolTipHBorders[0] != 0) {
        int iw = 0, ih = 0;
        theme_surface::GetSize(image, &iw, &ih);
        const int c0 = CTavlet::ScaleX(m_nToolTipHBorders[0]);
        const int c1 = CTavlet::ScaleX(m_nToolTipHBorders[1]);
        const int c2 = CTavlet::ScaleX(m_nToolTipHBorders[2]);
        // The three widths are scaled as one sum, the way the whole image width was scaled on
        // loading. Adding up separately rounded parts could put the right cap a pixel off.
        const int right = CTavlet::ScaleX(m_nToolTipHBorders[0] + m_nToolTipHBorders[1] + m_nToolTipHBorders[2]) - c2;
        const OBRect src[3] = {{0, 0, c0, ih}, {c0, 0, c1, ih}, {right, 0, c2, ih}};
        // The middle takes what the caps leave: with a width of 100 and caps of 8 it is 84 wide.
        const OBRect dst[3] = {{0, 0, c0, bh}, {c0, 0, bw - c0 - c2, bh}, {bw - c2, 0, c2, bh}};
        for (int i = 0; i < 3; ++i) theme_surface::StretchBlit(surface, image, &dst[i], &src[i]);
    } else {
        theme_surface::StretchBlit(surface, image, nullptr);
    }
    return surface;
}

HRESULT CTavletDesktop::SetToolTips(DWORD_PTR dwId, const char* pszTips, int x, int y, DWORD dwAlign) {
    std::lock_guard<std::recursive_mutex> lock(m_toolTipMutex);
    if (!pszTips) {
        // A widget that hides its own tip passes its id, so a late call cannot remove a tip that
        // another widget has put up since. Id 0 hides any tip.
        if (dwId != 0 && dwId != m_dwTipId) return S_OK;
        DestroyTip();
        return S_OK;
    }

    DestroyTip();
    m_dwTipId = dwId;
    m_nToolTipCount = kToolTipClocks;
    // Without a tool-tip font there is nothing to measure: no tip is shown.
    if (!m_pFontToolTip || !m_guiMgr) return S_OK;

    int pw = 0, ph = 0;
    MeasureText(m_pFontToolTip, pszTips, &pw, &ph);
    // The text is measured in pixels, but widgets are placed in design units, so the size is
    // converted back before the margins are added.
    const int tw = CTavlet::UnscaleX(pw), th = CTavlet::UnscaleY(ph);
    const int ww = tw + m_toolTipMargins.left + m_toolTipMargins.right;
    const int wh = th + m_toolTipMargins.top + m_toolTipMargins.bottom;

    // The flags say where the tip lies relative to y. With y 300 and height 40, the top is 260 for
    // above, 300 for below and 280, centred, for neither.
    if (dwAlign & ETavletTip_Above) y -= wh;
    else if (!(dwAlign & ETavletTip_Below)) y -= wh / 2;
    // Right puts the tip's right edge at x, Left its left edge, and neither centres it on x.
    if (dwAlign & ETavletTip_Right) x -= ww;
    else if (!(dwAlign & ETavletTip_Left)) x -= ww / 2;

    OBSurface* background = ComposeTipBackground(pw, ph);
    // Keeps the right edge within the 1024 units of design width: a tip 100 wide at x 1000 moves
    // to 924.
    if (x + ww > 1024) x = 1024 - ww;

    const float depth = kTavletEdition.tipDepth;
    const int labelW = kTavletEdition.tipLabelFitsText ? tw + 1 : ww;
    // A tip shown once its label is there never shows without its text.
    const bool showLater = kTavletEdition.tipShownAfterLabel;
    const DWORD tipStyle = showLater ? 0 : (DWORD)ETavletStyle_Visible;
    ITavlet* tip = nullptr;
    OBCreateTavlet(m_guiMgr, ETavletClass_PopUp, tipStyle, "ToolTips", x, y, ww, wh, depth, nullptr, kTipCtrlId,
                   nullptr, &tip);
    // The creation result is not looked at; a null tip is what marks a failure, and the background
    // is still released below.
    if (tip) {
        if (background) tip->SetStateImages(background, nullptr, nullptr);
        CComPtr<ITavlet> text;
        OBCreateTavlet(m_guiMgr, ETavletClass_Static, ETavletStyle_Visible | ETavletStyle_Child, pszTips,
                       m_toolTipMargins.left, m_toolTipMargins.top, labelW, wh, depth, tip, kTipCtrlId, nullptr,
                       &text);
        if (text) {
            text->SetFont(m_pFontToolTip);
            text->SetTextColor((BYTE)m_nToolTipColor[0], (BYTE)m_nToolTipColor[1], (BYTE)m_nToolTipColor[2],
                               (BYTE)m_nToolTipColor[3]);
        }
        if (showLater) tip->Show(EShowTavlet_Show);
    }
    theme_surface::Clear(background);
    // Takes over the reference from OBCreateTavlet, which DestroyTip later releases. The label's
    // reference was local and ended with its block.
    m_tipTavlet = tip;
    return S_OK;
}
