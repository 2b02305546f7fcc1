// Units of work and the scheduler that runs them one after another on its
// own worker thread.
#pragma once

#include "OBUnknown.h"

OB_DEFINE_GUID(IID_IOBTask, 0x7EFF67B4, 0x4374, 0x11DE, 0xAE, 0x74, 0x00, 0xA0, 0xD1, 0xDF, 0x15, 0x2B);
OB_DEFINE_GUID(IID_IOBFifoScheduler, 0x81048E2C, 0x4374, 0x11DE, 0xAF, 0xD2, 0x00, 0xA0, 0xD1, 0xDF, 0x15, 0x2B);

struct IOBTask : IUnknown {
    // Runs once on the scheduler's worker; the result is not looked at.
    virtual HRESULT Work() = 0;
};

struct IOBFifoScheduler : IUnknown {
    // Starts the worker: S_OK, or S_FALSE when it already runs.
    virtual HRESULT Start() = 0;
    // Ends the worker after the task it runs: S_OK, or S_FALSE when there was
    // none. From another thread it waits for the worker; from a task on the
    // worker it returns at once and the worker ends when the task returns.
    // Queued tasks stay queued.
    virtual HRESULT Stop() = 0;
    // Queues a task at the end and takes a reference on it.
    virtual HRESULT AddTask(IOBTask* task) = 0;
    // Takes the first queued entry of the task out and releases it; S_OK
    // whether or not it was queued. A task the worker took already runs on.
    virtual HRESULT RemoveTask(IOBTask* task) = 0;
#if defined(_WIN32) && !defined(WELKARA)
    // Takes every queued task out and releases each once, in queue order;
    // S_OK. A task the worker took already runs on. The tasks are released
    // after the queue lock is given back, so their destruction may queue.
    virtual HRESULT RemoveAllTasks() = 0;
#endif
};
