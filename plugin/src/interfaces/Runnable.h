// A work item run on the render thread.
#pragma once

class Runnable {
public:
    virtual void run() = 0;
    // After run: true, the runner deletes the item; false, the item has
    // taken care of itself (it may have queued itself again).
    virtual bool isAutoDelete() = 0;
    virtual ~Runnable() = default;

    // What a runner does with a task it took from its queue.
    static void runAndRelease(Runnable* task) {
        if (!task) return;
        task->run();
        if (task->isAutoDelete()) delete task;
    }
};
