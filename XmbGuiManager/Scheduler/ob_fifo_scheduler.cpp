#include "Scheduler/ob_fifo_scheduler.h"

HRESULT STDMETHODCALLTYPE CFifoScheduler::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IOBFifoScheduler || iid == IID_IUnknown) return OBAnswerInterface<IOBFifoScheduler>(this, out);
    return E_NOINTERFACE;
}

HRESULT CFifoScheduler::Start() {
    {
        std::lock_guard<std::mutex> lock(m_taskMutex);
        if (OnWorker()) {
            // From a task: the worker goes on, unless a Stop already waits for it.
            if (!m_bJoining) m_bStop = false;
            return S_FALSE;
        }
    }
    std::lock_guard<std::mutex> control(m_controlMutex);
    {
        std::lock_guard<std::mutex> lock(m_taskMutex);
        if (m_bRunning) {
            // Also takes back a Stop from inside a task that the worker has not acted on yet.
            m_bStop = false;
            return S_FALSE;
        }
    }
    // A worker that ended after a Stop from inside a task is collected first.
    if (m_thread.joinable()) m_thread.join();
    std::lock_guard<std::mutex> lock(m_taskMutex);
    m_bStop = false;
    m_bRunning = true;
    m_thread = std::thread(&CFifoScheduler::Thread, this);
    m_workerId = m_thread.get_id();
    return S_OK;
}

HRESULT CFifoScheduler::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_taskMutex);
        if (OnWorker()) {
            // Waiting here would wait for ourselves: the worker ends when the task returns.
            m_bStop = true;
            return S_OK;
        }
    }
    std::lock_guard<std::mutex> control(m_controlMutex);
    {
        std::lock_guard<std::mutex> lock(m_taskMutex);
        m_bStop = true;
        if (!m_thread.joinable()) return S_FALSE;
        m_bJoining = true;
    }
    m_wake.notify_all();
    m_thread.join();
    std::lock_guard<std::mutex> lock(m_taskMutex);
    m_bJoining = false;
    m_workerId = std::thread::id();
    return S_OK;
}

HRESULT CFifoScheduler::AddTask(IOBTask* task) {
    if (!task) return E_INVALIDARG;
    {
        std::lock_guard<std::mutex> lock(m_taskMutex);
        task->AddRef();
        m_vxTasks.push_back(task);
    }
    m_wake.notify_one();
    return S_OK;
}

HRESULT CFifoScheduler::RemoveTask(IOBTask* task) {
    IOBTask* removed = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_taskMutex);
        for (auto it = m_vxTasks.begin(); it != m_vxTasks.end(); ++it) {
            if (*it == task) {
                removed = *it;
                m_vxTasks.erase(it);
                break;
            }
        }
    }
    // Released outside the lock: the task's destructor may queue or remove tasks.
    if (removed) removed->Release();
    return S_OK;
}

CFifoScheduler::~CFifoScheduler() {
    bool onWorker;
    {
        std::lock_guard<std::mutex> lock(m_taskMutex);
        onWorker = OnWorker();
        if (onWorker) {
            m_bStop = true;
            if (m_pWorkerGone) *m_pWorkerGone = true;
        }
    }
    if (onWorker) {
        m_thread.detach();
    } else {
        Stop();
    }
    std::vector<IOBTask*> left;
    left.swap(m_vxTasks);
    for (IOBTask* task : left) task->Release();
}

void CFifoScheduler::Thread() {
    // Set by the destructor when the running task takes the last reference
    // with it; from then on nothing of the object may be touched.
    bool gone = false;
    std::unique_lock<std::mutex> lock(m_taskMutex);
    m_pWorkerGone = &gone;
    for (;;) {
        m_wake.wait(lock, [this] { return m_bStop || !m_vxTasks.empty(); });
        if (m_bStop) break;
        IOBTask* task = m_vxTasks.front();
        m_vxTasks.erase(m_vxTasks.begin());
        lock.unlock();
        task->Work();
        task->Release();
        if (gone) return;
        lock.lock();
    }
    m_bRunning = false;
    m_pWorkerGone = nullptr;
}
