/*
 * Runs a depth-ordered list of graphic objects on a render thread and shows them in one DirectFB
 * window the size of the screen mode. Each cycle clocks the objects, composes the area they or the
 * owner have invalidated and flips it to the window. The owner's threads meet the render thread at
 * the object list, under m_ObjectMutex, and at the invalid rectangle, under m_validMutex; where
 * both are held, the list lock is taken first. Options go in before Open, and Open comes before
 * Start, because the cycle reads the window surface without a lock. Close undoes both.
 */
#include "ob_graphic_universe.h"

#include <malloc.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dfb_util.h"
#include "ob_graphic_wrappers.h"
#include "ob_image_load.h"

namespace {

// Shortest pause between two cycles, so that an overrunning cycle does not spin.
constexpr DWORD kMinSleep = 2000;

const char kCursorImage[] = "solvane/cursor.png";

// Wall time can jump when the system clock is set, so RunCycle has to bound what it derives from
// it. The cast comes before the multiplication so that the product is 64 bits wide even where
// time_t is not.
int64_t WallClockMicros() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return (int64_t)tv.tv_sec * 1000000 + tv.tv_usec;
}

// Start-up measurement, off unless OB_FIRST_FRAME_FILE names a file: the
// steady-clock time (nanoseconds) at which the first frame was shown.
void NoteFirstFrame() {
    const char* path = std::getenv("OB_FIRST_FRAME_FILE");
    if (!path || !*path) return;
    // The time is taken before the file is opened, so the cost of opening it is not counted.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    if (FILE* f = std::fopen(path, "w")) {
        std::fprintf(f, "%lld\n", (long long)std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
        std::fclose(f);
    }
}

// The right and bottom edges are outside: x = 10 with w = 5 takes 10 to 14. A rectangle of zero
// width or height contains no point.
bool Contains(const DFBRectangle& rc, int x, int y) {
    return rc.x <= x && x < rc.x + rc.w && rc.y <= y && y < rc.y + rc.h;
}

// Takes the pointer by reference and clears it, so a second Close or a later null test finds
// nothing left to release.
template <class DfbObject>
void ReleaseDfb(DfbObject*& object) {
    if (object) object->Release(object);
    object = nullptr;
}

}  // namespace

HRESULT OBCreateGraphicUniverse(IOBGraphicUniverse** out) {
    if (!out) return E_INVALIDARG;
    COBGraphicUniverse* universe = new COBGraphicUniverse;
    // This reference belongs to the caller.
    universe->AddRef();
    *out = universe;
    return S_OK;
}

// DirectFBInit has to precede any DirectFBSetOption, and DirectFB takes options only until
// DirectFBCreate, which Open calls.
COBGraphicUniverse::COBGraphicUniverse() {
    DirectFBInit(nullptr, nullptr);
    DirectFBSetOption("depth", "32");
    DirectFBSetOption("no-vt-switch", nullptr);
    DirectFBSetOption("no-vt-switching", nullptr);
    DirectFBSetOption("graphics-vt", nullptr);
    DirectFBSetOption("desktop-buffer-mode", "backsystem");
}

COBGraphicUniverse::~COBGraphicUniverse() {
    if (m_dfb) Close();
}

HRESULT STDMETHODCALLTYPE COBGraphicUniverse::QueryInterface(REFIID iid, void** out) {
    // IUnknown is answered through the same base as IOBGraphicUniverse, so every query for it
    // gives one pointer that can be compared for identity.
    if (iid == IID_IOBGraphicUniverse || iid == IID_IUnknown) return OBAnswerInterface<IOBGraphicUniverse>(this, out);
    if (iid == IID_IOBCursorControl) return OBAnswerInterface<IOBCursorControl>(this, out);
    return E_NOINTERFACE;
}

// Has to be called before Open, like the options of the constructor. A background that is null or
// over the limits still gives S_OK; it only leaves m_bBackgroundPicture false, and Open then has
// no picture to let go of.
HRESULT COBGraphicUniverse::SetOption(const char* name, const char* value) {
    if (!name) return E_INVALIDARG;
    if (std::strcmp(name, "System") == 0) {
        DirectFBSetOption("system", value);
        return S_OK;
    }
    if (std::strcmp(name, "Background") == 0) {
        // DirectFB decodes its background picture whole: one too large for
        // the shell is not handed to it.
        m_bBackgroundPicture = value && OBPictureWithinLimits(value);
        if (m_bBackgroundPicture) DirectFBSetOption("bg-image", value);
        return S_OK;
    }
    return E_INVALIDARG;
}

// Fails only when already open or when DirectFB cannot start. Without a display layer, window or
// surface it still returns S_OK: the cycles then clock the objects but draw nothing, and the calls
// that need the layer return E_FAIL.
HRESULT COBGraphicUniverse::Open(int nScreenWidth, int nScreenHeight, unsigned char cursorOpacity) {
    if (m_dfb) return E_FAIL;
    char mode[32];
    std::snprintf(mode, sizeof mode, "%dx%d", nScreenWidth, nScreenHeight);
    DirectFBSetOption("mode", mode);
    // Without DirectFB there is nothing to draw on: the caller must know.
    if (DirectFBCreate(&m_dfb) != DFB_OK || !m_dfb) {
        m_dfb = nullptr;
        return E_FAIL;
    }
    // Widgets built on the workers and the render thread take and drop
    // references of it at the same time.
    OBSerializeDirectFBReferences(m_dfb);
    m_nWidth = nScreenWidth;
    m_nHeight = nScreenHeight;

    m_dfb->GetScreen(m_dfb, DSCID_PRIMARY, &m_screen);
    if (m_dfb->GetDisplayLayer(m_dfb, DLID_PRIMARY, &m_layer) != DFB_OK) m_layer = nullptr;
    if (!m_layer) return S_OK;
    // DirectFB refuses changes to a layer's background and cursor at the shared level, so this
    // comes before all of them.
    m_layer->SetCooperativeLevel(m_layer, DLSCL_ADMINISTRATIVE);
    m_layer->SetBackgroundMode(m_layer, DLBM_DONTCARE);
    if (m_bBackgroundPicture) LetGoOfBackgroundPicture();
    SetCursorShape(cursorOpacity);

    DFBWindowDescription wdsc;
    wdsc.flags = static_cast<DFBWindowDescriptionFlags>(DWDESC_WIDTH | DWDESC_HEIGHT | DWDESC_PIXELFORMAT |
                                                        DWDESC_POSX | DWDESC_POSY | DWDESC_SURFACE_CAPS);
    wdsc.width = m_nWidth;
    wdsc.height = m_nHeight;
    wdsc.pixelformat = DSPF_ARGB;
    wdsc.posx = 0;
    wdsc.posy = 0;
    // Drawing goes to the back buffer and becomes visible only with the Flip in RunCycle.
    wdsc.surface_caps = DSCAPS_DOUBLE;
    // The window stays at its initial opacity (invisible) until the first frame.
    if (m_layer->CreateWindow(m_layer, &wdsc, &m_win) != DFB_OK) m_win = nullptr;
    if (m_win && m_win->GetSurface(m_win, &m_surface) != DFB_OK) m_surface = nullptr;
    if (m_surface) {
        m_surface->SetPorterDuff(m_surface, DSPD_SRC_OVER);
        m_composition.Open(m_dfb, m_surface, m_nWidth, m_nHeight);
    }
    return S_OK;
}

// DirectFB painted its bg-image on the layer while it started and keeps the
// decoded picture, a screen's worth; the layer paints no background any
// more, so a one-pixel stand-in takes its place and DirectFB lets it go.
void COBGraphicUniverse::LetGoOfBackgroundPicture() {
    DFBSurfaceDescription dsc;
    dsc.flags = static_cast<DFBSurfaceDescriptionFlags>(DSDESC_CAPS | DSDESC_WIDTH | DSDESC_HEIGHT);
    dsc.caps = DSCAPS_SHARED;  // as a layer's background must be
    dsc.width = 1;
    dsc.height = 1;
    IDirectFBSurface* standIn = nullptr;
    // On failure the decoded picture merely stays in memory; nothing else depends on the swap.
    if (m_dfb->CreateSurface(m_dfb, &dsc, &standIn) != DFB_OK) return;
    m_layer->SetBackgroundImage(m_layer, standIn);
    standIn->Release(standIn);
}

// Needs m_layer. If the image cannot be opened, is too large or gets no surface, the layer keeps
// the shape it has, and the opacity is set and the cursor enabled all the same.
void COBGraphicUniverse::SetCursorShape(unsigned char opacity) {
    DFBSurfaceDescription dsc;
    if (IDirectFBImageProvider* provider = OBOpenPicture(m_dfb, kCursorImage, &dsc)) {
        IDirectFBSurface* shape = nullptr;
        // The size comes from the image file, so it is checked before a surface of that size is
        // allocated.
        if (OBSurfaceSizeAllowed(dsc.width, dsc.height)) {
            DFBSurfaceDescription sdsc;
            sdsc.flags = static_cast<DFBSurfaceDescriptionFlags>(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
            sdsc.width = dsc.width;
            sdsc.height = dsc.height;
            sdsc.pixelformat = DSPF_ARGB;
            if (m_dfb->CreateSurface(m_dfb, &sdsc, &shape) != DFB_OK) shape = nullptr;
        }
        if (shape) provider->RenderTo(provider, shape, nullptr);
        provider->Release(provider);
        if (shape) {
            // The hot spot is the top left pixel of the image.
            m_layer->SetCursorShape(m_layer, shape, 0, 0);
            shape->Release(shape);
        }
    }
    m_layer->SetCursorOpacity(m_layer, opacity);
    m_layer->EnableCursor(m_layer, 1);
}

// The order matters: the render thread is joined first, since it uses the list, the composition
// and the surface; the DirectFB interface goes last, since the others were made from it. Calling
// it again is harmless, as each pointer is null by then.
HRESULT COBGraphicUniverse::Close() {
    Stop();
    std::vector<IOBGraphicObject*> objects;
    {
        std::lock_guard<std::mutex> lock(m_ObjectMutex);
        // Swapping the list out lets the objects leave and be released without the lock, so a
        // destructor that runs here does not run under m_ObjectMutex.
        objects.swap(m_vxObjs);
    }
    for (IOBGraphicObject* obj : objects) {
        obj->LeaveUniverse();
        obj->Release();
    }
    m_composition.Close();
    ReleaseDfb(m_surface);
    // The last reference destroys the window. An explicit Destroy() first
    // races DirectFB's dispatch thread, which may still be detaching the
    // window's reaction when Release() detaches it again.
    ReleaseDfb(m_win);
    if (m_layer) m_layer->EnableCursor(m_layer, 0);
    ReleaseDfb(m_layer);
    ReleaseDfb(m_screen);
    ReleaseDfb(m_dfb);
    // After another Open the new window is invisible again and has to be revealed by its first
    // frame.
    m_bShown = false;
    return S_OK;
}

// The caller gets a reference of its own and must release it, unlike with GetImpl.
HRESULT COBGraphicUniverse::GetDirectFB(IDirectFB** out) {
    if (!out || !m_dfb) return E_FAIL;
    m_dfb->AddRef(m_dfb);
    *out = m_dfb;
    return S_OK;
}

// Lends the pointer without a reference: it is good only until Close, and it is null, with S_OK,
// while the universe is not open.
HRESULT COBGraphicUniverse::GetImpl(void** out) {
    if (!out) return E_INVALIDARG;
    *out = m_dfb;
    return S_OK;
}

// Asks the layer for its present configuration instead of returning the size given to Open, which
// the layer need not have taken.
HRESULT COBGraphicUniverse::GetScreenSize(int* w, int* h) {
    if (!w || !h || !m_layer) return E_FAIL;
    DFBDisplayLayerConfig config;
    if (m_layer->GetConfiguration(m_layer, &config) != DFB_OK) return E_FAIL;
    *w = config.width;
    *h = config.height;
    return S_OK;
}

// Read anew in each cycle. A pause already under way keeps its old length, as nothing wakes it
// here.
HRESULT COBGraphicUniverse::SetCycleTime(DWORD microseconds) {
    m_cycleTime.store(microseconds);
    return S_OK;
}

// Does nothing while the thread exists. The flag is cleared before the thread is made, or Thread
// could see the old stop and return at once. m_thread has no lock, so Start and Stop must not
// overlap.
HRESULT COBGraphicUniverse::Start() {
    if (!m_thread.joinable()) {
        m_bStopped.store(FALSE);
        m_thread = std::thread(&COBGraphicUniverse::Thread, this);
    }
    return S_OK;
}

// Returns once the cycle under way has ended. It must not be called from an object's Clock or
// Draw, as the render thread would then join itself.
HRESULT COBGraphicUniverse::Stop() {
    if (m_thread.joinable()) {
        {
            // The flag changes under the mutex of the wait. Otherwise it could change between the
            // thread's test and its sleep, the wake-up would be lost and the join would last a
            // whole pause.
            std::lock_guard<std::mutex> lock(m_sleepMutex);
            m_bStopped.store(TRUE);
        }
        m_sleepWake.notify_all();
        m_thread.join();
    }
    return S_OK;
}

// m_ObjectMutex held. Inserts before the first entry of greater depth, so an object goes behind
// its equals: depth 2 added to 1, 2, 2, 5 lands just before the 5. JoinUniverse runs under the
// lock, which is not recursive: it may invalidate, but must not add, remove or look up objects.
// addRef is false when the list's reference is still held from before.
void COBGraphicUniverse::InsertLocked(IOBGraphicObject* obj, bool addRef) {
    const float depth = obj->GetDepth();
    auto at = std::find_if(m_vxObjs.begin(), m_vxObjs.end(),
                           [depth](IOBGraphicObject* entry) { return entry->GetDepth() > depth; });
    m_vxObjs.insert(at, obj);
    if (addRef) obj->AddRef();
    obj->JoinUniverse(this);
}

// m_ObjectMutex held. The list's reference is not released but passes to the caller: RemoveObject
// drops it, DepthChanged hands it back to InsertLocked. Null or an object not in the list gives
// false and changes nothing.
bool COBGraphicUniverse::DetachLocked(IOBGraphicObject* obj) {
    auto at = std::find(m_vxObjs.begin(), m_vxObjs.end(), obj);
    if (!obj || at == m_vxObjs.end()) return false;
    obj->LeaveUniverse();
    m_vxObjs.erase(at);
    m_composition.Forget(obj);
    return true;
}

HRESULT COBGraphicUniverse::AddObject(IOBGraphicObject* obj) {
    if (!obj) return E_FAIL;
    std::lock_guard<std::mutex> lock(m_ObjectMutex);
    // The result of JoinUniverse is not passed on: an object whose image cannot be read is added
    // too.
    InsertLocked(obj, true);
    return S_OK;
}

HRESULT COBGraphicUniverse::RemoveObject(IOBGraphicObject* obj) {
    {
        std::lock_guard<std::mutex> lock(m_ObjectMutex);
        if (!DetachLocked(obj)) return E_FAIL;
    }
    // Released outside the lock: the last reference may go here.
    obj->Release();
    return S_OK;
}

// The depth argument is ignored; InsertLocked asks GetDepth, so the object must already report its
// new depth. It goes through LeaveUniverse and JoinUniverse on the way, and ends up behind others
// of the same depth.
HRESULT COBGraphicUniverse::DepthChanged(IOBGraphicObject* obj, float) {
    // Taken out and put back under one lock, so no frame misses the object.
    std::lock_guard<std::mutex> lock(m_ObjectMutex);
    if (!DetachLocked(obj)) return E_FAIL;
    InsertLocked(obj, false);
    return S_OK;
}

// Grows one bounding box until RunCycle draws it: {0, 0, 10, 10} and {50, 20, 10, 10} become {0,
// 0, 60, 30}, including the untouched space between. It takes only m_validMutex, so objects can
// call it from Clock and from JoinUniverse.
HRESULT COBGraphicUniverse::InvalidateRect(const DFBRectangle* rc) {
    if (!rc) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_validMutex);
    // After a frame m_rcInvalid still holds the area already drawn, so the first rectangle
    // replaces it instead of being merged.
    if (!m_bInvalid) {
        m_rcInvalid = *rc;
        m_bInvalid = TRUE;
        return S_OK;
    }
    const int left = std::min(m_rcInvalid.x, rc->x);
    const int top = std::min(m_rcInvalid.y, rc->y);
    const int right = std::max(m_rcInvalid.x + m_rcInvalid.w, rc->x + rc->w);
    const int bottom = std::max(m_rcInvalid.y + m_rcInvalid.h, rc->y + rc->h);
    m_rcInvalid = DFBRectangle{left, top, right - left, bottom - top};
    return S_OK;
}

HRESULT COBGraphicUniverse::InvalidateRect(const SOBRect* rc) {
    if (!rc) return E_INVALIDARG;
    DFBRectangle rect = {rc->x, rc->y, rc->w, rc->h};
    return InvalidateRect(&rect);
}

// The next n cycles clock the objects without drawing. What they invalidate adds up and appears in
// the first frame after them.
HRESULT COBGraphicUniverse::DropFrames(DWORD n) {
    m_nDropFrames.store(n);
    return S_OK;
}

// Searches from the greatest depth down, the reverse of the list order. An object under the point
// that lacks the interface is passed over for the one below it. The result carries the reference
// from QueryInterface, which the caller must release.
HRESULT COBGraphicUniverse::FindObjectByPoint(int x, int y, REFIID riid, void** ppv) {
    if (!ppv) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_ObjectMutex);
    for (auto it = m_vxObjs.rbegin(); it != m_vxObjs.rend(); ++it) {
        DFBRectangle rc = {0, 0, 0, 0};
        if (FAILED((*it)->GetRect(&rc)) || !Contains(rc, x, y)) continue;
        void* hit = nullptr;
        if (SUCCEEDED((*it)->QueryInterface(riid, &hit)) && hit) {
            *ppv = hit;
            return S_OK;
        }
    }
    return E_FAIL;
}

// Continues a search below pvStart. Pointers are compared as interface pointers, so riid must be
// the one pvStart was obtained with. With A over B over C and pvStart A, B is returned; if pvStart
// is no longer under the point, the result is E_FAIL.
HRESULT COBGraphicUniverse::FindNextObjectByPoint(int x, int y, void* pvStart, REFIID riid, void** ppv) {
    if (!ppv) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_ObjectMutex);
    bool passedStart = false;
    for (auto it = m_vxObjs.rbegin(); it != m_vxObjs.rend(); ++it) {
        DFBRectangle rc = {0, 0, 0, 0};
        if (FAILED((*it)->GetRect(&rc)) || !Contains(rc, x, y)) continue;
        void* hit = nullptr;
        if (FAILED((*it)->QueryInterface(riid, &hit)) || !hit) continue;
        if (passedStart) {
            *ppv = hit;
            return S_OK;
        }
        if (hit == pvStart) passedStart = true;
        // Drops the reference QueryInterface gave for a hit that is not returned; the list's own
        // keeps the object alive.
        static_cast<IUnknown*>(hit)->Release();
    }
    return E_FAIL;
}

// Only the fields whose flags are set are read. A pixel format request gives ARGB whatever format
// it names.
HRESULT COBGraphicUniverse::CreateSurface(const SOBSurfaceDescription* desc, IOBGraphicSurface** out) {
    if (!desc || !m_dfb) return E_FAIL;
    DFBSurfaceDescription dsc;
    int flags = DSDESC_CAPS;
    dsc.caps = DSCAPS_PREMULTIPLIED;
    if (desc->flags & EOBSurfaceDescription_Width) {
        flags |= DSDESC_WIDTH;
        dsc.width = desc->width;
    }
    if (desc->flags & EOBSurfaceDescription_Height) {
        flags |= DSDESC_HEIGHT;
        dsc.height = desc->height;
    }
    if (desc->flags & EOBSurfaceDescription_PixelFormat) {
        flags |= DSDESC_PIXELFORMAT;
        dsc.pixelformat = DSPF_ARGB;
    }
    dsc.flags = static_cast<DFBSurfaceDescriptionFlags>(flags);
    // A side that was not given counts as 1, so a lone width of 4000 is checked as 4000 x 1 and no
    // unset field is read.
    if (((flags & DSDESC_WIDTH) || (flags & DSDESC_HEIGHT)) &&
        !OBSurfaceSizeAllowed((flags & DSDESC_WIDTH) ? dsc.width : 1, (flags & DSDESC_HEIGHT) ? dsc.height : 1))
        return E_FAIL;
    IDirectFBSurface* surface = nullptr;
    if (m_dfb->CreateSurface(m_dfb, &dsc, &surface) != DFB_OK || !surface) return E_FAIL;
    // The surface is premultiplied, and source-over adds such a source without multiplying its
    // colour by alpha again.
    surface->SetPorterDuff(surface, DSPD_SRC_OVER);
    return OBWrapDirectFB<COBGraphicSurface>(surface, out);
}

HRESULT COBGraphicUniverse::CreateSurfaceFromFile(const char* szFileName, int width, int height,
                                                  IOBGraphicSurface** out, BOOL bKeepAspect, float fAspectRate) {
    IDirectFBSurface* surface = OBLoadImageSurface(m_dfb, szFileName, width, height, bKeepAspect, fAspectRate);
    if (!surface) return E_FAIL;
    surface->SetPorterDuff(surface, DSPD_SRC_OVER);
    return OBWrapDirectFB<COBGraphicSurface>(surface, out);
}

HRESULT COBGraphicUniverse::CreateFont(const char* szFileName, const SOBFontDescription* desc, IOBGraphicFont** out) {
    if (!szFileName || !desc || !m_dfb) return E_FAIL;
    DFBFontDescription fdsc;
    // Without a requested height no field is marked as set, and DirectFB picks its default size.
    fdsc.flags = static_cast<DFBFontDescriptionFlags>(0);
    if (desc->flags & EOBFontDescription_Height) {
        fdsc.flags = DFDESC_HEIGHT;
        fdsc.height = desc->height;
    }
    IDirectFBFont* font = nullptr;
    if (m_dfb->CreateFont(m_dfb, szFileName, &fdsc, &font) != DFB_OK || !font) return E_FAIL;
    return OBWrapDirectFB<COBGraphicFont>(font, out);
}

HRESULT COBGraphicUniverse::CreateImageDecoder(const char* szFileName, IOBGraphicImageDecoder** out) {
    if (!szFileName || !m_dfb) return E_FAIL;
    DFBSurfaceDescription dsc;
    IDirectFBImageProvider* provider = OBOpenPicture(m_dfb, szFileName, &dsc);
    if (!provider) return E_FAIL;
    return OBWrapDirectFB<COBGraphicImageDecoder>(provider, out);
}

HRESULT COBGraphicUniverse::GetCursorPos(int* x, int* y) {
    if (!x || !y || !m_layer) return E_FAIL;
    m_layer->GetCursorPosition(m_layer, x, y);
    return S_OK;
}

HRESULT COBGraphicUniverse::SetCursorPos(int x, int y) {
    if (!m_layer) return E_FAIL;
    m_layer->WarpCursor(m_layer, x, y);
    return S_OK;
}

HRESULT COBGraphicUniverse::SetCursorOpacity(unsigned char opacity) {
    if (!m_layer) return E_FAIL;
    m_layer->SetCursorOpacity(m_layer, opacity);
    return S_OK;
}

// Runs on the render thread. Returns the pause in microseconds before the next cycle, 0 for none.
DWORD COBGraphicUniverse::RunCycle() {
    const int64_t start = WallClockMicros();

    {
        // The objects are clocked from a referenced copy, so that Clock runs without the list lock
        // and one removed meanwhile stays alive; it may get one more Clock after its removal. The
        // vector is a member so that its capacity is reused from cycle to cycle.
        std::lock_guard<std::mutex> lock(m_ObjectMutex);
        m_vxSnapshot.assign(m_vxObjs.begin(), m_vxObjs.end());
        for (IOBGraphicObject* obj : m_vxSnapshot) obj->AddRef();
    }

    for (IOBGraphicObject* obj : m_vxSnapshot) {
        obj->Clock();
        // This may be the last reference, so an object can be destroyed on the render thread.
        obj->Release();
    }
    m_vxSnapshot.clear();

    // A frame is flipped in the cycle that drew it: waiting for the next
    // cycle would show every change one cycle late.
    bool drawn = false;
    DFBRegion region = {0, 0, 0, 0};
    if (m_nDropFrames.load() == 0 && m_surface) {
        // Both locks stay held while the objects draw. A Draw that called InvalidateRect or a list
        // method of the universe would deadlock.
        std::lock_guard<std::mutex> objects(m_ObjectMutex);
        std::lock_guard<std::mutex> valid(m_validMutex);
        if (m_bInvalid) {
            const DFBRectangle rc = m_rcInvalid;
            // DFBRegion includes its far corner: {0, 0, 10, 10} gives a region up to 11, two
            // pixels past the last one of the rectangle.
            region = DFBRegion{rc.x, rc.y, rc.x + rc.w + 1, rc.y + rc.h + 1};
            drawn = m_composition.Draw(m_vxObjs, rc, region);
            // Cleared under the same lock as the drawing, so an InvalidateRect that waited for it
            // starts a new area and is not lost.
            m_bInvalid = FALSE;
        }
    }
    if (drawn) {
        // Copies the region to the front instead of swapping buffers, so the back buffer keeps the
        // whole picture and the next frame needs to redraw only its own area.
        m_surface->Flip(m_surface, &region, DSFLIP_BLIT);
        if (!m_bShown && m_win) {
            // The window shows up with its first complete frame.
            m_win->SetOpacity(m_win, 255);
            m_bShown = true;
            NoteFirstFrame();
            // What the start-up decoded and let go of lies freed inside the
            // heap, where the allocator keeps it: its pages go back.
            malloc_trim(0);
        }
    }

    DWORD dropping = m_nDropFrames.load();
    // Counts down only if the value is still the one just read, so a DropFrames call made in
    // between is not overwritten.
    if (dropping != 0) m_nDropFrames.compare_exchange_strong(dropping, dropping - 1);

    const int64_t cycle = m_cycleTime.load();
    // With a cycle of 33000, 8000 of work leaves 25000 to sleep; 40000 of work gives -7000, which
    // the last line raises to kMinSleep.
    int64_t sleep = cycle - (WallClockMicros() - start);
    if (sleep >= 0 && sleep > cycle) sleep = cycle;  // the clock stepped back
    // Dropped frames run without a pause while more remain: after DropFrames(3) two cycles return
    // 0, the third sleeps and the fourth draws.
    if (m_nDropFrames.load() != 0) return 0;
    return sleep > (int64_t)kMinSleep ? (DWORD)sleep : kMinSleep;
}

void COBGraphicUniverse::Thread() {
    while (!IsStopped()) {
        DWORD sleep = RunCycle();
        if (sleep == 0) continue;
        std::unique_lock<std::mutex> lock(m_sleepMutex);
        // The predicate sends a spurious wake-up back to sleep and ends the wait at once if Stop
        // came before it, so only a stop cuts the pause short.
        m_sleepWake.wait_for(lock, std::chrono::microseconds(sleep), [this] { return IsStopped() != FALSE; });
    }
}
