// The graphic universe of the Windows programs: one borderless full-screen
// window ("GDI Application") over a 32-bit back buffer. A window thread runs
// the message loop and paints the back buffer; a render thread clocks every
// object once per cycle, redraws the invalid rectangle into the back buffer
// and shows it in the same cycle; started without a window, it only clocks.
// The window's keys and left-button mouse messages go to the input provider
// as records.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "OBInput.h"
#include "gdi_plus.h"
#include "gdi_present_stamp.h"
#include "sys/thread.h"

class CGDIGraphicUniverse : public IOBGraphicUniverse, public IOBCursorControl {
public:
    CGDIGraphicUniverse();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT SetOption(const char* name, const char* value) override;
    HRESULT Open(int nScreenWidth, int nScreenHeight, unsigned char cursorOpacity) override;
    HRESULT Close() override;
    HRESULT GetScreenSize(int* w, int* h) override;
    HRESULT SetCycleTime(DWORD microseconds) override;
    HRESULT Start() override;
    HRESULT Stop() override;
    HRESULT AddObject(IOBGraphicObject* obj) override;
    HRESULT RemoveObject(IOBGraphicObject* obj) override;
    HRESULT DepthChanged(IOBGraphicObject* obj, float depth) override;
    HRESULT InvalidateRect(const SOBRect* rc) override;
    HRESULT DropFrames(DWORD n) override;
    HRESULT FindObjectByPoint(int x, int y, REFIID riid, void** ppv) override;
    HRESULT FindNextObjectByPoint(int x, int y, void* pvStart, REFIID riid, void** ppv) override;
    HRESULT CreateSurface(const SOBSurfaceDescription* desc, IOBGraphicSurface** out) override;
    HRESULT CreateSurfaceFromFile(const char* szFileName, int width, int height, IOBGraphicSurface** out,
                                  BOOL bKeepProportions, float fPixelRatio) override;
    HRESULT CreateFont(const char* szFileName, const SOBFontDescription* desc, IOBGraphicFont** out) override;
    HRESULT CreateImageDecoder(const char* szFileName, IOBGraphicImageDecoder** out) override;
    // The window.
    HRESULT GetImpl(void** out) override;

    // IOBCursorControl: the position is always (0, 0), as the menu manager
    // tracks the pointer from the mouse records; SetCursorPos makes the
    // window produce a mouse-move record; the opacity cannot be set.
    HRESULT GetCursorPos(int* x, int* y) override;
    HRESULT SetCursorPos(int x, int y) override;
    HRESULT SetCursorOpacity(unsigned char opacity) override;

    // The provider that receives the window's records (one reference kept
    // until the universe is destroyed).
    void SetInputProvider(IOBInputProvider* provider);
    // Returns once the first render cycle since Start has been through, what
    // it drew shown in the window; at once when the universe is not started.
    void WaitForFirstCycle();

private:
    virtual ~CGDIGraphicUniverse();

    static void* WindowThread(void* self);
    static void* RenderThread(void* self);
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    // A surface over the back buffer's context (which stays the universe's),
    // one reference for the caller; used under m_backBufferMutex.
    IOBGraphicSurface* BackBufferSurface();
    // The background picture as a surface, kept for TakeKeptBackground when
    // its file could be stated; null without a readable picture.
    IOBGraphicSurface* DecodeBackground();
    // Makes the window and the back buffer; false when the window cannot be made.
    bool MakeWindow();
    void RunMessageLoop();
    // One render cycle; true when it drew, with the rectangle in *drawn.
    bool RenderCycle(SOBRect* drawn);
    // The copy of the list the walks and clocks work on, one reference each.
    std::vector<IOBGraphicObject*> TakeObjects();
    // Posts a key or mouse message of the window to the provider.
    void PostInput(UINT message, WPARAM wParam, LPARAM lParam);
    // A surface owning a fresh memory device context with the bitmap
    // selected (the context's 1 x 1 default bitmap without one).
    static IOBGraphicSurface* WrapBitmap(HBITMAP bitmap);
    // The background picture as the window was made with it, one reference,
    // for the first request of that file while the file's size and time are
    // unchanged; null otherwise. The wallpaper asks for the same picture.
    IOBGraphicSurface* TakeKeptBackground(const char* path);
    void DropKeptBackground();

    std::atomic<LONG> m_nRef{0};
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::atomic<bool> m_bStopped{false};
    std::atomic<bool> m_bCloseWindow{false};
    SOBThread* m_renderThread = nullptr;
    // Set by the render thread after its first cycle, and when it ends.
    HANDLE m_firstCycleEvent = nullptr;
    SOBThread* m_windowThread = nullptr;
    COBWinMutex m_ObjectMutex;
    COBWinMutex m_validMutex;
    std::atomic<DWORD> m_nDropFrames{0};
    std::string m_strBackground;
    std::string m_strSystem;
    DWORD m_cycleTime = 0;
    std::vector<IOBGraphicObject*> m_objects;
    HWND m_hWnd = nullptr;
    HDC m_hMemDC = nullptr;
    // Held while a thread uses m_hMemDC once the window is up: the window's
    // paint, the back buffer's binding, a drawing cycle. Wine refuses a
    // context that another thread is using at that moment.
    COBWinMutex m_backBufferMutex;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    // 0 while the window thread makes the window, 1 once window and back
    // buffer exist, -1 when the window could not be made; m_readyEvent is set
    // then, while Open waits for it.
    std::atomic<int> m_nReady{0};
    HANDLE m_readyEvent = nullptr;
    std::atomic<IOBGraphicSurface*> m_keptBackground{nullptr};
    std::string m_keptBackgroundPath;
    WIN32_FILE_ATTRIBUTE_DATA m_keptBackgroundFile = {};
    BOOL m_bInvalid = FALSE;
    SOBRect m_rcInvalid = {0, 0, 0, 0};
    COBGdiplusSession m_gdiplus;
    IOBInputProvider* m_inputProvider = nullptr;
    IOBGraphicSurface* m_surface = nullptr;
    // Touched by the render thread only.
    COBPresentStamp m_firstPresent;
};

// Creates the provider of the Windows programs for this universe (which must
// be the one OBCreateGraphicUniverse made); the universe keeps one reference,
// the caller gets another.
HRESULT OBCreateGraphicInputProvider(IOBGraphicUniverse* universe, IOBInputProvider** out);
