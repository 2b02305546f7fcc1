// The widget factory and the plain entry points of the widget framework:
// start and stop, widgets from parameters or from XML descriptions (tree
// items whose named values are the element's attributes), position and size
// attributes with percentages and an origin, and the modal message box.
// Coordinates are design units of the 1024 x 600 screen.
#pragma once

#include "OBTreeItem.h"
#include "OBUnknown.h"
#include "OBXmlElement.h"
#include "OBXmbGuiManager.h"
#include "Tavlet.h"
#ifdef OB_TAVLET_LATER_EDITION
#include "TavletScript.h"
#endif

OB_DEFINE_GUID(IID_ITavletCore, 0x6F7077B2, 0x5446, 0x4D56, 0xA6, 0x1F, 0x18, 0xD4, 0x8C, 0xA6, 0x19, 0xF1);

// Message-box style: the low four bits choose the buttons, bits 8 to 11 the
// button that has the focus first.
enum _tagETavletMessageBoxStyle : DWORD {
    ETMBStyle_BasicStyleMask = 0xF,
    ETMBStyle_Ok = 0,
    ETMBStyle_OkCancel = 1,
    ETMBStyle_AbortRetryIgnore = 2,
    ETMBStyle_YesNoCancel = 3,
    ETMBStyle_YesNo = 4,
    ETMBStyle_RetryCancel = 5,
#ifdef OB_TAVLET_LATER_EDITION
    // Up to three buttons labelled by the text's bracketed head, "[A|B|C]".
    ETMBStyle_Custom = 15,
#endif
    ETMBStyle_DefaultButtonMask = 0xF00,
    ETMBStyle_DefaultButton1 = 0x000,
    ETMBStyle_DefaultButton2 = 0x100,
    ETMBStyle_DefaultButton3 = 0x200,
    ETMBStyle_DefaultButton4 = 0x300,
};
typedef _tagETavletMessageBoxStyle ETavletMessageBoxStyle;

// The chosen button; also the control identifier of that button.
enum _tagETavletMessageBoxResult {
    ETMBResult_Ok = 0,
    ETMBResult_Yes = 1,
    ETMBResult_No = 2,
    ETMBResult_Cancel = 3,
    ETMBResult_Abort = 4,
    ETMBResult_Retry = 5,
    ETMBResult_Ignore = 6,
#ifdef OB_TAVLET_LATER_EDITION
    // The buttons of the custom set, left to right.
    ETMBResult_Custom1 = 7,
    ETMBResult_Custom2 = 8,
    ETMBResult_Custom3 = 9,
#endif
};
typedef _tagETavletMessageBoxResult ETavletMessageBoxResult;

#ifdef OB_TAVLET_LATER_EDITION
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
#else
// Every widget handed out carries one reference and is the widget's kind
// interface (an animation's pointer answers AddFrame directly).
struct ITavletCore : IUnknown {
    virtual HRESULT OBCreateTavlet(IOBXmbGuiManager* mgr, ETavletClass tavletClass, DWORD tavletStyle,
                                   const char* pszName, int x, int y, int w, int h, float depth, ITavlet* parent,
                                   DWORD dwId, ITavletCallback* cb, ITavlet** ppTavlet) = 0;
    // The attribute "pos" (x, y, w, h) and "size" (w, h).
    virtual HRESULT OBGetPosition(INamedValues* prop, int* x, int* y, int* w, int* h, ITavlet* parent) = 0;
    virtual HRESULT OBGetSize(INamedValues* prop, int* w, int* h, ITavlet* parent) = 0;
    // "x,y,w,h": w and h may end in "%" of the parent's size (1024 x 600
    // without parent); the attribute "origin" "fx,fy" adds that fraction of
    // the reference size. w and h may be null. E_FAIL when absent.
    virtual HRESULT OBGetUserPosition(INamedValues* prop, const char* pszPropName, int* x, int* y, int* w, int* h,
                                      ITavlet* parent) = 0;
    // "w,h" or one value for both; "%" as above. E_FAIL when absent.
    virtual HRESULT OBGetUserSize(INamedValues* prop, const char* pszPropName, int* w, int* h,
                                  ITavlet* parent) = 0;
    virtual HRESULT OBCreateImageTavlet(IOBXmbGuiManager* mgr, const char* pszFileName, int x, int y, int w, int h,
                                        ITavlet* parent, ITavlet** ppTavlet) = 0;
    virtual HRESULT OBCreateImageTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent,
                                        ITavlet** ppTavlet) = 0;
    // text is a string id of the language table.
    virtual HRESULT OBCreateLabelTavlet(IOBXmbGuiManager* mgr, const char* text, int x, int y, int w, int h,
                                        ITavlet* parent, ITavlet** ppTavlet) = 0;
    virtual HRESULT OBCreateLabelTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent,
                                        ITavlet** ppTavlet) = 0;
    virtual HRESULT OBCreateButtonTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent,
                                         ITavlet** ppTavlet) = 0;
    virtual HRESULT OBCreateAnimeTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent,
                                        ITavlet** ppTavlet) = 0;
    // Blocks until a button is chosen. A style whose button set is unknown,
    // or whose default button is past the set's buttons, is refused with
    // E_INVALIDARG and no box is shown.
    virtual HRESULT OBMessageBoxTavlet(IOBXmbGuiManager* mgr, const char* pszTitle, const char* pszMsg,
                                       ETavletMessageBoxStyle mbStyle, ITavlet* parent,
                                       ETavletMessageBoxResult* pmbResult) = 0;
};
#endif

// Starts the framework (nested calls only count): the factory under
// Domain_TavletCore, the desktop under Domain_Desktop and Domain_ToolTips
// and, in the later edition, the script console under Domain_ScriptConsole.
// The theme must already be registered under Domain_Theme.
HRESULT OBTavletInitialize(IOBXmbGuiManager* mgr);
// The matching last call closes the input-method console, if any, stops the
// script console and unregisters what OBTavletInitialize registered.
HRESULT OBTavletUninitialize();

// The factory's operations for callers outside a class. Each fails with
// E_FAIL while the framework is stopped.
HRESULT OBCreateTavlet(IOBXmbGuiManager* mgr, ETavletClass tavletClass, DWORD tavletStyle, const char* pszName,
                       int x, int y, int w, int h, float depth, ITavlet* parent, DWORD dwId, ITavletCallback* cb,
                       ITavlet** ppTavlet);
#ifdef OB_TAVLET_LATER_EDITION
HRESULT OBGetUserSize(IXmlElement* element, const char* name, int* w, int* h, ITavlet* parent);
#else
HRESULT OBGetPosition(INamedValues* prop, int* x, int* y, int* w, int* h, ITavlet* parent);
HRESULT OBGetSize(INamedValues* prop, int* w, int* h, ITavlet* parent);
HRESULT OBGetUserPosition(INamedValues* prop, const char* pszPropName, int* x, int* y, int* w, int* h,
                          ITavlet* parent);
HRESULT OBGetUserSize(INamedValues* prop, const char* pszPropName, int* w, int* h, ITavlet* parent);
HRESULT OBCreateImageTavlet(IOBXmbGuiManager* mgr, const char* pszFileName, int x, int y, int w, int h,
                            ITavlet* parent, ITavlet** ppTavlet);
HRESULT OBCreateImageTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent, ITavlet** ppTavlet);
HRESULT OBCreateLabelTavlet(IOBXmbGuiManager* mgr, const char* text, int x, int y, int w, int h, ITavlet* parent,
                            ITavlet** ppTavlet);
HRESULT OBCreateLabelTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent, ITavlet** ppTavlet);
HRESULT OBCreateButtonTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent, ITavlet** ppTavlet);
HRESULT OBCreateAnimeTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent, ITavlet** ppTavlet);
HRESULT OBMessageBoxTavlet(IOBXmbGuiManager* mgr, const char* pszTitle, const char* pszMsg,
                           ETavletMessageBoxStyle mbStyle, ITavlet* parent, ETavletMessageBoxResult* pmbResult);
#endif
