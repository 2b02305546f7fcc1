// One URL request of the plug-in: its kind and identifiers, the browser
// stream that serves it, the file the browser saved and the progress. The
// record's address is the request's notify data, so every stream callback
// finds it again. A completed record without a file name is a failed request.
#pragma once

#include <npapi.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "npapi/np_export.h"

namespace orbilan {
namespace gallery {
class MediaInformation;
}
}  // namespace orbilan

namespace Orbilan {
namespace Npapi {

class FlashNPP;

enum _eLUMERA_DATA_MIMETYPE : uint32_t {
  LUMERA_DATA_HOSTED_PLAYER = 0,
  LUMERA_DATA_PICTURE = 1,
  LUMERA_DATA_MENU = 2,
  LUMERA_DATA_FEED = 3,
  LUMERA_DATA_ITEM = 4,
};

class LumeraStreamOperator {
 public:
  LumeraStreamOperator(const char* url, uint32_t requestId, bool cached, bool seekable,
                       bool preview, uint32_t secondId, _eLUMERA_DATA_MIMETYPE kind);
  // Takes the address and the item id as they are: an item's are made for it.
  LumeraStreamOperator(std::string url, uint32_t requestId, bool cached, bool seekable,
                       bool preview, uint32_t secondId, std::string itemId,
                       _eLUMERA_DATA_MIMETYPE kind);
  ~LumeraStreamOperator();
  LumeraStreamOperator(const LumeraStreamOperator&) = delete;
  LumeraStreamOperator& operator=(const LumeraStreamOperator&) = delete;

  // Browser thread.
  int32_t writeStream(NPStream* stream, int32_t offset, int32_t length, void* buffer);
  // Takes the browser's file by a name of the plug-in's own: some browsers
  // delete theirs as the stream ends, before the gallery has read it.
  void streamAsFile(NPStream* stream, const char* fileName);
  // Browser thread, once no instance is left: the files kept so far go.
  static void dropKeptFiles();
  // The request has ended; a failed one keeps no file name.
  void signalCompleted(bool success);
  int closeStream();

  // Read only after isCompleted() answered true. Empty for a failed request.
  std::string getFileName() const { return m_fileName; }
  bool failed() const { return isCompleted() && m_fileName.empty(); }

  void setTitle(std::string title) { m_title = std::move(title); }
  const std::string& getTitle() const { return m_title; }
  void setHeaders(const std::string& headers) { m_headers = headers; }
  const std::string& getHeaders() const { return m_headers; }
  void setUrl(const std::string& url) { m_url = url; }
  const std::string& getUrl() const { return m_url; }
  int32_t getWriteReadyValue() const { return m_writeReady; }
  void setStream(NPStream* stream) { m_stream = stream; }
  NPStream* getStream() const { return m_stream; }
  void setSeekable(bool seekable) { m_seekable = seekable; }
  bool isSeekable() const { return m_seekable; }
  bool isCached() const { return m_cached; }
  void setLength(uint32_t length) { m_length = length; }
  uint32_t getLength() const { return m_length; }
  // Release: the file name is final before the flag is seen set.
  void setCompleted(bool completed) { m_completed.store(completed, std::memory_order_release); }
  bool isCompleted() const { return m_completed.load(std::memory_order_acquire); }
  void setOpen(bool open) { m_open = open; }
  bool isOpen() const { return m_open; }
  void setRequest(bool issued) { m_requestIssued = issued; }
  bool getRequest() const { return m_requestIssued; }
  // The file of a request resolved without the browser; then completed.
  void completeWithFile(const std::string& fileName);
  // Deletes the record held so far; takes `information`.
  void setMediaInformation(orbilan::gallery::MediaInformation* information);
  orbilan::gallery::MediaInformation* mediaInformation() const { return m_information; }
  // The hosted player instance that plays or asked for this request, and
  // the notify data that instance chose for it.
  void setClientInstance(FlashNPP* instance) { m_clientInstance = instance; }
  FlashNPP* getClientInstance() const { return m_clientInstance; }
  void setClientNotifyData(void* notifyData) { m_clientNotifyData = notifyData; }
  void* getClientNotifyData() const { return m_clientNotifyData; }

  NP_EXPORT static std::atomic<int32_t> LumeraStreamOperatorCount;

  // Read and written by the owners directly.
  const uint32_t m_requestId;
  const bool m_preview;
  const uint32_t m_secondId;
  const _eLUMERA_DATA_MIMETYPE m_kind;
  const std::string m_itemId;
  bool m_delivered = false;  // under the owner's lock
  std::atomic<float> m_progress{0.0f};

 private:
  std::atomic<NPStream*> m_stream{nullptr};
  std::string m_fileName;
  int32_t m_writeReady = 16384;
  uint32_t m_length = 0;
  std::string m_url;
  bool m_cached;
  bool m_seekable;
  bool m_open = false;
  std::atomic<bool> m_completed{false};
  std::string m_headers;
  std::atomic<bool> m_requestIssued{false};
  std::string m_title;
  orbilan::gallery::MediaInformation* m_information = nullptr;
  // Set on the browser thread, read by the gallery's event handling too.
  std::atomic<FlashNPP*> m_clientInstance{nullptr};
  void* m_clientNotifyData = nullptr;
};

}  // namespace Npapi
}  // namespace Orbilan
