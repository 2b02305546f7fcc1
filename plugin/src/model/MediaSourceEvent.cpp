/*
 * Implements a one-way latch for queued events: under the mutex the flag goes from false to true
 * and is not set back, so a late waiter passes straight through.
 */
#include "model/MediaSourceEvent.h"

namespace orbilan {
namespace gallery {

MediaSourceEvent::~MediaSourceEvent() = default;

MediaSourceWaitEvent::MediaSourceWaitEvent()
    : MediaSourceEvent(WAIT, nullptr, 0, nullptr), m_done(false) {}

MediaSourceWaitEvent::~MediaSourceWaitEvent() { markDone(); }

void MediaSourceWaitEvent::markDone() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_done = true;
    m_condition.notify_all();
}

void MediaSourceWaitEvent::waitDone() {
    std::unique_lock<std::mutex> lock(m_lock);
    // The predicate is tested first and after each wakeup, spurious ones included.
    m_condition.wait(lock, [this] { return m_done; });
}

bool MediaSourceWaitEvent::isDone() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_done;
}

}  // namespace gallery
}  // namespace orbilan
