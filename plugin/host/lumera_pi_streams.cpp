// The stream callbacks of the plug-in's own requests: each stream carries
// its request record as notify data.
#include "lumera_pi.h"
#include "lumera_stream_operator.h"

namespace Orbilan {
namespace Npapi {

namespace {

LumeraStreamOperator* recordOf(NPStream* stream) {
  return stream ? static_cast<LumeraStreamOperator*>(stream->notifyData) : nullptr;
}

}  // namespace

NPError LumeraPI::NewStream(NPMIMEType, NPStream* stream, NPBool seekable, uint16_t* stype) {
  // The record travels as the stream's notify data, so a null here means a stream the plug-in did
  // not ask for itself.
  LumeraStreamOperator* record = recordOf(stream);
  if (!record || !stype) return NPERR_INVALID_INSTANCE_ERROR;
  record->setStream(stream);
  record->setOpen(true);
  record->setLength(stream->end);
  if (stream->url) record->setUrl(stream->url);
  if (stream->headers) record->setHeaders(stream->headers);
  // The wish to seek has to be read before the next line overwrites it with what the browser
  // offers. Wanted but not offered refuses the stream; not wanted gives NP_ASFILE for a cached
  // record and NP_NORMAL otherwise.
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
  return record ? record->getWriteReadyValue() : -1;
}

// A negative answer makes the browser end the stream, which is what data without a record gets.
int32_t LumeraPI::Write(NPStream* stream, int32_t offset, int32_t len, void* buffer) {
  LumeraStreamOperator* record = recordOf(stream);
  return record ? record->writeStream(stream, offset, len, buffer) : -1;
}

void LumeraPI::StreamAsFile(NPStream* stream, const char* fname) {
  if (LumeraStreamOperator* record = recordOf(stream)) record->streamAsFile(stream, fname);
}

// Completion comes with URLNotify alone.
NPError LumeraPI::DestroyStream(NPStream*, NPReason) { return NPERR_NO_ERROR; }

// Only NPRES_DONE counts as success; a network error and a user break both reach the record as
// false. Requests sent without a record are ignored.
void LumeraPI::URLNotify(const char*, NPReason reason, void* notifyData) {
  if (!notifyData) return;
  static_cast<LumeraStreamOperator*>(notifyData)->signalCompleted(reason == NPRES_DONE);
}

}  // namespace Npapi
}  // namespace Orbilan
