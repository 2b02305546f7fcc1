// The queue between the gallery's threads and the work items it carries.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "interfaces/BlockingQueue.h"
#include "interfaces/Runnable.h"

using orbilan::gallery::BlockingQueue;

namespace {

TEST(BlockingQueueTest, HandsElementsOverInOrder) {
    BlockingQueue<int> queue;
    EXPECT_TRUE(queue.isEmpty());
    int value = 0;
    // On an empty queue these three calls return false at once and do not wait.
    EXPECT_FALSE(queue.tryTake(value));
    EXPECT_FALSE(queue.front(value));
    EXPECT_FALSE(queue.popFront());

    std::vector<int> received;
    std::thread consumer([&] {
        int v;
        while (queue.take(v)) received.push_back(v);
    });
    for (int i = 0; i < 1000; ++i) queue.push(i);
    while (!queue.isEmpty()) std::this_thread::yield();
    // take() returns false once the queue is closed and empty, and that ends the consumer's loop.
    // Without the close, join() would wait for ever. The vector is read only after the join, so it
    // needs no lock.
    queue.close();
    consumer.join();
    ASSERT_EQ(received.size(), 1000u);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(received[i], i);
}

TEST(BlockingQueueTest, FrontThenRemove) {
    BlockingQueue<int> queue;
    queue.push(4);
    queue.push(5);
    int value = 0;
    EXPECT_TRUE(queue.waitForElement());
    EXPECT_TRUE(queue.front(value));
    EXPECT_EQ(value, 4);
    // front() copies the first element and leaves it in place, so both are still counted.
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_TRUE(queue.popFront());
    EXPECT_TRUE(queue.tryTake(value));
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(queue.isEmpty());
}

TEST(BlockingQueueTest, CloseReleasesWaitingConsumers) {
    BlockingQueue<int*> queue;
    std::atomic<int> released{0};
    std::atomic<int> took{0};
    std::vector<std::thread> consumers;
    for (int i = 0; i < 3; ++i) {
        consumers.emplace_back([&] {
            int* element = nullptr;
            if (queue.take(element)) ++took;
            if (!queue.waitForElement()) ++released;
        });
    }
    // Gives the consumers time to block in take(). A thread that comes late finds the queue closed
    // and gets the same answers, so the counts do not depend on the timing.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    queue.close();
    for (std::thread& t : consumers) t.join();
    EXPECT_EQ(took.load(), 0);
    EXPECT_EQ(released.load(), 3);
    EXPECT_TRUE(queue.isClosed());
}

TEST(BlockingQueueTest, ClosedQueueStillGivesWhatItHolds) {
    BlockingQueue<int> queue;
    queue.push(1);
    queue.close();
    int value = 0;
    EXPECT_TRUE(queue.take(value));
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(queue.take(value));
    // A take() that fails leaves the caller's variable as it was.
    EXPECT_EQ(value, 1);
}

class Task : public Runnable {
public:
    Task(bool autoDelete, int& runs, int& deletions)
        : m_autoDelete(autoDelete), m_runs(runs), m_deletions(deletions) {}
    ~Task() override { ++m_deletions; }
    void run() override { ++m_runs; }
    bool isAutoDelete() override { return m_autoDelete; }

private:
    bool m_autoDelete;
    // The counters are references to the test's own variables, so they can still be read after a
    // task has been deleted.
    int& m_runs;
    int& m_deletions;
};

TEST(RunnableTest, RunnerDeletesOnlyAutoDeleteTasks) {
    int runs = 0, deletions = 0;
    BlockingQueue<Runnable*> inbox;
    // The test keeps this pointer because runAndRelease() will not delete the task: isAutoDelete()
    // answers false, so the test frees it at the end. The other task is gone after its run and
    // must not be touched again.
    Task* kept = new Task(false, runs, deletions);
    inbox.push(new Task(true, runs, deletions));
    inbox.push(kept);
    Runnable* task = nullptr;
    while (inbox.tryTake(task)) Runnable::runAndRelease(task);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(deletions, 1);
    // The kept task is still alive and may run again.
    Runnable::runAndRelease(kept);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(deletions, 1);
    delete kept;
    EXPECT_EQ(deletions, 2);
}

}  // namespace
