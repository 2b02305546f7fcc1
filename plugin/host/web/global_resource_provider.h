// Turns picture hrefs into resource ids and ids into local files for the
// gallery: "file://" hrefs name files below the plug-in's picture folder,
// every other href is fetched through the browser as a file.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "web/file_href.h"
#include "web/global_web_src_retriever.h"
#include "interfaces/GlobalResourceSource.h"

namespace Orbilan {
namespace Npapi {

class GlobalNSO;
class LumeraUtils;
class NpnBrowser;

class GlobalResourceProvider : public orbilan::gallery::GlobalResourceSource,
                               public GlobalWebSRCRetriever {
 public:
  // `registry` and `ids` must not be null; neither they nor `browser` are owned.
  GlobalResourceProvider(NpnBrowser* browser, GlobalNSO* registry, LumeraUtils* ids,
                         const std::string& pluginDirectory);
  virtual ~GlobalResourceProvider();
  GlobalResourceProvider(const GlobalResourceProvider&) = delete;
  GlobalResourceProvider& operator=(const GlobalResourceProvider&) = delete;

  // Gallery's threads.
  void requestResource(unsigned int resourceId) override;
  // Each completed resource once; a failed one with an empty path.
  void getReadyResourceList(std::list<orbilan::gallery::UUID*>& ready) override;

  // Browser thread.
  void pushNSO(LumeraStreamOperator* record) override;
  void pushImage(uint32_t id, const std::string& href) override;
  uint32_t pushImageGetId(const std::string& href) override;
  LumeraStreamOperator* popNSO(const std::string& href) override;

  // Runs on the browser thread: starts the request of a posted record.
  static void Async_GW_GetURLNotify(void* request);

 private:
  void file(uint32_t id, LumeraStreamOperator* record);
  LumeraStreamOperator* findByHref(const std::string& href) const;

  pthread_mutex_t m_lock;
  NpnBrowser* m_browser;
  std::map<uint32_t, LumeraStreamOperator*> m_resources;
  // The ids filed for each href, so that a menu of many icons finds each
  // href in one lookup; the lowest id answers.
  std::unordered_map<std::string, std::set<uint32_t>> m_idsByHref;
  GlobalNSO* m_registry;
  uint32_t m_key = 0;
  FileHrefResolver m_files;  // under m_lock
  LumeraUtils* m_ids;
};

}  // namespace Npapi
}  // namespace Orbilan
