/*
 * Answers the wall's gallery from the web data of one served address and steers the hosted player
 * for the selected item. Counts, picture requests, links and progress pass through to the web
 * data. Selecting, deselecting, sending events and stopping look items up by position and wrap
 * them in player requests, which are posted to the browser thread with this object as their owner.
 * These calls share the selected position, -1 for none. The destructor already runs on the browser
 * thread, so it calls the close handler directly.
 */
#include "web/lumera_web_image_source.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "player/flash_player_request.h"
#include "player/flash_player_singleton.h"
#include "web/lumera_stream_operator.h"
#include "npapi/npn_browser.h"
#include "web/lumera_web_data.h"
#include "model/FileMediaInputStream.h"

namespace Orbilan {
namespace Npapi {

namespace {

const char kWebSearch[] = "Web Search";

// What a hosted player is told of an event: the members it reads, all
// others zero. An event of any other type arrives with type 0.
XEvent* playerCopyOf(const XEvent& event) {
  // The copy is on the heap because the request that carries it runs later on the browser thread,
  // when the gallery's own event may be gone.
  XEvent* copy = new XEvent;
  std::memset(copy, 0, sizeof *copy);
  // Called in the handled cases alone, so an event of another type leaves display and window zero
  // as well.
  auto head = [&] {
    copy->xany.type = event.type;
    copy->xany.display = event.xany.display;
    copy->xany.window = event.xany.window;
  };
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
      head();
      copy->xkey.state = event.xkey.state;
      copy->xkey.keycode = event.xkey.keycode;
      break;
    case ButtonPress:
    case ButtonRelease:
      head();
      copy->xbutton.x = event.xbutton.x;
      copy->xbutton.y = event.xbutton.y;
      copy->xbutton.state = event.xbutton.state;
      copy->xbutton.button = event.xbutton.button;
      break;
    case MotionNotify:
      head();
      copy->xmotion.x = event.xmotion.x;
      copy->xmotion.y = event.xmotion.y;
      break;
    case FocusIn:
    case FocusOut:
      head();
      copy->xfocus.serial = event.xfocus.serial;
      copy->xfocus.send_event = event.xfocus.send_event;
      copy->xfocus.mode = event.xfocus.mode;
      copy->xfocus.detail = event.xfocus.detail;
      break;
    default:
      break;
  }
  return copy;
}

FlashPlayerRequest* closeRequest(LumeraStreamOperator* item) {
  // Only the item is set. The other members are, in order, browser, event, drawable, registry,
  // width and height, as mediaSelected() fills them.
  return new FlashPlayerRequest{nullptr, item, nullptr, nullptr, nullptr, 0, 0};
}

}  // namespace

LumeraWebImageSource::LumeraWebImageSource(NpnBrowser* browser, uint32_t serveNumber,
                                           const std::string& servedAddress, LumeraJSObject* page,
                                           GlobalNSO* registry, LumeraUtils* utilities,
                                           GlobalWebSRCRetriever* pictures)
    : m_titleRow(kWebSearch), m_idText(kWebSearch), m_browser(browser), m_registry(registry) {
  // Taken once, so getLastUpdateTime() keeps answering the time this source was made, or zero when
  // the clock cannot be read.
  if (clock_gettime(CLOCK_REALTIME, &m_lastUpdate) != 0) {
    std::fprintf(stderr, "Error in get CLOCK_REALTIME: \n");
    m_lastUpdate = timespec{0, 0};
  }
  m_webData = new LumeraWebData(browser, serveNumber, servedAddress, page, registry, utilities,
                                pictures);
}

LumeraWebImageSource::~LumeraWebImageSource() {
  // Pending requests hold bare item pointers, so they go first. The closes come next because
  // finding the played items still needs the web data, which is deleted last.
  if (m_browser) m_browser->dropPendingRecords(this);
  for (LumeraStreamOperator* item : playedItems(false)) {
    FlashPlayer_Singleton::Async_CloseThread(closeRequest(item));
  }
  delete m_webData;
}

LumeraStreamOperator* LumeraWebImageSource::hostedItem(uint32_t position) {
  LumeraStreamOperator* item = m_webData->ogl_getLumeraStreamOperator(position, false);
  return item && item->m_kind == LUMERA_DATA_HOSTED_PLAYER ? item : nullptr;
}

// Walks the positions in order, so with `first` set the result holds at most one item, the one at
// the lowest position. A hosted item without a client instance counts as not playing.
std::vector<LumeraStreamOperator*> LumeraWebImageSource::playedItems(bool first) {
  std::vector<LumeraStreamOperator*> played;
  const int count = m_webData->ogl_getCurrentMediaCount();
  for (int position = 0; position < count; ++position) {
    LumeraStreamOperator* item = hostedItem(static_cast<uint32_t>(position));
    if (!item || !item->getClientInstance()) continue;
    played.push_back(item);
    if (first) break;
  }
  return played;
}

// Passing `this` as the owner is what lets the destructor drop records that have not run. Without
// a browser nothing can be posted, so the request is dropped at once instead of leaking.
void LumeraWebImageSource::post(void (*handler)(void*), FlashPlayerRequest* request) {
  if (m_browser) {
    m_browser->PostRecord(handler, &FlashPlayer_Singleton::dropRequest, request, this);
  } else {
    FlashPlayer_Singleton::dropRequest(request);
  }
}

void LumeraWebImageSource::requestMedia(unsigned int id, unsigned char preview,
                                        REQUEST_MEDIA_STATE) {
  m_webData->ogl_requestImage(id, preview != 0);
}

unsigned int LumeraWebImageSource::getCurrentMediaCount() {
  return static_cast<unsigned int>(m_webData->ogl_getCurrentMediaCount());
}

void LumeraWebImageSource::getReadyMediaList(std::list<orbilan::gallery::MediaInputStream*>& ready) {
  // The streams are made new at each call and not kept here: the list hands them to the caller.
  ready.clear();
  std::list<LumeraStreamOperator*> records;
  m_webData->ogl_getReadyMediaList(records);
  for (LumeraStreamOperator* record : records) {
    // A failed request names no file: the gallery shows its broken picture
    // and reads nothing from the working folder.
    ready.push_back(new orbilan::gallery::FileMediaInputStream(
        record->getFileName(), record->m_requestId, record->mediaInformation(), record->m_preview));
  }
}

// Called by the wall on its own thread while it lets go of this source:
// the close is posted as well.
void LumeraWebImageSource::stop() {
  for (LumeraStreamOperator* item : playedItems(true)) {
    post(&FlashPlayer_Singleton::Async_CloseThread, closeRequest(item));
  }
  m_selected = -1;
}

void LumeraWebImageSource::mediaSelected(orbilan::gallery::MediaInformation*, unsigned int id,
                                         int width, int height,
                                         orbilan::gallery::MediaDrawableObject* drawable) {
  LumeraStreamOperator* item = hostedItem(id);
  if (item && m_browser && m_registry) {
    // A tile the wall could not find has no size.
    post(&FlashPlayer_Singleton::Async_StartThread,
         new FlashPlayerRequest{m_browser, item, nullptr, drawable, m_registry,
                                static_cast<uint32_t>(std::max(width, 0)),
                                static_cast<uint32_t>(std::max(height, 0))});
  }
  // Kept for plain pictures as well, since the download progress is asked for by this position.
  m_selected = static_cast<int32_t>(id);
}

void LumeraWebImageSource::mediaDeselected(orbilan::gallery::MediaInformation*, unsigned int id) {
  if (LumeraStreamOperator* item = hostedItem(id)) {
    post(&FlashPlayer_Singleton::Async_CloseThread, closeRequest(item));
  }
  m_selected = -1;
}

// Only the selected item's hosted instance takes events; whether it has a
// tile to draw in is seen on the browser thread, which owns the instance.
void LumeraWebImageSource::mediaXEventDispatched(int id, const _XEvent& event) {
  // The sign is tested first because m_selected is -1 when nothing is selected, and an id of -1
  // would otherwise pass as a match.
  if (id < 0 || id != m_selected) return;
  LumeraStreamOperator* item = hostedItem(static_cast<uint32_t>(id));
  if (!item || !item->getClientInstance()) return;
  post(&FlashPlayer_Singleton::Async_EventThread,
       new FlashPlayerRequest{m_browser, item, playerCopyOf(event), nullptr, nullptr, 0, 0});
}

void LumeraWebImageSource::postHyperLink(unsigned int id,
                                         orbilan::gallery::MediaInformation* information,
                                         orbilan::gallery::HyperLink* link) {
  m_webData->ogl_postHyperLink(id, information, link);
}

bool LumeraWebImageSource::requestMoreMedias() { return m_webData->ogl_requestMoreMedias() != 0; }

double LumeraWebImageSource::getSelectMediaDownloadProgress() {
  // Read once into a local: another call may reset the atomic to -1 between the test and the use,
  // and the cast would turn that into 4294967295.
  const int32_t selected = m_selected;
  if (selected < 0) return 0.0;
  return m_webData->ogl_getSelectedItemDownloadProgress(static_cast<uint32_t>(selected));
}

bool LumeraWebImageSource::getSelectDescriptor(orbilan::gallery::LabelItem** descriptor) {
  if (descriptor) *descriptor = &m_titleRow;
  return false;
}

orbilan::gallery::LabelItem* LumeraWebImageSource::getElementAt(unsigned int) {
  return new orbilan::gallery::LabelItem(std::string());
}

}  // namespace Npapi
}  // namespace Orbilan
