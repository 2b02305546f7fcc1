// A file item whose picture a task on the scheduler's worker replaces (the
// thumbnail of a photo, the cover of a song) while the render thread clocks
// and draws it. The picture, its size, the motion values and whatever else
// the task hands over are guarded by one lock. No lock of the universe is
// taken while it is held: the universe draws its objects holding its own.
#pragma once

#include <mutex>

#include "OBFifoScheduler.h"
#include "XmbItems/ob_xmb_file_item.h"

class COBXmbTaskFileItem : public COBXmbFileItem, public IOBTask {
public:
    COBXmbTaskFileItem(IOBXmbGuiManager* manager, const char* image, const char* activeImage, const char* path,
                       const char* label, const char* command, float x, float y, float depth, int alpha,
                       bool active);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return COBXmbFileItem::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return COBXmbFileItem::Release(); }

    HRESULT SetDestination(int x, int y, int w, int h, int alpha, BOOL active) override;
    HRESULT SetPosition(int x, int y, int w, int h, int alpha, BOOL active) override;
    HRESULT Fade(BOOL fadeOut) override;
    HRESULT HitTest(int x, int y, BOOL* hit) override;
    HRESULT SetPresentationMode(EPMode mode) override;
    // The leaf's easing; while it moves, also the information line below the
    // label before and after the step.
    HRESULT Clock() override;
    // The picture centred on the item, the same whether active or not, then
    // the label.
    HRESULT Draw(IDirectFBSurface* target, const DFBRectangle* rc) override;

    // The picture size in design units and the picture's surface in pixels.
    void PictureSize(int* w, int* h);
    void SurfaceSize(int* w, int* h);

protected:
    ~COBXmbTaskFileItem() override;

    // Decodes the picture file into a new ARGB surface whose long side is 240
    // design units, on the manager's DirectFB; *fw x *fh becomes the picture
    // size the item fits. False (and nothing made) when there is no universe,
    // the file does not decode, has no size or no surface can be made.
    bool DecodePicture(const char* path, IDirectFBSurface** picture, int* fw, int* fh) const;
    // Makes the decoded picture the item's own, releases the old one and
    // fits the new one at once; the item eases on towards its destination.
    void ReplacePicture(IDirectFBSurface* picture, int fw, int fh);

    std::recursive_mutex m_pictureMutex;
    int m_nStringLength = 300;  // width of the information line Clock refreshes
    int m_nStringHeight = 0;    // the label font's height
};
