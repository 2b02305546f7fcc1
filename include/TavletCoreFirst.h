// tamboro's widget factory, the first edition. TavletCore.h includes it after
// the message-box styles and results both editions share.
#pragma once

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

// The factory's operations for callers outside a class that only this
// edition has. Each fails with E_FAIL while the framework is stopped.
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
