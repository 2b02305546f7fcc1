// What the universe keeps of its frames so that unchanged objects are not
// blended again: a surface holding the bottom-most objects that did not
// change since the frame before (composed once, over the whole screen, when
// an object above them changes), and which objects the whole of the
// window's back buffer shows.
#pragma once

#include <cstdint>
#include <vector>

#include "OBGraphic.h"

class COBComposition {
public:
    COBComposition() = default;
    COBComposition(const COBComposition&) = delete;
    COBComposition& operator=(const COBComposition&) = delete;
    ~COBComposition();

    // The window's surface (ARGB, w x h) the frames are drawn on.
    void Open(IDirectFB* dfb, IDirectFBSurface* screen, int w, int h);
    void Close();

    // Draws the objects (in depth order) within rc, the screen's clip set to
    // region: the kept composition is copied, the objects above it are
    // blended. False when nothing was drawn because the back buffer already
    // shows every object as it is now (no flip needed). Both universe locks
    // held.
    bool Draw(const std::vector<IOBGraphicObject*>& objects, const DFBRectangle& rc, const DFBRegion& region);

    // The object leaves the list: nothing kept may refer to it any more (its
    // address can come back as another object's). The object lock held.
    void Forget(IOBGraphicObject* obj);

private:
    struct SLayer {
        IOBGraphicObject* obj;
        uint64_t state;
        bool operator==(const SLayer& o) const { return obj == o.obj && state == o.state; }
    };
    // The objects with their states; an object that answers none is never
    // kept (its state is taken as new in every frame).
    void TakeStates(const std::vector<IOBGraphicObject*>& objects);
    // Blends the layers from m_kept.size() up to count onto the kept surface
    // (nothing kept when the surface cannot be made).
    void Compose(size_t count);

    IDirectFB* m_dfb = nullptr;
    IDirectFBSurface* m_screen = nullptr;
    IDirectFBSurface* m_surface = nullptr;  // the kept composition, made when first needed
    int m_nWidth = 0, m_nHeight = 0;
    DFBSurfacePixelFormat m_format = DSPF_UNKNOWN;  // the screen's
    std::vector<SLayer> m_now, m_last;  // this frame's layers and the last drawn frame's
    std::vector<bool> m_stateful;       // m_now[i] answered a state
    std::vector<SLayer> m_kept;         // the layers composed on m_surface
    std::vector<SLayer> m_backShows;    // what the whole back buffer shows, when m_bBackKnown
    bool m_bBackKnown = false;
};
