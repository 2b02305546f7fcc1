// Every operation of the widget, factory, GUI manager, universe and
// surface interfaces answering E_NOTIMPL (or 0), for the fakes of the
// Windows tests: a fake derives from one and overrides what it serves.
// Reference counting deletes at 0; QueryInterface answers the interface
// and IUnknown.
#pragma once

#include "OBGraphic.h"
#include "OBXmbGuiManager.h"
#include "TavletCore.h"

// The stubs take their parameters only to ignore them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace test_support {

// Reference counting (deleting at 0) and QueryInterface for IUnknown and
// what Answers accepts.
template <class I>
class CStubObject : public I {
public:
    // Virtual, so that deleting through the stub also runs the destructor of the fake. A fake kept
    // on the stack needs a reference held for its whole life, or the last Release would delete it.
    virtual ~CStubObject() = default;
    // IUnknown is settled here, so Answers deals just with the ids of the interface itself.
    // Whatever id is accepted, the caller gets the object as I; a fake that serves a second,
    // unrelated interface has to override this method.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || Answers(iid)) return OBAnswerInterface<I>(this, out);
        *out = nullptr;
        // An id that is not accepted leaves a null pointer, so the caller has nothing to release.
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()

protected:
    virtual bool Answers(REFIID iid) = 0;
    // Starts at 0: a new fake belongs to nobody until its first AddRef. It is protected so that a
    // fake can show the count to its test.
    LONG m_nRef = 0;
};

// An animation widget.
class CStubTavletAnime : public CStubObject<ITavletAnime> {
protected:
    // Code that asks for the plain widget interface gets the same object as code that asks for the
    // animation.
    bool Answers(REFIID iid) override { return iid == IID_ITavletAnime || iid == IID_ITavlet; }

public:
    // E_NOTIMPL is a failure code, so callers that test with FAILED or SUCCEEDED take their error
    // path until a fake overrides the method. The arguments are not read, so null pointers do no
    // harm here.
    HRESULT SetName(const char* psz) override { return E_NOTIMPL; }
    // Output parameters keep whatever the caller put in them, here and in the getters below. Code
    // under test that ignores the result goes on with its own initial value.
    HRESULT GetName(const char** ppsz) override { return E_NOTIMPL; }
    HRESULT GetClass(ETavletClass* tavletClass) override { return E_NOTIMPL; }
    HRESULT GetStyle(DWORD* tavletStyle) override { return E_NOTIMPL; }
    HRESULT Enable(BOOL bEnable) override { return E_NOTIMPL; }
    HRESULT IgnoreChildren(BOOL bIgnore) override { return E_NOTIMPL; }
    HRESULT SetSelected(BOOL bSelected) override { return E_NOTIMPL; }
    // Nothing is recorded, so a fake that serves Move for code that reads the place back must
    // serve GetPosition as well.
    HRESULT Move(int x, int y, float scale, int alpha, BOOL bImmediately) override { return E_NOTIMPL; }
    HRESULT SetDepth(float depth, BOOL bImmediately) override { return E_NOTIMPL; }
#ifdef OB_TAVLET_LATER_EDITION
    // The depth is the return value itself, so there is no way to report failure: callers see 0 as
    // a real depth. A fake whose stacking order matters must override both depth getters.
    float GetDepth() override { return 0.0f; }
    float GetTopLevelDepth() override { return 0.0f; }
#endif
    HRESULT GetPosition(int* px, int* py, float* pscale, int* palpha) override { return E_NOTIMPL; }
    HRESULT SetSize(int w, int h) override { return E_NOTIMPL; }
    HRESULT GetSize(int* pw, int* ph) override { return E_NOTIMPL; }
    HRESULT GetClientRect(OBRect* pRect) override { return E_NOTIMPL; }
    HRESULT ScreenToClient(int x, int y, int* xClient, int* yClient) override { return E_NOTIMPL; }
    HRESULT ClientToScreen(int x, int y, int* xScreen, int* yScreen) override { return E_NOTIMPL; }
    // Parent and child are neither stored nor referenced, so linking fakes through these calls
    // does not keep them alive. The test has to hold its own reference to each.
    HRESULT SetParent(ITavlet* parent) override { return E_NOTIMPL; }
    HRESULT GetParent(ITavlet** parent) override { return E_NOTIMPL; }
    HRESULT AddChild(ITavlet* child) override { return E_NOTIMPL; }
    HRESULT RemoveChild(ITavlet* child) override { return E_NOTIMPL; }
    HRESULT GetChildById(DWORD dwId, ITavlet** child) override { return E_NOTIMPL; }
    // Neither Destroy nor Close touches the reference count; the object goes away through Release.
    HRESULT Destroy() override { return E_NOTIMPL; }
    HRESULT Close() override { return E_NOTIMPL; }
    HRESULT GetTopLevelTavlet(ITavlet** top) override { return E_NOTIMPL; }
    HRESULT Show(EShowTavlet sv) override { return E_NOTIMPL; }
    HRESULT Redraw(const OBRect* pRect, BOOL bClientOnly) override { return E_NOTIMPL; }
    HRESULT SetStateImages(OBSurface* base, OBSurface* down, OBSurface* hover) override { return E_NOTIMPL; }
    HRESULT SetFont(OBFont* font) override { return E_NOTIMPL; }
    HRESULT GetFont(OBFont** font) override { return E_NOTIMPL; }
    HRESULT SetTextColor(BYTE r, BYTE g, BYTE b, BYTE a) override { return E_NOTIMPL; }
    HRESULT GetTextColor(BYTE* r, BYTE* g, BYTE* b, BYTE* a) override { return E_NOTIMPL; }
    HRESULT SetBgColor(BYTE r, BYTE g, BYTE b, BYTE a) override { return E_NOTIMPL; }
    HRESULT GetBgColor(BYTE* r, BYTE* g, BYTE* b, BYTE* a) override { return E_NOTIMPL; }
    HRESULT Notify(ETavletNotify notify, DWORD_PTR param1, DWORD_PTR param2) override { return E_NOTIMPL; }
    // The name has two overloads. A fake that overrides one hides the other for calls through the
    // fake's own type, while calls through the interface still reach both; a using declaration
    // brings the hidden one back.
    HRESULT SetFocus() override { return E_NOTIMPL; }
    HRESULT SetFocus(ITavlet* focus) override { return E_NOTIMPL; }
    HRESULT GetFocusedCtrl(ITavlet** focus) override { return E_NOTIMPL; }
    HRESULT GetCtrlId(DWORD* pdwId) override { return E_NOTIMPL; }
    HRESULT SetCtrlId(DWORD dwId) override { return E_NOTIMPL; }
    // The Windows headers define a macro of this name. The interface and this stub must be
    // compiled with the same macro state, or the override would have a different name from the
    // method it is meant for.
    HRESULT SendMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) override { return E_NOTIMPL; }
    HRESULT SetHover(BOOL bHover, int x, int y) override { return E_NOTIMPL; }
    HRESULT GetHover(ITavlet** hover) override { return E_NOTIMPL; }
    // Here the overloads differ in meaning too: this one names the widget, the one above takes a
    // flag and a point. A fake that tracks hovering may need both.
    HRESULT SetHover(ITavlet* hover) override { return E_NOTIMPL; }
    HRESULT SetToolTips(const char* pszTips) override { return E_NOTIMPL; }
    HRESULT SetClientBorders(int left, int top, int right, int bottom) override { return E_NOTIMPL; }
    HRESULT GetMoving(BOOL* bMoving) override { return E_NOTIMPL; }
#ifndef OB_TAVLET_SETUVO
    // The conditions have to match those of the interface headers. An override of a method that
    // the interface lacks does not compile, and a pure method left out here would keep the class
    // abstract.
    HRESULT SetMenuPopup(ITavlet* menu) override { return E_NOTIMPL; }
#endif
#ifdef OB_TAVLET_LATER_EDITION
    HRESULT GetClientBorders(int* left, int* top, int* right, int* bottom) override { return E_NOTIMPL; }
    HRESULT SetCallback(ITavletCallback* cb) override { return E_NOTIMPL; }
    HRESULT GetCallback(ITavletCallback** cb) override { return E_NOTIMPL; }
#endif
#ifdef OB_TAVLET_SETUVO
    // Tested apart from OB_TAVLET_LATER_EDITION, so a build that defines both macros gets both
    // groups of methods.
    HRESULT GetToolTips(const char** text) override { return E_NOTIMPL; }
    HRESULT SetUuid(const GUID* id) override { return E_NOTIMPL; }
    HRESULT Function(const char* name, IUnknown* argument, IUnknown** result) override { return E_NOTIMPL; }
#endif
    // No timer stands behind these calls: a fake that wants frames to advance has to do it itself,
    // or let the test step it.
    HRESULT Play() override { return E_NOTIMPL; }
    HRESULT Stop() override { return E_NOTIMPL; }
    HRESULT Reset() override { return E_NOTIMPL; }
    // The frame is not kept and gains no reference, so it stays entirely the caller's.
    HRESULT AddFrame(OBSurface* frame) override { return E_NOTIMPL; }
    HRESULT SetInterval(int miniSec) override { return E_NOTIMPL; }
#ifdef OB_TAVLET_LATER_EDITION
    HRESULT GetInterval(int* pnMiniSec) override { return E_NOTIMPL; }
#endif
};

// The widget factory.
class CStubTavletCore : public CStubObject<ITavletCore> {
protected:
    // The factory answers to one id of its own, besides IUnknown.
    bool Answers(REFIID iid) override { return iid == IID_ITavletCore; }

public:
    // The four overloads differ in where the widget's description comes from: text, an XML
    // element, a tree item or separate arguments. A fake should override the form that the code
    // under test calls, since the others go on failing.
    HRESULT OBCreateTavlet(IOBXmbGuiManager* gui, const char* source, const char* kind, ITavlet* parent, ITavlet** out) override { return E_NOTIMPL; }
    HRESULT OBCreateTavlet(IOBXmbGuiManager* gui, IXmlElement* element, const char* kind, ITavlet* parent, ITavlet** out) override { return E_NOTIMPL; }
    HRESULT OBCreateTavlet(IOBXmbGuiManager* gui, ITreeItem* item, ITavlet* parent, ITavlet** out) override { return E_NOTIMPL; }
    // The callback is neither kept nor called. A fake that makes widgets here has to pass it on if
    // the test expects messages.
    HRESULT OBCreateTavlet(IOBXmbGuiManager* mgr, ETavletClass tavletClass, DWORD tavletStyle, const char* pszName, int x, int y, int w, int h, float depth, ITavlet* parent, DWORD dwId, ITavletCallback* cb, ITavlet** ppTavlet) override { return E_NOTIMPL; }
    // The element and named-value forms differ in the first parameter alone, so a bare nullptr
    // there is ambiguous; a call without a source needs a typed null pointer.
    HRESULT OBGetPosition(IXmlElement* element, int* x, int* y, int* w, int* h, ITavlet* parent) override { return E_NOTIMPL; }
    HRESULT OBGetPosition(INamedValues* prop, int* x, int* y, int* w, int* h, ITavlet* parent) override { return E_NOTIMPL; }
    HRESULT OBGetSize(IXmlElement* element, int* w, int* h, ITavlet* parent) override { return E_NOTIMPL; }
    HRESULT OBGetSize(INamedValues* prop, int* w, int* h, ITavlet* parent) override { return E_NOTIMPL; }
    HRESULT OBGetUserPosition(IXmlElement* element, const char* name, int* x, int* y, int* w, int* h, ITavlet* parent) override { return E_NOTIMPL; }
    HRESULT OBGetUserPosition(INamedValues* prop, const char* name, int* x, int* y, int* w, int* h, ITavlet* parent) override { return E_NOTIMPL; }
    HRESULT OBGetUserSize(IXmlElement* element, const char* name, int* w, int* h, ITavlet* parent) override { return E_NOTIMPL; }
    HRESULT OBGetUserSize(INamedValues* prop, const char* name, int* w, int* h, ITavlet* parent) override { return E_NOTIMPL; }
#ifndef WELKARA
    // The creator is not remembered, so it is not called by the OBCreateTavlet stubs either.
    HRESULT AddCreator(OBTavletCreatorProc creator) override { return E_NOTIMPL; }
    HRESULT RemoveCreator(OBTavletCreatorProc creator) override { return E_NOTIMPL; }
#endif
    // Images and labels can be made from a tree item or from plain values, so a fake may have two
    // methods to override; buttons and animations have the tree item form alone.
    HRESULT OBCreateImageTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent, ITavlet** ppTavlet) override { return E_NOTIMPL; }
    HRESULT OBCreateImageTavlet(IOBXmbGuiManager* mgr, const char* pszFileName, int x, int y, int w, int h, ITavlet* parent, ITavlet** ppTavlet) override { return E_NOTIMPL; }
    HRESULT OBCreateLabelTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent, ITavlet** ppTavlet) override { return E_NOTIMPL; }
    HRESULT OBCreateLabelTavlet(IOBXmbGuiManager* mgr, const char* text, int x, int y, int w, int h, ITavlet* parent, ITavlet** ppTavlet) override { return E_NOTIMPL; }
    HRESULT OBCreateButtonTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent, ITavlet** ppTavlet) override { return E_NOTIMPL; }
    HRESULT OBCreateAnimeTavlet(IOBXmbGuiManager* mgr, ITreeItem* pDesc, ITavlet* parent, ITavlet** ppTavlet) override { return E_NOTIMPL; }
    // Returns at once, without waiting for a choice, and leaves the result as it was. A fake for
    // code that acts on the answer must set it and return success.
    HRESULT OBMessageBoxTavlet(IOBXmbGuiManager* mgr, const char* pszTitle, const char* pszMsg, ETavletMessageBoxStyle mbStyle, ITavlet* parent, ETavletMessageBoxResult* pmbResult) override { return E_NOTIMPL; }
#ifndef WELKARA
    HRESULT GetFunctionArgs(const char* signature, ITSList* call, const char** name, IUnknown** argument) override { return E_NOTIMPL; }
    HRESULT SetFunctionResult(const char* signature, ITSList* call, IUnknown* result) override { return E_NOTIMPL; }
    // No value object is made, so the caller has nothing to release after these three calls.
    HRESULT CreateString(ITSString** out, const char* value) override { return E_NOTIMPL; }
    HRESULT CreateInteger(ITSInteger** out, LONG value) override { return E_NOTIMPL; }
    HRESULT CreateList(ITSList** out) override { return E_NOTIMPL; }
#endif

};

// The GUI manager.
class CStubGuiManager : public CStubObject<IOBXmbGuiManager> {
protected:
    // Refuses every id, so QueryInterface serves IUnknown and nothing else. A fake that will be
    // asked for a further id has to override this.
    bool Answers(REFIID iid) override { return false; }

public:
    // The universe and the input manager are not kept, so the two getters below have nothing to
    // give. A fake that serves them adds a reference to what it returns, by COM convention.
    HRESULT Open(IOBGraphicUniverse* universe, IOBInputManager* inputManager) override { return E_NOTIMPL; }
    HRESULT GetInputManager(IOBInputManager** out) override { return E_NOTIMPL; }
    HRESULT GetUniverse(IOBGraphicUniverse** out) override { return E_NOTIMPL; }
    HRESULT AddItem(IOBXmbTopLevelItem* item) override { return E_NOTIMPL; }
    HRESULT Fade(BOOL fadeOut, BOOL wallpaper) override { return E_NOTIMPL; }
    HRESULT Activate(BOOL active) override { return E_NOTIMPL; }
    HRESULT Close() override { return E_NOTIMPL; }
    HRESULT SetWallpaper(OBSurface* surface, EWPStyle style) override { return E_NOTIMPL; }
    // There is no stack behind push and pop: both fail, whatever the order of calls.
    HRESULT PushWallpaper(OBSurface* surface) override { return E_NOTIMPL; }
    HRESULT PopWallpaper() override { return E_NOTIMPL; }
    // The callback is dropped, so a test that waits for its events needs a fake that stores it and
    // calls it.
    HRESULT Advise(IOBXmbGuiManagerCallback* callback) override { return E_NOTIMPL; }
    HRESULT Unadvise(IOBXmbGuiManagerCallback* callback) override { return E_NOTIMPL; }
    HRESULT AddInputFilter(IOBGuiInputFilter* filter) override { return E_NOTIMPL; }
    HRESULT RemoveInputFilter(IOBGuiInputFilter* filter) override { return E_NOTIMPL; }
    HRESULT EnumPlugins(REFGUID kind, IEnumOBPlugin** out) override { return E_NOTIMPL; }
    HRESULT CreateComponent(REFGUID role, DWORD type, IUnknown* outer, REFIID iid, void** out) override { return E_NOTIMPL; }
    HRESULT Register(REFGUID domain, IUnknown* object) override { return E_NOTIMPL; }
    HRESULT Unregister(REFGUID domain) override { return E_NOTIMPL; }
    // Finds nothing, even for a domain passed to Register before, since that call stores nothing.
    // A fake that supports one usually needs the other.
    HRESULT Lookup(REFGUID domain, REFIID iid, void** out) override { return E_NOTIMPL; }

};

// The graphic universe.
class CStubGraphicUniverse : public CStubObject<IOBGraphicUniverse> {
protected:
    bool Answers(REFIID iid) override { return iid == IID_IOBGraphicUniverse; }

public:
    HRESULT SetOption(const char* name, const char* value) override { return E_NOTIMPL; }
    HRESULT Open(int nScreenWidth, int nScreenHeight, unsigned char cursorOpacity) override { return E_NOTIMPL; }
    HRESULT Close() override { return E_NOTIMPL; }
    // Code that lays itself out by the screen size needs this overridden, even when the fake's
    // Open already succeeds.
    HRESULT GetScreenSize(int* w, int* h) override { return E_NOTIMPL; }
    HRESULT SetCycleTime(DWORD microseconds) override { return E_NOTIMPL; }
    // No cycle runs, so objects get no Clock or Draw from here; a test calls them directly.
    HRESULT Start() override { return E_NOTIMPL; }
    HRESULT Stop() override { return E_NOTIMPL; }
    // The object is not told through JoinUniverse, is not referenced and cannot be found by the
    // searches below.
    HRESULT AddObject(IOBGraphicObject* obj) override { return E_NOTIMPL; }
    HRESULT RemoveObject(IOBGraphicObject* obj) override { return E_NOTIMPL; }
    HRESULT DepthChanged(IOBGraphicObject* obj, float depth) override { return E_NOTIMPL; }
    HRESULT InvalidateRect(const SOBRect* rc) override { return E_NOTIMPL; }
    HRESULT DropFrames(DWORD n) override { return E_NOTIMPL; }
    HRESULT FindObjectByPoint(int x, int y, REFIID riid, void** ppv) override { return E_NOTIMPL; }
    HRESULT FindNextObjectByPoint(int x, int y, void* pvStart, REFIID riid, void** ppv) override { return E_NOTIMPL; }
    // A fake can hand out an object derived from CStubGraphicSurface here, with one reference
    // added for the caller.
    HRESULT CreateSurface(const SOBSurfaceDescription* desc, IOBGraphicSurface** out) override { return E_NOTIMPL; }
    HRESULT CreateSurfaceFromFile(const char* szFileName, int width, int height, IOBGraphicSurface** out, BOOL bKeepProportions, float fPixelRatio) override { return E_NOTIMPL; }
    // CreateFont is a macro in the Windows headers as well, so the same care applies as for
    // SendMessage.
    HRESULT CreateFont(const char* szFileName, const SOBFontDescription* desc, IOBGraphicFont** out) override { return E_NOTIMPL; }
    HRESULT CreateImageDecoder(const char* szFileName, IOBGraphicImageDecoder** out) override { return E_NOTIMPL; }
    HRESULT GetImpl(void** out) override { return E_NOTIMPL; }

};

// A surface.
class CStubGraphicSurface : public CStubObject<IOBGraphicSurface> {
protected:
    bool Answers(REFIID iid) override { return iid == IID_IOBGraphicSurface; }

public:
    HRESULT SetClip(const SOBRect* rc) override { return E_NOTIMPL; }
    HRESULT GetClip(SOBRect* out) override { return E_NOTIMPL; }
    HRESULT SetColor(BYTE r, BYTE g, BYTE b, BYTE a) override { return E_NOTIMPL; }
    HRESULT Clear(BYTE r, BYTE g, BYTE b, BYTE a) override { return E_NOTIMPL; }
    // DrawnRect starts from a size of 0 by 0 and ignores this failure, so its loops do not run and
    // it returns {0, 0, 0, 0}, as for an empty surface.
    HRESULT GetSize(int* width, int* height) override { return E_NOTIMPL; }
    HRESULT SetBlittingFlags(DWORD flags) override { return E_NOTIMPL; }
    // Neither the source nor the rectangle is looked at. A fake that checks drawing can record
    // these arguments without holding any pixels.
    HRESULT Blit(IOBGraphicSurface* source, const SOBRect* srcRect, int x, int y) override { return E_NOTIMPL; }
    HRESULT StretchBlit(IOBGraphicSurface* source, const SOBRect* srcRect, const SOBRect* dstRect) override { return E_NOTIMPL; }
    HRESULT SetDrawingFlags(DWORD flags) override { return E_NOTIMPL; }
    HRESULT FillRectangle(int x, int y, int w, int h) override { return E_NOTIMPL; }
    HRESULT DrawRectangle(int x, int y, int w, int h) override { return E_NOTIMPL; }
    HRESULT SetFont(IOBGraphicFont* font) override { return E_NOTIMPL; }
    HRESULT GetFont(IOBGraphicFont** out) override { return E_NOTIMPL; }
    HRESULT DrawString(const char* text, int bytes, int x, int y, DWORD flags) override { return E_NOTIMPL; }
    HRESULT GetSubSurface(const SOBRect* rc, IOBGraphicSurface** out) override { return E_NOTIMPL; }
    // A fake that is read back with PixelAt must override this and set both outputs to real rows
    // of 4 bytes a pixel, because PixelAt reads through the pointer without looking at the result.
    HRESULT Lock(void** pixels, int* pitch) override { return E_NOTIMPL; }
    HRESULT Unlock() override { return E_NOTIMPL; }
    // There is no native object behind the stub, so code that goes straight to the implementation
    // needs a fake that supplies one.
    HRESULT GetImpl(void** out) override { return E_NOTIMPL; }

};

}  // namespace test_support

#pragma GCC diagnostic pop
