/*
 * Carries gallery events to the page's script in two steps. An Async_ method hands a heap record
 * to postEvent, which queues it with the browser wrapper; static_LumeraCallback_Event later picks
 * the matching cb_ method by the record's kind. That method packs the record's fields into
 * NPVariants, and deliver calls the callbacks m_events holds under the event's name.
 * cb_onNotifyEvent takes no record: it installs the web data of a finished switch, then delivers
 * in the same way.
 */
#include "page/lumera_page_events.h"

#include <cstdlib>
#include <vector>

#include "page/lumera_js_object.h"
#include "controller/lumera_ogl.h"
#include "npapi/npn_browser.h"

namespace Orbilan {
namespace Npapi {

namespace {

NPVariant int32Arg(int32_t value) {
  NPVariant v;
  INT32_TO_NPVARIANT(value, v);
  return v;
}

// Borrows the text: the macro stores pointer and length without copying. The string must outlive
// the call to the page, and the variant must not go to ReleaseVariantValue, which would free
// memory the std::string owns.
NPVariant stringArg(const std::string& text) {
  NPVariant v;
  STRINGN_TO_NPVARIANT(text.data(), text.size(), v);
  return v;
}

NPVariant boolArg(bool value) {
  NPVariant v;
  BOOLEAN_TO_NPVARIANT(value, v);
  return v;
}

}  // namespace

// Takes ownership of the record: it ends in the dispatcher, in the drop function or, with no
// browser attached, in the delete here. Callers must not touch it afterwards.
void LumeraJSObject::postEvent(CAsync_LumeraCB* record) {
  record->m_target = this;
  if (!m_browser) {
    delete record;
    return;
  }
  m_browser->PostRecord(&LumeraJSObject::static_LumeraCallback_Event,
                        &LumeraJSObject::static_LumeraCallback_Drop, record);
}

void LumeraJSObject::Async_LumeraCB_onReady(CAsync_LumeraCB_onReady* r) { postEvent(r); }
void LumeraJSObject::Async_LumeraCB_onServeMenuList(CAsync_LumeraCB_onServeMenuList* r) {
  postEvent(r);
}
// The focus goes back to the browser once the pick is delivered, on the
// browser thread (see the dispatcher).
void LumeraJSObject::Async_LumeraCB_onSearchMenu(CAsync_LumeraCB_onSearchMenu* r) { postEvent(r); }
void LumeraJSObject::Async_LumeraCB_onRequestMedia(CAsync_LumeraCB_onRequestMedia* r) {
  postEvent(r);
}
void LumeraJSObject::Async_LumeraCB_onRequestDetailedInfoMedia(
    CAsync_LumeraCB_onRequestDetailedInfoMedia* r) {
  postEvent(r);
}
void LumeraJSObject::Async_LumeraCB_onCancelSearching(CAsync_LumeraCB_onCancelSearching* r) {
  postEvent(r);
}
void LumeraJSObject::Async_LumeraCB_onRequestHash(CAsync_LumeraCB_onRequestHash* r) {
  postEvent(r);
}
void LumeraJSObject::Async_LumeraCB_onChangeCookieValue(CAsync_LumeraCB_onChangeCookieValue* r) {
  postEvent(r);
}
void LumeraJSObject::Async_LumeraCB_onSlideShowModeChanged(
    CAsync_LumeraCB_onSlideShowModeChanged* r) {
  postEvent(r);
}

// Frees a queued record without delivering it.
void LumeraJSObject::static_LumeraCallback_Drop(void* record) {
  delete static_cast<CAsync_BaseCB*>(record);
}

void LumeraJSObject::static_LumeraCallback_Event(void* data) {
  if (!data) return;
  CAsync_LumeraCB* record = static_cast<CAsync_LumeraCB*>(static_cast<CAsync_BaseCB*>(data));
  LumeraJSObject* target = record->m_target;
  // Nothing thrown during delivery leaves this function, and the delete at the end runs either
  // way.
  try {
    if (target) {
      switch (record->m_kind) {
        case CAsync_LumeraCB::kOnReady:
          target->cb_onReady(static_cast<CAsync_LumeraCB_onReady*>(record));
          break;
        case CAsync_LumeraCB::kOnServeMenuList:
          target->cb_onServeMenuList(static_cast<CAsync_LumeraCB_onServeMenuList*>(record));
          break;
        case CAsync_LumeraCB::kOnSearchMenu:
          target->cb_onSearchMenu(static_cast<CAsync_LumeraCB_onSearchMenu*>(record));
          // m_controller is read only after the callback, which may have destroyed the instance
          // and left it null. The focus moves even if no callback was registered for the pick.
          if (target->m_controller) target->m_controller->setInputFocus();
          break;
        case CAsync_LumeraCB::kOnRequestMedia: {
          auto* r = static_cast<CAsync_LumeraCB_onRequestMedia*>(record);
          // The serve number is compared at delivery, not when posting, because js_serve may have
          // changed it while the record waited. A request made for serve 3 is dropped once the
          // page has served 4.
          if (r->m_serve == target->m_serveNumber) target->cb_onRequestMedia(r);
          break;
        }
        case CAsync_LumeraCB::kOnRequestDetailedInfoMedia: {
          auto* r = static_cast<CAsync_LumeraCB_onRequestDetailedInfoMedia*>(record);
          if (r->m_serve == target->m_serveNumber) target->cb_onRequestDetailedInfoMedia(r);
          break;
        }
        case CAsync_LumeraCB::kOnCancelSearching:
          target->cb_onCancelSearching(static_cast<CAsync_LumeraCB_onCancelSearching*>(record));
          break;
        case CAsync_LumeraCB::kOnRequestHash:
          target->cb_onRequestHash(static_cast<CAsync_LumeraCB_onRequestHash*>(record));
          break;
        case CAsync_LumeraCB::kOnChangeCookieValue:
          target->cb_onChangeCookieValue(static_cast<CAsync_LumeraCB_onChangeCookieValue*>(record));
          break;
        case CAsync_LumeraCB::kOnSlideShowModeChanged:
          target->cb_onSlideShowModeChanged(
              static_cast<CAsync_LumeraCB_onSlideShowModeChanged*>(record));
          break;
        default:
          break;  // no known kind: delivered to nobody
      }
    }
  } catch (...) {
  }
  delete record;
}

void LumeraJSObject::deliver(const char* event, const NPVariant* args, uint32_t count) {
  // Walk by key so that callbacks attached meanwhile keep their place and a
  // registry emptied by a callback ends the walk.
  // A callback may destroy the instance: this object and the browser wrapper
  // outlive the call (freed once the browser's call returns), the callback is
  // held through it, and a detached object delivers no further.
  auto it = m_events.begin();
  while (it != m_events.end() && m_browser) {
    NPObject* callback = it->first;
    if (it->second == event) {
      // Kept in a local because the callback may clear m_browser, and the releases after the call
      // still need the wrapper.
      NpnBrowser* browser = m_browser;
      // Each callback gets its own array, so a change made to it during one call does not reach
      // the next. The copy is shallow: strings still point into the record, which is why the
      // record is deleted last.
      std::vector<NPVariant> copy(args, args + count);
      NPVariant result;
      // Void beforehand, so that releasing the result is harmless when the call fails without
      // writing one.
      VOID_TO_NPVARIANT(result);
      browser->RetainObject(callback);
      browser->InvokeDefault(callback, copy.data(), count, &result);
      browser->ReleaseVariantValue(&result);
      browser->ReleaseObject(callback);
    }
    // Looked up anew because the callback may have erased the entry behind the iterator; the
    // pointer serves only as a key here. With keys 10 and 30, one added as 20 during the call for
    // 10 is still visited, one added as 5 is not.
    it = m_events.upper_bound(callback);
  }
}

void LumeraJSObject::cb_onReady(CAsync_LumeraCB_onReady*) {
  NPVariant args[] = {int32Arg(0)};
  deliver("onReady", args, 1);
}

void LumeraJSObject::cb_onServeMenuList(CAsync_LumeraCB_onServeMenuList* r) {
  NPVariant args[] = {stringArg(r->m_link)};
  deliver("onServeMenuList", args, 1);
}

void LumeraJSObject::cb_onSearchMenu(CAsync_LumeraCB_onSearchMenu* r) {
  NPVariant args[] = {stringArg(r->m_link)};
  deliver("onSearchMenu", args, 1);
}

void LumeraJSObject::cb_onRequestMedia(CAsync_LumeraCB_onRequestMedia* r) {
  // The serve number goes out signed, the reverse of the cast in js_serve: a page that served -1
  // has 4294967295 stored and gets -1 back.
  NPVariant args[] = {stringArg(r->m_text), int32Arg(static_cast<int32_t>(r->m_serve))};
  deliver("onRequestMedia", args, 2);
}

void LumeraJSObject::cb_onRequestDetailedInfoMedia(CAsync_LumeraCB_onRequestDetailedInfoMedia* r) {
  NPVariant args[] = {int32Arg(static_cast<int32_t>(r->m_serve)), stringArg(r->m_itemId),
                      int32Arg(static_cast<int32_t>(r->m_mediaId))};
  deliver("onRequestDetailedInfo", args, 3);
}

void LumeraJSObject::cb_onCancelSearching(CAsync_LumeraCB_onCancelSearching*) {
  NPVariant args[] = {int32Arg(0)};
  deliver("onCancelSearching", args, 1);
}

void LumeraJSObject::cb_onRequestHash(CAsync_LumeraCB_onRequestHash* r) {
  NPVariant args[] = {stringArg(r->m_hash)};
  deliver("onRequestHash", args, 1);
}

void LumeraJSObject::cb_onChangeCookieValue(CAsync_LumeraCB_onChangeCookieValue* r) {
  NPVariant args[] = {stringArg(r->m_name), stringArg(r->m_value)};
  deliver("onChangeCookieValue", args, 2);
}

void LumeraJSObject::cb_onSlideShowModeChanged(CAsync_LumeraCB_onSlideShowModeChanged* r) {
  NPVariant args[] = {boolArg(r->m_on)};
  deliver("onSlideShowModeChanged", args, 1);
}

void LumeraJSObject::cb_onNotifyEvent(LumeraWebData* webData, uint32_t number) {
  // A switch that made no web data keeps the current one.
  if (webData) {
    m_webData = webData;
    webData->jsnp_setMediaSource(m_mode, m_serveNumber, number);
  }
  // Cleared before delivery, so that the callback can already call methods such as js_serve or
  // js_setInformation, which return false while a switch is pending.
  m_transition.clear(OglTransitionState::kSwitchPending);
  NPVariant args[] = {int32Arg(1), int32Arg(0)};
  deliver("onNotifyEvent", args, 2);
}

}  // namespace Npapi
}  // namespace Orbilan
