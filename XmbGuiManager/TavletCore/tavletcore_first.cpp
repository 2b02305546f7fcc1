// The first edition's own steps of the factory and its plain entry points:
// sizes and positions as comma fields, no script console; and the message
// box's fixed button sets, which only a known set with its default button
// may show.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TavletCore/tavletcore_factory.h"
#include "TavletCore/tavletcore_messagebox.h"

namespace tavletcore {

// Percentages and origins refer to the parent's whole size.
void ReferenceSize(ITavlet* parent, int* w, int* h) { ParentSize(parent, w, h); }

void PositionReferenceSize(ITavlet* parent, int* w, int* h) { ParentSize(parent, w, h); }

namespace {

// One field of a comma list as a number; "%" at its end (before the next
// comma) makes it a share of `reference`.
int ReadField(const char* field, int reference) {
    int value = ReadInt(field);
    size_t len = strcspn(field, ",");
    if (len > 0 && field[len - 1] == '%') value = ClampToInt((double)((long long)value * reference / 100));
    return value;
}

}  // namespace

void ReadSizeFields(const char* value, int refW, int refH, int* w, int* h) {
    const char* second = NextField(value);
    if (w) *w = ReadField(value, refW);
    if (h) *h = ReadField(second ? second : value, refH);
}

HRESULT ReadPositionFields(const char* pos, const char* origin, int refW, int refH, int* x, int* y, int* w, int* h) {
    *x = *y = 0;
    if (w) *w = 0;
    if (h) *h = 0;
    const char* field = pos;
    if (!field) return E_FAIL;

    // x and y are plain numbers; w and h may be shares of the reference.
    *x = ReadInt(field);
    if ((field = NextField(field)) != nullptr) {
        *y = ReadInt(field);
        if ((field = NextField(field)) != nullptr) {
            if (w) *w = ReadField(field, refW);
            if ((field = NextField(field)) != nullptr && h) *h = ReadField(field, refH);
        }
    }

    if (origin) {
        float fx = 0.0f, fy = 0.0f;
        sscanf(origin, "%f,%f", &fx, &fy);
        *x = ClampToInt(*x + refW * (double)fx);
        *y = ClampToInt(*y + refH * (double)fy);
    }
    return S_OK;
}

void StartEditionConsoles(IOBXmbGuiManager*) {}

void StopEditionConsoles(IOBXmbGuiManager*) {}

}  // namespace tavletcore

// ---- Entry points of this edition ------------------------------------------------

HRESULT OBGetPosition(INamedValues* prop, int* x, int* y, int* w, int* h, ITavlet* parent) {
    return OBGetUserPosition(prop, "pos", x, y, w, h, parent);
}

HRESULT OBGetSize(INamedValues* prop, int* w, int* h, ITavlet* parent) {
    return OBGetUserSize(prop, "size", w, h, parent);
}

HRESULT OBGetUserPosition(INamedValues* prop, const char* pszPropName, int* x, int* y, int* w, int* h,
                          ITavlet* parent) {
    CComPtr<ITavletCore> core = TavletCore();
    return core ? core->OBGetUserPosition(prop, pszPropName, x, y, w, h, parent) : E_FAIL;
}

HRESULT OBGetUserSize(INamedValues* prop, const char* pszPropName, int* w, int* h, ITavlet* parent) {
    CComPtr<ITavletCore> core = TavletCore();
    return core ? core->OBGetUserSize(prop, pszPropName, w, h, parent) : E_FAIL;
}

#define TAVLET_FORWARD(call)                       \
    CComPtr<ITavletCore> core = TavletCore();         \
    if (!core) {                                   \
        if (ppTavlet) *ppTavlet = nullptr;         \
        return E_FAIL;                             \
    }                                              \
    return core->call

HRESULT OBCreateImageTavlet(IOBXmbGuiManager* mgr, const char* pszFileName, int x, int y, int w, int h,
                            ITavlet* parent, ITavlet** ppTavlet) {
    TAVLET_FORWARD(OBCreateImageTavlet(mgr, pszFileName, x, y, w, h, parent, ppTavlet));
}

HRESULT OBCreateImageTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent, ITavlet** ppTavlet) {
    TAVLET_FORWARD(OBCreateImageTavlet(mgr, pDesc, parent, ppTavlet));
}

HRESULT OBCreateLabelTavlet(IOBXmbGuiManager* mgr, const char* text, int x, int y, int w, int h, ITavlet* parent,
                            ITavlet** ppTavlet) {
    TAVLET_FORWARD(OBCreateLabelTavlet(mgr, text, x, y, w, h, parent, ppTavlet));
}

HRESULT OBCreateLabelTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent, ITavlet** ppTavlet) {
    TAVLET_FORWARD(OBCreateLabelTavlet(mgr, pDesc, parent, ppTavlet));
}

HRESULT OBCreateButtonTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent, ITavlet** ppTavlet) {
    TAVLET_FORWARD(OBCreateButtonTavlet(mgr, pDesc, parent, ppTavlet));
}

HRESULT OBCreateAnimeTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent, ITavlet** ppTavlet) {
    TAVLET_FORWARD(OBCreateAnimeTavlet(mgr, pDesc, parent, ppTavlet));
}

#undef TAVLET_FORWARD

HRESULT OBMessageBoxTavlet(IOBXmbGuiManager* mgr, const char* pszTitle, const char* pszMsg,
                           ETavletMessageBoxStyle mbStyle, ITavlet* parent, ETavletMessageBoxResult* pmbResult) {
    CComPtr<ITavletCore> core = TavletCore();
    return core ? core->OBMessageBoxTavlet(mgr, pszTitle, pszMsg, mbStyle, parent, pmbResult) : E_FAIL;
}

// ---- the message box -----------------------------------------------------------

namespace {

struct SButtonSet {
    int count;
    SMessageBoxButton buttons[3];
};

// Buttons of each set, left to right.
const SButtonSet kButtonSets[] = {
    {1, {{"OK", ETMBResult_Ok}}},
    {2, {{"OK", ETMBResult_Ok}, {"Cancel", ETMBResult_Cancel}}},
    {3, {{"Abort", ETMBResult_Abort}, {"Retry", ETMBResult_Retry}, {"Ignore", ETMBResult_Ignore}}},
    {3, {{"Yes", ETMBResult_Yes}, {"No", ETMBResult_No}, {"Cancel", ETMBResult_Cancel}}},
    {2, {{"Yes", ETMBResult_Yes}, {"No", ETMBResult_No}}},
    {2, {{"Retry", ETMBResult_Retry}, {"Cancel", ETMBResult_Cancel}}},
};
const DWORD kButtonSetCount = sizeof kButtonSets / sizeof kButtonSets[0];

}  // namespace

int CMessageBoxTavlet::ButtonCount(DWORD style) {
    DWORD set = style & ETMBStyle_BasicStyleMask;
    return set < kButtonSetCount ? kButtonSets[set].count : 0;
}

BOOL CMessageBoxTavlet::IsValidStyle(DWORD style) {
    int count = ButtonCount(style);
    return count > 0 && (int)((style & ETMBStyle_DefaultButtonMask) >> 8) < count;
}

// Styles come from other processes too: a box without a working button
// could never be closed.
bool CMessageBoxTavlet::AcceptsStyle(DWORD style) { return IsValidStyle(style) != FALSE; }

// This edition has no custom set.
std::vector<SMessageBoxButton> CMessageBoxTavlet::StyleButtons(DWORD style, std::string*) {
    const DWORD set = style & ETMBStyle_BasicStyleMask;
    if (set >= kButtonSetCount) return {};
    return std::vector<SMessageBoxButton>(kButtonSets[set].buttons, kButtonSets[set].buttons + kButtonSets[set].count);
}

// A key no language file holds shows nothing.
std::string CMessageBoxTavlet::ButtonCaption(IOBXmbGuiManager* mgr, const SMessageBoxButton& button) {
    bool found = false;
    std::string caption = TavletLoadString(mgr, button.label.c_str(), &found);
    return found ? caption : std::string();
}

// No decorations; the default button is focused when the set has it.
HRESULT CMessageBoxTavlet::FinishLayout(ITavlet*, IXmlElement*, const std::vector<ITavlet*>& buttons, int defaultButton,
                                       HRESULT) {
    if (defaultButton < (int)buttons.size()) buttons[defaultButton]->SetFocus();
    return S_OK;
}
