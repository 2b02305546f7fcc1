// The FIFO scheduler's call that only the installer's interface has.
#include "Scheduler/ob_fifo_scheduler.h"

#ifndef WELKARA
HRESULT CFifoScheduler::RemoveAllTasks() {
    std::vector<IOBTask*> removed;
    {
        std::lock_guard<std::mutex> lock(m_taskMutex);
        removed.swap(m_vxTasks);
    }
    for (IOBTask* task : removed) task->Release();
    return S_OK;
}
#endif
