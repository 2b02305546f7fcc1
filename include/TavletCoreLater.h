// The later edition's widget factory: layouts, creators and script values.
// TavletCore.h includes it after the message-box styles and results both
// editions share.
#pragma once

#include "TavletScript.h"

// Builds a widget for a layout element whose name the factory does not know:
// S_OK with one widget reference in *out when it made one.
typedef HRESULT (*OBTavletCreatorProc)(IOBXmbGuiManager* gui, IXmlElement* element, const char* name,
                                       ITavlet* parent, ITavlet** out);

// The later edition's factory. Layout elements name a widget kind and carry
// its attributes; percentages and "origin" measure the parent's client area
// (1024 x 600 without parent). Script engines pass function calls as a list
// [name, argument, result] with the signature "C".
struct ITavletCore : IUnknown {
    // A layout from an "http://" address, a file or XML text.
    virtual HRESULT OBCreateTavlet(IOBXmbGuiManager* gui, const char* source, const char* kind, ITavlet* parent,
                                   ITavlet** out) = 0;
    // kind null: the element's own name. out may be null.
    virtual HRESULT OBCreateTavlet(IOBXmbGuiManager* gui, IXmlElement* element, const char* kind, ITavlet* parent,
                                   ITavlet** out) = 0;
    virtual HRESULT OBCreateTavlet(IOBXmbGuiManager* gui, ITreeItem* item, ITavlet* parent, ITavlet** out) = 0;
    // The widget's Create sends ETavletMessage_Create to cb.
    virtual HRESULT OBCreateTavlet(IOBXmbGuiManager* mgr, ETavletClass tavletClass, DWORD tavletStyle,
                                   const char* pszName, int x, int y, int w, int h, float depth, ITavlet* parent,
                                   DWORD dwId, ITavletCallback* cb, ITavlet** ppTavlet) = 0;
    // The attribute "pos" (x, y, w, h) and "size" (w, h).
    virtual HRESULT OBGetPosition(IXmlElement* element, int* x, int* y, int* w, int* h, ITavlet* parent) = 0;
    virtual HRESULT OBGetPosition(INamedValues* prop, int* x, int* y, int* w, int* h, ITavlet* parent) = 0;
    virtual HRESULT OBGetSize(IXmlElement* element, int* w, int* h, ITavlet* parent) = 0;
    virtual HRESULT OBGetSize(INamedValues* prop, int* w, int* h, ITavlet* parent) = 0;
    // "x,y,w,h": w and h may end in "%"; "origin" "fx,fy" adds that fraction
    // of the reference area. w and h may be null. E_FAIL when absent.
    virtual HRESULT OBGetUserPosition(IXmlElement* element, const char* name, int* x, int* y, int* w, int* h,
                                      ITavlet* parent) = 0;
    virtual HRESULT OBGetUserPosition(INamedValues* prop, const char* name, int* x, int* y, int* w, int* h,
                                      ITavlet* parent) = 0;
    // "w,h" or one value for both; "%" as above. E_FAIL, w and h untouched,
    // when absent.
    virtual HRESULT OBGetUserSize(IXmlElement* element, const char* name, int* w, int* h, ITavlet* parent) = 0;
    virtual HRESULT OBGetUserSize(INamedValues* prop, const char* name, int* w, int* h, ITavlet* parent) = 0;
#ifndef WELKARA
    // Creators are asked in the order they were added; duplicates are kept.
    virtual HRESULT AddCreator(OBTavletCreatorProc creator) = 0;
    // Removes the first entry; S_FALSE when there is none.
    virtual HRESULT RemoveCreator(OBTavletCreatorProc creator) = 0;
#endif
    virtual HRESULT OBCreateImageTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent,
                                        ITavlet** ppTavlet) = 0;
    virtual HRESULT OBCreateImageTavlet(IOBXmbGuiManager* mgr, const char* pszFileName, int x, int y, int w, int h,
                                        ITavlet* parent, ITavlet** ppTavlet) = 0;
    virtual HRESULT OBCreateLabelTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent,
                                        ITavlet** ppTavlet) = 0;
    // text is a string id of the language table.
    virtual HRESULT OBCreateLabelTavlet(IOBXmbGuiManager* mgr, const char* text, int x, int y, int w, int h,
                                        ITavlet* parent, ITavlet** ppTavlet) = 0;
    virtual HRESULT OBCreateButtonTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent,
                                         ITavlet** ppTavlet) = 0;
    virtual HRESULT OBCreateAnimeTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent,
                                        ITavlet** ppTavlet) = 0;
    // Blocks until a button is chosen.
    virtual HRESULT OBMessageBoxTavlet(IOBXmbGuiManager* mgr, const char* pszTitle, const char* pszMsg,
                                       ETavletMessageBoxStyle mbStyle, ITavlet* parent,
                                       ETavletMessageBoxResult* pmbResult) = 0;
#ifndef WELKARA
    // The name (owned by the list) and the argument of a call; an argument
    // the call lacks reads as the integer 0.
    virtual HRESULT GetFunctionArgs(const char* signature, ITSList* call, const char** name,
                                    IUnknown** argument) = 0;
    // Appends the result, the integer 0 for null.
    virtual HRESULT SetFunctionResult(const char* signature, ITSList* call, IUnknown* result) = 0;
    // A new value with one reference in *out (null when memory ran out);
    // always S_OK. A null text gives the empty string.
    virtual HRESULT CreateString(ITSString** out, const char* value) = 0;
    virtual HRESULT CreateInteger(ITSInteger** out, LONG value) = 0;
    virtual HRESULT CreateList(ITSList** out) = 0;
#endif
    // The destructor ends the table.
    virtual ~ITavletCore() = default;
};

// The factory's operations for callers outside a class that only this
// edition has. Each fails with E_FAIL while the framework is stopped.
HRESULT OBGetUserSize(IXmlElement* element, const char* name, int* w, int* h, ITavlet* parent);
