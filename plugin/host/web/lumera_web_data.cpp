/*
 * Keeps the list of media items that the page pushes and fetches their files, and further feed
 * pages, for the gallery. The jsnp_ methods fill m_items with two records per item, a preview and
 * a full one; the ogl_ methods read that list, start requests and collect finished records,
 * sharing the mutex in m_lock. Requests are posted to static functions that receive everything
 * they need in a record of their own. jsnp_setMediaSource begins a new list, jsnp_pushdone allows
 * the next feed request, and jsnp_pushend stops them until the source changes.
 */
#include "web/lumera_web_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "web/global_nso.h"
#include "web/global_web_src_retriever.h"
#include "page/lumera_js_object.h"
#include "web/lumera_stream_operator.h"
#include "web/lumera_utils.h"
#include "model/ArrayObject.h"
#include "model/Credit.h"
#include "model/GalleryUtils.h"
#include "model/HyperLink.h"
#include "model/Icon.h"
#include "model/InformationObject.h"
#include "model/MediaInformation.h"
#include "npapi/npn_browser.h"
#include "npapi/npp_module.h"

namespace Orbilan {
namespace Npapi {

using orbilan::gallery::ArrayObject;
using orbilan::gallery::Credit;
using orbilan::gallery::GalleryUtils;
using orbilan::gallery::HyperLink;
using orbilan::gallery::Icon;
using orbilan::gallery::InformationKey;
using orbilan::gallery::InformationObject;
using orbilan::gallery::MediaInformation;

namespace {

const char kHashPrefix[] = "cbRequestHash:";
// Leaves out the terminating zero, giving 14, the number of characters to compare and then skip.
const size_t kHashPrefixLength = sizeof kHashPrefix - 1;

// Owns copies of both strings, because the posted call runs after the function that built them has
// returned.
struct WindowRequest {
  NpnBrowser* browser;
  std::string address;
  std::string target;
};

// Both drop functions restore the real type before deleting, since a delete through void* would
// not run the destructors of the strings or the lock reference inside.
void dropWindowRequest(void* record) { delete static_cast<WindowRequest*>(record); }
void dropUrlNotify(void* record) { delete static_cast<CAsync_GetURLNotify*>(record); }

std::string textOf(const NPVariant& value) {
  // An NPString carries its length and need not end in a zero, so the length is used for the copy.
  // Callers check first that the variant is a string.
  const NPString& s = value.value.stringValue;
  return s.UTF8Characters ? std::string(s.UTF8Characters, s.UTF8Length) : std::string();
}

// Milliseconds and view counts do not fit 32 bits: a Double keeps its
// value, truncated; outside the 64-bit range it gives INT64_MIN.
bool number64(const NPVariant& value, int64_t* out) {
  if (value.type == NPVariantType_Int32) {
    *out = value.value.intValue;
    return true;
  }
  if (value.type == NPVariantType_Double) {
    // The range is tested before the cast, as converting an out-of-range double to an integer is
    // undefined. The upper test uses >= because 2^63 itself no longer fits. 1500000000123.9 gives
    // 1500000000123.
    double d = std::trunc(value.value.doubleValue);
    *out = (std::isnan(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
               ? INT64_MIN
               : static_cast<int64_t>(d);
    return true;
  }
  return false;
}

HyperLink* textLink(const std::string& text, const std::string& address) {
  return new HyperLink(text, address, GalleryUtils::generateUniqueId());
}

HyperLink* iconLink(uint32_t iconId, const std::string& address) {
  return new HyperLink(new Icon(iconId), address, GalleryUtils::generateUniqueId());
}

ArrayObject* oneText(std::string text) {
  ArrayObject* array = new ArrayObject(GalleryUtils::generateUniqueId());
  array->add(std::move(text));
  return array;
}

// An item that names no mimetype arrives here with 1, the default in SharedFields, and so gets
// LOCAL_FILE; PHOTO is for numbers without a case of their own.
MediaInformation::TEMPLATE templateOf(int32_t mimetype) {
  switch (mimetype) {
    case 1:
      return MediaInformation::LOCAL_FILE;
    case 4:
      return MediaInformation::SHOPPING;
    case 0:
      return MediaInformation::ANIMATION;
    default:
      return MediaInformation::PHOTO;
  }
}

// Items name the hosted player, a picture or a shop item; any other number
// would route the item's file to the feed or menu handling, so it fetches a
// picture.
_eLUMERA_DATA_MIMETYPE itemKind(int32_t mimetype) {
  switch (mimetype) {
    case LUMERA_DATA_HOSTED_PLAYER:
    case LUMERA_DATA_ITEM:
      return static_cast<_eLUMERA_DATA_MIMETYPE>(mimetype);
    default:
      return LUMERA_DATA_PICTURE;
  }
}

struct FieldName {
  const char* name;
  PageField field;
};

// Both lookups are built from this table: fieldOf maps a name to its field, and fieldsByName gives
// the reading order. Names match with their case. Keep each field in exactly one row, because the
// assertion below compares only the counts.
const FieldName kFieldNames[] = {
    {"title", PageField::kTitle},
    {"thumb", PageField::kThumb},
    {"source", PageField::kSource},
    {"itemid", PageField::kItemId},
    {"ownername", PageField::kOwnerName},
    {"ownerurl", PageField::kOwnerUrl},
    {"description", PageField::kDescription},
    {"price", PageField::kPrice},
    {"listprice", PageField::kListPrice},
    {"contentlink", PageField::kContentLink},
    {"serviceicon", PageField::kServiceIcon},
    {"serviceurl", PageField::kServiceUrl},
    {"additionurl", PageField::kAdditionUrl},
    {"feature", PageField::kFeature},
    {"DetailPageURL", PageField::kDetailPageUrl},
    {"fullserviceicon", PageField::kFullServiceIcon},
    {"mimetype", PageField::kMimetype},
    {"index", PageField::kIndex},
    {"sn", PageField::kSn},
    {"dateupload", PageField::kDateUpload},
    {"views", PageField::kViews},
    {"duration", PageField::kDuration},
    {"credit", PageField::kCredit},
    {"width", PageField::kWidth},
    {"height", PageField::kHeight},
};
static_assert(sizeof kFieldNames / sizeof kFieldNames[0] == kPageFieldCount, "a name a field");

// The fields sorted by name: the order decides which of an item's pictures
// ("fullserviceicon" before "serviceicon") and objects get their ids first.
const std::vector<PageField>& fieldsByName() {
  // Built once, on first use. strcmp orders by byte value, so upper case precedes lower case and
  // "DetailPageURL" is read before "contentlink".
  static const std::vector<PageField> order = [] {
    std::vector<FieldName> sorted(std::begin(kFieldNames), std::end(kFieldNames));
    std::sort(sorted.begin(), sorted.end(), [](const FieldName& a, const FieldName& b) {
      return std::strcmp(a.name, b.name) < 0;
    });
    std::vector<PageField> fields;
    for (const FieldName& entry : sorted) fields.push_back(entry.field);
    return fields;
  }();
  return order;
}

// The attributes an item and its details share; answers whether the key was
// one of them.
struct SharedFields {
  // 0 stands for no icon; putLogo tests for it.
  uint32_t iconId = 0;
  std::string logoAddress;
  int32_t mimetype = LUMERA_DATA_PICTURE;
};

// The answer tells whether the key belongs to the shared set, not whether its value was usable: a
// title that is a number is ignored but still answers true. The service icon, its address and the
// mimetype are only collected in `shared`, as they are needed together once all fields have been
// read.
bool readSharedField(PageField field, const NPVariant& value, InformationObject& info,
                     SharedFields& shared, GlobalWebSRCRetriever* pictures) {
  const bool isString = value.type == NPVariantType_String;
  int32_t n = 0;
  const bool isNumber = lumeraNumberArg(value, &n);
  switch (field) {
    case PageField::kTitle:
      if (isString) info.put(InformationKey::TITLE, textOf(value));
      break;
    case PageField::kDescription:
      if (isString) info.put(InformationKey::DESCRIPTION, oneText(textOf(value)));
      break;
    case PageField::kPrice:
      if (isString) info.put(InformationKey::PRICE, textOf(value));
      break;
    case PageField::kListPrice:
      if (isString) info.put(InformationKey::LIST_PRICE, textOf(value));
      break;
    case PageField::kFeature:
      if (isString) info.put(InformationKey::FEATURES, oneText(textOf(value)));
      break;
    case PageField::kDetailPageUrl:
      if (isString) {
        ArrayObject* links = new ArrayObject(GalleryUtils::generateUniqueId());
        links->add(new HyperLink(static_cast<Icon*>(nullptr), textOf(value),
                                 GalleryUtils::generateUniqueId()));
        info.put(InformationKey::HYPERLINKS, links);
      }
      break;
    case PageField::kFullServiceIcon:
      if (isString) {
        uint32_t id = pictures ? pictures->pushImageGetId(textOf(value)) : 0;
        info.put(InformationKey::FULL_LOGO, iconLink(id, std::string()));
      }
      break;
    case PageField::kCredit:
      if (isNumber) {
        info.put(InformationKey::CREDIT, new Credit(static_cast<double>(n),
                                                    GalleryUtils::generateUniqueId()));
      }
      break;
    case PageField::kServiceIcon:
      if (isString && pictures) shared.iconId = pictures->pushImageGetId(textOf(value));
      break;
    case PageField::kServiceUrl:
      if (isString) shared.logoAddress = textOf(value);
      break;
    case PageField::kMimetype:
      if (isNumber) shared.mimetype = n;
      break;
    default:
      return false;
  }
  return true;
}

void putLogo(InformationObject& info, const SharedFields& shared) {
  // Either part is enough for a logo: an icon without an address, or an address with icon id 0. It
  // must run after the loop over the fields, since the two parts come from separate keys.
  if (shared.iconId != 0 || !shared.logoAddress.empty()) {
    info.put(InformationKey::LOGO, iconLink(shared.iconId, shared.logoAddress));
  }
}

}  // namespace

// Unknown keys give kOther, which readSharedField declines and ItemMembers cannot hold.
PageField fieldOf(const std::string& key) {
  static const std::unordered_map<std::string, PageField> fields = [] {
    std::unordered_map<std::string, PageField> byName;
    for (const FieldName& entry : kFieldNames) byName.emplace(entry.name, entry.field);
    return byName;
  }();
  auto found = fields.find(key);
  return found == fields.end() ? PageField::kOther : found->second;
}

// Releases each value taken by put() once, going by the bits in m_held. Text needed after that has
// to be copied out, as textOf does.
ItemMembers::~ItemMembers() {
  if (!m_browser) return;
  for (size_t slot = 0; slot < kPageFieldCount; ++slot) {
    if (m_held >> slot & 1) m_browser->ReleaseVariantValue(&m_values[slot]);
  }
}

// True means that this object now holds the value and will release it, so the caller must not.
// False leaves the value with the caller: the field has no slot, or an earlier value already fills
// it. Slot 2, for example, sets the bit worth 4 in m_held, and a second put for that slot is
// refused.
bool ItemMembers::put(PageField field, const NPVariant& value) {
  const size_t slot = static_cast<size_t>(field);
  if (slot >= kPageFieldCount || (m_held >> slot & 1)) return false;
  m_values[slot] = value;
  m_held |= 1u << slot;
  return true;
}

// The feed address is composed once here. A folder ending in "/" and a served address with
// "#t=cats" give that folder followed by "jsfeed/cats.js?v=" and the plug-in version. If the
// address stays empty, ogl_requestMoreMedias starts nothing. The lock is shared because posted
// requests hold it too and may outlive this object.
LumeraWebData::LumeraWebData(NpnBrowser* browser, uint32_t serveNumber,
                             const std::string& servedAddress, LumeraJSObject* page,
                             GlobalNSO* registry, LumeraUtils*, GlobalWebSRCRetriever* pictures)
    : m_browser(browser),
      m_lock(std::make_shared<WebDataLock>()),
      m_page(page),
      m_registry(registry),
      m_servedAddress(servedAddress),
      m_serveNumber(serveNumber),
      m_pictures(pictures) {
  // A page address without a "/" names no folder.
  if (page && !page->pageDirectory().empty() && page->pageDirectory().back() == '/') {
    m_pageFolder = page->pageDirectory();
  }
  const std::string name = feedName(servedAddress);
  // Without a page folder or with a name that could leave "jsfeed/" there
  // is no feed to fetch.
  if (!m_pageFolder.empty() && isValidFeedName(name)) {
    m_feedAddress = m_pageFolder + "jsfeed/" + name + ".js?v=" + kPluginVersion;
  }
  // The key groups this object's records in the registry. A negative m_key means there is none,
  // and the methods that create records check for that.
  if (m_registry) m_key = static_cast<int32_t>(m_registry->requestNewKey());
}

// m_items holds plain pointers, so clearing it deletes no record; the registry is told through
// releaseKey. The mutex is unlocked at the end of the body, before the m_lock member gives up its
// reference.
LumeraWebData::~LumeraWebData() {
  MutexLock lock(&m_lock->mutex);
  m_items.clear();
  if (m_registry && m_key >= 0) m_registry->releaseKey(static_cast<uint32_t>(m_key));
}

// Looks for the name after "#" first and after "&" second, and does no percent-decoding. A name
// present without a value answers true with an empty string.
bool LumeraWebData::getURLParameter(const std::string& address, const std::string& name,
                                    std::string& value) {
  value.clear();
  size_t pos = address.find("#" + name + "=");
  if (pos == std::string::npos) pos = address.find("&" + name + "=");
  if (pos == std::string::npos) return false;
  // The 2 covers the leading "#" or "&" and the "=". For "page#t=cats&x=1" and "t", pos is 4,
  // start is 7 and end is 11, which cuts out "cats". Searching for the end from pos + 1 passes
  // over a leading "&".
  const size_t start = pos + name.size() + 2;
  const size_t end = address.find('&', pos + 1);
  value = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return true;
}

// Only characters that need no escaping pass, so the name can go into the feed address as it is.
bool LumeraWebData::isValidFeedName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string LumeraWebData::feedName(const std::string& servedAddress) {
  std::string name;
  // "m" counts only when "t" is absent. A "t" that is present but empty still wins and leaves the
  // name empty, which gives no feed.
  if (!getURLParameter(servedAddress, "t", name)) getURLParameter(servedAddress, "m", name);
  return name;
}

// Turns one item from the page into a MediaInformation and two records, and answers the number of
// items now listed. Without a registry or key nothing is added and the count stays as it was. The
// attributes go into `info` first because the MediaInformation is built from it.
int LumeraWebData::jsnp_pushback(const ItemMembers& item) {
  MutexLock lock(&m_lock->mutex);
  if (!m_registry || m_key < 0) return static_cast<int>(m_items.size() / 2);

  InformationObject info;
  SharedFields shared;
  std::string title, thumb, source, itemId, ownerName, ownerAddress;
  uint32_t requestId = 0, secondId = 0;
  // The fixed order makes the order of id assignment independent of how the page listed its
  // properties.
  for (PageField field : fieldsByName()) {
    const NPVariant* held = item.find(field);
    if (!held) continue;
    const NPVariant& value = *held;
    const bool isString = value.type == NPVariantType_String;
    // The title is copied before readSharedField consumes the key, because the full record needs
    // it as well as `info`.
    if (field == PageField::kTitle && isString) title = textOf(value);
    if (readSharedField(field, value, info, shared, m_pictures)) continue;
    int32_t n = 0;
    const bool isNumber = lumeraNumberArg(value, &n);
    int64_t wide = 0;
    switch (field) {
      case PageField::kThumb:
        if (isString) thumb = textOf(value);
        break;
      case PageField::kSource:
        if (isString) source = textOf(value);
        break;
      case PageField::kItemId:
        if (isString) itemId = textOf(value);
        break;
      case PageField::kOwnerName:
        if (isString) ownerName = textOf(value);
        break;
      case PageField::kOwnerUrl:
        if (isString) ownerAddress = textOf(value);
        break;
      case PageField::kContentLink:
        if (isString) info.put(InformationKey::CONTENT_LINK, textLink(" ", textOf(value)));
        break;
      case PageField::kAdditionUrl:
        if (isString) info.put(InformationKey::ADDITIONAL_ICON_LINK, textLink(" ", textOf(value)));
        break;
      case PageField::kIndex:
        // Becomes the request id of both records, by which ogl_requestImage finds them.
        if (isNumber) requestId = static_cast<uint32_t>(n);
        break;
      case PageField::kSn:
        // Async_GetURLNotify compares this with the page's current serve number before it sends
        // the request.
        if (isNumber) secondId = static_cast<uint32_t>(n);
        break;
      case PageField::kDateUpload:
        if (number64(value, &wide)) {
          timespec stamp;
          // The page gives milliseconds: 1500 becomes 1 second and 500000000 nanoseconds.
          stamp.tv_sec = static_cast<time_t>(wide / 1000);
          stamp.tv_nsec = static_cast<long>((wide % 1000) * 1000000);
          info.put(InformationKey::TIMESTAMP, stamp);
        }
        break;
      case PageField::kViews:
        if (number64(value, &wide)) {
          info.put(InformationKey::POPULATION, static_cast<unsigned long long>(wide));
        }
        break;
      case PageField::kDuration:
        if (isNumber) info.put(InformationKey::DURATION, static_cast<double>(n));
        break;
      case PageField::kWidth:
        if (isNumber) info.put(InformationKey::MEDIA_WIDTH, n);
        break;
      case PageField::kHeight:
        if (isNumber) info.put(InformationKey::MEDIA_HEIGHT, n);
        break;
      default:
        break;
    }
  }
  if (!ownerName.empty() || !ownerAddress.empty()) {
    info.put(InformationKey::AUTHOR, textLink(ownerName, ownerAddress));
  }
  putLogo(info, shared);

  MediaInformation* record =
      new MediaInformation(GalleryUtils::generateUniqueId(), info, templateOf(shared.mimetype),
                           MediaInformation::TIMING_HOVERED, MediaInformation::MODE_OVERLAY);
  const uint32_t key = static_cast<uint32_t>(m_key);
  // The preview is a picture whatever the item's mimetype says, so only the full record can be a
  // shop item or a hosted player. Both carry the same request id and differ in the preview flag.
  LumeraStreamOperator* preview = m_registry->requestNewNSO(
      key, std::move(thumb), requestId, true, false, true, secondId, LUMERA_DATA_PICTURE);
  LumeraStreamOperator* full = new LumeraStreamOperator(
      std::move(source), requestId, true, false, false, secondId, std::move(itemId),
      itemKind(shared.mimetype));
  // Files the full record under the same key as the preview, which the registry created itself.
  m_registry->pushNewNSO(key, full);
  // Only the preview gets its information now; the full record receives one through
  // jsnp_pushDetailedInfo.
  preview->setMediaInformation(record);
  // Item n lies at 2n (preview) and 2n + 1 (full). The other methods compute indexes this way, so
  // records must be added in pairs and in this order.
  m_items.push_back(preview);
  m_items.push_back(full);
  full->setTitle(std::move(title));
  return static_cast<int>(m_items.size() / 2);
}

// Attaches the details to the full record of an item already pushed. "id" is the item's position
// in the list, not its request id: 3 needs at least four items and addresses m_items[7]. A
// missing, non-numeric or out-of-range id answers false and changes nothing.
bool LumeraWebData::jsnp_pushDetailedInfo(const NPVariantMap& details) {
  MutexLock lock(&m_lock->mutex);
  auto id = details.find("id");
  int32_t position = 0;
  if (id == details.end() || !lumeraNumberArg(id->second, &position)) return false;
  if (position < 0 || static_cast<size_t>(position) >= m_items.size() / 2) return false;

  InformationObject info;
  SharedFields shared;
  shared.mimetype = 1;
  for (const auto& entry : details) {
    // The answer is not needed: "id" and keys that only items use are passed over.
    readSharedField(fieldOf(entry.first), entry.second, info, shared, m_pictures);
  }
  putLogo(info, shared);
  // A second set of details replaces the first, which setMediaInformation deletes.
  m_items[2 * position + 1]->setMediaInformation(
      new MediaInformation(GalleryUtils::generateUniqueId(), info, templateOf(shared.mimetype),
                           MediaInformation::TIMING_HOVERED, MediaInformation::MODE_OVERLAY));
  return true;
}

void LumeraWebData::jsnp_pushdone(uint32_t) {
  MutexLock lock(&m_lock->mutex);
  // Leaves kEnded alone, so an end reported by the page before this call is not undone.
  if (m_fetchState == kFetching) m_fetchState = kIdle;
}

void LumeraWebData::jsnp_pushend() {
  MutexLock lock(&m_lock->mutex);
  // Blocks further feed requests until jsnp_setMediaSource switches to another source or mode.
  m_fetchState = kEnded;
}

void LumeraWebData::jsnp_setMediaSource(uint32_t mode, uint32_t serveNumber, uint32_t count) {
  MutexLock lock(&m_lock->mutex);
  // Repeating the current source and mode keeps the items and the fetch state, and only the count
  // is updated. A change of either starts over with an empty list and lets feeds be fetched again.
  if (serveNumber != m_sourceId || mode != m_mode) {
    m_fetchState = kIdle;
    m_items.clear();
    m_sourceId = serveNumber;
    m_mode = mode;
  }
  m_pageCount = count;
}

uint32_t LumeraWebData::fetchState() {
  MutexLock lock(&m_lock->mutex);
  return m_fetchState;
}

int LumeraWebData::ogl_getCurrentMediaCount() {
  MutexLock lock(&m_lock->mutex);
  return static_cast<int>(m_items.size() / 2);
}

LumeraStreamOperator* LumeraWebData::ogl_getLumeraStreamOperator(uint32_t position, bool preview) {
  MutexLock lock(&m_lock->mutex);
  // Comparing with half the size also keeps 2 * position below from overflowing. Position 2
  // without preview gives m_items[5].
  if (position >= m_items.size() / 2) return nullptr;
  return m_items[2 * position + (preview ? 0 : 1)];
}

float LumeraWebData::ogl_getSelectedItemDownloadProgress(uint32_t position) {
  MutexLock lock(&m_lock->mutex);
  if (position >= m_items.size() / 2) return 0.0f;
  // Reads the full record, since writeStream reports no progress for previews.
  return m_items[2 * position + 1]->m_progress;
}

// Callers hold m_lock, which also covers the completion below. A request that cannot be posted is
// completed as failed at once, so nobody waits for a stream that will not come.
void LumeraWebData::post(LumeraStreamOperator* request) {
  if (!m_browser || !m_page ||
      !m_browser->PostRecord(&LumeraWebData::Async_GetURLNotify, &dropUrlNotify,
                             new CAsync_GetURLNotify(m_page, request, m_lock))) {
    request->signalCompleted(false);
  }
}

// Finds the first record with this id and preview flag and fetches its file unless that was
// already asked for. Hosted player records are passed over, and an unknown id does nothing.
void LumeraWebData::ogl_requestImage(uint32_t mediaId, bool preview) {
  MutexLock lock(&m_lock->mutex);
  LumeraStreamOperator* request = nullptr;
  for (LumeraStreamOperator* item : m_items) {
    if (item->m_requestId == mediaId && item->m_preview == preview &&
        item->m_kind != LUMERA_DATA_HOSTED_PLAYER) {
      request = item;
      break;
    }
  }
  if (!request) return;
  // Cleared even when no new fetch follows, so a picture that is already complete is reported once
  // more by ogl_getReadyMediaList.
  request->m_delivered = false;
  if (request->getRequest() || request->isCompleted()) return;
  // Set before posting, so a repeated call while the request is under way does not send it twice.
  request->setRequest(true);
  // A shop item also needs its details from the page, because ogl_getReadyMediaList holds the
  // record back until they arrive.
  if (request->m_kind == LUMERA_DATA_ITEM && m_page) {
    m_page->Async_LumeraCB_onRequestDetailedInfoMedia(new CAsync_LumeraCB_onRequestDetailedInfoMedia(
        m_page, request->m_itemId, mediaId, m_serveNumber));
  }
  post(request);
}

// Starts one feed request at a time, and only from kIdle. The result is 0 on every path, so
// whether a fetch is under way shows in fetchState().
int LumeraWebData::ogl_requestMoreMedias() {
  MutexLock lock(&m_lock->mutex);
  if (m_fetchState != kIdle || !m_registry || m_key < 0 || m_feedAddress.empty()) return 0;
  // The serve number doubles as the second id, which lets Async_GetURLNotify recognise the request
  // as current. The feed record is not added to m_items, so it does not appear among the gallery's
  // media.
  LumeraStreamOperator* feed =
      m_registry->requestNewNSO(static_cast<uint32_t>(m_key), m_feedAddress, m_serveNumber,
                                true, false, true, m_serveNumber, LUMERA_DATA_FEED);
  feed->setRequest(true);
  post(feed);
  m_fetchState = kFetching;
  return 0;
}

// Hands out each completed record once, until ogl_requestImage clears its delivered mark. Failed
// requests are included and can be told by their empty file name. A shop item without details is
// left unmarked, so a later call can still deliver it.
void LumeraWebData::ogl_getReadyMediaList(std::list<LumeraStreamOperator*>& ready) {
  MutexLock lock(&m_lock->mutex);
  for (LumeraStreamOperator* item : m_items) {
    if (!item->isCompleted() || item->m_delivered) continue;
    if (item->m_kind == LUMERA_DATA_ITEM && !item->mediaInformation()) continue;
    ready.push_back(item);
    item->m_delivered = true;
  }
}

// Answers the complete web address for a link, or an empty string when it must not be opened. With
// a folder at "site/album/", "b.html" leads to "site/album/b.html" and "/b.html" to "site/b.html",
// each with the folder's scheme.
std::string LumeraWebData::windowAddress(const std::string& address, const std::string& folder) {
  auto isWeb = [](const std::string& text) {
    return strncasecmp(text.c_str(), "http://", 7) == 0 ||
           strncasecmp(text.c_str(), "https://", 8) == 0;
  };
  if (isWeb(address)) return address;
  // Any other scheme ("javascript:", "file:", ...) ends before the first
  // "/", "?" or "#"; a relative address has none.
  const size_t colon = address.find(':');
  // In "a/b:c" the colon follows a "/", so the address counts as relative. If none of the three
  // characters occurs, find_first_of gives npos, which is larger than any position, and the colon
  // marks a scheme.
  if (colon != std::string::npos && colon < address.find_first_of("/?#")) return std::string();
  if (address.empty() || address.compare(0, 2, "//") == 0 || !isWeb(folder)) {
    return std::string();
  }
  if (address[0] != '/') return folder + address;
  // Skips the "://" so that the first "/" found is the one after the host. The cut falls before it
  // because the address brings its own.
  const size_t pathStart = folder.find('/', folder.find("://") + 3);
  return folder.substr(0, pathStart) + address;
}

void LumeraWebData::ogl_postHyperLink(uint32_t, MediaInformation*, HyperLink* link) {
  if (!link) return;
  const std::string& address = link->getHref();
  // Such a link opens no window: the text after the prefix goes to the page, so
  // "cbRequestHash:t=cats" passes on "t=cats".
  if (address.compare(0, kHashPrefixLength, kHashPrefix) == 0) {
    if (m_page) {
      m_page->Async_LumeraCB_onRequestHash(
          new CAsync_LumeraCB_onRequestHash(m_page, address.substr(kHashPrefixLength)));
    }
    return;
  }
  const std::string target = windowAddress(address, m_pageFolder);
  if (target.empty() || !m_browser) return;
  m_browser->PostRecord(&LumeraWebData::Async_GetURL, &dropWindowRequest,
                        new WindowRequest{m_browser, target, "_blank"});
}

// Sends a posted request, unless the page has moved on: with the page at serve number 5, a request
// whose second id is 4 is completed as failed. The request itself is passed as notify data, by
// which later stream callbacks find it. The posted record is deleted on every path.
void LumeraWebData::Async_GetURLNotify(void* data) {
  CAsync_GetURLNotify* record = static_cast<CAsync_GetURLNotify*>(data);
  LumeraStreamOperator* request = record->m_request;
  LumeraJSObject* page = record->m_target;
  NpnBrowser* browser = page ? page->browser() : nullptr;
  const bool current = page && page->serveNumber() == request->m_secondId;
  if (!current || !browser ||
      browser->GetURLNotify(request->getUrl().c_str(), nullptr, request) != NPERR_NO_ERROR) {
    // Completed as failed, so that its key can clear and nobody waits for it.
    MutexLock lock(&record->m_lock->mutex);
    request->signalCompleted(false);
  }
  delete record;
}

// Takes the browser and both strings from the record alone and then deletes it, so it needs no
// LumeraWebData to exist.
void LumeraWebData::Async_GetURL(void* data) {
  WindowRequest* request = static_cast<WindowRequest*>(data);
  request->browser->GetURL(request->address.c_str(), request->target.c_str());
  delete request;
}

}  // namespace Npapi
}  // namespace Orbilan
