// The model behind one web source of the wall: the feed script of the served
// address, the items the script pushes and the stream requests of their
// pictures. jsnp_ operations serve the page (browser thread), ogl_ ones the
// gallery (any thread); the Async_ functions are the browser-thread halves
// of posted requests.
#pragma once

#include <npruntime.h>
#include <pthread.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <memory_resource>
#include <string>
#include <vector>

#include "page/lumera_page_events.h"

namespace orbilan {
namespace gallery {
class HyperLink;
class MediaInformation;
}  // namespace gallery
}  // namespace orbilan

namespace Orbilan {
namespace Npapi {

class GlobalNSO;
class GlobalWebSRCRetriever;
class LumeraJSObject;
class LumeraStreamOperator;
class LumeraUtils;
class NpnBrowser;

// A page object's members by name. Its nodes come from the resource its
// maker gives it: an object's members live no longer than its push.
typedef std::pmr::map<std::string, NPVariant> NPVariantMap;

// The keys an item or its details may hold.
enum class PageField {
  kTitle, kThumb, kSource, kItemId, kOwnerName, kOwnerUrl, kDescription, kPrice, kListPrice,
  kContentLink, kServiceIcon, kServiceUrl, kAdditionUrl, kFeature, kDetailPageUrl,
  kFullServiceIcon, kMimetype, kIndex, kSn, kDateUpload, kViews, kDuration, kCredit, kWidth,
  kHeight, kOther,
};
constexpr size_t kPageFieldCount = static_cast<size_t>(PageField::kOther);

// One lookup a key; kOther for any name no field has.
PageField fieldOf(const std::string& key);

// The accepted members of a pushed item by field, as the browser handed
// them out; released with it. An item's fields are known, so they need no
// map: they are converted in the order of their names, as a map by name
// would hold them.
class ItemMembers {
 public:
  explicit ItemMembers(NpnBrowser* browser) : m_browser(browser) {}
  ~ItemMembers();
  ItemMembers(const ItemMembers&) = delete;
  ItemMembers& operator=(const ItemMembers&) = delete;
  // Takes `value` unless the field holds one already or is kOther.
  bool put(PageField field, const NPVariant& value);
  // The field's value; null when it holds none.
  const NPVariant* find(PageField field) const {
    const size_t slot = static_cast<size_t>(field);
    return slot < kPageFieldCount && (m_held >> slot & 1) ? &m_values[slot] : nullptr;
  }

 private:
  static_assert(kPageFieldCount <= 32, "a bit a field");
  NpnBrowser* m_browser;
  NPVariant m_values[kPageFieldCount];
  uint32_t m_held = 0;
};

// The web data's lock, shared with the requests it posts so that a request
// run after the web data has gone still finds it.
struct WebDataLock {
  WebDataLock() { pthread_mutex_init(&mutex, nullptr); }
  ~WebDataLock() { pthread_mutex_destroy(&mutex); }
  WebDataLock(const WebDataLock&) = delete;
  WebDataLock& operator=(const WebDataLock&) = delete;
  pthread_mutex_t mutex;
};

// A stream request posted to the browser thread.
class CAsync_GetURLNotify : public CAsync_BaseCB {
 public:
  CAsync_GetURLNotify(LumeraJSObject* target, LumeraStreamOperator* request,
                      std::shared_ptr<WebDataLock> lock)
      : m_target(target), m_request(request), m_lock(std::move(lock)) {}
  LumeraJSObject* m_target;         // not owned
  LumeraStreamOperator* m_request;  // the registry's
  std::shared_ptr<WebDataLock> m_lock;
};

class LumeraWebData {
 public:
  LumeraWebData(NpnBrowser* browser, uint32_t serveNumber, const std::string& servedAddress,
                LumeraJSObject* page, GlobalNSO* registry, LumeraUtils* utilities,
                GlobalWebSRCRetriever* pictures);
  virtual ~LumeraWebData();
  LumeraWebData(const LumeraWebData&) = delete;
  LumeraWebData& operator=(const LumeraWebData&) = delete;

  // The value after "#name=" or "&name=" up to the next "&".
  static bool getURLParameter(const std::string& address, const std::string& name,
                              std::string& value);
  // A feed name names a script in the page's "jsfeed/" folder and nothing else.
  static bool isValidFeedName(const std::string& name);
  // The feed name of a served address: "t", else "m"; empty when neither.
  static std::string feedName(const std::string& servedAddress);

  void setShoppingAmazonIconId(uint32_t id) { m_firstStoreIcon = id; }
  void setShoppingTaobaoIconId(uint32_t id) { m_secondStoreIcon = id; }

  // Browser thread.
  int jsnp_pushback(const ItemMembers& item);
  bool jsnp_pushDetailedInfo(const NPVariantMap& details);
  void jsnp_pushdone(uint32_t unused);
  void jsnp_pushend();
  void jsnp_setMediaSource(uint32_t mode, uint32_t serveNumber, uint32_t count);

  // Any thread.
  int ogl_getCurrentMediaCount();
  LumeraStreamOperator* ogl_getLumeraStreamOperator(uint32_t position, bool preview);
  float ogl_getSelectedItemDownloadProgress(uint32_t position);
  void ogl_requestImage(uint32_t mediaId, bool preview);
  int ogl_requestMoreMedias();
  void ogl_getReadyMediaList(std::list<LumeraStreamOperator*>& ready);
  void ogl_postHyperLink(uint32_t id, orbilan::gallery::MediaInformation* information,
                         orbilan::gallery::HyperLink* link);

  static void Async_GetURLNotify(void* record);
  static void Async_GetURL(void* record);

  // An address a clicked link may open in a new window: http and https as
  // they are, a relative one below `folder`; empty for anything else.
  static std::string windowAddress(const std::string& address, const std::string& folder);

  const std::string& servedAddress() const { return m_servedAddress; }
  const std::string& feedAddress() const { return m_feedAddress; }
  uint32_t serveNumber() const { return m_serveNumber; }
  uint32_t fetchState();
  int32_t key() const { return m_key; }

  enum FetchState : uint32_t { kIdle = 0, kFetching = 1, kEnded = 2 };

 private:
  void post(LumeraStreamOperator* request);

  NpnBrowser* m_browser;
  std::vector<LumeraStreamOperator*> m_items;
  std::shared_ptr<WebDataLock> m_lock;
  uint32_t m_sourceId = 0;
  uint32_t m_mode = 0;
  LumeraJSObject* m_page;
  uint32_t m_pageCount = 0;
  uint32_t m_fetchState = kIdle;
  GlobalNSO* m_registry;
  int32_t m_key = -1;
  std::string m_servedAddress;
  std::string m_feedAddress;
  std::string m_pageFolder;
  uint32_t m_serveNumber;
  uint32_t m_firstStoreIcon = 0;
  uint32_t m_secondStoreIcon = 0;
  GlobalWebSRCRetriever* m_pictures;
};

}  // namespace Npapi
}  // namespace Orbilan
