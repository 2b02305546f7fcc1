// The first edition's own steps of the factory and its plain entry points:
// sizes and positions as comma fields, no script console.
#include <cstdio>
#include <cstring>

#include "TavletCore/tavletcore_factory.h"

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
