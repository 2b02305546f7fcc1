/*
 * Passes messages from pushing threads to a waiting one through queues found by id. A push appends
 * under the hub's lock and then wakes the waiters, which look at their own queue again. A message
 * belongs to its queue once pushed and to the caller once popped; those left over are deleted with
 * the queue. The hub's lock is taken before a queue's own.
 */
#include "controller/lumera_msg_hub.h"

#include "web/lumera_utils.h"

namespace Orbilan {
namespace Npapi {

LumeraMsgHub::LumeraMsgQueue::LumeraMsgQueue(const std::string& name, uint32_t id)
    : m_name(name), m_id(id) {
  pthread_mutex_init(&m_lock, nullptr);
}

LumeraMsgHub::LumeraMsgQueue::~LumeraMsgQueue() {
  {
    MutexLock lock(&m_lock);
    for (LumeraMsg* msg : m_messages) delete msg;
    m_messages.clear();
  }
  // The inner scope has released the mutex by now; destroying a locked one is undefined.
  pthread_mutex_destroy(&m_lock);
}

void LumeraMsgHub::LumeraMsgQueue::Push(LumeraMsg* msg) {
  MutexLock lock(&m_lock);
  m_messages.push_back(msg);
}

LumeraMsg* LumeraMsgHub::LumeraMsgQueue::Pop() {
  MutexLock lock(&m_lock);
  if (m_messages.empty()) return nullptr;
  LumeraMsg* msg = m_messages.front();
  m_messages.pop_front();
  return msg;
}

LumeraMsgHub::LumeraMsgHub() = default;

LumeraMsgHub::~LumeraMsgHub() {
  std::lock_guard<std::mutex> lock(m_lock);
  for (LumeraMsgQueue* queue : m_queues) delete queue;
  m_queues.clear();
}

// The caller holds m_lock, and the result is good only that long, since releaseMsgQueue deletes
// queues.
LumeraMsgHub::LumeraMsgQueue* LumeraMsgHub::findById(uint32_t id) {
  for (LumeraMsgQueue* queue : m_queues) {
    if (queue->getID() == id) return queue;
  }
  return nullptr;
}

uint32_t LumeraMsgHub::requireMsgQueue(const std::string& name) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Ids start at 1. A name used twice gets two queues, and lookups by name find the older.
  uint32_t id = ++m_idCounter;
  m_queues.push_back(new LumeraMsgQueue(name, id));
  return id;
}

bool LumeraMsgHub::getMsgQueueIDByName(const std::string& name, uint32_t* id) {
  std::lock_guard<std::mutex> lock(m_lock);
  for (LumeraMsgQueue* queue : m_queues) {
    if (queue->getName() == name) {
      if (id) *id = queue->getID();
      return true;
    }
  }
  return false;
}

bool LumeraMsgHub::releaseMsgQueue(const std::string& name) {
  std::lock_guard<std::mutex> lock(m_lock);
  for (auto it = m_queues.begin(); it != m_queues.end(); ++it) {
    if ((*it)->getName() == name) {
      delete *it;
      m_queues.erase(it);
      return true;
    }
  }
  return false;
}

bool LumeraMsgHub::PushMsg(uint32_t queueId, LumeraMsg* msg) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    LumeraMsgQueue* queue = findById(queueId);
    if (!queue) {
      delete msg;
      return false;
    }
    queue->Push(msg);
  }
  // All queues share one condition, so waking a single waiter could pick one for another queue.
  m_pushed.notify_all();
  return true;
}

LumeraMsg* LumeraMsgHub::popLocked(uint32_t queueId, bool* queueFound) {
  LumeraMsgQueue* queue = findById(queueId);
  *queueFound = queue != nullptr;
  return queue ? queue->Pop() : nullptr;
}

bool LumeraMsgHub::PopMsg(uint32_t queueId, LumeraMsg** msg) {
  std::lock_guard<std::mutex> lock(m_lock);
  bool found = false;
  LumeraMsg* popped = popLocked(queueId, &found);
  // An unknown queue and an empty one give the same answer, with *msg untouched.
  if (!popped) return false;
  *msg = popped;
  return true;
}

bool LumeraMsgHub::WaitMsg(uint32_t queueId, LumeraMsg** msg,
                           std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(m_lock);
  for (;;) {
    bool found = false;
    LumeraMsg* popped = popLocked(queueId, &found);
    if (popped) {
      *msg = popped;
      return true;
    }
    // Tested after the pop, so messages already queued are still delivered after stopWaits().
    if (!found || m_stopped) return false;
    if (m_pushed.wait_until(lock, deadline) == std::cv_status::timeout) {
      // A push may have slipped in before the lock was regained, hence one last look.
      popped = popLocked(queueId, &found);
      if (!popped) return false;
      *msg = popped;
      return true;
    }
  }
}

void LumeraMsgHub::stopWaits() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // Set under the lock, so a waiter cannot miss it between its test and its sleep.
    m_stopped = true;
  }
  m_pushed.notify_all();
}

}  // namespace Npapi
}  // namespace Orbilan
