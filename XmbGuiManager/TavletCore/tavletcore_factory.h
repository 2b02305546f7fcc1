// CTavletCore: the one widget factory of the process, reached through the
// plain entry points of TavletCore.h, and the attribute readers it shares
// with the desktop and the message box.
#pragma once

#include <string>
#include <vector>

#include "TavletCore.h"

class CTavletCore final : public ITavletCore {
public:
    CTavletCore() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT OBCreateTavlet(IOBXmbGuiManager* mgr, ETavletClass tavletClass, DWORD tavletStyle, const char* pszName,
                           int x, int y, int w, int h, float depth, ITavlet* parent, DWORD dwId,
                           ITavletCallback* cb, ITavlet** ppTavlet) override;
#ifdef OB_TAVLET_LATER_EDITION
    HRESULT OBCreateTavlet(IOBXmbGuiManager* gui, const char* source, const char* kind, ITavlet* parent,
                           ITavlet** out) override;
    HRESULT OBCreateTavlet(IOBXmbGuiManager* gui, IXmlElement* element, const char* kind, ITavlet* parent,
                           ITavlet** out) override;
    HRESULT OBCreateTavlet(IOBXmbGuiManager* gui, ITreeItem* item, ITavlet* parent, ITavlet** out) override;
    HRESULT OBGetPosition(IXmlElement* element, int* x, int* y, int* w, int* h, ITavlet* parent) override;
    HRESULT OBGetSize(IXmlElement* element, int* w, int* h, ITavlet* parent) override;
    HRESULT OBGetUserPosition(IXmlElement* element, const char* name, int* x, int* y, int* w, int* h,
                              ITavlet* parent) override;
    HRESULT OBGetUserSize(IXmlElement* element, const char* name, int* w, int* h, ITavlet* parent) override;
#ifdef OB_TAVLET_SETUVO
    HRESULT AddCreator(OBTavletCreatorProc creator) override;
    HRESULT RemoveCreator(OBTavletCreatorProc creator) override;
    HRESULT GetFunctionArgs(const char* signature, ITSList* call, const char** name, IUnknown** argument) override;
    HRESULT SetFunctionResult(const char* signature, ITSList* call, IUnknown* result) override;
    HRESULT CreateString(ITSString** out, const char* value) override;
    HRESULT CreateInteger(ITSInteger** out, LONG value) override;
    HRESULT CreateList(ITSList** out) override;
#endif
#endif
    HRESULT OBGetPosition(INamedValues* prop, int* x, int* y, int* w, int* h, ITavlet* parent) override;
    HRESULT OBGetSize(INamedValues* prop, int* w, int* h, ITavlet* parent) override;
    HRESULT OBGetUserPosition(INamedValues* prop, const char* pszPropName, int* x, int* y, int* w, int* h,
                              ITavlet* parent) override;
    HRESULT OBGetUserSize(INamedValues* prop, const char* pszPropName, int* w, int* h, ITavlet* parent) override;
    HRESULT OBCreateImageTavlet(IOBXmbGuiManager* mgr, const char* pszFileName, int x, int y, int w, int h,
                                ITavlet* parent, ITavlet** ppTavlet) override;
    HRESULT OBCreateImageTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent,
                                ITavlet** ppTavlet) override;
    HRESULT OBCreateLabelTavlet(IOBXmbGuiManager* mgr, const char* text, int x, int y, int w, int h,
                                ITavlet* parent, ITavlet** ppTavlet) override;
    HRESULT OBCreateLabelTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent,
                                ITavlet** ppTavlet) override;
    HRESULT OBCreateButtonTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent,
                                 ITavlet** ppTavlet) override;
    HRESULT OBCreateAnimeTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent,
                                ITavlet** ppTavlet) override;
    HRESULT OBMessageBoxTavlet(IOBXmbGuiManager* mgr, const char* pszTitle, const char* pszMsg,
                               ETavletMessageBoxStyle mbStyle, ITavlet* parent,
                               ETavletMessageBoxResult* pmbResult) override;

private:
    ~CTavletCore() = default;

    LONG m_nRef = 0;
#ifdef OB_TAVLET_SETUVO
    std::vector<OBTavletCreatorProc> m_creators;
#endif
};

// ---- Helpers of the framework's own sources ---------------------------------

// The factory with one reference, or null while the framework is stopped.
CComPtr<ITavletCore> TavletCore();

// A "w,h" (or one value for both) size attribute; "%" fields are shares of
// the parent's size, 1024 x 600 without parent. E_FAIL when absent.
HRESULT TavletReadUserSize(INamedValues* prop, const char* name, int* w, int* h, ITavlet* parent);

// The text of a string id from the GUI manager's language table; an id the
// table lacks is returned unchanged, and `found` (when given) says which.
std::string TavletLoadString(IOBXmbGuiManager* mgr, const char* id, bool* found = nullptr);

// A font of the language table with one reference, or null.
OBFont* TavletLoadFont(IOBXmbGuiManager* mgr, const char* id);

// An image file loaded at design size w x h (0 takes the image's own size)
// with one reference, or null.
OBSurface* TavletLoadImage(IOBXmbGuiManager* mgr, const char* path, int w, int h);

// "#RRGGBBAA"; fields that are not there stay 255.
void TavletParseColor(const char* text, BYTE rgba[4]);

// ---- Steps of the factory the editions share ----------------------------------
namespace tavletcore {

// Layout numbers come from files: values past the int range are held at its
// ends instead of overflowing.
int ClampToInt(double v);
// The leading decimal number of a text (sign allowed), as atoi reads it.
int ReadInt(const char* text);
// A named value of a description, or null.
const char* Attribute(INamedValues* prop, const char* name);
// The field after the next comma, or null when there is none.
const char* NextField(const char* field);
// The parent's size, 1024 x 600 without parent.
void ParentSize(ITavlet* parent, int* w, int* h);
// Gives the caller its own reference, when it asked for one.
void HandOut(ITavlet* tavlet, ITavlet** ppTavlet);

// ---- one definition per edition (tavletcore_first.cpp, windows/tavlet/tavletcore_layout.cpp)
// What percentages and "origin" of a size and of a position refer to.
void ReferenceSize(ITavlet* parent, int* w, int* h);
void PositionReferenceSize(ITavlet* parent, int* w, int* h);
// A size text ("w,h" or one value for both) against the reference size.
void ReadSizeFields(const char* value, int refW, int refH, int* w, int* h);
// A position text and its origin; E_FAIL without position.
HRESULT ReadPositionFields(const char* pos, const char* origin, int refW, int refH, int* x, int* y, int* w, int* h);
// The consoles the framework registers beside the desktop.
void StartEditionConsoles(IOBXmbGuiManager* mgr);
void StopEditionConsoles(IOBXmbGuiManager* mgr);

}  // namespace tavletcore
