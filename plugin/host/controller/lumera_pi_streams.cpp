// The stream callbacks of the plug-in's requests: each stream carries its
// request record as notify data. A finished feed runs in the page; the
// hosted player's requests go on to it.
#include <cstdio>
#include <vector>

#include "player/flash_npp.h"
#include "page/lumera_js_object.h"
#include "controller/lumera_ogl.h"
#include "controller/lumera_pi.h"
#include "web/lumera_stream_operator.h"
#include "npapi/npn_browser.h"

namespace Orbilan {
namespace Npapi {

namespace {

// A feed is a page script of a few hundred items, not a download.
const long kMaxFeedBytes = 4L * 1024 * 1024;

LumeraStreamOperator* recordOf(NPStream* stream) {
  return stream ? static_cast<LumeraStreamOperator*>(stream->notifyData) : nullptr;
}

}  // namespace

NPError LumeraPI::NewStream(NPMIMEType type, NPStream* stream, NPBool seekable, uint16_t* stype) {
  LumeraStreamOperator* record = recordOf(stream);
  if (!record || !stype) return NPERR_INVALID_INSTANCE_ERROR;
  record->setStream(stream);
  record->setOpen(true);
  record->setLength(stream->end);
  if (stream->url) record->setUrl(stream->url);
  if (record->m_kind == LUMERA_DATA_HOSTED_PLAYER) {
    return FlashNPP::NPP_NewStream(record, type, stream, seekable, stype);
  }
  if (stream->headers) record->setHeaders(stream->headers);
  if (record->m_kind == LUMERA_DATA_FEED && stream->end > kMaxFeedBytes) {
    std::printf("feed %s announces %u bytes, past the limit of %ld: refused\n",
                stream->url ? stream->url : "", stream->end, kMaxFeedBytes);
    record->closeStream();
    return NPERR_GENERIC_ERROR;
  }
  const bool seekWanted = record->isSeekable();
  record->setSeekable(seekable != 0);
  if (seekWanted && seekable) {
    *stype = NP_SEEK;
    return NPERR_NO_ERROR;
  }
  if (seekWanted) {
    // The browser's URLNotify still ends the request.
    record->closeStream();
    return NPERR_STREAM_NOT_SEEKABLE;
  }
  *stype = record->isCached() ? NP_ASFILE : NP_NORMAL;
  return NPERR_NO_ERROR;
}

int32_t LumeraPI::WriteReady(NPStream* stream) {
  LumeraStreamOperator* record = recordOf(stream);
  if (!record) return -1;
  if (record->m_kind == LUMERA_DATA_HOSTED_PLAYER) return FlashNPP::NPP_WriteReady(record, stream);
  return record->getWriteReadyValue();
}

int32_t LumeraPI::Write(NPStream* stream, int32_t offset, int32_t len, void* buffer) {
  LumeraStreamOperator* record = recordOf(stream);
  if (!record) return -1;
  if (record->m_kind == LUMERA_DATA_HOSTED_PLAYER) {
    return FlashNPP::NPP_Write(record, stream, offset, len, buffer);
  }
  // A feed without an end is cut as it passes the limit, not once it ended.
  if (record->m_kind == LUMERA_DATA_FEED && len > 0 &&
      static_cast<int64_t>(offset) + len > kMaxFeedBytes) {
    if (record->getStream() == stream) {
      std::printf("feed %s passed the limit of %ld bytes: cut\n", stream->url ? stream->url : "",
                  kMaxFeedBytes);
      record->closeStream();
      if (m_browser) m_browser->DestroyStream(stream, NPRES_USER_BREAK);
    }
    return len;  // the browser ends the stream; what is left is dropped
  }
  return record->writeStream(stream, offset, len, buffer);
}

void LumeraPI::StreamAsFile(NPStream* stream, const char* fname) {
  LumeraStreamOperator* record = recordOf(stream);
  if (!record) return;
  record->streamAsFile(stream, fname);
  if (record->m_kind == LUMERA_DATA_MENU && m_controller && fname) {
    m_controller->js_addMenuListPBData(fname);
  }
}

// Completion comes with URLNotify alone.
NPError LumeraPI::DestroyStream(NPStream* stream, NPReason reason) {
  LumeraStreamOperator* record = recordOf(stream);
  if (record && record->m_kind == LUMERA_DATA_HOSTED_PLAYER && record->getStream()) {
    return FlashNPP::NPP_DestroyStream(record, stream, reason);
  }
  return NPERR_NO_ERROR;
}

void LumeraPI::URLNotify(const char* url, NPReason reason, void* notifyData) {
  if (!notifyData) return;
  LumeraStreamOperator* record = static_cast<LumeraStreamOperator*>(notifyData);
  if (record->m_kind == LUMERA_DATA_HOSTED_PLAYER) {
    FlashNPP::NPP_URLNotify(record, url, reason);
    return;
  }
  record->signalCompleted(reason == NPRES_DONE);
  // A feed runs only once the whole file has arrived; a cut or failed one,
  // or whatever a failed request's name could point at, never runs.
  if (record->m_kind == LUMERA_DATA_FEED && !record->failed()) js_evaluateJavascript(record);
}

bool LumeraPI::js_evaluateJavascript(LumeraStreamOperator* record) {
  LumeraJSObject* page = static_cast<LumeraJSObject*>(m_scriptable);
  if (!record || record->m_kind != LUMERA_DATA_FEED || !page || !m_browser) return false;
  if (record->m_secondId != page->serveNumber()) return false;  // an earlier serve's feed
  if (!record->isCompleted() || record->failed()) return false;
  FILE* file = std::fopen(record->getFileName().c_str(), "rb");
  if (!file) return false;
  bool answer = false;
  try {
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size > 0 && size <= kMaxFeedBytes && std::fseek(file, 0, SEEK_SET) == 0) {
      std::vector<char> script(static_cast<size_t>(size));
      NPObject* window = nullptr;
      if (std::fread(script.data(), 1, script.size(), file) == script.size() &&
          m_browser->GetValue(NPNVWindowNPObject, &window) == NPERR_NO_ERROR && window) {
        NPString text;
        text.UTF8Characters = script.data();
        text.UTF8Length = static_cast<uint32_t>(script.size());
        NPVariant result;
        VOID_TO_NPVARIANT(result);
        answer = m_browser->Evaluate(window, &text, &result);
        m_browser->ReleaseVariantValue(&result);
        m_browser->ReleaseObject(window);
      }
    }
  } catch (...) {
    std::printf("parse JS error\n");
    answer = false;
  }
  std::fclose(file);
  return answer;
}

}  // namespace Npapi
}  // namespace Orbilan
