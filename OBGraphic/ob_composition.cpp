/*
 * Builds each frame from a copied background plus the objects above it. Draw first notes the
 * objects' draw states and skips the frame when the back buffer already shows them. Otherwise it
 * drops the kept composition if a layer in it changed, lets Compose extend it with layers that
 * stood still since the last frame, and blends the rest onto the screen. Layers hold plain object
 * pointers without references, so Forget must run before an object goes away.
 */
#include "ob_composition.h"

#include <algorithm>
#include <cstring>

namespace {

// DFBRegion corners are inclusive: on a 1280 x 720 surface, an x2 of 1279 and a y2 of 719 already
// reach the edge.
bool CoversSurface(const DFBRegion& region, int w, int h) {
    return region.x1 <= 0 && region.y1 <= 0 && region.x2 >= w - 1 && region.y2 >= h - 1;
}

// Transparent black over the region of a 32-bit surface, written directly:
// DirectFB's software fill takes several times as long.
void ClearRegion(IDirectFBSurface* surface, const DFBRegion& region, int w, int h) {
    const int left = std::max(region.x1, 0), top = std::max(region.y1, 0);
    const int right = std::min(region.x2, w - 1), bottom = std::min(region.y2, h - 1);
    if (left > right || top > bottom) return;
    void* pixels = nullptr;
    int pitch = 0;
    if (surface->Lock(surface, DSLF_WRITE, &pixels, &pitch) != DFB_OK) {
        surface->Clear(surface, 0, 0, 0, 0);
        return;
    }
    // Both bounds are inclusive, hence the + 1 in the length. Rows lie pitch bytes apart, which
    // may be more than the width times 4.
    for (int y = top; y <= bottom; y++)
        std::memset(static_cast<char*>(pixels) + (size_t)y * pitch + (size_t)left * 4, 0, (size_t)(right - left + 1) * 4);
    surface->Unlock(surface);
}

}  // namespace

COBComposition::~COBComposition() { Close(); }

void COBComposition::Open(IDirectFB* dfb, IDirectFBSurface* screen, int w, int h) {
    Close();
    // Both pointers are borrowed without AddRef, so the caller keeps them alive until Close.
    m_dfb = dfb;
    m_screen = screen;
    m_nWidth = w;
    m_nHeight = h;
    m_format = DSPF_UNKNOWN;
    screen->GetPixelFormat(screen, &m_format);
}

void COBComposition::Close() {
    if (m_surface) m_surface->Release(m_surface);
    m_surface = nullptr;
    m_dfb = nullptr;
    m_screen = nullptr;
    m_now.clear();
    m_last.clear();
    m_kept.clear();
    m_backShows.clear();
    m_bBackKnown = false;
}

void COBComposition::Forget(IOBGraphicObject* obj) {
    for (const SLayer& layer : m_kept) {
        if (layer.obj != obj) continue;
        // A blend cannot be taken back out: the composition starts again.
        m_kept.clear();
        break;
    }
    // With no m_last to match, no layer counts as stable in the next frame, not even a new object
    // with a reused address and an equal state.
    m_last.clear();
    m_bBackKnown = false;
}

void COBComposition::TakeStates(const std::vector<IOBGraphicObject*>& objects) {
    m_now.clear();
    m_stateful.clear();
    for (IOBGraphicObject* obj : objects) {
        IOBGraphicDrawState* state = nullptr;
        if (SUCCEEDED(obj->QueryInterface(IID_IOBGraphicDrawState, reinterpret_cast<void**>(&state))) && state) {
            m_now.push_back(SLayer{obj, state->GetDrawState()});
            m_stateful.push_back(true);
            // Only the number is kept; the reference from QueryInterface goes back at once.
            state->Release();
        } else {
            m_now.push_back(SLayer{obj, 0});
            m_stateful.push_back(false);
        }
    }
}

void COBComposition::Compose(size_t count) {
    if (!m_surface) {
        DFBSurfaceCapabilities caps = DSCAPS_NONE;
        DFBSurfacePixelFormat format = DSPF_ARGB;
        m_screen->GetCapabilities(m_screen, &caps);
        m_screen->GetPixelFormat(m_screen, &format);
        DFBSurfaceDescription dsc;
        dsc.flags = static_cast<DFBSurfaceDescriptionFlags>(DSDESC_CAPS | DSDESC_WIDTH | DSDESC_HEIGHT |
                                                            DSDESC_PIXELFORMAT);
        // Blends must come out as they would on the window: the same format
        // and premultiplication, one buffer.
        dsc.caps = static_cast<DFBSurfaceCapabilities>(caps & DSCAPS_PREMULTIPLIED);
        dsc.width = m_nWidth;
        dsc.height = m_nHeight;
        dsc.pixelformat = format;
        if (m_dfb->CreateSurface(m_dfb, &dsc, &m_surface) != DFB_OK) {
            // m_kept is still empty here, so Draw blends every object onto the screen, and a later
            // frame tries again.
            m_surface = nullptr;
            return;
        }
        m_surface->SetPorterDuff(m_surface, DSPD_SRC_OVER);
    }
    // The composition serves later frames with other regions, so it is drawn whole whatever region
    // the present frame has.
    m_surface->SetClip(m_surface, nullptr);
    if (m_kept.empty()) m_surface->Clear(m_surface, 0, 0, 0, 0);
    const DFBRectangle whole = {0, 0, m_nWidth, m_nHeight};
    for (size_t i = m_kept.size(); i < count; i++) {
        m_now[i].obj->Draw(m_surface, &whole);
        m_kept.push_back(m_now[i]);
    }
}

bool COBComposition::Draw(const std::vector<IOBGraphicObject*>& objects, const DFBRectangle& rc,
                          const DFBRegion& region) {
    TakeStates(objects);
    bool allStateful = true;
    for (bool stateful : m_stateful) allStateful = allStateful && stateful;
    if (allStateful && m_bBackKnown && m_now == m_backShows) {
        m_last = m_now;
        return false;
    }

    size_t same = 0;
    while (same < m_kept.size() && same < m_now.size() && m_kept[same] == m_now[same]) same++;
    // Layers can be added on top but not taken out: with A, B and C kept and B changed, same is 1
    // and all three go.
    if (same < m_kept.size()) m_kept.clear();
    // Objects join the composition once they stayed as they were for a
    // frame: one that changes in every frame is blended straight onto the
    // screen and never costs a composition.
    size_t stable = 0;
    while (stable < m_now.size() && stable < m_last.size() && m_stateful[stable] && m_now[stable] == m_last[stable])
        stable++;
    // With A and B still and C moving, stable is 2: both are composed once, and the following
    // frames blend only C.
    if (stable > m_kept.size()) Compose(stable);
    m_last = m_now;

    const size_t kept = m_kept.size();
    m_screen->SetClip(m_screen, &region);
    if (kept != 0) {
        m_screen->SetBlittingFlags(m_screen, DSBLIT_NOFX);
        m_screen->Blit(m_screen, m_surface, nullptr, 0, 0);
    } else if (DFB_BYTES_PER_PIXEL(m_format) == 4) {
        ClearRegion(m_screen, region, m_nWidth, m_nHeight);
    } else {
        m_screen->Clear(m_screen, 0, 0, 0, 0);
    }
    for (size_t i = kept; i < objects.size(); i++) objects[i]->Draw(m_screen, &rc);
    // What the rest of the back buffer shows is not known after a part.
    m_bBackKnown = allStateful && CoversSurface(region, m_nWidth, m_nHeight);
    if (m_bBackKnown) m_backShows = m_now;
    return true;
}
