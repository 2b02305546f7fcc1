// Dropping every waiting task of the FIFO scheduler (Windows programs).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "Scheduler/ob_fifo_scheduler.h"

namespace {

using namespace std::chrono_literals;

struct Record {
    std::mutex mutex;
    // This one condition variable serves both directions: the worker reports a task that ran, and
    // the test reports the opened gate.
    std::condition_variable changed;
    std::vector<std::string> ran;
    std::vector<std::string> destroyed;
    bool gateOpen = false;
    bool holding = false;
};

// Notes when it runs and when it is destroyed; "gate" waits until opened.
class NotingTask final : public IOBTask {
public:
    NotingTask(Record* record, std::string name, IOBFifoScheduler* requeue = nullptr)
        : m_record(record), m_name(std::move(name)), m_requeue(requeue) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IOBTask || iid == IID_IUnknown) return OBAnswerInterface<IOBTask>(this, out);
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    HRESULT Work() override {
        std::unique_lock<std::mutex> lock(m_record->mutex);
        m_record->ran.push_back(m_name);
        m_record->changed.notify_all();
        if (m_name == "gate") {
            // Set after the notification but under the same lock, so a woken test can check it
            // only once wait_for has released the mutex.
            m_record->holding = true;
            // The wait gives up after 20 seconds, so a test that ends early cannot leave the
            // worker blocked forever.
            m_record->changed.wait_for(lock, 20s, [&] { return m_record->gateOpen; });
        }
        return S_OK;
    }

private:
    virtual ~NotingTask() {
        // A task whose destruction queues work must not lock up the scheduler.
        if (m_requeue) m_requeue->AddTask(new NotingTask(m_record, m_name + "-after"));
        // Locked only after AddTask has returned, so the record's mutex is not held during a call
        // into the scheduler.
        std::lock_guard<std::mutex> lock(m_record->mutex);
        m_record->destroyed.push_back(m_name);
    }

    LONG m_nRef = 0;
    Record* m_record;
    std::string m_name;
    IOBFifoScheduler* m_requeue;
};

TEST(RemoveAllTasks, ReleasesEveryWaitingTaskOnceInQueueOrder) {
    // Declared before the scheduler and so destroyed after it, because tasks keep a raw pointer to
    // the record.
    Record record;
    CComPtr<IOBFifoScheduler> scheduler = new CFifoScheduler;
    EXPECT_EQ(scheduler->RemoveAllTasks(), S_OK) << "empty queue";
    ASSERT_EQ(scheduler->Start(), S_OK);
    scheduler->AddTask(new NotingTask(&record, "gate"));
    {
        std::unique_lock<std::mutex> lock(record.mutex);
        // Until "gate" is inside Work it could still be waiting in the queue, and RemoveAllTasks
        // would drop it with the others.
        ASSERT_TRUE(record.changed.wait_for(lock, 20s, [&] { return record.holding; }));
    }
    for (const char* name : {"a", "b", "c"}) scheduler->AddTask(new NotingTask(&record, name));
    scheduler->AddTask(new NotingTask(&record, "d", scheduler));

    EXPECT_EQ(scheduler->RemoveAllTasks(), S_OK);
    {
        std::lock_guard<std::mutex> lock(record.mutex);
        // Checked without waiting, so the tasks must be destroyed before RemoveAllTasks returns.
        // Comparing the whole list also catches a task destroyed twice, or "gate" destroyed too
        // early.
        EXPECT_EQ(record.destroyed, (std::vector<std::string>{"a", "b", "c", "d"}));
        record.gateOpen = true;
        record.changed.notify_all();
    }
    // The running task was not touched; only what "d" queued on its way runs.
    {
        std::unique_lock<std::mutex> lock(record.mutex);
        EXPECT_TRUE(record.changed.wait_for(lock, 20s, [&] { return record.ran.size() >= 2; }));
    }
    EXPECT_EQ(scheduler->Stop(), S_OK);
    // Being the last local, this lock is released before the scheduler pointer, so a task
    // destroyed along with the scheduler can still take the mutex.
    std::lock_guard<std::mutex> lock(record.mutex);
    EXPECT_EQ(record.ran, (std::vector<std::string>{"gate", "d-after"}));
}

}  // namespace
