// Owns the stream request records of one gallery controller, filed under
// keys drawn by their owners. A released key is cleared by the control
// thread once none of its records is still in the browser's hands.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "web/lumera_stream_operator.h"

namespace Orbilan {
namespace Npapi {

class LumeraMsgHub;

class GlobalNSO {
 public:
  // Clear messages go to `queueId` of `hub`; without a hub released keys
  // keep their records until the registry goes.
  GlobalNSO(LumeraMsgHub* hub, uint32_t queueId);
  ~GlobalNSO();
  GlobalNSO(const GlobalNSO&) = delete;
  GlobalNSO& operator=(const GlobalNSO&) = delete;

  uint32_t requestNewKey();
  LumeraStreamOperator* requestNewNSO(uint32_t key, std::string url, uint32_t requestId,
                                      bool cached, bool seekable, bool preview, uint32_t secondId,
                                      _eLUMERA_DATA_MIMETYPE kind);
  // Takes the record when the key was drawn; otherwise it stays the caller's.
  bool pushNewNSO(uint32_t key, LumeraStreamOperator* record);
  int getNSOCount(uint32_t key);
  int getTotalNSOCount();
  // Posts one clear message (kind 2, the key as parameter).
  void releaseKey(uint32_t key);
  // Deletes the key's records that are no longer in flight; true when none is left.
  bool try2ClearNSO(uint32_t key);

 private:
  // A page's push files two records an item under one key: a vector takes
  // them without an allocation each.
  std::map<uint32_t, std::vector<LumeraStreamOperator*>> m_lists;
  pthread_mutex_t m_listLock;
  uint32_t m_nextKey = 0;
  pthread_mutex_t m_keyLock;
  LumeraMsgHub* m_hub;
  uint32_t m_queueId;
};

}  // namespace Npapi
}  // namespace Orbilan
