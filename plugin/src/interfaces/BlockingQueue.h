// The hand-over between the gallery's threads: any thread pushes, one
// consumer waits and takes. Elements still queued at destruction are not
// deleted; the owner joins the consumer before destroying the queue.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

namespace orbilan {
namespace gallery {

template <typename T>
class BlockingQueue {
public:
    BlockingQueue() = default;
    ~BlockingQueue() { close(); }
    BlockingQueue(const BlockingQueue&) = delete;
    BlockingQueue& operator=(const BlockingQueue&) = delete;

    void push(const T& element) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_elements.push_back(element);
        m_condition.notify_all();
    }

    // Appends unless the queue is closed; false, appending nothing, when it is.
    bool pushIfOpen(const T& element) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_closed) return false;
        m_elements.push_back(element);
        m_condition.notify_all();
        return true;
    }

    // Blocks while the queue is open and empty; true when an element is
    // there (a closed queue may still hold some).
    bool waitForElement() {
        std::unique_lock<std::mutex> lock(m_lock);
        m_condition.wait(lock, [this] { return m_closed || !m_elements.empty(); });
        return !m_elements.empty();
    }

    // Waits, then takes the front element; false, taking nothing, once the
    // queue is closed and empty.
    bool take(T& element) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_condition.wait(lock, [this] { return m_closed || !m_elements.empty(); });
        return popLocked(element);
    }

    // Takes the front element without waiting; false when empty.
    bool tryTake(T& element) {
        std::lock_guard<std::mutex> lock(m_lock);
        return popLocked(element);
    }

    // Reads the front element without removing it; false when empty.
    bool front(T& element) const {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_elements.empty()) return false;
        element = m_elements.front();
        return true;
    }

    // Removes the front element; false when empty.
    bool popFront() {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_elements.empty()) return false;
        m_elements.pop_front();
        return true;
    }

    bool isEmpty() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_elements.empty();
    }

    size_t size() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_elements.size();
    }

    // Releases every waiter, now and later.
    void close() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closed = true;
        m_condition.notify_all();
    }

    // Open again after a close, for a consumer started anew.
    void reopen() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closed = false;
    }

    bool isClosed() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_closed;
    }

private:
    bool popLocked(T& element) {
        if (m_elements.empty()) return false;
        element = m_elements.front();
        m_elements.pop_front();
        return true;
    }

    std::deque<T> m_elements;
    mutable std::mutex m_lock;
    std::condition_variable m_condition;
    bool m_closed = false;
};

}  // namespace gallery
}  // namespace orbilan
