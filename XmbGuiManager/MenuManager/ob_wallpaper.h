// The two wallpapers: CNorvikWallpaper, the fading start-up picture with a
// stack of pushed pictures, and COBWallpaper, the animated background of
// picture, dot pattern and wandering spotlight.
#pragma once

#include <string>
#include <vector>

#include "OBGraphic.h"
#include "OBGraphicTypes.h"
#include "OBWallpaper.h"
#include "OBXmbGuiManager.h"

// Alpha is the only animated value here; the rectangle keeps the full screen size given at
// construction. Position and size are reported by GetRect but do not shift what Draw paints.
class CNorvikWallpaper : public IOBGraphicObject, public IOBWallpaperControl {
public:
    // Keeps a reference on the manager, through which it finds the settings.
    CNorvikWallpaper(IOBXmbGuiManager* manager, float depth);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    // IOBGraphicObject
    HRESULT JoinUniverse(IOBGraphicUniverse* universe) override;
    HRESULT LeaveUniverse() override;
    float GetDepth() override { return m_fDepth; }
    HRESULT Clock() override;
    HRESULT Draw(OBSurface* target, const OBRect* rc) override;
    HRESULT GetRect(OBRect* out) override;

    // IOBWallpaperControl
    HRESULT SetWallpaper(const char* path, EWPStyle style) override;
    HRESULT GetWallpaper(const char** path, EWPStyle* style) override;
    HRESULT SetColorize(bool, unsigned char, unsigned char, unsigned char) override { return E_NOTIMPL; }
    HRESULT GetColorize(bool*, unsigned char*, unsigned char*, unsigned char*) override { return E_NOTIMPL; }
    HRESULT SetAlpha(int alpha, bool immediate) override;
    HRESULT SetDestAlpha(int alpha) override;
    HRESULT PushWallpaper(OBSurface* surface) override;
    HRESULT PopWallpaper() override;

    float GetAlpha() const { return m_fAlpha; }
    // Stays true for one more clock after the alpha has arrived, until the last repaint was
    // requested.
    bool IsChanging() const { return m_bChanging; }

protected:
    // Protected, so outside code cannot delete the object directly and has to give up its
    // reference instead.
    virtual ~CNorvikWallpaper();

private:
    void InvalidateScreen();
    void SetBasePicture(OBSurface* surface);

    LONG m_nRef = 0;
    IOBGraphicUniverse* m_pUniverse = nullptr;
    // Null after LeaveUniverse, so it is tested before each use.
    IOBXmbGuiManager* m_guiMgr;
    // Owned, and null while there is no base picture.
    OBSurface* m_pSurfaceBack = nullptr;
    bool m_bBackOpaque = false;  // every pixel of the base picture has alpha 255
    OBRect m_desRect;
    // Each entry owns one reference.
    std::vector<OBSurface*> m_sxWallpaper;  // the back is the top
    float m_fx, m_fy, m_fWidth, m_fHeight;
    // Kept as floats so that the fractions of the 45 percent steps are not lost between clocks.
    float m_fDesAlpha = 255, m_fAlpha = 255;
    float m_fDepth;
    // The path given to SetWallpaper; empty for the default picture and for one taken from the
    // settings.
    std::string m_strWallpaper;
    // Starts as TRUE so that the first Clock asks for a repaint even though the alpha is already
    // at its destination.
    BOOL m_bChanging = TRUE;
    EWPStyle m_styleWallpaper = EWPStyle_Stretch;
};

// Its three pictures are fixed, so the calls that set or stack pictures return E_NOTIMPL; colour
// and alpha can be changed. It needs no changing flag, since Clock asks for a repaint whenever a
// universe is joined.
class COBWallpaper : public IOBGraphicObject, public IOBWallpaperControl {
public:
    explicit COBWallpaper(float depth);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    HRESULT SetDestination(int x, int y, int w, int h, int alpha, float depth);
    HRESULT SetPosition(int x, int y, int w, int h, int alpha, BOOL active);

    // IOBGraphicObject
    HRESULT JoinUniverse(IOBGraphicUniverse* universe) override;
    HRESULT LeaveUniverse() override;
    float GetDepth() override { return m_fDepth; }
    HRESULT Clock() override;
    HRESULT Draw(OBSurface* target, const OBRect* rc) override;
    HRESULT GetRect(OBRect* out) override;

    // IOBWallpaperControl
    HRESULT SetWallpaper(const char*, EWPStyle) override { return E_NOTIMPL; }
    HRESULT GetWallpaper(const char**, EWPStyle*) override { return E_NOTIMPL; }
    HRESULT SetColorize(bool on, unsigned char r, unsigned char g, unsigned char b) override;
    HRESULT GetColorize(bool* on, unsigned char* r, unsigned char* g, unsigned char* b) override;
    HRESULT SetAlpha(int alpha, bool immediate) override;
    HRESULT SetDestAlpha(int alpha) override;
    HRESULT PushWallpaper(OBSurface*) override { return E_NOTIMPL; }
    HRESULT PopWallpaper() override { return E_NOTIMPL; }

    float GetAlpha() const { return m_fAlpha; }

protected:
    virtual ~COBWallpaper();

private:
    LONG m_nRef = 0;
    IOBGraphicUniverse* m_pUniverse = nullptr;
    // This and the two surfaces below outlive LeaveUniverse and are released only in the
    // destructor.
    OBSurface* m_pSurfaceBack = nullptr;
    bool m_bBackOpaque = false;  // every pixel of the picture has alpha 255
    OBSurface* m_pSurfaceDot = nullptr;
    OBSurface* m_pSurfaceSpotlight = nullptr;
    // Where Clock takes m_fx, m_fy, m_fWidth and m_fHeight; SetPosition does not touch it.
    OBRect m_desRect;
    float m_fx, m_fy, m_fWidth, m_fHeight;
    float m_fDesAlpha = 255, m_fDesDepth, m_fAlpha = 255, m_fDepth;
    BOOL m_bActive = FALSE;
    // Picked at random by Clock; the float offsets below trail after them slowly.
    int m_nSpotlgihtDestOffsetX = 0, m_nSpotlgihtDestOffsetY = 0;
    // Draw adds these to the spotlight's width and height, not to its position.
    float m_fSpotlgihtOffsetX = 0, m_fSpotlgihtOffsetY = 0;
    bool m_bColorize = false;
    // Kept while m_bColorize is off, and GetColorize still reports it then.
    unsigned char m_color[3] = {255, 255, 255};
};
