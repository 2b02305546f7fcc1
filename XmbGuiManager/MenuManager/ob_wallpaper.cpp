/*
 * Draws two full-screen backgrounds that follow the same cycle. JoinUniverse stores the universe
 * and loads the pictures, setters change current or destination values, Clock eases the current
 * values and invalidates the screen area, and Draw paints whatever the current values are.
 * CNorvikWallpaper stops invalidating once its fade has settled, whereas COBWallpaper keeps its
 * spotlight moving and invalidates on each clock while it has a universe.
 */
#include "MenuManager/ob_wallpaper.h"

#include <cstdlib>

#include "OBGlobalService.h"
#include "OBGuids.h"
#include "MenuManager/ob_menu_pictures.h"
#include "TavletTheme/tavlet_theme_surface.h"

namespace {

using namespace theme_surface;

const char kDefaultPicture[] = "./solvane/background.png";

void ReleaseSurface(OBSurface*& surface) { Clear(surface); }

// Clamped before the cast, since converting a float outside the byte's range is undefined.
unsigned char AlphaByte(float alpha) { return (unsigned char)(alpha < 0 ? 0 : alpha > 255 ? 255 : (int)alpha); }

// Snaps an alpha that has nearly reached either end.
float SnapAlpha(float alpha) { return alpha > 253 ? 255 : alpha < 2 ? 0 : alpha; }

// Moves `value` by `rate` of the way to `target`, or onto it when `snap` of
// the remaining way truncates to 0.
float Approach(float value, float target, float rate, float snap) {
    // With rate 0.45 and snap 0.55, a distance of 10 moves by 4.5, while 1.8 gives 0.99, truncates
    // to 0 and lands on the target. Landing exactly lets callers compare with != to see whether
    // they have arrived.
    float d = target - value;
    return (int)(d * snap) == 0 ? target : value + d * rate;
}

}  // namespace

// ---- CNorvikWallpaper -------------------------------------------------------

CNorvikWallpaper::CNorvikWallpaper(IOBXmbGuiManager* manager, float depth)
    : m_guiMgr(manager),
      m_desRect{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT},
      m_fx(0),
      m_fy(0),
      m_fWidth((float)SCREEN_WIDTH),
      m_fHeight((float)SCREEN_HEIGHT),
      m_fDepth(depth) {
    if (m_guiMgr) m_guiMgr->AddRef();
}

CNorvikWallpaper::~CNorvikWallpaper() {
    // Each pushed picture still holds the reference taken in PushWallpaper. The universe and
    // manager may already be null after LeaveUniverse.
    for (OBSurface* surface : m_sxWallpaper) theme_surface::Release(surface);
    ReleaseSurface(m_pSurfaceBack);
    if (m_pUniverse) m_pUniverse->Release();
    if (m_guiMgr) m_guiMgr->Release();
}

HRESULT STDMETHODCALLTYPE CNorvikWallpaper::QueryInterface(REFIID iid, void** out) {
    // Both bases are COM interfaces, so each request gets the pointer of its own base. IUnknown
    // goes through IOBGraphicObject each time, which keeps the object's identity pointer the same.
    if (iid == IID_IOBGraphicObject || iid == IID_IUnknown) return OBAnswerInterface<IOBGraphicObject>(this, out);
    if (iid == IID_IOBWallpaperControl) return OBAnswerInterface<IOBWallpaperControl>(this, out);
    return E_NOINTERFACE;
}

HRESULT CNorvikWallpaper::JoinUniverse(IOBGraphicUniverse* universe) {
    // The new reference is taken before the old one is dropped, so joining the same universe again
    // cannot destroy it in between.
    if (universe) universe->AddRef();
    if (m_pUniverse) m_pUniverse->Release();
    m_pUniverse = universe;
    // A base picture that is already there, for instance from SetWallpaper, wins over the setting.
    if (m_pSurfaceBack) return S_OK;

    std::string background;
    CComPtr<IOBAppSettings> settings;
    if (m_guiMgr &&
        SUCCEEDED(m_guiMgr->Lookup(Domain_GlobalService, IID_IOBAppSettings, reinterpret_cast<void**>(&settings))) &&
        settings) {
        const char* value = settings->GetString("_Background", nullptr);
        // Copied, because the text belongs to the settings object.
        if (value) background = value;
    }
    m_strWallpaper.clear();
    // Without a setting there is no base picture, and Draw paints nothing until one is set or
    // pushed.
    SetBasePicture(background.empty() ? nullptr
                                      : OBRenderPictureFile(m_pUniverse, background.c_str(), (int)m_fWidth,
                                                            (int)m_fHeight, nullptr, true));
    return S_OK;
}

HRESULT CNorvikWallpaper::LeaveUniverse() {
    if (m_pUniverse) m_pUniverse->Release();
    m_pUniverse = nullptr;
    // The base picture goes with the universe, but pushed pictures stay. As the manager is
    // released too, a later JoinUniverse can no longer read the setting.
    SetBasePicture(nullptr);
    if (m_guiMgr) m_guiMgr->Release();
    m_guiMgr = nullptr;
    return S_OK;
}

HRESULT CNorvikWallpaper::GetRect(OBRect* out) {
    if (!out) return E_INVALIDARG;
    *out = {(int)m_fx, (int)m_fy, (int)m_fWidth, (int)m_fHeight};
    return S_OK;
}

void CNorvikWallpaper::InvalidateScreen() {
    if (!m_pUniverse) return;
    OBRect screen = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    m_pUniverse->InvalidateRect(&screen);
}

HRESULT CNorvikWallpaper::Clock() {
    // S_FALSE tells that nothing is fading and no repaint was asked for.
    if (!m_bChanging) return S_FALSE;
    // From 255 down to 0 the alpha goes 255, 191, 127 in steps of 64; then the distance of -127 is
    // above the limit of about -142, and the next step is 45 percent, to about 70.
    float d = m_fDesAlpha - m_fAlpha;
    InvalidateScreen();
    // The clock after arrival still invalidates, so the final alpha, or a picture change at
    // constant alpha, reaches the screen before the fade is marked as finished.
    if (d == 0) {
        m_bChanging = FALSE;
        return S_OK;
    }
    // A long fade-down goes in even steps, the rest eases out.
    if (d < -64 / 0.45)
        m_fAlpha -= 64;
    else
        m_fAlpha += d * 0.45f;
    m_fAlpha = SnapAlpha(m_fAlpha);
    return S_OK;
}

HRESULT CNorvikWallpaper::Draw(OBSurface* target, const OBRect*) {
    if (!target || m_fAlpha == 0) return S_OK;
    // The last pushed picture hides the base picture, which stays loaded and shows again when the
    // stack is empty.
    OBSurface* picture = m_sxWallpaper.empty() ? m_pSurfaceBack : m_sxWallpaper.back();
    if (!picture) return S_OK;
    const unsigned char alpha = AlphaByte(m_fAlpha);
    SetColour(target, 255, 255, 255, alpha);
    // An opaque picture at full alpha blends to its own pixels: a plain copy
    // gives the same frame without the blender's cost.
    const bool copy = alpha == 255 && picture == m_pSurfaceBack && m_bBackOpaque;
    // The opacity flag describes the base picture only, so pushed pictures are blended even at
    // full alpha.
    SetBlittingFlags(target, copy ? kBlitNoEffect : kBlitBlendColourAlpha);
    BlendByFlagsOnly(target);
    Blit(target, picture, 0, 0);
    return S_OK;
}

// Takes over the caller's reference without adding one; null leaves no base picture. Going through
// here keeps m_bBackOpaque in step with the surface.
void CNorvikWallpaper::SetBasePicture(OBSurface* surface) {
    ReleaseSurface(m_pSurfaceBack);
    m_pSurfaceBack = surface;
    m_bBackOpaque = OBSurfaceIsOpaque(surface);
}

HRESULT CNorvikWallpaper::SetWallpaper(const char* path, EWPStyle style) {
    // Refused before any member changes, so the current wallpaper and style stay.
    if (style == EWPStyle_Center || style == EWPStyle_Tile) return E_FAIL;
    m_styleWallpaper = style;
    const char* file = path ? path : kDefaultPicture;

    int pictureWidth = 0, pictureHeight = 0;
    if (OBPictureFileSize(m_pUniverse, file, &pictureWidth, &pictureHeight)) {
        // The picture's pixels are taken as design pixels of the 1024 x 600 screen.
        int iw = (int)(pictureWidth / (1024.0 / SCREEN_WIDTH));
        // Sizes that scale down to 0 are filtered out below, which also protects the divisions by
        // ih and iw.
        int ih = (int)(pictureHeight / (600.0 / SCREEN_HEIGHT));
        OBSurface* surface = nullptr;
        if (iw > 0 && ih > 0 && style == EWPStyle_Stretch) {
            surface = OBRenderPictureFile(m_pUniverse, file, SCREEN_WIDTH, SCREEN_HEIGHT, nullptr, true);
        } else if (iw > 0 && ih > 0) {
            // An 800 x 600 picture on a 1024 x 600 screen: the screen is wider in proportion, so
            // EWPStyle_Scale fits the height and gives 800 x 600 at x 112, with bars at the sides.
            // The remaining style fits the width instead, giving 1024 x 768 at y -84, which fills
            // the screen and crops top and bottom.
            bool screenNarrower = (double)SCREEN_WIDTH / SCREEN_HEIGHT <= (double)iw / ih;
            bool fitWidth = style == EWPStyle_Scale ? screenNarrower : !screenNarrower;
            int w = fitWidth ? SCREEN_WIDTH : (int)((double)iw * SCREEN_HEIGHT / ih);
            int h = fitWidth ? (int)((double)ih * SCREEN_WIDTH / iw) : SCREEN_HEIGHT;
            OBRect rc = {SCREEN_WIDTH / 2 - w / 2, SCREEN_HEIGHT / 2 - h / 2, w, h};
            surface = OBRenderPictureFile(m_pUniverse, file, SCREEN_WIDTH, SCREEN_HEIGHT, &rc, true);
        }
        // The old picture and its path are replaced only once the new surface exists.
        if (surface) {
            SetBasePicture(surface);
            m_strWallpaper = path ? path : "";
        }
    }
    m_bChanging = TRUE;
    return S_OK;
}

HRESULT CNorvikWallpaper::GetWallpaper(const char** path, EWPStyle* style) {
    // The pointer refers to m_strWallpaper itself and holds only until SetWallpaper or
    // JoinUniverse changes that string. It is empty for the default picture.
    if (path) *path = m_strWallpaper.c_str();
    if (style) *style = m_styleWallpaper;
    return S_OK;
}

// Without `immediate` the destination stays, so Clock fades back to it: SetAlpha(0, false) with
// destination 255 is a fade-in.
HRESULT CNorvikWallpaper::SetAlpha(int alpha, bool immediate) {
    m_fAlpha = (float)alpha;
    if (immediate) m_fDesAlpha = (float)alpha;
    m_bChanging = TRUE;
    return S_OK;
}

HRESULT CNorvikWallpaper::SetDestAlpha(int alpha) {
    m_fDesAlpha = (float)alpha;
    m_bChanging = TRUE;
    return S_OK;
}

// Takes its own reference; the caller keeps and releases the one it has.
HRESULT CNorvikWallpaper::PushWallpaper(OBSurface* surface) {
    if (!surface) return E_INVALIDARG;
    theme_surface::AddRef(surface);
    m_sxWallpaper.push_back(surface);
    m_bChanging = TRUE;
    return S_OK;
}

HRESULT CNorvikWallpaper::PopWallpaper() {
    // Popping an empty stack is allowed and only causes a repaint.
    if (!m_sxWallpaper.empty()) {
        theme_surface::Release(m_sxWallpaper.back());
        m_sxWallpaper.pop_back();
    }
    m_bChanging = TRUE;
    return S_OK;
}

// ---- COBWallpaper -----------------------------------------------------------

namespace {
// Clocks until the spotlight picks a new target; shared by every instance.
int g_spotlightCountdown = 0;
}  // namespace

COBWallpaper::COBWallpaper(float depth)
    : m_desRect{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT},
      m_fx(0),
      m_fy(0),
      m_fWidth((float)SCREEN_WIDTH),
      m_fHeight((float)SCREEN_HEIGHT),
      m_fDesDepth(depth),
      m_fDepth(depth) {}

COBWallpaper::~COBWallpaper() {
    ReleaseSurface(m_pSurfaceBack);
    ReleaseSurface(m_pSurfaceDot);
    ReleaseSurface(m_pSurfaceSpotlight);
    if (m_pUniverse) m_pUniverse->Release();
}

HRESULT STDMETHODCALLTYPE COBWallpaper::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IOBGraphicObject || iid == IID_IUnknown) return OBAnswerInterface<IOBGraphicObject>(this, out);
    if (iid == IID_IOBWallpaperControl) return OBAnswerInterface<IOBWallpaperControl>(this, out);
    return E_NOINTERFACE;
}

HRESULT COBWallpaper::SetDestination(int x, int y, int w, int h, int alpha, float depth) {
    m_desRect = {x, y, w, h};
    m_fDesAlpha = (float)alpha;
    m_fDesDepth = depth;
    return S_OK;
}

// Sets the current values only. Clock then eases from here towards the rectangle and alpha of
// SetDestination, so calling this alone does not move the wallpaper for good.
HRESULT COBWallpaper::SetPosition(int x, int y, int w, int h, int alpha, BOOL active) {
    m_fx = (float)x;
    m_fy = (float)y;
    m_fWidth = (float)w;
    m_fHeight = (float)h;
    m_fAlpha = (float)alpha;
    m_bActive = active;
    return S_OK;
}

HRESULT COBWallpaper::JoinUniverse(IOBGraphicUniverse* universe) {
    if (universe) universe->AddRef();
    if (m_pUniverse) m_pUniverse->Release();
    m_pUniverse = universe;
    // Only missing pictures are loaded. They are rendered at the size current at that moment and
    // not rendered again when the size changes later.
    if (m_pSurfaceBack && m_pSurfaceDot && m_pSurfaceSpotlight) return S_OK;

    // Patterns exist for 800 and 1024 pixel wide screens; other widths take
    // the nearer one, stretched.
    const char* dots = SCREEN_WIDTH < 912 ? "./solvane/dot800.png" : "./solvane/dot1024.png";
    int w = (int)m_fWidth, h = (int)m_fHeight;
    auto picture = [&](const char* path) { return OBRenderPictureFile(m_pUniverse, path, w, h, nullptr, false); };
    if (!m_pSurfaceBack) {
        m_pSurfaceBack = picture(kDefaultPicture);
        m_bBackOpaque = OBSurfaceIsOpaque(m_pSurfaceBack);
    }
    if (!m_pSurfaceDot) m_pSurfaceDot = picture(dots);
    if (!m_pSurfaceSpotlight) m_pSurfaceSpotlight = picture("./solvane/spotlight.png");
    return S_OK;
}

HRESULT COBWallpaper::LeaveUniverse() {
    // The surfaces are kept, unlike in CNorvikWallpaper, so joining again is cheap.
    if (m_pUniverse) m_pUniverse->Release();
    m_pUniverse = nullptr;
    return S_OK;
}

HRESULT COBWallpaper::GetRect(OBRect* out) {
    if (!out) return E_INVALIDARG;
    *out = {(int)m_fx, (int)m_fy, (int)m_fWidth, (int)m_fHeight};
    return S_OK;
}

HRESULT COBWallpaper::Clock() {
    if (m_fx != m_desRect.x || m_fy != m_desRect.y || m_fWidth != m_desRect.w || m_fHeight != m_desRect.h ||
        m_fAlpha != m_fDesAlpha) {
        m_fx = Approach(m_fx, (float)m_desRect.x, 0.45f, 0.55f);
        m_fy = Approach(m_fy, (float)m_desRect.y, 0.45f, 0.55f);
        m_fWidth = Approach(m_fWidth, (float)m_desRect.w, 0.45f, 0.55f);
        m_fHeight = Approach(m_fHeight, (float)m_desRect.h, 0.45f, 0.55f);
        m_fAlpha = SnapAlpha(m_fAlpha + (m_fDesAlpha - m_fAlpha) * 0.45f);
    }
    // A new target comes after 150 counted clocks. With several instances each one's clock counts
    // down, and only the one that finds the counter at 0 gets a new target.
    if (g_spotlightCountdown < 1) {
        g_spotlightCountdown = 150;
        // The ranges are -400 to 400 across and -20 to 160 down.
        m_nSpotlgihtDestOffsetX = rand() % 801 - 400;
        m_nSpotlgihtDestOffsetY = rand() % 181 - 20;
    } else {
        --g_spotlightCountdown;
    }
    // Each clock covers 1.5 percent of the way: 400 pixels off, the first step is 6. After 150
    // clocks about a tenth is left, so a distant target is usually replaced before it is reached.
    m_fSpotlgihtOffsetX = Approach(m_fSpotlgihtOffsetX, (float)m_nSpotlgihtDestOffsetX, 0.45f / 30, 0.985f);
    m_fSpotlgihtOffsetY = Approach(m_fSpotlgihtOffsetY, (float)m_nSpotlgihtDestOffsetY, 0.45f / 30, 0.985f);
    // The spotlight moves on every clock: the whole picture is redrawn.
    if (m_pUniverse) {
        OBRect rc = {(int)m_fx, (int)m_fy, (int)m_fWidth, (int)m_fHeight};
        m_pUniverse->InvalidateRect(&rc);
    }
    return S_OK;
}

HRESULT COBWallpaper::Draw(OBSurface* target, const OBRect*) {
    if (!target || m_fAlpha == 0) return S_OK;
    // White leaves the picture's colours unchanged; the stored colour counts only while colorizing
    // is on.
    unsigned char r = m_bColorize ? m_color[0] : 255, g = m_bColorize ? m_color[1] : 255,
                  b = m_bColorize ? m_color[2] : 255;
    const unsigned char alpha = AlphaByte(m_fAlpha);
    SetColour(target, r, g, b, alpha);
    const DWORD blend = kBlitBlendAlpha | kBlitBlendColourAlpha | (m_bColorize ? kBlitColorize : 0);
    // As in the start-up wallpaper, an opaque picture at full alpha is copied.
    const bool copyBack = alpha == 255 && !m_bColorize && m_bBackOpaque;
    SetBlittingFlags(target, copyBack ? kBlitNoEffect : blend);
    BlendByFlagsOnly(target);
    if (m_pSurfaceBack) Blit(target, m_pSurfaceBack, 0, 0);
    // The spotlight and the dots are blended over the picture just copied, so the blend flags must
    // return first.
    if (copyBack) SetBlittingFlags(target, blend);
    if (m_pSurfaceSpotlight) {
        // At 1024 x 600 with no offset this is {-512, -300, 2048, 1200}, twice the screen and
        // centred on it. The offsets widen the rectangle while its corner stays, so an X offset of
        // 400 moves the centre right by 200.
        OBRect rc = {(int)(m_fWidth / -2), (int)(m_fHeight / -2), (int)(2 * m_fWidth + m_fSpotlgihtOffsetX),
                           (int)(2 * m_fHeight + m_fSpotlgihtOffsetY)};
        StretchBlit(target, m_pSurfaceSpotlight, &rc);
    }
    if (m_pSurfaceDot) Blit(target, m_pSurfaceDot, 0, 0);
    return S_OK;
}

// No repaint is requested here, because the next Clock invalidates the area anyway.
HRESULT COBWallpaper::SetColorize(bool on, unsigned char r, unsigned char g, unsigned char b) {
    m_bColorize = on;
    m_color[0] = r;
    m_color[1] = g;
    m_color[2] = b;
    return S_OK;
}

HRESULT COBWallpaper::GetColorize(bool* on, unsigned char* r, unsigned char* g, unsigned char* b) {
    if (on) *on = m_bColorize;
    if (r) *r = m_color[0];
    if (g) *g = m_color[1];
    if (b) *b = m_color[2];
    return S_OK;
}

// As in CNorvikWallpaper, the destination follows only when `immediate` is set; otherwise Clock
// fades back.
HRESULT COBWallpaper::SetAlpha(int alpha, bool immediate) {
    m_fAlpha = (float)alpha;
    if (immediate) m_fDesAlpha = (float)alpha;
    return S_OK;
}

HRESULT COBWallpaper::SetDestAlpha(int alpha) {
    m_fDesAlpha = (float)alpha;
    return S_OK;
}
