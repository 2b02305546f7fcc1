// The DirectFB graphic universe: one full-screen window, the depth-ordered
// object list and the render thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "OBGraphic.h"
#include "ob_composition.h"

class COBGraphicUniverse : public IOBGraphicUniverse, public IOBCursorControl {
public:
    COBGraphicUniverse();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    HRESULT SetOption(const char* name, const char* value) override;
    HRESULT Open(int nScreenWidth, int nScreenHeight, unsigned char cursorOpacity) override;
    HRESULT Close() override;
    HRESULT GetDirectFB(IDirectFB** out) override;
    HRESULT GetScreenSize(int* w, int* h) override;
    HRESULT SetCycleTime(DWORD microseconds) override;
    HRESULT Start() override;
    HRESULT Stop() override;
    HRESULT AddObject(IOBGraphicObject* obj) override;
    HRESULT RemoveObject(IOBGraphicObject* obj) override;
    HRESULT DepthChanged(IOBGraphicObject* obj, float depth) override;
    HRESULT InvalidateRect(const DFBRectangle* rc) override;
    HRESULT InvalidateRect(const SOBRect* rc) override;
    HRESULT DropFrames(DWORD n) override;
    HRESULT FindObjectByPoint(int x, int y, REFIID riid, void** ppv) override;
    HRESULT FindNextObjectByPoint(int x, int y, void* pvStart, REFIID riid, void** ppv) override;
    HRESULT CreateSurface(const SOBSurfaceDescription* desc, IOBGraphicSurface** out) override;
    HRESULT CreateSurfaceFromFile(const char* szFileName, int width, int height, IOBGraphicSurface** out,
                                  BOOL bKeepAspect, float fAspectRate) override;
    HRESULT CreateFont(const char* szFileName, const SOBFontDescription* desc, IOBGraphicFont** out) override;
    HRESULT CreateImageDecoder(const char* szFileName, IOBGraphicImageDecoder** out) override;
    HRESULT GetImpl(void** out) override;

    HRESULT GetCursorPos(int* x, int* y) override;
    HRESULT SetCursorPos(int x, int y) override;
    HRESULT SetCursorOpacity(unsigned char opacity) override;

    BOOL IsStopped() const { return m_bStopped.load(); }

    // One render cycle: snapshot, clocks, drawing of the invalid rectangle
    // (nothing when the screen shows every object as it is) and its flip.
    // Returns how long to sleep before the next cycle, in microseconds (0
    // while frames are dropped). The render thread runs it in a loop; it may
    // also be driven directly while no thread runs.
    DWORD RunCycle();

    // The window, for looking at what was shown.
    IDirectFBWindow* GetWindow() const { return m_win; }

protected:
    virtual ~COBGraphicUniverse();

private:
    void Thread();
    // Calls LeaveUniverse and takes the entry out of the list; the list's
    // reference passes to the caller. m_ObjectMutex held.
    bool DetachLocked(IOBGraphicObject* obj);
    // Inserts by depth, takes a reference when addRef, calls JoinUniverse.
    // m_ObjectMutex held.
    void InsertLocked(IOBGraphicObject* obj, bool addRef);
    void SetCursorShape(unsigned char opacity);
    void LetGoOfBackgroundPicture();

    LONG m_nRef = 0;
    std::vector<IOBGraphicObject*> m_vxObjs;
    IDirectFB* m_dfb = nullptr;
    IDirectFBScreen* m_screen = nullptr;
    IDirectFBDisplayLayer* m_layer = nullptr;
    IDirectFBSurface* m_surface = nullptr;
    IDirectFBWindow* m_win = nullptr;
    BOOL m_bInvalid = FALSE;
    DFBRectangle m_rcInvalid = {0, 0, 0, 0};
    std::mutex m_ObjectMutex;
    std::mutex m_validMutex;
    std::atomic<DWORD> m_cycleTime{0};
    std::thread m_thread;
    std::atomic<BOOL> m_bStopped{FALSE};
    std::atomic<DWORD> m_nDropFrames{0};
    int m_nWidth = 1024;
    int m_nHeight = 600;
    bool m_bBackgroundPicture = false;  // handed to DirectFB as its bg-image

    // Render thread state.
    std::vector<IOBGraphicObject*> m_vxSnapshot;
    COBComposition m_composition;
    bool m_bShown = false;
    // Wakes the render thread's sleep on Stop.
    std::mutex m_sleepMutex;
    std::condition_variable m_sleepWake;
};
