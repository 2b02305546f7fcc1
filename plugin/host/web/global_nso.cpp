/*
 * Keeps request records in one list per key and deletes them when the browser is done with them.
 * Releasing a key deletes nothing by itself: it posts a message, and the records go when
 * try2ClearNSO is run for that key. A record still in flight survives that pass, so clearing may
 * take several. The lists are guarded by m_listLock; only drawing a key takes both locks,
 * m_keyLock first.
 */
#include "web/global_nso.h"

#include "controller/lumera_msg_hub.h"
#include "controller/lumera_ogl.h"
#include "web/lumera_utils.h"

namespace Orbilan {
namespace Npapi {

namespace {

// Still in the browser's hands: a stream is open, or the browser owes the end.
bool inFlight(const LumeraStreamOperator* record) {
  // A record that was never requested is not awaited by anyone, so it can go at once.
  if (!record->getRequest()) return false;
  return record->getStream() || !record->isCompleted();
}

}  // namespace

GlobalNSO::GlobalNSO(LumeraMsgHub* hub, uint32_t queueId) : m_hub(hub), m_queueId(queueId) {
  pthread_mutex_init(&m_listLock, nullptr);
  pthread_mutex_init(&m_keyLock, nullptr);
}

GlobalNSO::~GlobalNSO() {
  {
    MutexLock lock(&m_listLock);
    for (auto& entry : m_lists) {
      for (LumeraStreamOperator* record : entry.second) delete record;
    }
    m_lists.clear();
  }
  pthread_mutex_destroy(&m_keyLock);
  pthread_mutex_destroy(&m_listLock);
}

uint32_t GlobalNSO::requestNewKey() {
  MutexLock keyLock(&m_keyLock);
  uint32_t key = m_nextKey++;
  MutexLock lock(&m_listLock);
  // Files an empty list, without which pushNewNSO would turn the key down.
  m_lists[key];
  return key;
}

LumeraStreamOperator* GlobalNSO::requestNewNSO(uint32_t key, std::string url, uint32_t requestId,
                                               bool cached, bool seekable, bool preview,
                                               uint32_t secondId, _eLUMERA_DATA_MIMETYPE kind) {
  MutexLock lock(&m_listLock);
  auto* record = new LumeraStreamOperator(std::move(url), requestId, cached, seekable, preview,
                                          secondId, std::string(), kind);
  m_lists[key].push_back(record);
  return record;
}

bool GlobalNSO::pushNewNSO(uint32_t key, LumeraStreamOperator* record) {
  MutexLock lock(&m_listLock);
  auto it = m_lists.find(key);
  if (it == m_lists.end()) return false;
  it->second.push_back(record);
  return true;
}

int GlobalNSO::getNSOCount(uint32_t key) {
  MutexLock lock(&m_listLock);
  return static_cast<int>(m_lists[key].size());
}

int GlobalNSO::getTotalNSOCount() {
  MutexLock lock(&m_listLock);
  size_t total = 0;
  for (const auto& entry : m_lists) total += entry.second.size();
  return static_cast<int>(total);
}

void GlobalNSO::releaseKey(uint32_t key) {
  if (!m_hub) return;
  // The key itself is packed into the pointer parameter; it is a number and must not be
  // dereferenced.
  m_hub->PushMsg(m_queueId, new LumeraMsg(0, m_queueId, LumeraOGL::kStreamCleanup,
                                          reinterpret_cast<void*>(static_cast<uintptr_t>(key)),
                                          0, 0, nullptr));
}

// An unknown key counts as cleared. With a finished, an open and another finished record, the open
// one moves to the front, the tail is cut and the answer is false.
bool GlobalNSO::try2ClearNSO(uint32_t key) {
  MutexLock lock(&m_listLock);
  auto it = m_lists.find(key);
  if (it == m_lists.end()) return true;
  std::vector<LumeraStreamOperator*>& records = it->second;
  // In the order they were filed, the ones still in flight kept.
  auto kept = records.begin();
  for (LumeraStreamOperator* record : records) {
    if (record && !inFlight(record)) {
      delete record;
    } else {
      *kept++ = record;
    }
  }
  // Cuts off the leftover slots, which may still hold pointers to records deleted above.
  records.erase(kept, records.end());
  // A cleared key keeps no room for the records it held.
  if (records.empty()) std::vector<LumeraStreamOperator*>().swap(records);
  return records.empty();
}

}  // namespace Npapi
}  // namespace Orbilan
