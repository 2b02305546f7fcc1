// CTavlet's own steps in tamboro's widgets, the first edition: the parent
// takes a widget before its parts exist, buttons only tell their parent, and
// there is no view kind.
#include <algorithm>
#include <string>
#include <vector>

#include "TavletTheme.h"
#include "Tavlet/tavlet_input.h"

const STavletEdition kTavletEdition = {ETavletStyle_NeedFocus, false, S_FALSE, true, E_FAIL, false};

// The whole paste at once, without its zero bytes.
std::vector<std::string> CTavlet::PastePieces(const std::string& pasted) {
    std::string text = pasted;
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return {text};
}

void CTavlet::CreateButtonData() { m_data.stat = new _tagSStaticData(); }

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

namespace tavlet_input {

HRESULT ProcessKey(CTavlet* t, const char* record) { return ProcessKeyInOrder(t, record); }

// The parent alone hears of the click: these buttons name no function.
void ButtonClicked(CTavlet* t) { NotifyParent(t, ETavletNotify_ButtonClick, 0); }

// This edition has no view kind: every plane is the client area.
void AddViewPoint(CTavlet*, SOBIPMouseEvent*) {}

HRESULT OtherKindMouse(CTavlet*, const SOBIPMouseEvent&, bool, HRESULT result) { return result; }

}  // namespace tavlet_input
