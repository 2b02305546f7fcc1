// The page object of one gallery instance: the names the page may call,
// their dispatch, the page's event callbacks and the switch state.
#pragma once

#include <npfunctions.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "lumera_page_events.h"
#include "np_js_object.h"

namespace Orbilan {
namespace Npapi {

class LumeraOGL;
class LumeraWebData;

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

  void setPrivateData(LumeraOGL* controller) { m_controller = controller; }
  LumeraOGL* controller() const { return m_controller; }
  // The instance is going away: forget the controller and the browser.
  void detach();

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
  bool js_init(const NPVariant* args, uint32_t count, NPVariant* result);
  bool js_setSceneStyle(const NPVariant* args, uint32_t count, NPVariant* result);
  bool js_setWallHeight(const NPVariant* args, uint32_t count, NPVariant* result);
  bool js_setBGImage(const NPVariant* args, uint32_t count, NPVariant* result);
  // The page's folder address, with its "/", from the window's location.
  bool js_retrieveURLPath();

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

  std::map<std::string, _eLUMERA_NPOBJ_TYPE> m_names;
  std::map<NPObject*, std::string> m_events;
  LumeraWebData* m_webData = nullptr;
  uint32_t m_serveNumber = 0;
  LumeraOGL* m_controller = nullptr;
  uint32_t m_mode = 0;
  std::string m_pageDirectory;
  OglTransitionState m_transition;
};

// A page number: Int32 as it is, Double truncated toward zero, out of range
// or not a number giving INT32_MIN. Answers false for other types.
bool lumeraNumberArg(const NPVariant& arg, int32_t* value);

}  // namespace Npapi
}  // namespace Orbilan
