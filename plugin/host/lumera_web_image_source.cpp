/*
 * Adapts one LumeraWebData to the source interface the gallery asks for pictures. Requests,
 * counts, links and the wish for more go straight to that object, and finished request records
 * come back wrapped as file streams. The selection is a single number kept here: selecting sets
 * it, deselecting and stopping put it back to -1, and the download progress is looked up by it.
 */
#include "lumera_web_image_source.h"

#include <cstdio>

#include "lumera_stream_operator.h"
#include "lumera_web_data.h"
#include "model/FileMediaInputStream.h"

namespace Orbilan {
namespace Npapi {

namespace {
const char kWebSearch[] = "Web Search";
}  // namespace

LumeraWebImageSource::LumeraWebImageSource(NpnBrowser* browser, uint32_t serveNumber,
                                           const std::string& servedAddress, LumeraJSObject* page,
                                           GlobalNSO* registry, LumeraUtils* utilities,
                                           GlobalWebSRCRetriever* pictures)
    : m_titleRow(kWebSearch), m_idText(kWebSearch) {
  // A failed clock leaves a defined time of zero instead of whatever the call left behind.
  if (clock_gettime(CLOCK_REALTIME, &m_lastUpdate) != 0) {
    std::fprintf(stderr, "Error in get CLOCK_REALTIME: \n");
    m_lastUpdate = timespec{0, 0};
  }
  m_webData = new LumeraWebData(browser, serveNumber, servedAddress, page, registry, utilities,
                                pictures);
}

// The data object was created by the constructor and belongs to this source alone, so pointers to
// it must not outlive the source.
LumeraWebImageSource::~LumeraWebImageSource() { delete m_webData; }

// Any nonzero preview byte counts as true; the request state is not passed on.
void LumeraWebImageSource::requestMedia(unsigned int id, unsigned char preview,
                                        REQUEST_MEDIA_STATE) {
  m_webData->ogl_requestImage(id, preview != 0);
}

unsigned int LumeraWebImageSource::getCurrentMediaCount() {
  return static_cast<unsigned int>(m_webData->ogl_getCurrentMediaCount());
}

// The list is emptied first, so it ends up with just the records handed over by this call. Each
// stream is newly allocated and no pointer to it is kept here, so freeing it is up to the
// receiver.
void LumeraWebImageSource::getReadyMediaList(std::list<orbilan::gallery::MediaInputStream*>& ready) {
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

// Forgets the selection only; requests under way are not touched here.
void LumeraWebImageSource::stop() { m_selected = -1; }

void LumeraWebImageSource::mediaSelected(orbilan::gallery::MediaInformation*, unsigned int id,
                                         int, int, orbilan::gallery::MediaDrawableObject*) {
  m_selected = static_cast<int32_t>(id);
}

// The id is not compared with the selection, so the deselect of an old item has to arrive before
// the select of the next one.
void LumeraWebImageSource::mediaDeselected(orbilan::gallery::MediaInformation*, unsigned int) {
  m_selected = -1;
}

// Only the hosted player takes events.
void LumeraWebImageSource::mediaXEventDispatched(int, const _XEvent&) {}

void LumeraWebImageSource::postHyperLink(unsigned int id,
                                         orbilan::gallery::MediaInformation* information,
                                         orbilan::gallery::HyperLink* link) {
  m_webData->ogl_postHyperLink(id, information, link);
}

bool LumeraWebImageSource::requestMoreMedias() { return m_webData->ogl_requestMoreMedias() != 0; }

double LumeraWebImageSource::getSelectMediaDownloadProgress() {
  // Read once, so the test and the lookup use the same id even if the selection changes in
  // between.
  const int32_t selected = m_selected;
  if (selected < 0) return 0.0;
  return m_webData->ogl_getSelectedItemDownloadProgress(static_cast<uint32_t>(selected));
}

// The answer is false even though the title row is filled in. The row is a member: it lives as
// long as the source and must not be deleted by the caller.
bool LumeraWebImageSource::getSelectDescriptor(orbilan::gallery::LabelItem** descriptor) {
  if (descriptor) *descriptor = &m_titleRow;
  return false;
}

// Unlike the title row, this is a new empty label on each call, with no pointer kept here.
orbilan::gallery::LabelItem* LumeraWebImageSource::getElementAt(unsigned int) {
  return new orbilan::gallery::LabelItem(std::string());
}

}  // namespace Npapi
}  // namespace Orbilan
