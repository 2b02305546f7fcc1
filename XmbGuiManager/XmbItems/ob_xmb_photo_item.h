// The leaf item of one picture file: a file item that starts with the
// default photo picture and replaces it by a thumbnail, decoded as a task on
// the scheduler's worker once the item is about to be seen.
#pragma once

#include <mutex>

#include "OBFifoScheduler.h"
#include "ob_xmb_file_item.h"

class COBXmbPhotoItem : public COBXmbFileItem, public IOBTask {
public:
    COBXmbPhotoItem(IOBXmbGuiManager* manager, const char* path, const char* label, const char* command, float x,
                    float y, float depth, int alpha, bool active);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return COBXmbFileItem::AddRef(); }
    ULONG Release() override { return COBXmbFileItem::Release(); }

    HRESULT Open(IOBXmbGuiManager* manager) override;
    // Waits for a thumbnail decode that runs.
    HRESULT Close() override;
    // Queues the thumbnail task when the alpha turns non-zero, withdraws it
    // when it turns 0 before the worker reached it.
    HRESULT SetDestination(int x, int y, int w, int h, int alpha, BOOL active) override;
    HRESULT SetPosition(int x, int y, int w, int h, int alpha, BOOL active) override;
    HRESULT Clock() override;
    HRESULT Draw(IDirectFBSurface* target, const DFBRectangle* rc) override;
    HRESULT DrawLabel(IDirectFBSurface* target, const DFBRectangle* rc) override;

    // The thumbnail task: S_FALSE when it ran before or there is no manager.
    HRESULT Work() override;

    bool IsQueued() const { return m_bAddTask; }
    bool HasWorked() const { return m_bWork; }
    // The picture size in design units and the picture's surface in pixels.
    void PictureSize(int* w, int* h);
    void SurfaceSize(int* w, int* h);

protected:
    ~COBXmbPhotoItem() override;

    // Looks the scheduler up and queues (true) or withdraws the task.
    void QueueTask(bool add);
    void Invalidate(IOBGraphicUniverse* universe) const;

    std::mutex m_mutex;  // held by the decode and by Close
    // Guards the picture and its size: the worker replaces them while the
    // render thread draws and the input thread lays the item out.
    std::recursive_mutex m_pictureMutex;
    int m_nStringLength = 300;
    int m_nStringHeight = 0;
    bool m_bWork = false;
    bool m_bAddTask = false;
};
