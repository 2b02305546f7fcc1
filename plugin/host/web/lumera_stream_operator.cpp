#include "web/lumera_stream_operator.h"

#include "model/MediaInformation.h"

namespace Orbilan {
namespace Npapi {

std::atomic<int32_t> LumeraStreamOperator::LumeraStreamOperatorCount{0};

LumeraStreamOperator::LumeraStreamOperator(const char* url, uint32_t requestId, bool cached,
                                           bool seekable, bool preview, uint32_t secondId,
                                           _eLUMERA_DATA_MIMETYPE kind)
    : LumeraStreamOperator(url, requestId, cached, seekable, preview, secondId, "", kind) {}

LumeraStreamOperator::LumeraStreamOperator(const char* url, uint32_t requestId, bool cached,
                                           bool seekable, bool preview, uint32_t secondId,
                                           const char* itemId, _eLUMERA_DATA_MIMETYPE kind)
    : m_requestId(requestId),
      m_preview(preview),
      m_secondId(secondId),
      m_kind(kind),
      m_itemId(itemId ? itemId : ""),
      m_url(url ? url : ""),
      m_cached(cached),
      m_seekable(seekable) {
  ++LumeraStreamOperatorCount;
}

LumeraStreamOperator::~LumeraStreamOperator() {
  closeStream();
  delete m_information;
  --LumeraStreamOperatorCount;
}

int32_t LumeraStreamOperator::writeStream(NPStream*, int32_t offset, int32_t length, void*) {
  const int32_t total = static_cast<int32_t>(m_length);
  if (!m_preview && total > 0) {
    m_progress = static_cast<float>((static_cast<double>(offset) + length) / total);
  }
  return length;
}

void LumeraStreamOperator::streamAsFile(NPStream*, const char* fileName) {
  if (fileName) m_fileName = fileName;
}

void LumeraStreamOperator::signalCompleted(bool success) {
  // A file the browser saved before the transfer failed is not the picture.
  if (!success) m_fileName.clear();
  setCompleted(true);
  closeStream();
}

int LumeraStreamOperator::closeStream() {
  if (m_stream) {
    m_open = false;
    m_stream = nullptr;
  }
  return 0;
}

void LumeraStreamOperator::completeWithFile(const std::string& fileName) {
  m_fileName = fileName;
  setCompleted(true);
}

void LumeraStreamOperator::setMediaInformation(orbilan::gallery::MediaInformation* information) {
  delete m_information;
  m_information = information;
}

}  // namespace Npapi
}  // namespace Orbilan
