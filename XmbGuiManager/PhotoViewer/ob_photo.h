// The full-screen picture of a viewer: decodes a file, fits it to the
// screen, eases towards its target on every clock and offers zoom steps,
// panning within limits, quarter turns and enter and leave transitions. Its
// owner maps keys to these operations and adds it to the universe.
#pragma once

#include <directfb.h>

#include <mutex>
#include <string>

#include "OBGraphic.h"

enum EPhotoTransitionEffect {
    EPTE_None = 0,
    EPTE_Zoom = 1,
    EPTE_Fade = 2,
    EPTE_ZoomAndFade = 3,
    EPTE_Motion = 4,
};

class COBPhoto : public IOBGraphicObject {
public:
    explicit COBPhoto(float depth);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT JoinUniverse(IOBGraphicUniverse* universe) override;
    HRESULT LeaveUniverse() override;
    float GetDepth() override { return m_fDepth; }
    HRESULT Clock() override;
    HRESULT Draw(IDirectFBSurface* target, const DFBRectangle* rc) override;
    HRESULT GetRect(DFBRectangle* out) override;

    virtual HRESULT Zoom(float factor);
    virtual float PhotoRatio();

    // E_FAIL when the file gives no picture, or one of width or height 0,
    // or no surface could be made.
    HRESULT Open(IOBGraphicUniverse* universe, const char* path);
    // Durations below 1 count as 1.
    HRESULT Enter(EPhotoTransitionEffect effect, int duration);
    HRESULT Leave(EPhotoTransitionEffect effect, int duration);
    HRESULT ZoomIn();
    HRESULT ZoomOut();
    HRESULT ZoomFit();
    HRESULT Offset(int x, int y, BOOL relative);
    HRESULT GetOffset(int* x, int* y);
    HRESULT RotateCw();
    HRESULT RotateCcw();
    HRESULT SetDestination(int x, int y, int w, int h, int alpha, int depth);
    HRESULT SetPosition(int x, int y, int w, int h, int alpha);
    HRESULT SetAlpha(int alpha, BOOL updateTarget);

    // For owners and tests that read what the object does.
    void GetFitSize(int* w, int* h) const;
    void GetSurfaceSize(int* w, int* h);
    int Direction() const;
    float FadeFactor() const;
    void GetTarget(float* x, float* y, float* w, float* h, float* alpha) const;
    void GetCurrent(float* x, float* y, float* w, float* h, float* alpha) const;
    // One pixel of the picture surface as 0xAARRGGBB (0 outside).
    uint32_t SurfacePixel(int x, int y);

protected:
    virtual ~COBPhoto();

private:
    // Helpers named ...Locked and those below run with m_mtxState held.
    void StopDrift();
    void CheckOffset();
    // Targets the placement for the zoom and offset.
    void PlaceLocked();
    void SetDestinationLocked(int x, int y, int w, int h, int alpha, int depth);
    // One clock of motion: the rectangles to refresh and whether the object
    // leaves the universe now.
    HRESULT Step(DFBRectangle* before, DFBRectangle* after, bool* invalidate, bool* remove);
    bool InvisibleWhileLeaving() const;
    // The universe with one reference, or null.
    IOBGraphicUniverse* UniverseLocked() const;
    void PlacementRect(float zoom, int ox, int oy, int* x, int* y, int* w, int* h) const;
    void FitSize(int w, int h);
    HRESULT Rotate(bool clockwise);
    bool AtRest() const;
    DFBRectangle CurrentRect() const;

    LONG m_nRef = 0;
    IOBGraphicUniverse* m_pUniverse = nullptr;
    IDirectFBSurface* m_pSurface = nullptr;
    IDirectFBImageProvider* m_imageProvider = nullptr;
    std::mutex m_mtxSurface;  // the surface against exchange by a rotation
    // The rectangles, alphas, zoom, offset, turn and drift: the owner's
    // thread changes them while the render thread clocks and draws. Taken
    // after m_mtxSurface, never while calling into the universe.
    mutable std::mutex m_mtxState;
    BOOL m_bLeaving = FALSE;
    float m_fx = 0, m_fy = 0, m_fWidth, m_fHeight;
    float m_fDestX = 0, m_fDestY = 0, m_fDestWidth, m_fDestHeight;
    float m_fDesAlpha = 0;
    float m_fDesDepth;
    float m_fAlpha = 0;
    float m_fDepth;
    std::string m_strPath;
    int m_nPhotoWidth = 0, m_nPhotoHeight = 0;
    int m_nInternalWidth = 0, m_nInternalHeight = 0;
    int m_nDirection = 0;
    float m_fZoomFactor = 1.0f;
    int m_nOffsetX = 0, m_nOffsetY = 0;
    float m_fFadeFactor = 1.0f;
    float m_fVx = 0, m_fVy = 0;
    float m_fMotionZoomRate = 1.0f;
    BOOL m_bChanging = TRUE;
};
