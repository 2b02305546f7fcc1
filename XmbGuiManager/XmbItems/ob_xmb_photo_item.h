// The leaf item of one picture file: a file item that starts with the
// default photo picture and replaces it by a thumbnail, decoded as a task on
// the scheduler's worker once the item is about to be seen.
#pragma once

#include <atomic>
#include <mutex>

#include "XmbItems/ob_xmb_task_file_item.h"

class COBXmbPhotoItem : public COBXmbTaskFileItem {
public:
    COBXmbPhotoItem(IOBXmbGuiManager* manager, const char* path, const char* label, const char* command, float x,
                    float y, float depth, int alpha, bool active);

    HRESULT Open(IOBXmbGuiManager* manager) override;
    // Waits for a thumbnail decode that runs.
    HRESULT Close() override;
    // Queues the thumbnail task when the alpha turns non-zero, withdraws it
    // when it turns 0 before the worker reached it.
    HRESULT SetDestination(int x, int y, int w, int h, int alpha, BOOL active) override;
    HRESULT DrawLabel(IDirectFBSurface* target, const DFBRectangle* rc) override;

    // The thumbnail task: S_FALSE when it ran before or there is no manager.
    HRESULT Work() override;

    bool IsQueued() const { return m_bAddTask; }
    bool HasWorked() const { return m_bWork; }

protected:
    ~COBXmbPhotoItem() override;

    // Looks the scheduler up and queues (true) or withdraws the task.
    void QueueTask(bool add);

    std::mutex m_mutex;  // held by the decode and by Close
    std::atomic<bool> m_bWork{false};  // set on the worker, read where the item is laid out
    bool m_bAddTask = false;
};
