// The FIFO scheduler with real worker threads.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "Scheduler/ob_fifo_scheduler.h"

namespace {

using namespace std::chrono_literals;

// Generous: the machine running the tests may be busy.
const auto kPatience = 20s;

// What the tasks did, in order, shared with the test thread.
class Journal {
public:
    void Note(const std::string& entry) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(entry);
        m_changed.notify_all();
    }
    // Waits until `count` entries were noted; false on timeout.
    bool WaitFor(size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [&] { return m_entries.size() >= count; });
    }
    std::vector<std::string> Entries() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_entries;
};

// A gate that a task waits at until the test opens it.
class Gate {
public:
    void Open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    bool Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [&] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// A task that notes its name in the journal when it runs and when it goes
// away, and runs an optional action in its Work.
class CTask : public IOBTask {
public:
    CTask(Journal* journal, std::string name, std::function<void()> action = nullptr)
        : m_journal(journal), m_name(std::move(name)), m_action(std::move(action)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IOBTask || iid == IID_IUnknown) return OBAnswerInterface<IOBTask>(this, out);
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()

    HRESULT Work() override {
        m_journal->Note(m_name);
        if (m_action) m_action();
        return S_OK;
    }

    // Released together with the task, on whatever thread drops it last.
    CComPtr<IOBFifoScheduler> m_pHeld;

private:
    virtual ~CTask() { m_journal->Note("~" + m_name); }

    LONG m_nRef = 0;
    Journal* m_journal;
    std::string m_name;
    std::function<void()> m_action;
};

int ThreadCount() {
    int n = 0;
    DIR* dir = opendir("/proc/self/task");
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
        if (entry->d_name[0] != '.') ++n;
    }
    if (dir) closedir(dir);
    return n;
}

// A joined thread may stay listed for a moment after the join returned.
bool WaitForThreadCount(int count, std::chrono::seconds patience = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (ThreadCount() != count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

pid_t CurrentThreadId() { return (pid_t)syscall(SYS_gettid); }

// True while thread `tid` of this program sleeps in the kernel.
bool Sleeping(pid_t tid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/self/task/%d/stat", (int)tid);
    const int fd = open(path, O_RDONLY);
    if (fd < 0) return false;
    char stat[512];
    const ssize_t n = read(fd, stat, sizeof stat - 1);
    close(fd);
    if (n <= 0) return false;
    stat[n] = 0;
    // The state follows the parenthesised command name.
    const char* name_end = strrchr(stat, ')');
    return name_end && name_end[1] == ' ' && name_end[2] == 'S';
}

// Waits until thread `tid` sleeps for good: it waits in a Stop (or a release)
// for the worker, so its stop request is made. A running task let go after
// this is the last one the worker runs.
bool WaitUntilWaiting(pid_t tid) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (int seen = 0; seen < 5; seen = Sleeping(tid) ? seen + 1 : 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The threads of the test program before a test starts its own: normally only
// the main thread, once those of earlier tests have left the list.
int Baseline() {
    WaitForThreadCount(1, 2s);
    return ThreadCount();
}

typedef std::vector<std::string> Names;

// Entries without the "~name" lines of tasks going away.
Names Runs(Journal& journal) {
    Names runs;
    for (const std::string& e : journal.Entries()) {
        if (e[0] != '~') runs.push_back(e);
    }
    return runs;
}

TEST(FifoScheduler, AnswersItsOwnInterfaces) {
    CComPtr<CFifoScheduler> scheduler(new CFifoScheduler);
    void* out = nullptr;
    EXPECT_EQ(scheduler->QueryInterface(IID_IOBFifoScheduler, &out), S_OK);
    EXPECT_EQ(out, static_cast<IOBFifoScheduler*>(scheduler));
    static_cast<IUnknown*>(out)->Release();
    EXPECT_EQ(scheduler->QueryInterface(IID_IUnknown, &out), S_OK);
    static_cast<IUnknown*>(out)->Release();
    out = &out;
    EXPECT_EQ(scheduler->QueryInterface(IID_IOBTask, &out), E_NOINTERFACE);
    EXPECT_EQ(out, &out);
    EXPECT_EQ(scheduler->AddTask(nullptr), E_INVALIDARG);
}

TEST(FifoScheduler, RunsTasksQueuedBeforeStartInOrder) {
    Journal journal;
    {
        CComPtr<CFifoScheduler> scheduler(new CFifoScheduler);
        for (const char* name : {"one", "two", "three"}) {
            CComPtr<IOBTask> task(new CTask(&journal, name));
            EXPECT_EQ(scheduler->AddTask(task), S_OK);
        }
        std::this_thread::sleep_for(20ms);
        EXPECT_TRUE(journal.Entries().empty()) << "ran before Start";
        EXPECT_EQ(scheduler->Start(), S_OK);
        // Each task runs, then its last reference goes with the queue's.
        ASSERT_TRUE(journal.WaitFor(6));
        EXPECT_EQ(journal.Entries(), Names({"one", "~one", "two", "~two", "three", "~three"}));
        EXPECT_EQ(scheduler->Stop(), S_OK);
    }
}

TEST(FifoScheduler, TaskQueuedTwiceRunsTwice) {
    Journal journal;
    CComPtr<CFifoScheduler> scheduler(new CFifoScheduler);
    CComPtr<IOBTask> task(new CTask(&journal, "again"));
    scheduler->AddTask(task);
    scheduler->AddTask(task);
    scheduler->Start();
    ASSERT_TRUE(journal.WaitFor(2));
    scheduler->Stop();
    EXPECT_EQ(journal.Entries(), Names({"again", "again"}));
    task = nullptr;  // the queue kept no reference behind
    EXPECT_EQ(journal.Entries().back(), "~again");
}

TEST(FifoScheduler, RemoveTaskTakesOutTheFirstQueuedEntry) {
    Journal journal;
    CComPtr<CFifoScheduler> scheduler(new CFifoScheduler);
    CComPtr<IOBTask> a(new CTask(&journal, "a"));
    CComPtr<IOBTask> b(new CTask(&journal, "b"));
    CComPtr<IOBTask> never(new CTask(&journal, "never queued"));
    scheduler->AddTask(a);
    scheduler->AddTask(b);
    scheduler->AddTask(a);
    scheduler->AddTask(b);
    EXPECT_EQ(scheduler->RemoveTask(b), S_OK);
    EXPECT_EQ(scheduler->RemoveTask(never), S_OK);
    EXPECT_EQ(scheduler->RemoveTask(nullptr), S_OK);
    // The removed entry's reference was given back: dropping ours ends "never queued".
    never = nullptr;
    EXPECT_EQ(journal.Entries(), Names({"~never queued"}));
    scheduler->Start();
    ASSERT_TRUE(journal.WaitFor(4));
    scheduler->Stop();
    EXPECT_EQ(Runs(journal), Names({"a", "a", "b"}));
}

TEST(FifoScheduler, StopWaitsForTheRunningTaskAndKeepsTheRest) {
    Journal journal;
    Gate gate;
    CComPtr<CFifoScheduler> scheduler(new CFifoScheduler);
    CComPtr<IOBTask> slow(new CTask(&journal, "slow", [&] {
        gate.Wait();
        journal.Note("slow done");
    }));
    CComPtr<IOBTask> next(new CTask(&journal, "next"));
    scheduler->AddTask(slow);
    scheduler->AddTask(next);
    scheduler->Start();
    ASSERT_TRUE(journal.WaitFor(1));
    std::atomic<pid_t> stopper{0};
    auto stopped = std::async(std::launch::async, [&] {
        stopper = CurrentThreadId();
        return scheduler->Stop();
    });
    EXPECT_EQ(stopped.wait_for(50ms), std::future_status::timeout) << "Stop did not wait";
    // "slow" may end only once Stop has asked the worker to end.
    while (stopper == 0) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(WaitUntilWaiting(stopper));
    gate.Open();
    ASSERT_EQ(stopped.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(stopped.get(), S_OK);
    EXPECT_EQ(Runs(journal), Names({"slow", "slow done"}));
    // The queued task waits for the next Start.
    EXPECT_EQ(scheduler->Start(), S_OK);
    ASSERT_TRUE(journal.WaitFor(3));
    EXPECT_EQ(scheduler->Stop(), S_OK);
    EXPECT_EQ(Runs(journal), Names({"slow", "slow done", "next"}));
}

TEST(FifoScheduler, StartAndStopReportWhetherTheyHadWorkToDo) {
    const int before = Baseline();
    Journal journal;
    CComPtr<CFifoScheduler> scheduler(new CFifoScheduler);
    EXPECT_EQ(scheduler->Stop(), S_FALSE);
    EXPECT_EQ(scheduler->Start(), S_OK);
    EXPECT_EQ(scheduler->Start(), S_FALSE);
    EXPECT_EQ(ThreadCount(), before + 1);
    EXPECT_EQ(scheduler->Stop(), S_OK);
    EXPECT_TRUE(WaitForThreadCount(before));
    EXPECT_EQ(scheduler->Stop(), S_FALSE);
    // Started again, it works as before.
    EXPECT_EQ(scheduler->Start(), S_OK);
    CComPtr<IOBTask> task(new CTask(&journal, "after restart"));
    scheduler->AddTask(task);
    ASSERT_TRUE(journal.WaitFor(1));
}

TEST(FifoScheduler, TasksQueuedFromATaskRunInQueueOrder) {
    Journal journal;
    CComPtr<CFifoScheduler> scheduler(new CFifoScheduler);
    CComPtr<IOBTask> child(new CTask(&journal, "child"));
    int repeats = 0;
    CComPtr<IOBTask> self;
    self = new CTask(&journal, "self", [&] {
        if (++repeats < 3) scheduler->AddTask(self);
    });
    CComPtr<IOBTask> parent(new CTask(&journal, "parent", [&] { scheduler->AddTask(child); }));
    scheduler->AddTask(parent);
    scheduler->AddTask(self);
    scheduler->Start();
    ASSERT_TRUE(journal.WaitFor(5));
    scheduler->Stop();
    EXPECT_EQ(Runs(journal), Names({"parent", "self", "child", "self", "self"}));
}

TEST(FifoScheduler, ProducersOnManyThreadsLoseNothing) {
    Journal journal;
    CComPtr<CFifoScheduler> scheduler(new CFifoScheduler);
    scheduler->Start();
    const int kThreads = 4;
    const int kEach = 50;
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                CComPtr<IOBTask> task(new CTask(&journal, std::to_string(t) + ":" + std::to_string(i)));
                scheduler->AddTask(task);
            }
        });
    }
    for (std::thread& p : producers) p.join();
    ASSERT_TRUE(journal.WaitFor(2 * kThreads * kEach));
    scheduler->Stop();
    // Every task ran once, each producer's tasks in the order it queued them.
    std::vector<int> next(kThreads, 0);
    for (const std::string& run : Runs(journal)) {
        const int t = std::stoi(run.substr(0, run.find(':')));
        EXPECT_EQ(std::stoi(run.substr(run.find(':') + 1)), next[t]++) << run;
    }
    EXPECT_EQ(next, std::vector<int>(kThreads, kEach));
}

TEST(FifoScheduler, StopFromInsideATaskEndsTheWorkerWithoutWaiting) {
    const int before = Baseline();
    Journal journal;
    CComPtr<CFifoScheduler> scheduler(new CFifoScheduler);
    HRESULT inner = E_FAIL;
    CComPtr<IOBTask> stopper(new CTask(&journal, "stopper", [&] {
        inner = scheduler->Stop();
        journal.Note("stop returned");
    }));
    CComPtr<IOBTask> later(new CTask(&journal, "later"));
    scheduler->AddTask(stopper);
    scheduler->AddTask(later);
    scheduler->Start();
    ASSERT_TRUE(journal.WaitFor(2));
    EXPECT_EQ(inner, S_OK);
    // The worker ends after the stopping task; the next task stays queued.
    ASSERT_TRUE(WaitForThreadCount(before));
    EXPECT_EQ(Runs(journal), Names({"stopper", "stop returned"}));
    // A new Start brings up a new worker that runs it.
    EXPECT_EQ(scheduler->Start(), S_OK);
    ASSERT_TRUE(journal.WaitFor(3));
    EXPECT_EQ(scheduler->Stop(), S_OK);
    EXPECT_EQ(Runs(journal), Names({"stopper", "stop returned", "later"}));
}

TEST(FifoScheduler, StartInsideTheSameTaskTakesTheStopBack) {
    Journal journal;
    CComPtr<CFifoScheduler> scheduler(new CFifoScheduler);
    HRESULT start = E_FAIL;
    CComPtr<IOBTask> flip(new CTask(&journal, "flip", [&] {
        scheduler->Stop();
        start = scheduler->Start();
    }));
    CComPtr<IOBTask> after(new CTask(&journal, "after"));
    scheduler->AddTask(flip);
    scheduler->AddTask(after);
    scheduler->Start();
    ASSERT_TRUE(journal.WaitFor(2));
    scheduler->Stop();
    EXPECT_EQ(start, S_FALSE);
    EXPECT_EQ(Runs(journal), Names({"flip", "after"}));
}

TEST(FifoScheduler, ReleaseStopsTheWorkerAndReleasesQueuedTasks) {
    const int before = Baseline();
    Journal journal;
    Gate gate;
    std::thread opener;
    {
        CComPtr<CFifoScheduler> scheduler(new CFifoScheduler);
        CComPtr<IOBTask> slow(new CTask(&journal, "slow", [&] { gate.Wait(); }));
        CComPtr<IOBTask> queued(new CTask(&journal, "queued"));
        scheduler->AddTask(slow);
        scheduler->AddTask(queued);
        scheduler->Start();
        ASSERT_TRUE(journal.WaitFor(1));
        // "slow" may end only once the release below waits for the worker.
        opener = std::thread([&, releaser = CurrentThreadId()] {
            EXPECT_TRUE(WaitUntilWaiting(releaser));
            gate.Open();
        });
    }
    opener.join();
    // Leaving the block waited for "slow"; "queued" went away without running.
    EXPECT_TRUE(WaitForThreadCount(before));
    EXPECT_EQ(journal.Entries(), Names({"slow", "~slow", "~queued"}));
}

// The task holding the scheduler's last reference gives it up on the worker:
// in its Work, or when the worker releases the task after running it.
enum class DropIn { Work, Release };

class LastReferenceOnWorker : public ::testing::TestWithParam<DropIn> {};

TEST_P(LastReferenceOnWorker, SchedulerGoesAwayAndTheWorkerEnds) {
    const int before = Baseline();
    Journal journal;
    Gate gate;
    CTask* holder = nullptr;
    {
        CComPtr<CFifoScheduler> scheduler(new CFifoScheduler);
        CComPtr<IOBTask> task(holder = new CTask(&journal, "holder", [&] {
            gate.Wait();
            if (GetParam() == DropIn::Work) holder->m_pHeld = nullptr;
        }));
        holder->m_pHeld = scheduler.p;
        CComPtr<IOBTask> behind(new CTask(&journal, "behind"));
        scheduler->AddTask(task);
        scheduler->AddTask(behind);
        scheduler->Start();
        ASSERT_TRUE(journal.WaitFor(1));
    }
    // Only the running task holds the scheduler now.
    gate.Open();
    ASSERT_TRUE(journal.WaitFor(3));
    ASSERT_TRUE(WaitForThreadCount(before));
    // The queued task was released with the scheduler and never ran.
    EXPECT_EQ(Runs(journal), Names({"holder"}));
    const Names entries = journal.Entries();
    EXPECT_NE(std::find(entries.begin(), entries.end(), "~behind"), entries.end());
    EXPECT_NE(std::find(entries.begin(), entries.end(), "~holder"), entries.end());
}

INSTANTIATE_TEST_SUITE_P(FifoScheduler, LastReferenceOnWorker, ::testing::Values(DropIn::Work, DropIn::Release),
                         [](const ::testing::TestParamInfo<DropIn>& info) {
                             return info.param == DropIn::Work ? "InWork" : "InRelease";
                         });

}  // namespace
