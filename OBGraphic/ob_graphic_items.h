// Ready-made graphic objects that show one image and animate it on the
// universe's render clock: an item that eases toward a destination, one that
// moves toward it by fixed steps, and a sprite that bounces off the screen
// edges.
//
// The owner changes an item from its own thread while the render thread
// clocks and draws it; each item guards its state with a mutex of its own and
// never calls into the universe while holding it.
#pragma once

#include <directfb.h>

#include <mutex>

#include "OBGraphic.h"

// What the items share: the reference count, the universe an item is in, its
// depth, the lock of its state and the count of changes to what it draws
// (an item's picture is not drawn on once the item has it).
class COBGraphicItemBase : public IOBGraphicObject, public IOBGraphicDrawState {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    HRESULT LeaveUniverse() override;
    float GetDepth() override;
    uint64_t GetDrawState() override;

protected:
    explicit COBGraphicItemBase(float depth) : m_fDepth(depth) {}
    virtual ~COBGraphicItemBase();

    // Holds `universe` in place of the one held so far; m_mutex held.
    void KeepUniverseLocked(IOBGraphicUniverse* universe);

    LONG m_nRef = 0;
    IOBGraphicUniverse* m_pUniverse = nullptr;
    float m_fDepth;
    uint64_t m_drawState = 0;  // one more on every change to what Draw draws; m_mutex held
    std::mutex m_mutex;
};

class COBStaticGraphicItem : public COBGraphicItemBase {
public:
    // Shows `surface` (one DirectFB reference is held on it).
    COBStaticGraphicItem(IDirectFBSurface* surface, int x, int y, int w, int h, float depth, int alpha);
    // Shows the image file at `path`, decoded when the item joins a universe.
    // Paths longer than 255 characters are not accepted: such an item stays
    // without an image.
    COBStaticGraphicItem(const char* path, int x, int y, int w, int h, float depth, int alpha);

    // Keeps the universe; an item made from a path decodes its image into a
    // premultiplied ARGB surface of its size. E_FAIL when the image cannot be
    // read (the item stays in the universe and draws nothing).
    HRESULT JoinUniverse(IOBGraphicUniverse* universe) override;
    // One animation step; S_FALSE when the item is at rest.
    HRESULT Clock() override;
    HRESULT Draw(IDirectFBSurface* target, const DFBRectangle* rcInvalid) override;
    HRESULT GetRect(DFBRectangle* out) override;

    // Where the item moves and fades to; the depth is stored only.
    HRESULT SetDestination(int x, int y, int w, int h, int alpha, float depth);
    // Jumps to the rectangle and opacity; the following clocks carry the item
    // from there toward its destination.
    HRESULT SetPosition(int x, int y, int w, int h, int alpha, BOOL bActive);
    HRESULT SetAlpha(int alpha, BOOL bUpdateDest);

    // The current rectangle and opacity, untruncated.
    void GetCurrent(float* x, float* y, float* w, float* h, float* alpha);
    BOOL IsChanging();
    BOOL IsActive();

protected:
    virtual ~COBStaticGraphicItem();

    // Runs one clock: stops at the destination, else moves by `step` (called
    // with the lock held) and invalidates the old and the new rectangle.
    template <class Step>
    HRESULT Animate(Step step);
    void Invalidate(const DFBRectangle* rects, int count);
    DFBRectangle CurrentRect() const;

    IDirectFBSurface* m_pSurface = nullptr;
    DFBRectangle m_desRect;
    float m_fx, m_fy, m_fWidth, m_fHeight;
    float m_fDesAlpha;
    float m_fDesDepth;
    float m_fAlpha;
    char m_aFilePath[256];
    BOOL m_bActive = FALSE;
    BOOL m_bChanging = TRUE;

private:
    void InitState(int x, int y, int w, int h, float depth, int alpha);
};

class COBLinearStaticGraphicItem : public COBStaticGraphicItem {
public:
    // Both start with a step of 10 for every value.
    COBLinearStaticGraphicItem(IDirectFBSurface* surface, int x, int y, int w, int h, float depth, int alpha);
    COBLinearStaticGraphicItem(const char* path, int x, int y, int w, int h, float depth, int alpha);

    // Moves each value by its step per clock; the step that would reach or
    // pass the destination (or points away from it) lands on it.
    HRESULT Clock() override;

    void SetDelta(int x, int y, int w, int h, int a);

protected:
    int m_nDeltaX = 10, m_nDeltaY = 10, m_nDeltaW = 10, m_nDeltaH = 10, m_nDeltaA = 10;
};

class COBSimpleGraphicObject : public COBGraphicItemBase {
public:
    // Loads the image at `path` into an ARGB surface of width x height (0
    // takes the image's side) and makes a sprite at (x, y) moving with
    // velocity (vx, vy) and acceleration (ax, ay), pixels per second. E_FAIL,
    // and nothing made, when the image cannot be read. `out` gets one reference.
    static HRESULT Create(IDirectFB* dfb, const char* path, float x, float y, float vx, float vy, int width, int height,
                          float ax, float ay, float depth, int alpha, COBSimpleGraphicObject** out);

    HRESULT JoinUniverse(IOBGraphicUniverse* universe) override;
    // Moves by one 33 ms step and bounces off the screen edges. Invalidates
    // nothing: the moves show where something else redraws.
    HRESULT Clock() override;
    HRESULT Draw(IDirectFBSurface* target, const DFBRectangle* rcInvalid) override;
    HRESULT GetRect(DFBRectangle* out) override;

    // Position and velocity as they are now.
    void GetMotion(float* x, float* y, float* vx, float* vy);

protected:
    explicit COBSimpleGraphicObject(float depth) : COBGraphicItemBase(depth) {}
    virtual ~COBSimpleGraphicObject();

    IDirectFBSurface* m_pSurface = nullptr;
    IDirectFBImageProvider* m_pImgProvider = nullptr;
    int m_nScrW = 0, m_nScrH = 0;
    float m_fx = 0, m_fy = 0;
    float m_fVx = 0, m_fVy = 0;
    float m_fAx = 0, m_fAy = 0;
    int m_nWidth = 0, m_nHeight = 0;
    int m_nAlpha = 0;
};
