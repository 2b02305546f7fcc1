// Small shared pieces of the plug-in host: URL percent-coding, a scoped
// mutex lock, the id counter and the name=value tokenizer.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Orbilan {
namespace Npapi {

class UriEnDecode {
 public:
  std::string UriDecode(const std::string& text);
  std::string UriEncode(const std::string& text);
};

// Holds a pthread mutex for one scope.
class MutexLock {
 public:
  explicit MutexLock(pthread_mutex_t* mutex) : m_mutex(mutex) { pthread_mutex_lock(m_mutex); }
  ~MutexLock() { pthread_mutex_unlock(m_mutex); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  pthread_mutex_t* m_mutex;
};

// Hands out request and item numbers from any thread: 0, 1, 2, ...
class LumeraUtils {
 public:
  LumeraUtils();
  ~LumeraUtils();
  LumeraUtils(const LumeraUtils&) = delete;
  LumeraUtils& operator=(const LumeraUtils&) = delete;
  uint32_t generateUID();
  // The first of `count` consecutive values, drawn in one step.
  uint32_t generateUIDs(uint32_t count);

 private:
  pthread_mutex_t m_mutex;
  uint32_t m_counter = 0;
};

class CStrTok {
 public:
  CStrTok(const std::string& text, const std::string& delimiters);
  std::string getParamValue(const std::string& name) const;
  const std::vector<std::string>& tokens() const { return m_tokens; }

 private:
  std::vector<std::string> m_tokens;
};

}  // namespace Npapi
}  // namespace Orbilan
