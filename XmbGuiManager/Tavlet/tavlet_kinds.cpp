// Scroll, button, static, edit and anime operations.
#include "TavletTheme.h"
#include "Tavlet/tavlet.h"
#include "Tavlet/tavlet_edition_record.h"
#include "TavletTheme/tavlet_theme_surface.h"
#include "Tavlet/tavlet_util.h"

// ---- ITavletScroll -----------------------------------------------------------

HRESULT CTavlet::SetScrollDirection(BOOL bVertical) {
    // The bar's scroll data is read from m_data, which is shared with the other widget classes, so
    // the class test has to come before any use of m_data.scroll.
    if (m_class != ETavletClass_Scroll) return E_NOINTERFACE;
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        m_data.scroll->bVirtical = bVertical;
    }
    Redraw(nullptr, TRUE);
    return S_OK;
}

// Tells the parent the bar's position. Called with no lock of the bar held:
// the parent's Notify may draw, and parents lock before children.
static void NotifyScrolled(CTavlet* bar, int pos) {
    // ParentRef hands over a counted reference that has to be released after the call. A bar
    // without a parent reports to nobody.
    if (ITavlet* parent = bar->ParentRef()) {
        parent->Notify(ETavletNotify_Scroll, bar->m_id, (DWORD_PTR)pos);
        parent->Release();
    }
}

#ifdef OB_TAVLET_LATER_EDITION

// The flag is read under the draw lock because SetScrollDirection writes it under the same lock.
HRESULT CTavlet::GetScrollDirection(BOOL* pbVertical) {
    if (m_class != ETavletClass_Scroll) return E_NOINTERFACE;
    if (!pbVertical) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    *pbVertical = m_data.scroll->bVirtical;
    return S_OK;
}

// Both limits are read under one lock, so a caller cannot get the old minimum together with a new
// maximum.
HRESULT CTavlet::GetScrollRange(int* pminValue, int* pmaxValue) {
    if (m_class != ETavletClass_Scroll) return E_NOINTERFACE;
    if (!pminValue || !pmaxValue) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    *pminValue = m_data.scroll->nMin;
    *pmaxValue = m_data.scroll->nMax;
    return S_OK;
}

HRESULT CTavlet::GetFullness(float* pfullness) {
    if (m_class != ETavletClass_Scroll) return E_NOINTERFACE;
    if (!pfullness) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    *pfullness = m_data.scroll->fFullness;
    return S_OK;
}
#endif

// The new limits are stored as given, even when the minimum exceeds the maximum. The position is
// pulled down to the maximum first and then up to the minimum, so the minimum wins.
HRESULT CTavlet::SetScrollRange(int minValue, int maxValue) {
    if (m_class != ETavletClass_Scroll) return E_NOINTERFACE;
    // Positions the range moved the bar to, in order: a minimum above the
    // maximum moves it twice.
    int moves[2];
    int nMoves = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        _tagSScrollData* sc = m_data.scroll;
        sc->nMin = minValue;
        sc->nMax = maxValue;
        // With position 10, minimum 5 and maximum 3, this line stores and records 3, then the next
        // one sees 3 below 5 and records 5. The parent can then be told 3 and 5 in that order.
        if (sc->nPos > sc->nMax) moves[nMoves++] = sc->nPos = sc->nMax;
        if (sc->nPos < sc->nMin) moves[nMoves++] = sc->nPos = sc->nMin;
    }
    // The moves were collected in a local array so that the parent hears of them only after the
    // bar's lock is released. Editions without this flag change the position silently.
    if (kTavletEdition.rangeMovesNotify) {
        for (int i = 0; i < nMoves; ++i) NotifyScrolled(this, moves[i]);
    }
    Redraw(nullptr, TRUE);
    return S_OK;
}

// Out-of-range values depend on the edition. With a range of 0 to 10, a value of 15 either fails
// and leaves the position as it was, or is stored as 10. Unless bSilent is set the parent is
// notified even when the position did not change, so a handler that sets the position again should
// pass bSilent.
HRESULT CTavlet::SetScrollPos(int value, BOOL bSilent) {
    if (m_class != ETavletClass_Scroll) return E_NOINTERFACE;
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        _tagSScrollData* sc = m_data.scroll;
        if (!kTavletEdition.scrollPosClamps && (value > sc->nMax || value < sc->nMin)) return E_INVALIDARG;
        if (value > sc->nMax) value = sc->nMax;
        if (value < sc->nMin) value = sc->nMin;
        sc->nPos = value;
    }
    Redraw(nullptr, TRUE);
    // The value sent is the one after clamping, which can differ from the one the caller passed
    // in.
    if (!bSilent) NotifyScrolled(this, value);
    return S_OK;
}

HRESULT CTavlet::GetScrollPos(int* pvalue) {
    if (m_class != ETavletClass_Scroll) return E_NOINTERFACE;
    if (!pvalue) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    *pvalue = m_data.scroll->nPos;
    return S_OK;
}

// Changing the fullness rebuilds the button surfaces, since their look depends on it. Without a
// theme the old surfaces are still dropped and the fullness is still kept.
HRESULT CTavlet::SetFullness(float fullness) {
    if (m_class != ETavletClass_Scroll) return E_NOINTERFACE;
    {
        ITavletTheme* theme = ThemeRef();
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        theme_surface::Clear(m_surfaceBgNormal);
        theme_surface::Clear(m_surfaceBgDown);
        theme_surface::Clear(m_surfaceBgHover);
        if (theme) {
            // The length runs along the bar's travel: the scaled width for a horizontal bar, the
            // scaled height otherwise.
            const int length = HasStyle(ETavletScrollStyle_Horizontal) ? ScaleX(m_w) : ScaleY(m_h);
            theme->CreateScrollButtonSurfaces(m_style, fullness, length, &m_surfaceBgNormal);
            theme->Release();
        }
        KeepFullness(fullness);
    }
    Redraw(nullptr, TRUE);
    return S_OK;
}

// A null image removes the present one and leaves the invert and stretch flags at their last
// values. A given image is retained, so the bar holds its own reference to it.
HRESULT CTavlet::SetProgressImage(OBSurface* faceFull, BOOL bInvert, BOOL bStretch) {
    if (m_class != ETavletClass_Scroll) return E_NOINTERFACE;
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        _tagSScrollData* sc = m_data.scroll;
        theme_surface::Clear(sc->faceProgFull);
        if (faceFull) {
            sc->faceProgFull = theme_surface::Retain(faceFull);
            sc->bProgInvert = bInvert;
            sc->bProgStretch = bStretch;
        }
    }
    Redraw(nullptr, TRUE);
    return S_OK;
}

// ---- ITavletButton -----------------------------------------------------------

HRESULT CTavlet::GetCheck(ETButtonState* pnChecked) {
    // There is no class test here or in SetCheck: the check bits live in m_state, which does not
    // depend on the widget's class.
    if (!pnChecked) return E_INVALIDARG;
    *pnChecked = (ETButtonState)(m_state & ETavletState_CheckMask);
    return S_OK;
}

// Any nonzero state is stored as checked. Setting the state it already has returns early and saves
// a redraw.
HRESULT CTavlet::SetCheck(ETButtonState nChecked) {
    const DWORD want = nChecked ? ETButtonState_Checked : ETButtonState_Unchecked;
    if ((m_state & ETavletState_CheckMask) == want) return S_OK;
    DWORD expected = m_state;
    // Other bits of m_state can change at the same time, so only the check bits are replaced. When
    // the exchange fails, expected is reloaded with the current value and the new value is worked
    // out again from it, which keeps the other bits intact.
    while (!m_state.compare_exchange_weak(expected, (expected & ~(DWORD)ETavletState_CheckMask) | want)) {
    }
    Redraw(nullptr, TRUE);
    return S_OK;
}

// ---- ITavletStatic -----------------------------------------------------------

HRESULT CTavlet::GetFitTextHeight(int* pnHeight) {
    // The pixel height of the text is brought to the 600-unit scale. Three lines of a font 20 high
    // on a screen height of 768 give 20 * 3 * 600 / 768 = 46.875, returned as 46. Without line
    // information the result is 0.
    if (!pnHeight) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    const int fh = theme_surface::FontHeight(m_font);
    const int lines = (m_data.stat && m_data.stat->lineInfo) ? (int)m_data.stat->lineInfo->size() : 0;
    *pnHeight = (int)((double)fh * lines * 600 / SCREEN_HEIGHT);
    return S_OK;
}

// ---- ITavletEdit -------------------------------------------------------------

HRESULT CTavlet::SetLimitText(int nMax) {
    if (m_class != ETavletClass_Edit) return E_NOINTERFACE;
    _tagSEditData* e = m_data.edit;
    // The cast makes a negative limit a huge one, so -1 in effect leaves the text uncut.
    const UINT limit = (UINT)nMax;
    bool cut = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        e->nMax = limit;
        if (m_strName.size() > limit) {
            m_strName.resize(limit);
            // The selection position must not point past the shortened text.
            if ((UINT)e->nSel > limit) e->nSel = (int)limit;
            cut = true;
        }
    }
    // The line information depends on the text, so it is renewed before the redraw, and only if
    // something was cut off.
    if (cut) {
        EditGetLineInfo();
        Redraw(nullptr, TRUE);
    }
    return S_OK;
}

HRESULT CTavlet::SetMargins(UINT nLeft, UINT nRight) {
    if (m_class != ETavletClass_Edit) return E_NOINTERFACE;
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        _tagSEditData* e = m_data.edit;
        // Margins are kept unscaled; EditEnsureSelVisible scales them when it needs pixels.
        if (e->nMargins[0] == nLeft && e->nMargins[1] == nRight) return S_OK;
        e->nMargins[0] = nLeft;
        e->nMargins[1] = nRight;
    }
    Redraw(nullptr, TRUE);
    return S_OK;
}

HRESULT CTavlet::SetSel(int nSel, BOOL bNoScroll) {
    if (m_class != ETavletClass_Edit) return E_NOINTERFACE;
    _tagSEditData* e = m_data.edit;
    bool changed = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        if (nSel != e->nSel) {
            // The unsigned cast sends negative positions to the end together with those that are
            // too large: in a text of 5 characters both -1 and 9 become 5.
            UINT pos = (UINT)nSel;
            if (pos > m_strName.size()) pos = (UINT)m_strName.size();
            e->nSel = (int)pos;
            if (!HasStyle(ETavletStyle_Disabled) && HasStyle(ETavletStyle_Focused)) {
                e->bShowSel = TRUE;
                e->nState = 7;
            }
            changed = true;
        }
    }
    // This has to follow the store above, because it reads nSel. It also runs when the position
    // did not change, so the call can bring a position scrolled out of view back in. It is made
    // outside the lock since it may move the scroll bar, which notifies its parent.
    if (!bNoScroll) EditEnsureSelVisible();
    if (changed) Redraw(nullptr, TRUE);
    return S_OK;
}

HRESULT CTavlet::GetSel(int* pnSel) {
    if (m_class != ETavletClass_Edit) return E_NOINTERFACE;
    if (!pnSel) return E_INVALIDARG;
    *pnSel = m_data.edit->nSel;
    return S_OK;
}

#ifdef OB_TAVLET_LATER_EDITION
HRESULT CTavlet::GetLimitText(UINT* pnMax) {
    if (m_class != ETavletClass_Edit) return E_NOINTERFACE;
    if (!pnMax) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    *pnMax = m_data.edit->nMax;
    return S_OK;
}

HRESULT CTavlet::GetMargins(UINT* pnLeft, UINT* pnRight) {
    if (m_class != ETavletClass_Edit) return E_NOINTERFACE;
    if (!pnLeft || !pnRight) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    *pnLeft = m_data.edit->nMargins[0];
    *pnRight = m_data.edit->nMargins[1];
    return S_OK;
}
#endif

HRESULT CTavlet::GetFirstVisibleLine(int* pnLineIdx) {
    if (m_class != ETavletClass_Edit) return E_NOINTERFACE;
    if (!pnLineIdx) return E_INVALIDARG;
    *pnLineIdx = m_data.edit->nFirst;
    return S_OK;
}

// Returns S_FALSE when the position is already in view and S_OK when something had to move.
// Multi-line edits scroll by lines through their bar, single-line edits shift the text by pixels.
HRESULT CTavlet::EditEnsureSelVisible() {
    if (m_class != ETavletClass_Edit) return E_NOINTERFACE;
    _tagSEditData* e = m_data.edit;
    if (HasStyle(ETavletEditStyle_MultiLine)) {
        int line = 0, target = -1;
        {
            std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
            const TavletLineInfo& lines = *e->lineInfo;
            const int n = (int)lines.size();
            for (int i = 0; i < n; ++i) {
                if (lines[i].first <= e->nSel && (i + 1 == n || lines[i + 1].first > e->nSel)) {
                    line = i;
                    break;
                }
            }
            if (line >= e->nFirst && line <= e->nFirst + e->nVisibleLines - 1) return S_FALSE;
            target = line > e->nFirst ? line - e->nVisibleLines + 1 : line;
        }
        // nFirst is not written here. The bar gets the target with bSilent off, so that it passes
        // the new position on to its parent.
        if (e->scroll) e->scroll->SetScrollPos(target, FALSE);
        return S_OK;
    }
    OBRect client;
    GetClientRect(&client);
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    const int aw = client.w - ScaleX(e->nMargins[0]) - ScaleX(e->nMargins[1]);
    using theme_surface::StringWidth;
    // Pixel distance of the position from the start of the text. A password edit measures stars in
    // place of the real characters.
    const int co = HasStyle(ETavletEditStyle_Password) ? StringWidth(m_font, "*", 1) * e->nSel
                                                        : StringWidth(m_font, m_strName.c_str(), e->nSel);
    if (e->nOffsetX + co >= 0 && e->nOffsetX + co <= aw - 1) return S_FALSE;
    // With a text width of 100, a position at pixel 130 and no offset, the offset becomes 100 -
    // 130 - 1 = -31 and the position lands on pixel 99. Going back to pixel 20 then gives -11, so
    // the offset becomes -20 and the position lands on 0.
    if (e->nOffsetX + co > aw - 1) e->nOffsetX = aw - co - 1;
    else e->nOffsetX = -co;
    return S_OK;
}

// ---- ITavletAnime ------------------------------------------------------------

HRESULT CTavlet::Play() {
    // Play and Stop change only the state and leave progress alone, so playing goes on from where
    // it stopped unless Reset is called.
    if (m_class != ETavletClass_Anime) return E_NOINTERFACE;
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    m_data.anime->state = 1;
    return S_OK;
}

HRESULT CTavlet::Stop() {
    if (m_class != ETavletClass_Anime) return E_NOINTERFACE;
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    m_data.anime->state = 0;
    return S_OK;
}

HRESULT CTavlet::Reset() {
    if (m_class != ETavletClass_Anime) return E_NOINTERFACE;
    bool redraw;
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        _tagSAnimeData* a = m_data.anime;
        // progress / interval is the frame number. With an interval of 3, a progress of 7 is frame
        // 2 and needs a redraw, while 2 is still frame 0 and does not. The division relies on
        // SetInterval keeping the interval at 1 or more.
        redraw = a->progress / a->interval != 0;
        a->progress = 0;
    }
    if (redraw) Redraw(nullptr, TRUE);
    return S_OK;
}

HRESULT CTavlet::AddFrame(OBSurface* frame) {
    if (m_class != ETavletClass_Anime) return E_NOINTERFACE;
    if (!frame) return E_INVALIDARG;
    bool first;
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        m_data.anime->frames->push_back(theme_surface::Retain(frame));
        // Only the first frame changes what an empty animation has to show; later ones wait for
        // their turn.
        first = m_data.anime->frames->size() == 1;
    }
    if (first) Redraw(nullptr, TRUE);
    return S_OK;
}

HRESULT CTavlet::SetInterval(int miniSec) {
    if (m_class != ETavletClass_Anime) return E_NOINTERFACE;
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    _tagSAnimeData* a = m_data.anime;
    // The frame number is taken with the old interval, before it is replaced, so that the same
    // frame stays up. Frame 2 at interval 3 with progress 7 becomes progress 2 at interval 1; the
    // part of the frame already elapsed is dropped.
    const int frame = a->progress / a->interval;
    // Milliseconds become steps of 1/15 second, rounded down: 200 gives 3 and 100 gives 1. A value
    // such as 50 gives 0 and is raised to 1, because the interval is a divisor.
    a->interval = miniSec * 15 / 1000;
    if (a->interval < 1) a->interval = 1;
    a->progress = a->interval * frame;
    return S_OK;
}

#ifdef OB_TAVLET_LATER_EDITION
// Converts the stored steps back, so the answer may differ from what was set: 200 comes back as
// 200, but 100 was stored as 1 step and comes back as 66.
HRESULT CTavlet::GetInterval(int* pnMiniSec) {
    if (m_class != ETavletClass_Anime) return E_NOINTERFACE;
    if (!pnMiniSec) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    *pnMiniSec = m_data.anime->interval * 1000 / 15;
    return S_OK;
}
#endif
