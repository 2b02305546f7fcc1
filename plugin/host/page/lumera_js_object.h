// The page object of one gallery instance: the names the page may call,
// their dispatch, the page's event callbacks and the switch state.
#pragma once

#include <npfunctions.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstddef>
#include <map>
#include <memory_resource>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "page/lumera_page_events.h"
#include "page/page_keys.h"
#include "web/lumera_web_data.h"
#include "npapi/np_js_object.h"

namespace LUMERA_MENULIST_GROUP {
class LumeraMenuList_ItemNode;
}

namespace orbilan {
namespace gallery {
class MenuTreeNode;
}
}  // namespace orbilan

namespace Orbilan {
namespace Npapi {

class GlobalWebSRCRetriever;
class LumeraOGL;
class LumeraUtils;

// The type each accepted member name must have, and its field; looked up
// once a member.
struct PageMemberType {
  NPVariantType type;
  PageField field;
};
typedef std::unordered_map<std::string, PageMemberType> PageTypeTable;

// The accepted values of one page object by name, as the browser handed them out;
// released with the map.
class PageObjectMembers {
 public:
  explicit PageObjectMembers(NpnBrowser* browser) : m_browser(browser) {}
  ~PageObjectMembers();
  PageObjectMembers(const PageObjectMembers&) = delete;
  PageObjectMembers& operator=(const PageObjectMembers&) = delete;
  NPVariantMap& values() { return m_values; }

 private:
  NpnBrowser* m_browser;
  // An object's nodes fit here; more come from the heap, all freed at once.
  alignas(std::max_align_t) unsigned char m_nodes[2048];
  std::pmr::monotonic_buffer_resource m_pool{m_nodes, sizeof m_nodes};
  NPVariantMap m_values{&m_pool};
};

enum _eLUMERA_NPOBJ_TYPE { LUMERA_NPOBJ_PROPERTY = 0, LUMERA_NPOBJ_METHOD = 1 };

class LumeraJSObject : public NpJSObject {
 public:
  class OglTransitionState {
   public:
    enum : uint32_t { kSwitchPending = 4 };
    OglTransitionState() { pthread_mutex_init(&m_mutex, nullptr); }
    ~OglTransitionState() { pthread_mutex_destroy(&m_mutex); }
    OglTransitionState(const OglTransitionState&) = delete;
    OglTransitionState& operator=(const OglTransitionState&) = delete;
    bool IsStillTransition();
    void set(uint32_t flag);
    void clear(uint32_t flag);

   private:
    uint32_t m_flags = 0;
    pthread_mutex_t m_mutex;
  };

  LumeraJSObject();
  ~LumeraJSObject() override;

  void Invalidate() override;
  bool HasMethod(NPIdentifier name) override;
  bool Invoke(NPIdentifier name, const NPVariant* args, uint32_t count, NPVariant* result) override;
  bool InvokeDefault(const NPVariant* args, uint32_t count, NPVariant* result) override;
  bool HasProperty(NPIdentifier name) override;
  bool GetProperty(NPIdentifier name, NPVariant* result) override;
  bool SetProperty(NPIdentifier name, const NPVariant* value) override;
  bool RemoveProperty(NPIdentifier name) override;
  bool Enumeration(NPIdentifier** ids, uint32_t* count) override;
  bool Construct(const NPVariant* args, uint32_t count, NPVariant* result) override;

  // A controller going away takes the web data it made with it.
  void setPrivateData(LumeraOGL* controller) {
    m_controller = controller;
    if (!controller) m_webData = nullptr;
  }
  LumeraOGL* controller() const { return m_controller; }
  // The instance is going away: forget the controller and the browser.
  void detach();

  typedef bool (LumeraJSObject::*PageMethod)(const NPVariant* args, uint32_t count, NPVariant* result);

  // Browser thread, when the gallery has started. Drawn into the page, the
  // gallery starts at the browser's first drawable: the page's calls before
  // it wait with their arguments and run now, in the order they came, after
  // the browser call that started it.
  void galleryStarted();
  // Page calls waiting past this many are dropped.
  static constexpr size_t kMaxWaitingCalls = 10000;
  size_t waitingCalls() const { return m_waiting.size(); }

  void addMethod(const std::string& name);
  void addProperty(const std::string& name);
  bool IsMatchedMethod(const char* name) const;
  void releaseObjects();

  // Page methods.
  bool js_getVersion(const NPVariant* args, uint32_t count, NPVariant* result);
  bool js_attachEvent(const NPVariant* args, uint32_t count, NPVariant* result);
  bool js_unRegFunc(const NPVariant* args, uint32_t count, NPVariant* result);
  bool js_setMouseDown(const NPVariant* args, uint32_t count, NPVariant* result);
  bool js_setLumeraMode(const NPVariant* args, uint32_t count, NPVariant* result);
  bool js_setFilename(const NPVariant* args, uint32_t count, NPVariant* result);
  bool js_init(const NPVariant* args, uint32_t count, NPVariant* result);
  bool js_setSceneStyle(const NPVariant* args, uint32_t count, NPVariant* result);
  bool js_setWallHeight(const NPVariant* args, uint32_t count, NPVariant* result);
  bool js_setBGImage(const NPVariant* args, uint32_t count, NPVariant* result);
  // The page's folder address, with its "/", from the window's location.
  bool js_retrieveURLPath();
  bool js_serve(const NPVariant* args, uint32_t count, NPVariant* result);
  bool js_setInformation(const NPVariant* args, uint32_t count, NPVariant* result);
  bool js_setDetailedInfo(const NPVariant* args, uint32_t count, NPVariant* result);
  bool js_setSearchMenu(const NPVariant* args, uint32_t count, NPVariant* result);
  bool js_setSideMenu(const NPVariant* args, uint32_t count, NPVariant* result);
  bool js_setProperty(const NPVariant* args, uint32_t count, NPVariant* result);
  bool js_setTooltipMsg(const NPVariant* args, uint32_t count, NPVariant* result);
  bool js_setTransationState(const NPVariant* args, uint32_t count, NPVariant* result);
  bool js_switchSearchMenu(const NPVariant* args, uint32_t count, NPVariant* result);


  // Page data. Side menus are read this many objects deep at most. Bounds
  // far past real pages keep one call on the browser thread short: the keys
  // read of one object, the rows of one side menu, the items of one serve.
  static constexpr int kMaxMenuDepth = 8;
  static constexpr uint32_t kMaxObjectKeys = 1000;
  static constexpr size_t kMaxMenuRows = 1000;
  static constexpr int kMaxServeItems = 100000;
  void initMediaInfoType();
  void initDetailInfoType();
  const PageTypeTable& mediaInfoTypes() const { return m_mediaInfoTypes; }
  const PageTypeTable& detailInfoTypes() const { return m_detailInfoTypes; }
  // False when the browser would not enumerate or a value had the wrong
  // type; then nothing more is entered.
  bool buildObjectMember(NPObject* object, const PageTypeTable& table, PageObjectMembers& members);
  bool buildObjectMember(NPObject* object, const PageTypeTable& table, ItemMembers& members);
  // One level of a side-menu object below `parent`.
  bool parseLayoutObj(NPObject* object, LUMERA_MENULIST_GROUP::LumeraMenuList_ItemNode* parent);
  // The search-menu tree, icons registered with `pictures` (none without);
  // null when the browser would not enumerate the menu.
  orbilan::gallery::MenuTreeNode* buildSearchTree(NPObject* menu, GlobalWebSRCRetriever* pictures,
                                                  LumeraUtils* ids);
  // Every string property, a name kept with its first value.
  bool readStringProperties(NPObject* object, std::map<std::string, std::string>& out);

  // Posting, from any thread: the record belongs to the dispatcher from here on.
  void Async_LumeraCB_onReady(CAsync_LumeraCB_onReady* record);
  void Async_LumeraCB_onServeMenuList(CAsync_LumeraCB_onServeMenuList* record);
  void Async_LumeraCB_onSearchMenu(CAsync_LumeraCB_onSearchMenu* record);
  void Async_LumeraCB_onRequestMedia(CAsync_LumeraCB_onRequestMedia* record);
  void Async_LumeraCB_onRequestDetailedInfoMedia(CAsync_LumeraCB_onRequestDetailedInfoMedia* record);
  void Async_LumeraCB_onCancelSearching(CAsync_LumeraCB_onCancelSearching* record);
  void Async_LumeraCB_onRequestHash(CAsync_LumeraCB_onRequestHash* record);
  void Async_LumeraCB_onChangeCookieValue(CAsync_LumeraCB_onChangeCookieValue* record);
  void Async_LumeraCB_onSlideShowModeChanged(CAsync_LumeraCB_onSlideShowModeChanged* record);

  // Browser thread: deliver one record, then free it.
  static void static_LumeraCallback_Event(void* record);
  static void static_LumeraCallback_Drop(void* record);

  void cb_onReady(CAsync_LumeraCB_onReady* record);
  void cb_onServeMenuList(CAsync_LumeraCB_onServeMenuList* record);
  void cb_onSearchMenu(CAsync_LumeraCB_onSearchMenu* record);
  void cb_onRequestMedia(CAsync_LumeraCB_onRequestMedia* record);
  void cb_onRequestDetailedInfoMedia(CAsync_LumeraCB_onRequestDetailedInfoMedia* record);
  void cb_onCancelSearching(CAsync_LumeraCB_onCancelSearching* record);
  void cb_onRequestHash(CAsync_LumeraCB_onRequestHash* record);
  void cb_onChangeCookieValue(CAsync_LumeraCB_onChangeCookieValue* record);
  void cb_onSlideShowModeChanged(CAsync_LumeraCB_onSlideShowModeChanged* record);
  void cb_onNotifyEvent(LumeraWebData* webData, uint32_t number);

  uint32_t serveNumber() const { return m_serveNumber; }
  const std::string& pageDirectory() const { return m_pageDirectory; }
  uint32_t mode() const { return m_mode; }
  LumeraWebData* currentWebData() const { return m_webData; }
  OglTransitionState& transitionState() { return m_transition; }
  const std::map<NPObject*, std::string>& eventRegistry() const { return m_events; }

  NP_EXPORT static std::atomic<int32_t> LumeraJSObjectCount;

 private:
  void CreateScriptableAndNPObjType();
  void postEvent(CAsync_LumeraCB* record);
  // A page method of one number, a direction handed to a controller command.
  bool stepCommand(const NPVariant* args, uint32_t count, void (LumeraOGL::*command)(int));
  // Calls every callback registered under `event` with the arguments.
  void deliver(const char* event, const NPVariant* args, uint32_t count);
  // `cut` is set when rows past the bound were left out.
  bool parseLayoutLevel(NPObject* object, LUMERA_MENULIST_GROUP::LumeraMenuList_ItemNode* parent,
                        int depth, std::set<NPObject*>& seen, bool& cut);
  bool switchPending() { return m_transition.IsStillTransition(); }
  // Whether a gallery call waits: the gallery has not started yet, or calls
  // made before it still wait their turn.
  bool waitsForGallery() const;
  void keepWaiting(PageMethod method, const NPVariant* args, uint32_t count);
  static void runWaiting(void* page);
  static void keepPage(void*) {}
  void releaseWaiting();

  struct WaitingCall {
    PageMethod method;
    std::vector<NPVariant> args;  // strings copied, objects retained
  };
  std::vector<WaitingCall> m_waiting;
  bool m_waitingPosted = false;
  bool m_waitingBoundSaid = false;

  std::map<std::string, _eLUMERA_NPOBJ_TYPE> m_names;
  std::map<NPObject*, std::string> m_events;
  LumeraWebData* m_webData = nullptr;
  uint32_t m_serveNumber = 0;
  LumeraOGL* m_controller = nullptr;
  uint32_t m_mode = 0;
  std::string m_pageDirectory;
  OglTransitionState m_transition;
  PageTypeTable m_mediaInfoTypes;
  PageTypeTable m_detailInfoTypes;
  PageKeys m_pageKeys;
  // The identifiers of a table's names in the table's order, asked for once
  // while the browser stays the same: an item reads every name of its table.
  struct TableIdentifiers {
    NpnBrowser* browser = nullptr;
    std::vector<NPIdentifier> ids;
  };
  TableIdentifiers m_mediaInfoIds;
  TableIdentifiers m_detailInfoIds;
  // Those of one of the two tables above; null for any other table.
  const std::vector<NPIdentifier>* tableIdentifiers(const PageTypeTable& table);
  // The web data whose items reached the bound, said once.
  const LumeraWebData* m_itemsBoundSaid = nullptr;
};

// A page number: Int32 as it is, Double truncated toward zero, out of range
// or not a number giving INT32_MIN. Answers false for other types.
bool lumeraNumberArg(const NPVariant& arg, int32_t* value);

}  // namespace Npapi
}  // namespace Orbilan
