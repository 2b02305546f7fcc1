/*
 * Keeps pictures and other resources by id and by href, fetches them on request and hands over the
 * finished ones. The registry owns the records under this provider's key; the two maps only point
 * at them, and m_lock guards both. A record is filed, then requested once, either resolved as a
 * local file or posted to the browser. Once completed, it is delivered by the next
 * getReadyResourceList call.
 */
#include "web/global_resource_provider.h"

#include "web/global_nso.h"
#include "web/lumera_stream_operator.h"
#include "web/lumera_utils.h"
#include "model/FileMediaInputStream.h"
#include "npapi/npn_browser.h"

namespace Orbilan {
namespace Npapi {

namespace {

struct UrlRequest {
  NpnBrowser* browser;
  LumeraStreamOperator* record;
};

void dropUrlRequest(void* request) { delete static_cast<UrlRequest*>(request); }

// The id serves as both the request id and the second id.
LumeraStreamOperator* pictureRecord(const std::string& href, uint32_t id) {
  return new LumeraStreamOperator(href.c_str(), id, true, false, true, id, LUMERA_DATA_PICTURE);
}

}  // namespace

GlobalResourceProvider::GlobalResourceProvider(NpnBrowser* browser, GlobalNSO* registry,
                                               LumeraUtils* ids,
                                               const std::string& pluginDirectory)
    : m_browser(browser), m_registry(registry), m_files(pluginDirectory), m_ids(ids) {
  pthread_mutex_init(&m_lock, nullptr);
  m_key = m_registry->requestNewKey();
}

// The records may outlive the provider: releasing the key leaves their deletion to the registry,
// which waits for those in flight.
GlobalResourceProvider::~GlobalResourceProvider() {
  {
    MutexLock lock(&m_lock);
    m_resources.clear();
    m_idsByHref.clear();
    m_registry->releaseKey(m_key);
  }
  pthread_mutex_destroy(&m_lock);
}

// The caller holds m_lock. With ids 5 and 7 on one href, refiling 5 under another leaves only 7 on
// the first. The replaced record stays with the registry.
void GlobalResourceProvider::file(uint32_t id, LumeraStreamOperator* record) {
  auto filed = m_resources.find(id);
  if (filed != m_resources.end()) {
    auto ids = m_idsByHref.find(filed->second->getUrl());
    ids->second.erase(id);
    // No empty id set is kept, so findByHref can take the first element without a check.
    if (ids->second.empty()) m_idsByHref.erase(ids);
  }
  m_resources[id] = record;
  m_idsByHref[record->getUrl()].insert(id);
  m_registry->pushNewNSO(m_key, record);
}

LumeraStreamOperator* GlobalResourceProvider::findByHref(const std::string& href) const {
  auto ids = m_idsByHref.find(href);
  return ids == m_idsByHref.end() ? nullptr : m_resources.at(*ids->second.begin());
}

// Pushing a known href again returns the id it already has, where pushImage files another record
// under the id it is given.
uint32_t GlobalResourceProvider::pushImageGetId(const std::string& href) {
  MutexLock lock(&m_lock);
  if (LumeraStreamOperator* known = findByHref(href)) return known->m_requestId;
  uint32_t id = m_ids->generateUID();
  file(id, pictureRecord(href, id));
  return id;
}

void GlobalResourceProvider::pushImage(uint32_t id, const std::string& href) {
  MutexLock lock(&m_lock);
  file(id, pictureRecord(href, id));
}

void GlobalResourceProvider::pushNSO(LumeraStreamOperator* record) {
  MutexLock lock(&m_lock);
  file(record->m_requestId, record);
}

// Only looks the record up; it stays filed and owned by the registry.
LumeraStreamOperator* GlobalResourceProvider::popNSO(const std::string& href) {
  MutexLock lock(&m_lock);
  return findByHref(href);
}

void GlobalResourceProvider::requestResource(unsigned int resourceId) {
  MutexLock lock(&m_lock);
  auto it = m_resources.find(resourceId);
  if (it == m_resources.end()) return;
  LumeraStreamOperator* record = it->second;
  if (record->getRequest() || record->isCompleted()) return;
  // Set before any work starts: a repeated call stops at the check above, and the registry counts
  // the record as in flight until it completes, so the posted pointer stays valid.
  record->setRequest(true);
  if (isFileHref(record->getUrl())) {
    // A refused or missing file completes as a failed request.
    record->completeWithFile(m_files.resolve(record->getUrl()));
    return;
  }
  // Without a browser the test ends early and no UrlRequest is allocated. Either way the record
  // completes as failed rather than staying open.
  if (!m_browser ||
      !m_browser->PostRecord(&GlobalResourceProvider::Async_GW_GetURLNotify, &dropUrlRequest,
                             new UrlRequest{m_browser, record})) {
    record->signalCompleted(false);
  }
}

void GlobalResourceProvider::Async_GW_GetURLNotify(void* data) {
  UrlRequest* request = static_cast<UrlRequest*>(data);
  // The record is also the notify data, by which the later stream calls find it.
  LumeraStreamOperator* record = request->record;
  // A request the browser refused gets no notification: it failed here.
  if (request->browser->GetURLNotify(record->getUrl().c_str(), nullptr, record) !=
      NPERR_NO_ERROR) {
    record->signalCompleted(false);
  }
  delete request;
}

// The streams are new objects the provider keeps no pointer to, so the receiver must free them.
// Clearing the list drops old pointers without deleting what they point to.
void GlobalResourceProvider::getReadyResourceList(std::list<orbilan::gallery::UUID*>& ready) {
  MutexLock lock(&m_lock);
  ready.clear();
  for (auto& entry : m_resources) {
    LumeraStreamOperator* record = entry.second;
    if (!record->isCompleted() || record->m_delivered) continue;
    ready.push_back(
        new orbilan::gallery::FileMediaInputStream(record->getFileName(), entry.first, nullptr,
                                                   false));
    // Keeps the next call from handing over the same record again.
    record->m_delivered = true;
  }
}

}  // namespace Npapi
}  // namespace Orbilan
