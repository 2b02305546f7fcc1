// The FIFO scheduler: tasks run in the order they were queued, one at a time,
// on one worker thread; the queue lock is never held while a task runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "OBFifoScheduler.h"

class CFifoScheduler : public IOBFifoScheduler {
public:
    CFifoScheduler() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    HRESULT Start() override;
    HRESULT Stop() override;
    HRESULT AddTask(IOBTask* task) override;
    HRESULT RemoveTask(IOBTask* task) override;
#if defined(_WIN32) && !defined(WELKARA)
    HRESULT RemoveAllTasks() override;
#endif

protected:
    // Stops the worker and releases the tasks still queued. When the last
    // reference goes away on the worker itself (a task held it), the worker
    // is let go and ends as soon as the running task returns.
    virtual ~CFifoScheduler();

private:
    CFifoScheduler(const CFifoScheduler&) = delete;
    CFifoScheduler& operator=(const CFifoScheduler&) = delete;

    void Thread();
    bool OnWorker() const { return std::this_thread::get_id() == m_workerId; }

    LONG m_nRef = 0;
    std::vector<IOBTask*> m_vxTasks;  // oldest first, one reference each
    std::mutex m_taskMutex;           // guards the queue and the worker state below
    std::condition_variable m_wake;   // a task was queued or a stop was asked for
    std::thread m_thread;             // the worker, joinable until joined by Start or Stop
    std::thread::id m_workerId;       // the worker's id while it exists
    bool m_bRunning = false;          // the worker's loop has not ended yet
    bool m_bJoining = false;          // another thread waits in Stop for the worker
    bool* m_pWorkerGone = nullptr;    // set by a destructor that runs on the worker
    std::atomic<bool> m_bStop{true};
    std::mutex m_controlMutex;        // one Start or Stop from outside the worker at a time
};
