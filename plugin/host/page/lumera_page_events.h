// Records that carry the gallery's page events from any thread to the
// browser thread, where LumeraJSObject delivers them to the page.
#pragma once

#include <cstdint>
#include <string>

namespace Orbilan {
namespace Npapi {

class LumeraJSObject;

class CAsync_BaseCB {
 public:
  // Virtual because records are deleted through base pointers; without it, deleting a derived
  // record with its strings would be undefined behaviour.
  virtual ~CAsync_BaseCB() {}
};

class CAsync_LumeraCB : public CAsync_BaseCB {
 public:
  // The dispatcher casts a record to its concrete class by this number alone, so each value must
  // belong to one class. A new kind also needs its own case there, or its records are freed
  // undelivered.
  enum Kind : uint32_t {
    kOnReady = 0,
    kOnServeMenuList = 1,
    kOnSearchMenu = 2,
    kOnRequestMedia = 3,
    kOnRequestDetailedInfoMedia = 4,
    kOnCancelSearching = 5,
    kOnRequestHash = 6,
    kOnChangeCookieValue = 7,
    kOnSlideShowModeChanged = 8,
  };
  CAsync_LumeraCB(LumeraJSObject* target, uint32_t kind) : m_target(target), m_kind(kind) {}

  // postEvent overwrites this with the object that posts; a record whose target is null is freed
  // undelivered.
  LumeraJSObject* m_target;  // not owned
  // Kept as a plain number: a value outside Kind falls to the dispatcher's default case.
  uint32_t m_kind;
};

// Carries no data of its own: the page's callback gets a constant 0.
class CAsync_LumeraCB_onReady : public CAsync_LumeraCB {
 public:
  explicit CAsync_LumeraCB_onReady(LumeraJSObject* target) : CAsync_LumeraCB(target, kOnReady) {}
};

class CAsync_LumeraCB_onServeMenuList : public CAsync_LumeraCB {
 public:
  CAsync_LumeraCB_onServeMenuList(LumeraJSObject* target, const std::string& link)
      : CAsync_LumeraCB(target, kOnServeMenuList), m_link(link) {}
  // A copy, since the record is delivered later, when the caller's string may be gone; it also
  // backs the text handed to the page's callback.
  std::string m_link;
};

class CAsync_LumeraCB_onSearchMenu : public CAsync_LumeraCB {
 public:
  CAsync_LumeraCB_onSearchMenu(LumeraJSObject* target, const std::string& link)
      : CAsync_LumeraCB(target, kOnSearchMenu), m_link(link) {}
  std::string m_link;
};

class CAsync_LumeraCB_onRequestMedia : public CAsync_LumeraCB {
 public:
  CAsync_LumeraCB_onRequestMedia(LumeraJSObject* target, const std::string& text, uint32_t serve)
      : CAsync_LumeraCB(target, kOnRequestMedia), m_text(text), m_serve(serve) {}
  std::string m_text;
  // The serve the request was made for; if it differs from the object's current one at delivery,
  // the page is not called.
  uint32_t m_serve;
};

class CAsync_LumeraCB_onRequestDetailedInfoMedia : public CAsync_LumeraCB {
 public:
  CAsync_LumeraCB_onRequestDetailedInfoMedia(LumeraJSObject* target, const std::string& itemId,
                                             uint32_t mediaId, uint32_t serve)
      : CAsync_LumeraCB(target, kOnRequestDetailedInfoMedia), m_itemId(itemId),
        m_mediaId(mediaId), m_serve(serve) {}
  std::string m_itemId;
  // Reaches the page as a signed number: from 2147483648 up it turns negative.
  uint32_t m_mediaId;
  uint32_t m_serve;
};

class CAsync_LumeraCB_onCancelSearching : public CAsync_LumeraCB {
 public:
  explicit CAsync_LumeraCB_onCancelSearching(LumeraJSObject* target)
      : CAsync_LumeraCB(target, kOnCancelSearching) {}
};

class CAsync_LumeraCB_onRequestHash : public CAsync_LumeraCB {
 public:
  CAsync_LumeraCB_onRequestHash(LumeraJSObject* target, const std::string& hash)
      : CAsync_LumeraCB(target, kOnRequestHash), m_hash(hash) {}
  std::string m_hash;
};

class CAsync_LumeraCB_onChangeCookieValue : public CAsync_LumeraCB {
 public:
  CAsync_LumeraCB_onChangeCookieValue(LumeraJSObject* target, const std::string& name,
                                      const std::string& value)
      : CAsync_LumeraCB(target, kOnChangeCookieValue), m_name(name), m_value(value) {}
  std::string m_name;
  std::string m_value;
};

class CAsync_LumeraCB_onSlideShowModeChanged : public CAsync_LumeraCB {
 public:
  CAsync_LumeraCB_onSlideShowModeChanged(LumeraJSObject* target, bool on)
      : CAsync_LumeraCB(target, kOnSlideShowModeChanged), m_on(on) {}
  bool m_on;
};

}  // namespace Npapi
}  // namespace Orbilan
