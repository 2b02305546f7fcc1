// Named first-in-first-out queues of seven-field messages between the
// browser thread and the controller's control thread. Producers push from
// any thread; the consumer waits, and a push wakes it.
#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace Orbilan {
namespace Npapi {

struct LumeraMsg {
  LumeraMsg(uint32_t source, uint32_t queueId, uint32_t kind, void* param, uint32_t first,
            uint32_t second, void* object)
      : m_source(source), m_queueId(queueId), m_kind(kind), m_param(param), m_first(first),
        m_second(second), m_object(object) {}
  // A message that owns a copy of `text`, its parameter.
  LumeraMsg(uint32_t source, uint32_t queueId, uint32_t kind, const std::string& text,
            uint32_t first, uint32_t second)
      : LumeraMsg(source, queueId, kind, nullptr, first, second, nullptr) {
    m_text = text;
    m_param = &m_text[0];
  }
  ~LumeraMsg() {}
  LumeraMsg(const LumeraMsg&) = delete;
  LumeraMsg& operator=(const LumeraMsg&) = delete;

  uint32_t m_source;
  uint32_t m_queueId;
  uint32_t m_kind;
  void* m_param;
  uint32_t m_first;
  uint32_t m_second;
  void* m_object;  // never owned, like m_param unless it points at m_text
  std::string m_text;
  uint32_t m_passes = 0;  // how often a retried message was handled
};

class LumeraMsgHub {
 public:
  class LumeraMsgQueue {
   public:
    LumeraMsgQueue(const std::string& name, uint32_t id);
    ~LumeraMsgQueue();
    LumeraMsgQueue(const LumeraMsgQueue&) = delete;
    LumeraMsgQueue& operator=(const LumeraMsgQueue&) = delete;

    uint32_t getID() const { return m_id; }
    std::string getName() const { return m_name; }
    void Push(LumeraMsg* msg);
    LumeraMsg* Pop();

   private:
    const std::string m_name;
    const uint32_t m_id;
    std::deque<LumeraMsg*> m_messages;
    pthread_mutex_t m_lock;
  };

  LumeraMsgHub();
  ~LumeraMsgHub();
  LumeraMsgHub(const LumeraMsgHub&) = delete;
  LumeraMsgHub& operator=(const LumeraMsgHub&) = delete;

  uint32_t requireMsgQueue(const std::string& name);
  bool getMsgQueueIDByName(const std::string& name, uint32_t* id);
  bool releaseMsgQueue(const std::string& name);
  // Takes the message whatever the answer: one that no queue accepts is freed.
  bool PushMsg(uint32_t queueId, LumeraMsg* msg);
  bool PopMsg(uint32_t queueId, LumeraMsg** msg);
  // PopMsg, waiting for a push until `deadline`; false when none came in
  // time, the queue is gone or stopWaits() was called.
  bool WaitMsg(uint32_t queueId, LumeraMsg** msg, std::chrono::steady_clock::time_point deadline);
  // Ends every wait, the ones under way and all later ones: the consumer
  // is stopping.
  void stopWaits();

 private:
  LumeraMsgQueue* findById(uint32_t id);
  LumeraMsg* popLocked(uint32_t queueId, bool* queueFound);

  std::deque<LumeraMsgQueue*> m_queues;
  uint32_t m_idCounter = 0;
  std::mutex m_lock;
  std::condition_variable m_pushed;
  bool m_stopped = false;
};

}  // namespace Npapi
}  // namespace Orbilan
