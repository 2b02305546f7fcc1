// CTavlet's own steps in tamboro's widgets, the first edition: the parent
// takes a widget before its parts exist, buttons only tell their parent,
// Destroy waits for the busy count, the parent keeps a menu's pop-up, and
// there is no view kind.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "TavletTheme.h"
#include "Tavlet/tavlet_input.h"
#include "Tavlet/tavlet_util.h"

const STavletEdition kTavletEdition = {
    ETavletStyle_NeedFocus,  // pressFocusStyles
    false,  // partsBeforeParent
    S_FALSE,  // nothingDrawn
    true,  // blendOnDraw
    E_FAIL,  // noConsoleKey
    false,  // typedKeysReachParent
    false,  // releasesPressOnLeave
    false,  // clientOriginAtBorder
    false,  // focusPassesToFirstChild
    false,  // orphanChildShownAlone
    false,  // hideLeavesParentFocus
    false,  // rangeMovesNotify
    false,  // scrollPosClamps
    false,  // lineInfoForTextsOnly
    false,  // insertsWholeCharacters
    ";,./\\-=+_'\"[]{}|!@#$%^&*()<>~`",  // typablePunctuation
    true,  // typesZeroByte
    false,  // progressFromClientOrigin
    false,  // staticLastLineToEnd
    false,  // staticEllipsis
    false,  // dropListTextInClient
    false,  // menuFlipsOnlyToFit
    9.9f,  // tipDepth
    false,  // tipLabelFitsText
    false,  // tipShownAfterLabel
};

// The whole paste at once, without its zero bytes.
std::vector<std::string> CTavlet::PastePieces(const std::string& pasted) {
    std::string text = pasted;
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return {text};
}

void CTavlet::CreateButtonData() { m_data.stat = new _tagSStaticData(); }

// A button's record is a static's.
void CTavlet::FreeButtonData() { FreeStaticData(); }

void CTavlet::FreeOtherKindData() {}

// This edition registers no identifiers.
void CTavlet::ForgetUuid() {}

void CTavlet::ReleaseMenuPopup() { TavletRelease(m_menuPopup); }

// ---- the busy count that Destroy waits for -----------------------------------

void CTavlet::BusyEnter() {
    std::unique_lock<std::mutex> lock(m_dataConditionMutex);
    const std::thread::id me = std::this_thread::get_id();
    // An operation started while another thread destroys the widget waits
    // until that Destroy is over.
    m_dataCondition.wait(lock, [&] { return !m_bDestroying || m_destroyThread == me; });
    ++m_dataSemVal;
    m_busyThreads.push_back(me);
}

void CTavlet::BusyLeave() {
    std::lock_guard<std::mutex> lock(m_dataConditionMutex);
    const std::thread::id me = std::this_thread::get_id();
    auto it = std::find(m_busyThreads.begin(), m_busyThreads.end(), me);
    if (it != m_busyThreads.end()) m_busyThreads.erase(it);
    if (--m_dataSemVal <= 0) m_dataCondition.notify_all();
    else m_dataCondition.notify_all();
}

// Waits for Create, SetSize, SetName and SetFont running on other threads;
// those of this thread (a Destroy from their callback) are not waited for.
// Busy operations that start meanwhile on other threads wait until this
// Destroy is over.
void CTavlet::BusyWaitBeforeDestroy() {
    std::unique_lock<std::mutex> lock(m_dataConditionMutex);
    const std::thread::id me = std::this_thread::get_id();
    m_bDestroying = TRUE;
    m_destroyThread = me;
    m_dataCondition.wait(lock, [&] {
        LONG mine = (LONG)std::count(m_busyThreads.begin(), m_busyThreads.end(), me);
        return m_dataSemVal - mine <= 0;
    });
}

void CTavlet::BusyDestroyDone() {
    std::lock_guard<std::mutex> lock(m_dataConditionMutex);
    m_bDestroying = FALSE;
    m_dataCondition.notify_all();
}

void CTavlet::ReadMenuItemConfig(ITavletTheme* theme) {
    theme->GetMenuItemConfig(&m_data.menu->nItemHeight, &m_data.menu->nIconWidth, &m_data.menu->surfaceCheck);
}

void CTavlet::DrawName(ITavletTheme* theme, DWORD style, DWORD state) {
    theme->DrawText(m_surface, m_class, style, state, m_font, m_strName.c_str());
}

// Any checked widget shows its hover picture when hovered, else its pressed one.
bool CTavlet::CheckedImage(bool hovered, OBSurface** image) const {
    if (m_surfaceBgHover && hovered) *image = m_surfaceBgHover;
    else *image = m_surfaceBgDown ? m_surfaceBgDown : m_surfaceBgNormal;
    return true;
}

// This edition's kinds are all shared.
bool CTavlet::CreateOtherKindData() { return false; }

void CTavlet::CreateOtherKindParts() {}

bool CTavlet::DrawOtherKindClient() { return false; }

void CTavlet::SubtractViewPoint(int*, int*) const {}

const IID* CTavlet::OtherKindFace() const { return nullptr; }

void CTavlet::ScreenViewShift(int*, int*) {}

void CTavlet::ClientViewShift(int*, int*) {}

void CTavlet::OtherKindFocused(ITavlet*) {}

void CTavlet::OtherKindScrolled(DWORD_PTR, int) {}

// A menu passes its items' commands on to its parent.
bool CTavlet::MenuPassesOn(ETavletMessage msg) { return msg == ETavletMessage_Command; }

// ---- menus ---------------------------------------------------------------------

bool CTavlet::MenuSeparatorItem(DWORD, DWORD, int, int*, ITavlet**) { return false; }

void CTavlet::MenuTakeFocus(bool) { MenuPopupAtParent(); }

void CTavlet::MenuClosed() { MenuLeaveParent(); }

// Scroll bars do not answer their fullness here.
void CTavlet::KeepFullness(float) {}

// The popup keeps the depth it was made with.
void CTavlet::RaiseDropList(ITavletListBox*) {}

namespace tavlet_input {

HRESULT ProcessKey(CTavlet* t, const char* record) { return ProcessKeyInOrder(t, record); }

// The parent alone hears of the click: these buttons name no function.
void ButtonClicked(CTavlet* t) { NotifyParent(t, ETavletNotify_ButtonClick, 0); }

// This edition has no view kind: every plane is the client area.
void AddViewPoint(CTavlet*, SOBIPMouseEvent*) {}

HRESULT OtherKindMouse(CTavlet*, const SOBIPMouseEvent&, bool, HRESULT result) { return result; }

}  // namespace tavlet_input
